/*
 * Checks the option panels of the drawing tools and the place of the brush indicator. The first
 * test moves each slider and reads the strength from the stroke engine, then chooses an image
 * brush in three ways and looks at the interpolation row after each. The second changes the global
 * snapping settings and compares the indicator with the pointer.
 */
#include "Classes/Grid.h"
#include "Services/Global.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/Brush.h"
#include "Tools/Shading.h"
#include "ToolsTestFixture.h"
#include "UI/Nodes/ValueSlider.h"

using tools_test::ToolsFixture;

namespace {

class DrawToolOptionsTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    select_first_cel();
    make_ready();
  }
  // Builds a brush by hand, without a registry or popup. The image is also listed in random, so
  // the brush has one variant to draw from.
  static std::shared_ptr<Brush> image_brush() {
    auto brush = std::make_shared<Brush>();
    brush->type = Brush::FILE;
    brush->image = QImage(3, 3, QImage::Format_RGBA8888);
    brush->image.fill(Qt::red);
    brush->random = {brush->image};
    return brush;
  }
};

}  // namespace

// Every amount is a slider that shows its number; colour interpolation is offered only by
// tools that paint the brush's colours, and stays hidden however the brush is chosen.
TEST_F(DrawToolOptionsTest, AmountsAreValueSlidersAndInterpolationOnlyWhereItApplies) {
  struct Case {
    const char* tool;
    const char* slider;  // "" for none
    double set, strength;
    bool interpolation;
  };
  // Each slider has its own scale: Opacity 51 gives 51 / 255 = 0.2, while Amount 40 gives 40 / 100
  // = 0.4.
  const Case cases[] = {
      {"Pencil", "", 0, 0, true},
      {"Eraser", "Opacity", 51, 0.2, false},
      {"Shading", "Amount", 40, 0.4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    auto* tool = use<BaseDrawTool>(c.tool);
    ASSERT_TRUE(tool);
    if (*c.slider) {
      auto* slider = tool->findChild<ValueSlider*>(QLatin1String(c.slider));
      ASSERT_TRUE(slider);
      slider->set_value(c.set);
      EXPECT_DOUBLE_EQ(tool->engine().strength(), c.strength);
      EXPECT_DOUBLE_EQ(slider->value(), c.set);
    }
    QWidget* row = tool->findChild<QWidget*>(QStringLiteral("InterpolateFactor"))->parentWidget();
    tool->_on_Brush_selected(image_brush());
    // The row is the parent of the number box. isVisibleTo() tells whether it would show if the
    // tool were shown, so the panel need not be on screen.
    EXPECT_EQ(row->isVisibleTo(tool), c.interpolation);
    tool->update_brush();
    EXPECT_EQ(row->isVisibleTo(tool), c.interpolation);
    // A restored image brush takes the same path.
    tool->set_config(tool->get_config());
    EXPECT_EQ(row->isVisibleTo(tool), c.interpolation);
  }
  auto* shading = use<Shading>("Shading");
  for (const char* name : {"HueAmount", "SatAmount", "ValueAmount"}) {
    EXPECT_TRUE(shading->findChild<ValueSlider*>(QLatin1String(name))) << name;
  }
}

// With grid snapping on, the indicator stands where a press would stamp, not at the pointer.
TEST_F(DrawToolOptionsTest, BrushIndicatorFollowsSnapping) {
  Global& g = Global::instance();
  // The grids and the snapping distance are global and would leak into other tests, so they are
  // kept here and put back at the end.
  const auto grids = g.grids;
  const double distance = g.snapping_distance;
  auto grid = std::make_shared<Grid>();
  grid->set_grid_size(QPoint(8, 8));
  g.grids = {grid};
  g.snapping_distance = 32;
  auto* pencil = use<BaseDrawTool>("Pencil");
  ASSERT_TRUE(pencil);
  pencil->cursor_move(QPoint(8, 8));
  // With the pointer exactly on the grid corner these bounds serve as the reference; the snapped
  // position from (7, 6) must give the same ones.
  const QRect at_line = pencil->brush_indicator_bounds();
  g.snap_to_rectangular_grid_boundary = true;
  pencil->cursor_move(QPoint(7, 6));
  EXPECT_EQ(pencil->indicator_position(), QPoint(8, 8));
  EXPECT_EQ(pencil->brush_indicator_bounds(), at_line);
  g.snap_to_rectangular_grid_boundary = false;
  // No cursor_move() follows the switch, so the position is worked out from the stored pointer and
  // the current settings when it is asked for.
  EXPECT_EQ(pencil->indicator_position(), QPoint(7, 6));
  g.grids = grids;
  g.snapping_distance = distance;
}
