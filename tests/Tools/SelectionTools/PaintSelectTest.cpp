/*
 * Drives the PaintSelect tool with simulated drags on a 16 x 16 project and compares the selected
 * canvas pixels with expected sets. A test fetches the tool with `use`, sets brush, size or mode,
 * strokes with `drag`, then reads the mask back with `selected()`, which goes through the
 * selection offset. Other checks feed settings to `set_config` and pick brushes through the popup.
 * Mirroring lives in the shared Tools instance, so the test that turns it on turns it off right
 * after its stroke.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "SelectionToolsFixture.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/SelectionTools/BoxSelectTool.h"
#include "Tools/SelectionTools/ColorSelectTools.h"
#include "Tools/SelectionTools/Lasso.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/SelectionTools/SelectionMaskOps.h"
#include "UI/Nodes/ValueSlider.h"

using selection_test::block;
using selection_test::SelectionToolsFixture;

namespace {

class PaintSelectTest : public SelectionToolsFixture {};

}  // namespace

TEST_F(PaintSelectTest, StampsOfEachBrush) {
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  struct Case {
    const char* name;
    int type;
    int size;
    QList<QPoint> path;
    QSet<QPoint> expected;
  };
  QSet<QPoint> circle;
  // A stamp starts at the cursor minus half the size: size 4 at (5, 5) fills the ellipse box from
  // (3, 3) to (6, 6), as the size 2 pixel brush covers (4, 4) to (5, 5).
  for (const QPoint& p : DrawingAlgos::get_ellipse_points_filled(QPoint(5, 5) - QPoint(2, 2), QSize(4, 4)))
    circle.insert(p);
  const Case cases[] = {
      {"pixel brush 2 at (5, 5)", Brush::PIXEL, 2, {{5, 5}}, block({4, 4}, {5, 5})},
      {"pixel brush 1 along a line", Brush::PIXEL, 1, {{2, 2}, {6, 2}}, block({2, 2}, {6, 2})},
      {"filled circle 4", Brush::FILLED_CIRCLE, 4, {{5, 5}}, circle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty mask before each stroke keeps the cases apart, and gives the undo check after the
    // loop its empty starting state.
    project->selection_map->clear();
    project->selection_map_changed();
    auto brush = std::make_shared<Brush>();
    brush->type = c.type;
    tool->set_brush(brush);
    tool->_on_BrushSize_value_changed(c.size);
    drag(c.path);
    EXPECT_EQ(selected(), c.expected);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  }
  check_select_step(QSet<QPoint>());
}

TEST_F(PaintSelectTest, FileBrushScalesBySizeAndMirrors) {
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::FILE;
  brush->image = QImage(3, 3, QImage::Format_ARGB32);
  brush->image.fill(Qt::black);
  brush->random = {brush->image};
  tool->set_brush(brush);
  // For an image brush the size is a scale factor: 2 reads as "200 %" and turns the 3 x 3 image
  // into 6 x 6.
  tool->_on_BrushSize_value_changed(2);
  EXPECT_EQ(tool->size_slider()->suffix(), "00 %");
  EXPECT_EQ(tool->_brush_image.size(), QSize(6, 6));
  Tools::instance().vertical_mirror = true;
  drag({{5, 5}});
  Tools::instance().vertical_mirror = false;
  // Half of 6 is 3, so the stamp at (5, 5) spans 2 to 7 both ways. The vertical mirror maps y to
  // 15 - y, putting the copy in rows 8 to 13, directly below.
  QSet<QPoint> expected = block({2, 2}, {7, 7});
  for (const QPoint& p : block({2, 2}, {7, 7})) expected.insert(QPoint(p.x(), 15 - p.y()));
  EXPECT_EQ(selected(), expected);
}

TEST_F(PaintSelectTest, AddsAtCanvasPixelsUnderANegativeOffsetAndChecksSettings) {
  // With an offset of (-2, -2), canvas pixel p is stored at mask pixel p + (2, 2), so mask (2, 2)
  // is canvas (0, 0).
  auto map = std::make_shared<SelectionMap>(QSize(18, 18));
  map->select_pixel(QPoint(2, 2));
  project->selection_map = map;
  project->set_selection_offset(QPoint(-2, -2));
  project->selection_map_changed();
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  tool->_on_modes_item_selected(BaseSelectionTool::ADD);
  drag({{5, 5}});
  EXPECT_EQ(selected(), block({4, 4}, {5, 5}) + QSet<QPoint>{QPoint(0, 0)});
  tool->_on_modes_item_selected(0);

  // An oversized value is cut to the maximum and a negative one raised to 1.
  tool->set_config({{"brush_size", 100000}, {"brush_type", 3}, {"brush_index", 999}});
  EXPECT_EQ(tool->_brush_size, PaintSelect::kMaxBrushSize);
  ASSERT_NE(tool->_brush, nullptr);
  EXPECT_EQ(tool->_brush->type, Brush::PIXEL) << "a missing brush falls back to the default";
  tool->set_config({{"brush_size", -4}});
  EXPECT_EQ(tool->_brush_size, 1);
}

TEST_F(PaintSelectTest, BrushButtonOpensThePopupForOneChoice) {
  // The test never hands this popup to the tool; the button has to find and open it by itself.
  BrushesPopup popup;
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  left->show();
  QImage square(3, 3, QImage::Format_ARGB32);
  square.fill(Qt::black);
  const auto file = popup.registry().add_file_brush({square}, "square");
  ASSERT_NE(tool->brush_button(), nullptr);
  EXPECT_FALSE(tool->brush_button()->icon().isNull()) << "the pixel brush shows its shape";

  QTest::mouseClick(tool->brush_button(), Qt::LeftButton);
  EXPECT_TRUE(popup.isVisible());
  popup.select_brush(file);
  EXPECT_EQ(tool->_brush, file);
  EXPECT_EQ(tool->size_slider()->suffix(), "00 %");
  EXPECT_EQ(tool->_brush_texture.size(), QSize(6, 6)) << "the button shows the brush at size 2";
  // The choice must also reach the tool's settings, not just its brush field.
  EXPECT_EQ(tool->get_config().value("brush_type").toInt(), int(Brush::FILE));

  // A choice made without opening the popup from this tool is not taken.
  popup.select_brush(BrushRegistry::get_default_brush());
  // Taking one brush ended the link made by the click, so the tool still holds the file brush.
  EXPECT_EQ(tool->_brush, file);
  // Opened again: the next choice is.
  QTest::mouseClick(tool->brush_button(), Qt::LeftButton);
  popup.select_brush(BrushRegistry::get_default_brush());
  EXPECT_EQ(tool->_brush->type, int(Brush::PIXEL));
  EXPECT_EQ(tool->size_slider()->suffix(), "px");
}
