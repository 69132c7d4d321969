/*
 * Plays the browser's side of a file pick against Html5FileExchange, without a browser. A pick
 * runs in a fixed order: load_image starts it, page.choose fills in the page's variables,
 * notify_focus_in reports the return from the file dialog, and pump lets the exchange's timers
 * read the result. Outcomes are seen in the current project, the image_loaded signal and the
 * captured console lines. The last test covers the other direction, where the page is told about
 * unsaved changes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include "../Classes/ModelTestUtil.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/Apng.h"
#include "Platform/BrowserBridge.h"
#include "Services/Global.h"
#include "Services/Html5FileExchange.h"
#include "Services/OpenSave.h"

using model_test::make_project;

namespace {

// A page that the test scripts: it records what runs and answers the variables it is given.
class FakePage : public BrowserBridge {
 public:
  bool is_active() const override { return true; }
  QVariant eval(const QString& script) override {
    scripts.append(script);
    // Starting an upload clears the previous answer, so choose() has to come after load_image() or
    // its values are lost. If nothing is chosen, canceled stays true.
    if (script == "upload_image();" || script == "upload_shader();") {
      variables["canceled"] = true;
      variables["fileData"] = QVariant();
    }
    return {};
  }
  // A name that was never set gives an invalid QVariant.
  QVariant get_page_variable(const QString& name) override { return variables.value(name); }
  bool download_buffer(const QByteArray&, const QString&, const QString&) override { return false; }
  // The user chose a file; the browser has read it when `data` is not empty.
  void choose(const QString& type, const QString& name, const QVariant& data) {
    variables["canceled"] = false;
    variables["fileType"] = type;
    variables["fileName"] = name;
    variables["fileData"] = data;
  }
  QStringList scripts;
  QVariantMap variables;
};

// A Qt message handler is a plain function without an object, so the captured lines have to live
// outside the fixture. Messages of every level are kept.
QStringList console;
void record(QtMsgType, const QMessageLogContext&, const QString& text) { console.append(text); }

void pump() {
  // Several passes are needed because a timer handler may start another timer, even one of 0 ms,
  // which fires only in a later pass.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The tests recognise an opened picture by its size, so the uniform colour is enough.
QByteArray png(QSize size) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class Html5FileExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    OpenSave::instance().ready();
    // pump() runs whatever events are due, and an autosave among them would disturb the tests.
    OpenSave::instance().autosave_timer()->stop();
    // With both waits at zero, a few passes of the event loop carry a pick from focus to result.
    exchange.focus_delay_ms = 0;
    exchange.poll_interval_ms = 0;
    fresh = make_project(1, "p");
    Global::instance().projects = {fresh};
    Global::instance().set_current_project_index(0);
    console.clear();
    previous_handler = qInstallMessageHandler(record);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_handler);
    model_test::reset_global();
  }
  FakePage page;
  // Holds a pointer to page, which is therefore declared first and destroyed last.
  Html5FileExchange exchange{&page};
  std::shared_ptr<Project> fresh;
  QtMessageHandler previous_handler = nullptr;
};

TEST_F(Html5FileExchangeTest, PicksOpenByTypeAndReportOnlyOnTheConsole) {
  const auto source = make_project(2, "p", {3, 3});
  const QString kvl_path = QDir(Global::user_data_dir()).filePath("source.kvl");
  QDir().mkpath(Global::user_data_dir());
  ASSERT_EQ(ProjectFileWriter::write(*source, kvl_path, false), ProjectFileWriter::Status::OK);
  QFile kvl(kvl_path);
  ASSERT_TRUE(kvl.open(QIODevice::ReadOnly));
  const QByteArray kvl_bytes = kvl.readAll();
  kvl.close();
  // Only the bytes are wanted. With the file gone, the exchange can get the project from the
  // page's data alone.
  QFile::remove(kvl_path);
  QByteArray apng;
  {
    QBuffer buffer(&apng);
    buffer.open(QIODevice::WriteOnly);
    // Two frames of 3 x 2 pixels. The frame count and the size together show later that the
    // animation was opened as such and not as a still picture.
    ApngWriter writer(&buffer, 3, 2, 2);
    QImage frame(3, 2, QImage::Format_RGBA8888);
    frame.fill(Qt::red);
    for (int i = 0; i < 2; ++i) writer.add_frame(frame, 0.2);
    ASSERT_TRUE(writer.finish());
  }
  struct Case {
    const char* what;
    QString type, name;
    QByteArray data;
    bool load_directly;
    int frames;  // of the current project afterwards
    QSize size;
    int announced;
    QString console;
  };
  // A result of one 64 x 64 frame means that the starting project was left alone, as in the case
  // that is only announced and the two that fail. An empty console text means that the console is
  // not checked.
  const QList<Case> cases{
      {"project file", "", "walk.kvl", kvl_bytes, true, 2, {3, 3}, 0, ""},
      {"still PNG", "image/png", "a.png", png({5, 4}), true, 1, {5, 4}, 1, ""},
      {"only announced", "image/png", "a.png", png({5, 4}), false, 1, {64, 64}, 1, ""},
      {"animated PNG", "image/png", "walk.png", apng, true, 2, {3, 2}, 0, ""},
      {"type not offered", "image/gif", "a.gif", "GIF89a", true, 1, {64, 64}, 0, "Invalid type: image/gif"},
      {"damaged image",
       "image/jpeg",
       "a.jpg",
       "nope",
       true,
       1,
       {64, 64},
       0,
       "An error occurred while trying to display the image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round needs an untouched project again, since an opened file takes its place; that is
    // why the list still has one entry afterwards.
    fresh = make_project(1, "p", {64, 64});
    Global::instance().projects = {fresh};
    Global::instance().set_current_project_index(0);
    console.clear();
    QSignalSpy announced(&exchange, &Html5FileExchange::image_loaded);
    exchange.load_image(c.load_directly);
    page.choose(c.type, c.name, c.data);
    exchange.notify_focus_in();
    pump();
    EXPECT_EQ(Global::instance().projects.size(), 1);
    const Project* current = Global::instance().current_project();
    EXPECT_EQ(current->frames.size(), c.frames);
    EXPECT_EQ(current->size(), c.size);
    ASSERT_EQ(announced.count(), c.announced);
    if (c.announced) {
      EXPECT_EQ(announced[0][0].toMap().value("name").toString(), c.name);
    }
    if (!c.console.isEmpty()) {
      EXPECT_TRUE(console.contains(c.console)) << console.join("\n").toStdString();
    }
  }
  // The project opened under the picked name, and its stored copy is gone.
  EXPECT_TRUE(QDir(Global::user_data_dir()).entryList({"picked-*"}, QDir::Files).isEmpty());
}

TEST_F(Html5FileExchangeTest, CancelledPicksEndAndANewerPickSupersedesAnOlderOne) {
  QSignalSpy announced(&exchange, &Html5FileExchange::image_loaded);
  exchange.load_image();
  exchange.notify_focus_in();  // closed without a file: canceled stays true
  pump();
  EXPECT_EQ(announced.count(), 0);
  EXPECT_TRUE(console.isEmpty()) << console.join("\n").toStdString();

  // A small image is picked, then a large one before the small one's wait is over.
  exchange.load_image();
  // The name is known but the contents are still empty, so the exchange has to keep polling.
  page.choose("image/png", "small.png", QByteArray());
  exchange.notify_focus_in();
  pump();  // still being read: the wait polls on
  exchange.load_image();
  page.choose("image/png", "large.png", QByteArray());
  exchange.notify_focus_in();
  pump();
  // Both picks would accept this data. If the older wait were still running, the image would be
  // announced twice.
  page.variables["fileData"] = png({9, 9});
  pump();
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced[0][0].toMap().value("name").toString(), "large.png");
  EXPECT_EQ(Global::instance().current_project()->size(), QSize(9, 9));
  // More passes after the result show that polling has ended.
  pump();
  EXPECT_EQ(announced.count(), 1);
}

TEST_F(Html5FileExchangeTest, ThePageIsToldWhetherAnyProjectHasChanges) {
  exchange.ready();
  ASSERT_EQ(page.scripts.size(), 1);
  EXPECT_TRUE(page.scripts[0].contains("You may have unsaved changes. Are you sure you want to leave?"));
  QStringList told;
  // These messages go through Global and not through the page object, so they are collected
  // separately from page.scripts.
  Global::instance().browser_eval = [&](const QString& script) { told.append(script); };
  auto other = make_project(1, "p");
  Global::instance().projects = {fresh, other};
  fresh->set_has_changed(true);
  other->set_has_changed(true);
  // The last event is a save, yet the answer must stay true: it covers all open projects, not just
  // the one that changed last.
  other->set_has_changed(false);  // saved; `fresh` still has changes
  EXPECT_EQ(told.last(), "setUnsavedChanges(true);");
  fresh->set_has_changed(false);
  EXPECT_EQ(told.last(), "setUnsavedChanges(false);");

  // The desktop bridge runs nothing.
  Html5FileExchange desktop{&BrowserBridge::instance()};
  desktop.ready();
  desktop.load_image();
}

}  // namespace
