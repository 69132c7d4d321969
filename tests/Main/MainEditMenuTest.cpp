#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "Classes/Project.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Commands.h"
#include "Services/Global.h"

namespace {

class MainEditMenuTest : public main_test::MainFixture {
 protected:
  // A window shown and active, so that its menu shortcuts are live.
  Main& start_active() {
    Main& w = start();
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  // One action on the project's history that sets `value` to 1 and back to 0.
  static void commit_set(Project* project, int& value, bool& redone_seen) {
    UndoRedo* history = project->undo_redo.get();
    history->create_action(QStringLiteral("Set value"));
    history->add_do_method([&value, &redone_seen] {
      value = 1;
      redone_seen = Global::instance().redone;
    });
    history->add_undo_method([&value] { value = 0; });
    history->commit_action();
  }
  static QMenu* edit_menu(Main& w) { return w.findChild<QMenu*>(QStringLiteral("EditMenu")); }
};

TEST_F(MainEditMenuTest, UndoAndRedoKeysRunTheRegisteredCommands) {
  Main& w = start_active();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  int value = 0;
  bool redone_seen = false;
  commit_set(project, value, redone_seen);
  ASSERT_EQ(value, 1);
  EXPECT_FALSE(redone_seen);

  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(project->undo_redo->has_undo());
  // Both default keys of redo; the run is marked as a user redo (its notice shows).
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(redone_seen);
  EXPECT_FALSE(Global::instance().redone);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(value, 0);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(value, 1);
}

TEST_F(MainEditMenuTest, EntriesComeFromTheRegistryAndFollowTheHistory) {
  Main& w = start_active();
  QMenu* menu = edit_menu(w);
  ASSERT_TRUE(menu);
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  QAction* undo = shortcuts->get_qaction(QStringLiteral("undo"));
  QAction* redo = shortcuts->get_qaction(QStringLiteral("redo"));
  EXPECT_EQ(menu->actions(), (QList<QAction*>{undo, redo}));
  EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));

  Project* first = Global::instance().current_project();
  ASSERT_TRUE(first);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  int value = 0;
  bool redone_seen = false;
  commit_set(first, value, redone_seen);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->trigger();
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());

  // Another project with an empty history becomes current: both turn off, and a key press does
  // nothing to the first project.
  auto second = add_project("second", false);
  Global::instance().set_current_project_index(int(Global::instance().projects.indexOf(second)));
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(value, 0);
  // The first project's history no longer drives them.
  commit_set(first, value, redone_seen);
  EXPECT_FALSE(undo->isEnabled());
}

TEST_F(MainEditMenuTest, ClosingTheWindowRemovesItsCommands) {
  start();
  EXPECT_TRUE(Commands::instance().has_command(QStringLiteral("undo")));
  window.reset();
  EXPECT_FALSE(Commands::instance().has_command(QStringLiteral("undo")));
  EXPECT_FALSE(Commands::instance().has_command(QStringLiteral("redo")));
  EXPECT_FALSE(Global::instance().shortcuts->get_qaction(QStringLiteral("undo"))->isEnabled());
}

}  // namespace
