/*
 * Scales a selected canvas with the mouse the way a user does, and follows the pixels through
 * undo, redo, saving and reopening. The selection starts a transformation when its handle is
 * pressed, and Enter commits it as one undoable action. The checks measure the used rectangle of
 * the first cel, so the expected sizes follow from one painted square. The canvas must have been
 * laid out and the selection shown before the handle can be hit.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/SelectionNode.h"

namespace {

class MainSelectionTest : public main_test::MainFixture {
 protected:
  CanvasView* main_view() { return window->findChild<CanvasView*>(QStringLiteral("CanvasView")); }
  // Turns a canvas position into whole view pixels, the unit of mouse events.
  QPoint screen(QPointF canvas_point) {
    return main_view()->camera()->canvas_transform().map(canvas_point).toPoint();
  }
  // Gives the live image of the first cel in the first frame, which must be a pixel cel. Writing
  // to it bypasses the undo history and notifies nobody, so mark_changed() has to follow.
  static QImage& cel_image(Project& p) {
    return std::dynamic_pointer_cast<PixelCel>(p.frames[0]->cels[0])->image()->image;
  }
};

}  // namespace

// As a user: select all, drag the bottom-right handle out by half, Enter, undo, redo; the saved
// file holds the scaled pixels.
TEST_F(MainSelectionTest, ScaleTheWholeCanvasWithTheHandleThenUndoRedoAndSave) {
  Main& w = start();
  w.resize(1000, 800);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  drain();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  const QSize size = project->size();
  CanvasView* view = main_view();
  ASSERT_TRUE(view);
  view->camera()->set_zoom(QPointF(4, 4));
  view->camera()->set_offset(QPointF(size.width() / 2.0, size.height() / 2.0));
  drain();
  ImageOps::fill_rect(cel_image(*project), QRect(0, 0, 8, 8), Color(1, 0, 0, 1));
  std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image()->mark_changed();

  QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(project->has_selection);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  // Lets the view repaint with the new selection before the mouse looks for its handle.
  view->update();
  drain();
  QTest::qWait(20);

  // The handle sits at the bottom-right corner of the selection. Pulling it to 1.5 times the
  // canvas size keeps the top-left corner in place, so the 8 pixel square becomes 8 * 1.5 = 12
  // pixels wide and high.
  const QPoint from = screen(QPointF(size.width(), size.height()));
  const QPoint to = screen(QPointF(size.width() * 1.5, size.height() * 1.5));
  QTest::mouseMove(view, from);
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  ASSERT_TRUE(Global::instance().selection->is_transforming()) << "the press did not reach the handle";
  // Drawing is locked while the handle is held, or the drag would also paint. The release unlocks
  // it, although the transformation stays pending until Enter.
  EXPECT_FALSE(Global::instance().can_draw);
  QTest::mouseMove(view, (from + to) / 2);
  QTest::mouseMove(view, to);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  EXPECT_TRUE(Global::instance().can_draw);
  // Enter has to arrive at the canvas view, so the focus goes there first.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_FALSE(Global::instance().selection->is_transforming());
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Move Selection");
  const QRect scaled = ImageOps::get_used_rect(cel_image(*project));
  EXPECT_EQ(scaled, QRect(0, 0, 12, 12));

  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ImageOps::get_used_rect(cel_image(*project)), QRect(0, 0, 8, 8));
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ImageOps::get_used_rect(cel_image(*project)), scaled);

  QTemporaryDir dir;
  const QString path = dir.filePath("scaled.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false));
  OpenSave::instance().open_kvl_file(path, false, false);
  drain();
  Project* reopened = Global::instance().current_project();
  ASSERT_TRUE(reopened);
  // A different project object shows that the pixels below were read from the file.
  ASSERT_NE(reopened, project);
  EXPECT_EQ(ImageOps::get_used_rect(cel_image(*reopened)), scaled);
}
