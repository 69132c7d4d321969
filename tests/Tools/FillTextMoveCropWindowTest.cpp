/*
 * Walks one opened project through four tools in the real window, using mouse and key events on
 * the tool buttons, the canvas and the tools' own option widgets. The steps share one image and
 * one undo history, so each relies on what the earlier ones left: the bucket's fill and the wall
 * are what the move shifts, and the history count grows by one per edit. Reordering the steps
 * would break the expected pixels and counts.
 */
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "../Main/MainTestFixture.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Tools/BaseTool.h"
#include "Tools/Text.h"
#include "Tools/TextToolEdit.h"
#include "Tools/Tools.h"
#include "ToolsWindowSupport.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"
#include "UI/UI.h"

namespace {

class FillTextMoveCropWindowTest : public tools_test::ToolsWindowFixture {
 protected:
  // Looks up the current cel on each call, so the result follows a change of project or cel. It
  // refers to the live image, which is why the tests below copy it before an edit.
  QImage& pixels() { return Global::instance().current_project()->get_current_cel()->get_image()->image; }
  static QPoint at(CanvasView* view, QPointF canvas_pos) { return tools_test::on_screen(view, canvas_pos); }
};

TEST_F(FillTextMoveCropWindowTest, BucketTextMoveAndCropOnAnOpenedProject) {
  auto source = model_test::make_project(1, "p", QSize(16, 16));
  // The wall in column 8 parts the canvas into columns 0 to 7 and 9 to 15.
  QImage& src = dynamic_cast<PixelCel*>(source->frames[0]->cels[0].get())->image()->image;
  for (int y = 0; y < 16; ++y) src.setPixelColor(8, y, Qt::black);
  Main* opened = window_with(*source, "wall.kvl");
  ASSERT_TRUE(opened);
  Main& w = *opened;
  // Fetched after opening, because the window edits the current project and the checks have to
  // look at that one.
  Project* project = Global::instance().current_project();
  ASSERT_EQ(project->size(), QSize(16, 16));
  UndoRedo& h = *project->undo_redo;
  auto* view = w.ui->main_viewport->findChild<CanvasView*>();
  ASSERT_TRUE(view);
  // Pending events are handled before canvas points are turned into view positions.
  QCoreApplication::processEvents();

  // Bucket: the left half fills, the wall and the right half stay.
  QTest::mouseClick(button(w, "Bucket"), Qt::LeftButton);
  drain();
  Tools::instance().assign_color(Color(0, 0, 1, 1), Tools::LEFT);
  QTest::mouseMove(view, at(view, {2, 2}));
  QTest::mouseClick(view, Qt::LeftButton, {}, at(view, {2, 2}));
  drain();
  // The corner (0, 15) is far from the click at (2, 2), so its colour shows that the fill spread
  // through the region.
  EXPECT_EQ(pixels().pixelColor(0, 15), QColor(0, 0, 255));
  EXPECT_EQ(pixels().pixelColor(8, 3), QColor(0, 0, 0));
  EXPECT_EQ(pixels().pixelColor(12, 3).alpha(), 0);
  ASSERT_EQ(h.get_history_count(), 1);
  EXPECT_EQ(h.get_action_name(0), "Draw");

  // Text: a click opens the box, typing fills it, Confirm lands it.
  QTest::mouseClick(button(w, "Text"), Qt::LeftButton);
  drain();
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  QTest::mouseMove(view, at(view, {9, 8}));
  QTest::mouseClick(view, Qt::LeftButton, {}, at(view, {9, 8}));
  drain();
  // The slot's tool is asked for after the button click, which has put the text tool there.
  auto* text = dynamic_cast<Text*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_TRUE(text && text->text_edit());
  EXPECT_TRUE(w.is_writing_text);
  // The keys go straight to the edit widget, so typing does not depend on which widget has the
  // focus.
  QTest::keyClicks(text->text_edit(), QStringLiteral("W"));
  EXPECT_EQ(text->text_edit()->toPlainText(), "W");
  auto* confirm = text->findChild<QPushButton*>(QStringLiteral("Confirm"));
  ASSERT_TRUE(confirm && confirm->isVisible());
  // A deep copy, so that landing the text on the cel cannot alter it.
  const QImage before_text = pixels().copy();
  QTest::mouseClick(confirm, Qt::LeftButton);
  drain();
  EXPECT_EQ(text->text_edit(), nullptr);
  EXPECT_FALSE(w.is_writing_text);
  EXPECT_NE(pixels(), before_text);
  // Asserted rather than expected, because the next line reads entry 1 of the history.
  ASSERT_EQ(h.get_history_count(), 2);
  EXPECT_EQ(h.get_action_name(1), "Draw");

  // Move: a drag of (1, 0) shifts the cel.
  QTest::mouseClick(button(w, "Move"), Qt::LeftButton);
  drain();
  const QImage before_move = pixels().copy();
  QTest::mousePress(view, Qt::LeftButton, {}, at(view, {4, 4}));
  QTest::mouseMove(view, at(view, {5, 4}));
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(view, {5, 4}));
  drain();
  // The wall pixel of column 8 has to turn up in column 9, and column 0 is left empty because
  // nothing moves in from outside.
  EXPECT_EQ(pixels().pixelColor(9, 3), before_move.pixelColor(8, 3));
  EXPECT_EQ(pixels().pixelColor(0, 3).alpha(), 0);
  ASSERT_EQ(h.get_history_count(), 3);

  // Crop: the rectangle set through its fields, Apply resizes the canvas.
  QTest::mouseClick(button(w, "Crop"), Qt::LeftButton);
  drain();
  BaseTool* crop = Tools::instance().tool_node(Tools::LEFT);
  ASSERT_TRUE(crop);
  auto* bottom = crop->findChild<QSpinBox*>(QStringLiteral("Bottom"));
  ASSERT_TRUE(bottom);
  // The other three sides keep their values, so a bottom of 10 turns 16 x 16 into 16 x 10.
  bottom->setValue(10);
  QTest::mouseClick(crop->findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
  drain();
  EXPECT_EQ(Global::instance().current_project()->size(), QSize(16, 10));
}

}  // namespace
