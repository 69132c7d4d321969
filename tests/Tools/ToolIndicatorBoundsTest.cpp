/*
 * Paints a tool's indicator on a black image, works out which canvas pixels it touched and checks
 * that they lie inside the rectangle the tool reports. The first test does so for the pencil with
 * several brushes and sizes, a tile mode and a line, and also limits how much larger than the
 * drawing the report may be. The second asks the tools manager for the bounds of both slots
 * together. Cursor, brush and line are set directly on the tools; no pointer events are sent.
 */
#include <QPainter>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Pencil.h"
#include "ToolsTestFixture.h"

// The canvas repaints only where a tool says its indicator lies, so everything the indicator
// paints must fall inside what it reports; a tool that cannot say reports nothing.
namespace {

using tools_test::ToolsFixture;

// Eight image pixels for each canvas pixel, so outlines thinner than a canvas pixel still leave a
// mark.
constexpr int SCALE = 8;
constexpr int ORIGIN = -16;  // canvas pixel at the shot's top-left
// With the origin at -16 the shot shows canvas pixels -16 to 31 both ways, which leaves room for
// what is painted left of or above the canvas.
constexpr int SIDE = 48;     // canvas pixels across the shot

// The canvas pixels the left slot's indicator touched.
QRect painted(BaseTool* tool) {
  QImage shot(SIDE * SCALE, SIDE * SCALE, QImage::Format_ARGB32);
  shot.fill(Qt::black);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&shot);
    painter.scale(SCALE, SCALE);
    // Coming after the scale, this shift counts in canvas pixels: canvas pixel (3, 3) begins at
    // image pixel (152, 152), which is (3 + 16) * 8.
    painter.translate(-ORIGIN, -ORIGIN);
    tool->draw_indicator(painter, 1.0 / SCALE, true);
  }
  QRect out;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The reverse of the mapping above: image column 159 gives 159 / 8 - 16 = 3. Uniting with
      // the empty starting rectangle gives the first pixel's own, and an indicator that leaves no
      // mark returns an empty one.
      if (shot.pixel(x, y) != qRgb(0, 0, 0)) out |= QRect(x / SCALE + ORIGIN, y / SCALE + ORIGIN, 1, 1);
    }
  }
  return out;
}

class ToolIndicatorBounds : public ToolsFixture {};

}  // namespace

TEST_F(ToolIndicatorBounds, TheDrawToolsIndicatorLiesInsideItsBounds) {
  BrushesPopup popup;
  QImage picture(5, 3, QImage::Format_RGBA8888);
  picture.fill(QColor(230, 120, 30));
  const auto file = popup.registry().add_file_brush({picture}, "bar");
  make_ready();
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_NE(pencil, nullptr);
  struct Case {
    const char* name;
    std::shared_ptr<Brush> brush;
    int size;
    QPoint cursor;
    Tiles::MODE tiles;
    bool line;
  };
  const Case cases[] = {
      {"square 1", popup.registry().get_brush(Brush::PIXEL, 0), 1, {3, 3}, Tiles::NONE, false},
      {"square 4 even", popup.registry().get_brush(Brush::PIXEL, 0), 4, {0, 7}, Tiles::NONE, false},
      {"circle 9", popup.registry().get_brush(Brush::CIRCLE, 1), 9, {5, 5}, Tiles::NONE, false},
      {"image brush", file, 1, {7, 1}, Tiles::NONE, false},
      {"green copy in tile mode",
       popup.registry().get_brush(Brush::PIXEL, 0),
       3,
       {10, 2},
       Tiles::BOTH,
       false},
      {"line footprint", popup.registry().get_brush(Brush::PIXEL, 0), 2, {12, 7}, Tiles::NONE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->tiles.mode = c.tiles;
    pencil->engine().set_brush(c.brush);
    pencil->engine().set_brush_size(c.size);
    pencil->update_brush();
    pencil->_cursor = c.cursor;
    pencil->_draw_line = c.line;
    // The line is given to the tool's fields and to the engine, with the same two ends, so that
    // drawing and bounds describe one line.
    if (c.line) {
      pencil->_line_start = QPoint(3, 3);
      pencil->_line_end = c.cursor;
      pencil->engine().set_line_indicator(pencil->_line_start, pencil->_line_end);
    }
    const QRect drawn = painted(pencil);
    // An indicator that painted nothing would tell nothing about the bounds.
    ASSERT_FALSE(drawn.isEmpty());
    const std::optional<QRect> bounds = pencil->indicator_bounds(true);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_TRUE(bounds->contains(drawn))
        << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    // Tight enough to matter: around what it draws, not the canvas.
    EXPECT_LE(bounds->width(), 2 * drawn.width() + 4);
    // The added 4 leaves room around small drawings: one that is 1 pixel high allows bounds of 6,
    // one of 20 allows 44.
    EXPECT_LE(bounds->height(), 2 * drawn.height() + 4);
  }
  pencil->_draw_line = false;
  project->tiles.mode = Tiles::NONE;
}

// The manager reports both slots together, or nothing when one slot's tool cannot say.
TEST_F(ToolIndicatorBounds, TheManagerJoinsBothSlotsOrKnowsNothing) {
  make_ready();
  Tools& tools = Tools::instance();
  tools.assign_tool("Pencil", Tools::LEFT, true);
  tools.assign_tool("ColorPicker", Tools::RIGHT, true);
  // These two locals hide the fixture's members of the same names, which are the slot panels.
  BaseTool* left = tools.tool_node(Tools::LEFT);
  BaseTool* right = tools.tool_node(Tools::RIGHT);
  ASSERT_TRUE(left && right);
  // The cursors are set well apart, so the bounds of one slot alone would not reach the other's.
  left->_cursor = QPoint(2, 2);
  right->_cursor = QPoint(20, 30);
  const std::optional<QRect> both = tools.indicator_bounds();
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(both->contains(*left->indicator_bounds(true)));
  EXPECT_TRUE(both->contains(QRect(20, 30, 1, 1)));
  // The pencil on the left can still report its bounds, but passing on those alone would leave the
  // right tool's drawing out of the repaint.
  tools.assign_tool("RectangleTool", Tools::RIGHT, true);
  EXPECT_FALSE(tools.indicator_bounds().has_value()) << "a shape tool draws previews it does not report";
}
