/*
 * Drives the real main window with synthetic mouse and key events and checks what reaches the tool
 * slots, the config cache, the canvas pixels and the undo history. Clicks on tool buttons fill the
 * slots, and clicks or drags on the canvas view then run the tool in the slot of the mouse button
 * used. Canvas positions go through the camera's transform, so the view has to be laid out before
 * a point is mapped. Tools and Global are singletons that carry state past a window's lifetime.
 */
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "../Main/MainTestFixture.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Tools/BaseTool.h"
#include "Tools/Tools.h"
#include "ToolsWindowSupport.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/GlobalToolOptions/GlobalToolOptions.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"
#include "UI/UI.h"

namespace {

using tools_test::slot_tool;

class ToolsWindowTest : public tools_test::ToolsWindowFixture {};

TEST_F(ToolsWindowTest, ClickingToolButtonsFillsTheSlots) {
  Main* opened = shown_window();
  ASSERT_TRUE(opened);
  Main& w = *opened;
  EXPECT_EQ(slot_tool(1), "Pencil");
  EXPECT_EQ(slot_tool(2), "Eraser");
  // The slot's tool node is a descendant of its side's panel, not just registered with the
  // manager.
  EXPECT_TRUE(w.findChild<QWidget*>("LeftPanelContainer")->isAncestorOf(Tools::instance().tool_node(1)));
  EXPECT_TRUE(w.findChild<QWidget*>("RightPanelContainer")->isAncestorOf(Tools::instance().tool_node(2)));

  ToolButton* zoom = button(w, "Zoom");
  ToolButton* pan = button(w, "Pan");
  ASSERT_TRUE(zoom && pan);
  // The mouse button picks the slot: left fills slot 1, right fills slot 2.
  QTest::mouseClick(zoom, Qt::LeftButton);
  QTest::mouseClick(pan, Qt::RightButton);
  drain();
  EXPECT_EQ(slot_tool(1), "Zoom");
  EXPECT_EQ(slot_tool(2), "Pan");
  EXPECT_TRUE(zoom->background_left->isVisible());
  EXPECT_FALSE(zoom->background_right->isVisible());
  EXPECT_TRUE(pan->background_right->isVisible());
  // Pencil held the left slot at the start, so its mark has to go when Zoom takes over.
  EXPECT_FALSE(button(w, "Pencil")->background_left->isVisible());
  ConfigFile& cfg = Global::instance().config_cache;
  EXPECT_EQ(cfg.get_value("left_tool", "tool").toString(), "Zoom");
  EXPECT_EQ(cfg.get_value("right_tool", "tool").toString(), "Pan");

  // Single-tool mode: a left click fills both slots, a right click does nothing.
  Global::instance().set_single_tool_mode(true);
  // Deferred work has to run before the next click, which relies on the new mode.
  drain();
  ToolButton* picker = button(w, "ColorPicker");
  QTest::mouseClick(picker, Qt::LeftButton);
  QTest::mouseClick(pan, Qt::RightButton);
  drain();
  EXPECT_EQ(slot_tool(1), "ColorPicker");
  EXPECT_EQ(slot_tool(2), "ColorPicker");
  // With both slots on one tool, the left mark alone is shown and spans the whole button.
  EXPECT_TRUE(picker->background_left->isVisible());
  EXPECT_FALSE(picker->background_right->isVisible());
  EXPECT_EQ(picker->background_left->width(), picker->width());
  EXPECT_EQ(cfg.get_value("right_tool", "tool").toString(), "ColorPicker");
  Global::instance().set_single_tool_mode(false);

  // A tool shortcut pressed on the window, and ignored while text is typed.
  w.is_writing_text = true;
  // The key goes to the native window rather than to a chosen widget, so it takes the window's own
  // shortcut route.
  QTest::keyClick(w.windowHandle(), Qt::Key_B);
  EXPECT_EQ(slot_tool(1), "ColorPicker");
  w.is_writing_text = false;
  QTest::keyClick(w.windowHandle(), Qt::Key_B);
  EXPECT_EQ(slot_tool(1), "Pencil");
  // Alt sends the tool to the right slot; the plain key above filled the left one.
  QTest::keyClick(w.windowHandle(), Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(slot_tool(2), "Pan");

  // The mirror toggle stores its key.
  auto* options = w.findChild<GlobalToolOptions*>();
  ASSERT_TRUE(options);
  QTest::mouseClick(options->toggles["DiagonalXY"], Qt::LeftButton);
  EXPECT_TRUE(Tools::instance().diagonal_xy_mirror);
  EXPECT_TRUE(cfg.get_value("tools", "diagonal_xy_mirror").toBool());
  EXPECT_TRUE(Global::instance().show_xy_symmetry_axis);
  // Restarting shows it on again.
  window.reset();
  // The mirror flag is checked on the manager and on the new window's toggle, since either could
  // be right without the other.
  Main& again = start();
  EXPECT_TRUE(Tools::instance().diagonal_xy_mirror);
  EXPECT_TRUE(again.findChild<GlobalToolOptions*>()->toggles["DiagonalXY"]->isChecked());
  // A second click switches the mirror off again, so that it doesn't stay on in the singleton.
  QTest::mouseClick(again.findChild<GlobalToolOptions*>()->toggles["DiagonalXY"], Qt::LeftButton);
}

// The colour picker in the left slot, clicked on a pixel of an opened project.
TEST_F(ToolsWindowTest, ColorPickerClickSetsTheLeftColour) {
  auto source = model_test::make_project(1, "p", QSize(8, 8));
  // One pixel with unequal coordinates carries the colour, so a swapped x and y or a shifted
  // mapping would pick something else.
  dynamic_cast<PixelCel*>(source->frames[0]->cels[0].get())
      ->image()
      ->image.setPixelColor(5, 3, QColor(12, 200, 99));
  Main* opened = window_with(*source, "dot.kvl");
  ASSERT_TRUE(opened);
  Main& w = *opened;
  // The size shows that the opened file, not some other project, is current.
  ASSERT_EQ(Global::instance().current_project()->size(), QSize(8, 8));
  QTest::mouseClick(button(w, "ColorPicker"), Qt::LeftButton);
  drain();
  ASSERT_EQ(slot_tool(1), "ColorPicker");

  auto* view = w.ui->main_viewport->findChild<CanvasView*>();
  ASSERT_TRUE(view);
  // Pending layout events can still change the view's size and so the transform used for the click
  // point.
  QCoreApplication::processEvents();
  // The half added to each coordinate aims at the middle of pixel (5, 3), away from its edges
  // where rounding could pick a neighbour.
  const QPoint at = view->camera()->canvas_transform().map(QPointF(5.5, 3.5)).toPoint();
  QTest::mouseMove(view, at);
  QTest::mouseClick(view, Qt::LeftButton, {}, at);
  drain();
  EXPECT_EQ(Tools::instance().get_assigned_color(1).to_qcolor(), QColor(12, 200, 99));
  EXPECT_EQ(Global::instance().config_cache.get_value("left_tool", "color").value<Color>().to_qcolor(),
            QColor(12, 200, 99));
  // After the release no button is active, which the manager marks with -1.
  EXPECT_EQ(Tools::instance().active_button, -1);
}

// A rectangle dragged over the main view lands where its preview showed it, as one step.
TEST_F(ToolsWindowTest, ARectangleDraggedOverTheViewLandsWhereThePreviewShowedIt) {
  // The temporary project lives until the end of this full expression, long enough to be written;
  // afterwards the test works on the copy loaded from the file.
  Main* opened = window_with(*model_test::make_project(1, "p", QSize(16, 16)), "blank.kvl");
  ASSERT_TRUE(opened);
  Main& w = *opened;
  Project* project = Global::instance().current_project();
  ASSERT_EQ(project->size(), QSize(16, 16));
  QTest::mouseClick(button(w, "RectangleTool"), Qt::LeftButton);
  drain();
  ASSERT_EQ(slot_tool(1), "RectangleTool");
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  auto* view = w.ui->main_viewport->findChild<CanvasView*>();
  Canvas* canvas = Tools::instance().canvas();
  ASSERT_TRUE(view && canvas);
  QCoreApplication::processEvents();
  // Maps a pixel's corner to its middle on screen: {3, 4} is mapped as (3.5, 4.5).
  const auto at = [view](QPointF p) {
    return view->camera()->canvas_transform().map(p + QPointF(0.5, 0.5)).toPoint();
  };

  QTest::mouseMove(view, at({3, 4}));
  QTest::mousePress(view, Qt::LeftButton, {}, at({3, 4}));
  // The first move ends short of the final corner, so the preview must follow the drag and leave
  // nothing of the smaller box.
  QTest::mouseMove(view, at({9, 7}));
  QTest::mouseMove(view, at({11, 12}));
  drain();
  // The preview has to be captured while the button is down; it is null again after the release.
  ASSERT_FALSE(canvas->previews_sprite.isNull());
  // The preview as canvas pixels: where it is opaque the shape will be.
  QImage shown(project->size(), QImage::Format_ARGB32);
  shown.fill(Qt::transparent);
  const QImage sprite = canvas->previews_sprite.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < sprite.height(); ++y)
    for (int x = 0; x < sprite.width(); ++x)
      if (qAlpha(sprite.pixel(x, y)) > 0)
        shown.setPixel(canvas->previews_sprite_position + QPoint(x, y), 0xffffffffu);
  QTest::mouseRelease(view, Qt::LeftButton, {}, at({11, 12}));
  drain();

  const QImage& pixels = project->get_current_cel()->get_image()->image;
  // The pixel comparison alone would pass if preview and image were both empty. The count rules
  // that out: a 9 x 9 outline has 4 * 9 - 4 = 32 pixels, the corners counted once.
  int drawn = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool in_preview = qAlpha(shown.pixel(x, y)) > 0;
      EXPECT_EQ(pixels.pixelColor(x, y), in_preview ? QColor(255, 0, 0) : QColor(0, 0, 0, 0));
      drawn += in_preview;
    }
  // The outline of the 9 x 9 box from (3, 4) to (11, 12).
  EXPECT_EQ(drawn, 4 * 8);
  EXPECT_EQ(pixels.pixelColor(3, 4), QColor(255, 0, 0));
  EXPECT_EQ(pixels.pixelColor(11, 12), QColor(255, 0, 0));
  UndoRedo& h = *project->undo_redo;
  // The press, both moves and the release together make a single undo step.
  ASSERT_EQ(h.get_history_count(), 1);
  EXPECT_EQ(h.get_action_name(0), "Draw Shape");
  EXPECT_TRUE(canvas->previews_sprite.isNull());
}

}  // namespace
