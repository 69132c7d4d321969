#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../Classes/FileFormatsTestUtil.h"
#include "../Classes/ModelTestUtil.h"
#include "Classes/Palettes.h"
#include "Main/Main.h"
#include "Platform/ConfigFile.h"
#include "Platform/FrameScheduler.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/FakeSelection.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"

namespace main_test {

// Like the model tests' reset, but keeps the hub's own connections (the crash marker's).
inline void reset_hub() {
  Global& g = Global::instance();
  // Each window started is a run of its own.
  g.forget_session_crash_answer();
  g.projects.clear();
  g.set_current_project(nullptr);
  kavlen_test::reset_fake_selection();
  g.layouts.clear();
  Export::instance().reset_settings();
}

// A main window over an empty per-user data folder of its own.
class MainFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_dir.isValid());
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    qputenv("KAVLEN_USER_DATA_DIR", data_dir.path().toUtf8());
    reset_services();
  }
  void TearDown() override {
    window.reset();
    clear_quit_request();
    reset_services();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
  }
  // The hub's settings are read again from this test's folder.
  static void reset_services() {
    reset_hub();
    Global::instance().load_settings();
  }
  // A window that quits asks the application to leave its loop. No application loop runs in
  // the tests, so the request stays and ends every later nested loop at once (a dialog's, the
  // export's overwrite question): one run of the application loop takes it back.
  static void clear_quit_request() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    if (probe.exec() == 1) return;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  Main& start(Main::Options options = {}) {
    window = std::make_unique<Main>(options);
    window->ready();
    drain();
    return *window;
  }
  // The window started and shown at `size`; null (with the failure recorded) when it never showed.
  Main* shown_window(QSize size = QSize(1200, 800)) {
    Main& w = start();
    w.resize(size);
    w.show();
    if (QTest::qWaitForWindowExposed(&w)) return &w;
    ADD_FAILURE() << "the window was never exposed";
    return nullptr;
  }
  // The window shown and active at 1200 x 800, its main view zoomed 12 times on the project's
  // top-left corner; `project` and `view` are null (with the failure recorded) when it never got there.
  Main& active_zoomed_window(Project*& project, CanvasView*& view) {
    Main& w = start();
    w.resize(1200, 800);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    drain();
    project = Global::instance().current_project();
    view = w.findChild<CanvasView*>(QStringLiteral("CanvasView"));
    EXPECT_TRUE(project && view);
    if (!project || !view) return w;
    view->camera()->set_zoom(QPointF(12, 12));
    view->camera()->set_offset(QPointF(12, 10));
    return w;
  }
  static void drain() {
    if (FrameScheduler* s = FrameScheduler::instance()) s->drain();
  }
  std::shared_ptr<Project> add_project(const char* name, bool changed) {
    auto p = model_test::make_project(1, "p");
    p->set_name(name);
    Global::instance().projects.append(p);
    if (changed) p->set_has_changed(true);
    return p;
  }
  ConfigFile saved_config() const {
    ConfigFile cfg;
    cfg.load(Global::CONFIG_PATH());
    return cfg;
  }

  QTemporaryDir data_dir;
  QByteArray previous_data_dir;
  std::unique_ptr<Main> window;
};

// The same, with the palette registry emptied before and after: its palettes outlive a window.
class MainPalettesFixture : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    Palettes::instance().reset();
  }
  void TearDown() override {
    MainFixture::TearDown();
    Palettes::instance().reset();
  }
};

}  // namespace main_test
