#include <gtest/gtest.h>

#include <QCursor>
#include <QMenuBar>
#include <QSignalSpy>

#include "../Classes/ModelTestUtil.h"
#include "Classes/AnimationTag.h"
#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"

namespace {

// A stand-in with the properties a button has.
class FakeButton : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(QCursor cursor MEMBER cursor)
 public:
  bool enabled = true;
  QCursor cursor;
};

// A project that is told it was resource-kind by class name.
class ResourceProject : public Project {
  Q_OBJECT
};

class GlobalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    for (int i = 0; i < 3; ++i) g.projects.append(model_test::make_project(1, "p"));
  }
  void TearDown() override { model_test::reset_global(); }
  Global& g = Global::instance();
};

}  // namespace

TEST_F(GlobalTest, SwitchRunsInOrderWithTheProjectsRefreshLast) {
  QStringList log;
  kavlen_test::install_fake_selection().confirm = [&] { log << "confirm"; };
  QObject::connect(&g, &Global::project_about_to_switch, [&] {
    log << QString("about:%1").arg(g.current_project() == g.projects[2].get() ? "new" : "old");
  });
  QObject::connect(&g, &Global::project_switched, [&] { log << "switched"; });
  QObject::connect(&g, &Global::cel_switched, [&] { log << "cel"; });
  QObject::connect(&g, &Global::project_brushes_changed, [&] { log << "refresh"; });
  QObject::connect(&g, &Global::project_switched, [&] { log << "late listener"; });

  g.set_current_project_index(2);
  EXPECT_EQ(log, (QStringList{"confirm", "about:old", "switched", "late listener", "refresh", "cel"}));
  EXPECT_EQ(g.current_project_index(), 2);
  EXPECT_EQ(g.current_project(), g.projects[2].get());

  // The same index runs the whole switch again.
  log.clear();
  g.set_current_project_index(2);
  EXPECT_EQ(log, (QStringList{"confirm", "about:new", "switched", "late listener", "refresh", "cel"}));

  // The project's refresh is not left connected.
  log.clear();
  emit g.project_switched();
  EXPECT_EQ(log, (QStringList{"switched", "late listener"}));
}

TEST_F(GlobalTest, IndicesOutsideTheListDoNothing) {
  g.set_current_project_index(1);
  QSignalSpy about(&g, &Global::project_about_to_switch);
  QSignalSpy switched(&g, &Global::project_switched);
  QSignalSpy cel(&g, &Global::cel_switched);
  int confirmed = 0;
  kavlen_test::install_fake_selection().confirm = [&] { ++confirmed; };
  for (int bad : {3, 4, -1, -100}) {
    g.set_current_project_index(bad);
    EXPECT_EQ(g.current_project_index(), 1) << bad;
    EXPECT_EQ(g.current_project(), g.projects[1].get());
  }
  EXPECT_EQ(about.count() + switched.count() + cel.count() + confirmed, 0);
}

// A hub that held a later project current and then lost its list (the last window closed, a
// new one made ready) counts from the start again: the index names the project it holds.
TEST_F(GlobalTest, TheIndexFollowsTheProjectMadeCurrent) {
  g.set_current_project_index(2);
  g.projects.clear();
  g.set_current_project(nullptr);
  EXPECT_EQ(g.current_project_index(), 0);
  // The first project of a new window, made current as start-up does.
  g.projects.append(model_test::make_project(1, "p"));
  g.set_current_project(g.projects[0]);
  EXPECT_EQ(g.current_project_index(), 0);
  g.projects.append(model_test::make_project(1, "p"));
  g.set_current_project(g.projects[1]);
  EXPECT_EQ(g.current_project_index(), 1);
  // A project held current outside the list counts as the first.
  g.set_current_project(model_test::make_project(1, "p"));
  EXPECT_EQ(g.current_project_index(), 0);
}

