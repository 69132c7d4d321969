#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"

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

// As a user would: a pixel edit of a cel that is not the selected one, then the undo and redo
// keys; the canvas composite follows each.
TEST_F(MainEditMenuTest, CanvasFollowsAnEditItsUndoAndItsRedoFromTheKeys) {
  Main& w = start_active();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  Canvas* canvas = Global::instance().canvas;
  ASSERT_TRUE(canvas);
  // A second layer above the first, the first one selected.
  StructureEdit add(*project, QStringLiteral("Add Layer"));
  auto layer = std::make_shared<PixelLayer>(project);
  add.add_layers({layer}, {1}, {{layer->new_empty_cel()}});
  ASSERT_TRUE(add.commit());
  project->change_cel(0, 0);
  project->selected_cels = {QPoint(0, 0)};
  auto shown = [&] {
    if (FrameScheduler* scheduler = FrameScheduler::instance()) scheduler->drain();
    canvas->draw();
    return canvas->currently_visible_frame.pixelColor(3, 3);
  };
  ASSERT_EQ(shown().alpha(), 0);

  auto cel = project->frames[0]->cels[1];
  PixelEdit edit(*project, QStringLiteral("Draw"), {cel});
  cel->get_image()->set_pixel_custom(3, 3, Color(1, 0, 0, 1));
  edit.add_changed_rect(QRect(3, 3, 1, 1));
  ASSERT_TRUE(edit.commit());
  EXPECT_EQ(shown(), QColor(Qt::red));
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(shown().alpha(), 0) << "the canvas still shows the undone pixel";
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(shown(), QColor(Qt::red));
}

TEST_F(MainEditMenuTest, EntriesComeFromTheRegistryAndFollowTheHistory) {
  Main& w = start_active();
  QMenu* menu = edit_menu(w);
  ASSERT_TRUE(menu);
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  QAction* undo = shortcuts->get_qaction(QStringLiteral("undo"));
  QAction* redo = shortcuts->get_qaction(QStringLiteral("redo"));
  // The menu's own order, each command that is registered.
  QList<QAction*> expected;
  for (const char* name : {"undo", "redo", "undo_history", "copy", "cut", "paste", "paste_in_place",
                           "paste_from_clipboard", "delete", "new_brush", "preferences"}) {
    if (Commands::instance().has_command(name)) expected << shortcuts->get_qaction(name);
  }
  EXPECT_EQ(menu->actions(), expected);
  for (const char* name : {"undo", "redo", "copy", "paste", "delete"})
    EXPECT_TRUE(menu->actions().contains(shortcuts->get_qaction(name))) << name;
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
