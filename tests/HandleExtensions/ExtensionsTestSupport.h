/*
 * Prepares a throwaway environment for extension tests: a temporary user data folder, a frame
 * queue, and lists that gather errors and console lines. A test usually writes packages or config
 * flags first and then calls start(), which builds the manager and runs its ready() step. The data
 * folder travels through an environment variable, so the settings are loaded again after the
 * variable is set and once more after it is put back. The captured console lines sit in one static
 * list, shared by all captures in the process.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "HandleExtensions/Extensions.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ZipWriter.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/Global.h"

namespace extensions_test {

using Files = QMap<QString, QByteArray>;

// Console lines (warnings and debug output) while a test runs.
class ConsoleCapture {
 public:
  // The list outlives a capture, so it is cleared here; otherwise lines of an earlier test would
  // satisfy has(). A second capture created while one is alive clears what the first had gathered.
  ConsoleCapture() {
    lines().clear();
    _previous = qInstallMessageHandler(&ConsoleCapture::_handle);
  }
  // Puts back whichever handler was active before, so nested captures must end in reverse order,
  // as scoped locals do.
  ~ConsoleCapture() { qInstallMessageHandler(_previous); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  static bool has(const QString& part) {
    for (const QString& line : lines()) {
      if (line.contains(part)) return true;
    }
    return false;
  }
  // Counts lines, not occurrences: a line that contains `part` twice adds one.
  static qsizetype count(const QString& part) {
    qsizetype n = 0;
    for (const QString& line : lines()) n += line.contains(part) ? 1 : 0;
    return n;
  }

 private:
  // Qt takes a plain function pointer as handler, so this has to be static and cannot reach a
  // capture object. The text is also echoed to stderr, which keeps it in the test log.
  static void _handle(QtMsgType, const QMessageLogContext&, const QString& text) {
    lines().append(text);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  }
  QtMessageHandler _previous = nullptr;
};

// A fresh per-user data folder, a frame queue, and the manager's errors collected.
class ExtensionsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_dir.isValid());
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    qputenv("KAVLEN_USER_DATA_DIR", data_dir.path().toUtf8());
    Global& g = Global::instance();
    g.load_settings();
    g.forget_session_crash_answer();
    QFile::remove(Global::RUNNING_FILE_PATH());
    // An instance that already exists is reused and stays with its owner; `scheduler` is then
    // null.
    if (!FrameScheduler::instance()) scheduler = std::make_unique<FrameScheduler>();
    // Global outlives the fixture. `receiver` is the context object, so the connection ends with
    // the fixture and the lambda never runs on a dead `this`.
    QObject::connect(&g, &Global::error_popup_requested, &receiver,
                     [this](const QString& text) { errors.append(text); });
    ExtensionsApi::instance()._action_history.clear();
  }
  void TearDown() override {
    // The manager goes first, so that the drain below also runs the deletions and queued calls its
    // destructor leaves behind.
    manager.reset();
    drain();
    Global& g = Global::instance();
    emit g.kavlen_about_to_close();
    g.forget_session_crash_answer();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
    g.load_settings();
    ExtensionsApi::instance()._action_history.clear();
  }

  static void drain() {
    if (FrameScheduler* s = FrameScheduler::instance()) s->drain();
    QCoreApplication::processEvents();
    // processEvents() does not by itself carry out deleteLater() requests, so they are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Unlike drain(), this needs an existing scheduler.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) {
      FrameScheduler::instance()->process_frame();
      QCoreApplication::processEvents();
    }
  }
  static QString folder() { return Extensions::EXTENSIONS_PATH(); }

  // Writes a ZIP package at `path` (its folder made).
  static QString write_package(const QString& path, const Files& files) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ZipWriter writer(path);
    // QMap iterates in key order, so entries are written sorted by path, whatever order they were
    // inserted in.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
      EXPECT_TRUE(writer.add_entry(it.key(), it.value()));
    EXPECT_TRUE(writer.commit()) << writer.error_text().toStdString();
    return path;
  }
  // The files of a package whose folder is `base`: its manifest and the given scenes.
  static Files package(const QString& base, const QByteArray& manifest, const Files& scenes = {}) {
    // With base "Foo" and a scene "a.tscn" the keys are src/Extensions/Foo/extension.json and
    // src/Extensions/Foo/a.tscn.
    Files files;
    files.insert(QStringLiteral("src/Extensions/%1/extension.json").arg(base), manifest);
    for (auto it = scenes.constBegin(); it != scenes.constEnd(); ++it)
      files.insert(QStringLiteral("src/Extensions/%1/").arg(base) + it.key(), it.value());
    return files;
  }
  static QByteArray manifest(const QString& name, const QString& extra = QString()) {
    // `extra` is raw JSON members without braces or a leading comma: name A with "x": 1 gives
    // {"name": "A", "display_name": "A shown", "x": 1}. Nothing is escaped, so quotes in `name`
    // would break the JSON.
    return QStringLiteral("{\"name\": \"%1\", \"display_name\": \"%1 shown\"%2}")
        .arg(name, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
        .toUtf8();
  }
  static void set_enabled_in_config(const QString& name, bool enabled) {
    Global::instance().config_cache.set_value(Extensions::CONFIG_SECTION, name, enabled);
  }
  static QVariant enabled_in_config(const QString& name) {
    return Global::instance().config_cache.get_value(Extensions::CONFIG_SECTION, name);
  }
  // The previous run ended without deleting its marker, long ago.
  static void leave_stale_marker() {
    // SetUp() removes this file, so a test calls this from its own body.
    QFile marker(Global::RUNNING_FILE_PATH());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("1000\n");
  }
  Extensions& start() {
    // On a second call the new manager is built before the assignment destroys the old one. A test
    // that must not let them overlap resets `manager` first.
    manager = std::make_unique<Extensions>();
    manager->ready();
    return *manager;
  }

  QTemporaryDir data_dir;
  QByteArray previous_data_dir;
  std::unique_ptr<FrameScheduler> scheduler;
  std::unique_ptr<Extensions> manager;
  QStringList errors;
  // Declared last and therefore destroyed first: the connection is gone before `errors`, which its
  // lambda appends to.
  QObject receiver;
};

}  // namespace extensions_test