TEST_F(GlobalTest, ResourceProjectsDisableExportItems) {
  QMenuBar menu;
  g.top_menu_container = &menu;
  QSignalSpy items(&g, &Global::file_menu_export_items_enabled);
  g.projects.append(std::make_shared<ResourceProject>());
  g.set_current_project_index(3);
  EXPECT_FALSE(g.file_menu_export_enabled());
  g.set_current_project_index(0);
  EXPECT_TRUE(g.file_menu_export_enabled());
  ASSERT_EQ(items.count(), 2);
  EXPECT_FALSE(items[0][0].toBool());
  EXPECT_TRUE(items[1][0].toBool());
  // Before the menu bar exists nothing is sent.
  g.top_menu_container = nullptr;
  g.set_current_project_index(3);
  EXPECT_EQ(items.count(), 2);
}

TEST_F(GlobalTest, DialogOpenDims) {
  struct Case {
    bool open, is_file, dim, native;
    int emitted;  // 0: nothing, 1: grey, 2: white
  };
  const Case cases[] = {
      {true, false, true, false, 1}, {false, false, true, false, 2}, {true, false, false, false, 2},
      {true, true, true, true, 0},   {true, true, true, false, 1},   {false, true, true, true, 0},
  };
  for (const Case& c : cases) {
    g.dim_on_popup = c.dim;
    g.use_native_file_dialogs = c.native;
    QSignalSpy spy(&g, &Global::main_window_modulate_requested);
    g.dialog_open(c.open, c.is_file);
    if (c.emitted == 0) {
      EXPECT_EQ(spy.count(), 0);
      continue;
    }
    ASSERT_EQ(spy.count(), 1);
    const Color target = spy[0][0].value<Color>();
    EXPECT_EQ(target, c.emitted == 1 ? Color(0.5f, 0.5f, 0.5f, 1) : Color(1, 1, 1, 1));
  }
}

TEST_F(GlobalTest, NotificationsAndErrorsWithoutPanels) {
  QSignalSpy labels(&g, &Global::notification_label_requested);
  g.notification_label("File saved");
  ASSERT_EQ(labels.count(), 1);
  EXPECT_EQ(labels[0][0].toString(), "File saved");
  g.show_notification_label = false;
  g.notification_label("File saved");
  EXPECT_EQ(labels.count(), 1);

  QSignalSpy errors(&g, &Global::error_popup_requested);
  QSignalSpy dims(&g, &Global::main_window_modulate_requested);
  g.popup_error("Can't load file 'x'.");
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors[0][0].toString(), "Can't load file 'x'.");
  EXPECT_EQ(dims.count(), 1);
}

// The icon's alpha is drawn by the widgets' listener (ButtonIconAlphaTest).
TEST_F(GlobalTest, DisableButtonThroughProperties) {
  FakeButton button;
  g.disable_button(&button, true);
  EXPECT_FALSE(button.enabled);
  EXPECT_EQ(button.cursor.shape(), Qt::ForbiddenCursor);
  g.disable_button(&button, false);
  EXPECT_TRUE(button.enabled);
  EXPECT_EQ(button.cursor.shape(), Qt::PointingHandCursor);
  QObject plain;  // no such properties: nothing breaks, nothing is added
  g.disable_button(&plain, true);
  EXPECT_TRUE(plain.dynamicPropertyNames().isEmpty());
  g.disable_button(nullptr, true);
}

TEST(GlobalHelpers, PathJoinArray) {
  EXPECT_EQ(Global::path_join_array({"/a", "/b/", "rel"}, "Brushes"),
            (QStringList{"/a/Brushes", "/b/Brushes", "rel/Brushes"}));
  EXPECT_TRUE(Global::path_join_array({}, "x").isEmpty());
}

TEST_F(GlobalTest, ProjectCreatedIsAnnounced) {
  qRegisterMetaType<Project*>();
  QSignalSpy created(&g, &Global::project_created);
  Project p;
  ASSERT_EQ(created.count(), 1);
  EXPECT_EQ(created[0][0].value<Project*>(), &p);
}

#include "GlobalTest.moc"
