/*
 * Runs the rectangle, ellipse, lasso, magic wand, colour and paint selection tools on a 16 x 16
 * project and checks the mask, the undo history and the loaded settings. Most tests fetch a tool
 * with `use`, set its options, send a gesture and compare `selected()` with a pixel set worked out
 * by hand or by a slower reference. The span and lasso tests call the raster helpers directly on
 * random shapes. Grid snapping, mirroring and tile placing are shared state outside the tools, so
 * they are put back after use.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "SelectionToolsFixture.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/SelectionTools/BoxSelectTool.h"
#include "Tools/SelectionTools/ColorSelectTools.h"
#include "Tools/SelectionTools/Lasso.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/SelectionTools/SelectionMaskOps.h"
#include "UI/Nodes/ValueSlider.h"

using selection_test::block;
using selection_test::SelectionToolsFixture;

namespace {

class FakeTileCel;

// Tile placing switched on for the test (off again at its end), over a tilemap cel in the first
// frame whose tile indices are given row by row.
class SelectionToolsTest : public SelectionToolsFixture {
 protected:
  // The flag is static and would carry over into later tests. Resetting it here also covers a test
  // that a failed ASSERT ends early, since TearDown still runs then.
  void TearDown() override {
    TileMapCelInterface::placing_tiles = false;
    SelectionToolsFixture::TearDown();
  }
  void place_tiles_over(const QList<QList<int>>& rows, QPoint grid_offset);
};

// A cel of 4 x 4 cells of 4 x 4 pixels whose tile indices are given row by row.
class FakeTileCel : public PixelCel, public TileMapCelInterface {
 public:
  FakeTileCel(const QList<QList<int>>& rows, QPoint grid_offset)
      : PixelCel(ImageExtended::create_custom(16, 16)), _offset(grid_offset) {
    // The outer list is the row, so `rows[0][2]` becomes the cell at (2, 0).
    for (int y = 0; y < rows.size(); ++y)
      for (int x = 0; x < rows[y].size(); ++x) _cells.insert(QPoint(x, y), Cell{rows[y][x]});
  }
  QHash<QPoint, Cell> cells() const override { return _cells; }
  QSize get_tile_size() const override { return QSize(4, 4); }
  QPoint offset() const override { return _offset; }
  // There is no tileset behind this cel, so the tools have to work from the cell indices, the tile
  // size and the offset.
  TileSetCustom* get_tileset() const override { return nullptr; }
  // The undo and tilemap overrides are empty: the tests change the selection mask, never the
  // tiles.
  QVariantMap serialize_undo_data() const override { return {}; }
  void deserialize_undo_data(const QVariantMap&, UndoRedo&, bool) override {}
  void update_tilemap(TileEditingMode) override {}

 private:
  QHash<QPoint, Cell> _cells;
  QPoint _offset;
};

// Replaces the first cel of the first frame, so it can be called again for each case with another
// grid offset. The frame shares ownership of the cel, while the cel gets a bare pointer back to
// the project.
void SelectionToolsTest::place_tiles_over(const QList<QList<int>>& rows, QPoint grid_offset) {
  TileMapCelInterface::placing_tiles = true;
  auto cel = std::make_shared<FakeTileCel>(rows, grid_offset);
  cel->project = project.get();
  project->frames[0]->cels[0] = cel;
}

// Cell rectangles (cell coordinates) at a grid offset.
QSet<QPoint> cells_at(const QList<QPoint>& cells, QPoint grid_offset) {
  QSet<QPoint> out;
  // Cell (1, 0) at offset (1, 2) covers (5, 2) to (8, 5). Nothing is cut to the canvas here: cell
  // (3, 3) at that offset would reach x = 16, so callers trim the result.
  for (QPoint c : cells) out += block(c * 4 + grid_offset, c * 4 + grid_offset + QPoint(3, 3));
  return out;
}

}  // namespace

TEST_F(SelectionToolsTest, RectangleDragSelectsRecordsAndUndoes) {
  auto* tool = use<RectSelect>("RectSelect");
  ASSERT_NE(tool, nullptr);
  press(QPoint(9, 7));
  motion(QPoint(2, 3));
  // The drag runs up and left, yet the text gives the top-left corner first. Both ends count: 9 -
  // 2 + 1 = 8 wide and 7 - 3 + 1 = 5 high.
  EXPECT_EQ(tool->cursor_text, "2, 3 -> 9, 7 (8, 5)");
  release(QPoint(2, 3));
  EXPECT_TRUE(tool->cursor_text.isEmpty());
  EXPECT_EQ(selected(), block({2, 3}, {9, 7}));
  EXPECT_EQ(history(), 1);
  check_select_step({});
}

TEST_F(SelectionToolsTest, ResultRectangles) {
  struct Case {
    const char* name;
    bool ellipse, square, center, grid_snap;
    QPoint origin, dest;
    QRect expected;
  };
  // The centred square takes the longer reach, 3, to both sides of (10, 10), giving 7 to 13. The
  // plain square takes the shorter one, 2, and keeps its corner at the origin, giving 8 to 10.
  // With grid snapping, the rectangle from 0 to 8 leaves out the far pixel and is 8 wide, while
  // the ellipse keeps it and is 9 wide.
  const Case cases[] = {
      {"plain, both ends", false, false, false, false, {5, 4}, {2, 2}, {2, 2, 4, 3}},
      {"centred square", false, true, true, false, {10, 10}, {13, 11}, {7, 7, 7, 7}},
      {"square toward up-left", false, true, false, false, {10, 10}, {6, 8}, {8, 8, 3, 3}},
      {"grid snapping: rectangle", false, false, false, true, {0, 0}, {8, 8}, {0, 0, 8, 8}},
      {"grid snapping: ellipse", true, false, false, true, {0, 0}, {8, 8}, {0, 0, 9, 9}},
  };
  auto* rect = use<RectSelect>("RectSelect");
  ASSERT_NE(rect, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Global::instance().snap_to_rectangular_grid_boundary = c.grid_snap;
    BoxSelectTool* tool = rect;
    // Owns the ellipse tool for one pass of the loop; `tool` points either to it or to the shared
    // rectangle tool.
    std::unique_ptr<EllipseSelect> ellipse;
    if (c.ellipse) tool = (ellipse = std::make_unique<EllipseSelect>()).get();
    // Both flags are written in each pass, so a case can't inherit them from the one before. The
    // rectangle is computed without any key or mouse events.
    tool->_square = c.square;
    tool->_expand_from_center = c.center;
    EXPECT_EQ(tool->_get_result_rect(c.origin, c.dest), c.expected);
  }
  Global::instance().snap_to_rectangular_grid_boundary = false;
}

TEST_F(SelectionToolsTest, PressRulesMovingAddingAndRefusing) {
  auto* tool = use<RectSelect>("RectSelect");
  ASSERT_NE(tool, nullptr);
  // The helper commits its own "Select" step, so the history is not empty when the drags begin.
  select(QRect(2, 2, 4, 4));
  const QSet<QPoint> before = selected();

  // Shift (selection_add) held: a press inside adds a new rectangle instead of moving.
  hold(Qt::Key_Shift, true);
  // The press at (3, 3) lies inside the selected 2 to 5 square, where a plain press would start a
  // move.
  drag({{3, 3}, {9, 9}});
  hold(Qt::Key_Shift, false);
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(selected(), before + block({3, 3}, {9, 9}));
  check_select_step(before);

  // Plain press inside: the selection moves and stays an open transform, nothing recorded yet.
  const int steps = history();
  drag({{3, 3}, {4, 3}});
  EXPECT_TRUE(node->is_transforming());
  EXPECT_EQ(history(), steps);
  // The step is recorded when the transform is confirmed, not on release.
  node->transform_content_confirm();
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Move Selection");

  // On a locked layer a press inside does nothing, and its release selects nothing.
  project->layers[project->current_layer]->set_locked(true);
  const QSet<QPoint> now = selected();
  const int steps2 = history();
  // After the move one pixel to the right, (5, 5) is still inside the selection, so this press
  // would move it if the layer were not locked.
  drag({{5, 5}, {12, 12}});
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(selected(), now);
  EXPECT_EQ(history(), steps2);
}

TEST_F(SelectionToolsTest, ClicksWithoutDragAndModeMerge) {
  struct Case {
    const char* name;
    int mode;
    Qt::Key key;  // held during the click, or 0
    bool records;
    bool cleared;
  };
  // A click without a drag yields no box. Replacing with nothing clears the selection and is
  // recorded, while adding nothing leaves both mask and history alone. Shift overrides the
  // subtract option, so that case behaves like add.
  const Case cases[] = {
      {"replace click deselects", BaseSelectionTool::DEFAULT, Qt::Key(0), true, true},
      {"add click changes nothing", BaseSelectionTool::ADD, Qt::Key(0), false, false},
      {"subtract option, add held: add wins", BaseSelectionTool::SUBTRACT, Qt::Key_Shift, false, false},
  };
  for (const char* name : {"RectSelect", "EllipseSelect"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.name);
      auto* tool = use<BoxSelectTool>(name);
      ASSERT_NE(tool, nullptr);
      project->selection_map->clear();
      select(QRect(2, 2, 4, 4));
      tool->_on_modes_item_selected(c.mode);
      // Counted after `select`, which commits a step of its own.
      const int steps = history();
      if (c.key) hold(c.key, true);
      // One point means press and release on the same pixel, here outside the selected 2 to 5
      // square.
      drag({{12, 12}});
      if (c.key) hold(c.key, false);
      EXPECT_EQ(history(), steps + (c.records ? 1 : 0));
      EXPECT_EQ(selected().isEmpty(), c.cleared);
      tool->_on_modes_item_selected(0);
    }
  }
  // The subtract option with add held adds the dragged box.
  auto* tool = use<RectSelect>("RectSelect");
  project->selection_map->clear();
  // The option does not affect the `select` call below, which goes straight to the selection node
  // and not through the tool.
  tool->_on_modes_item_selected(BaseSelectionTool::SUBTRACT);
  select(QRect(2, 2, 2, 2));
  hold(Qt::Key_Shift, true);
  drag({{8, 8}, {9, 9}});
  hold(Qt::Key_Shift, false);
  EXPECT_EQ(selected(), block({2, 2}, {3, 3}) + block({8, 8}, {9, 9}));
}

TEST_F(SelectionToolsTest, EllipseSelectsTheFilledEllipseAndItsMirrorCopy) {
  auto* tool = use<EllipseSelect>("EllipseSelect");
  ASSERT_NE(tool, nullptr);
  drag({{1, 2}, {6, 5}});
  QSet<QPoint> expected;
  // Both drag ends belong to the shape: columns 1 to 6 and rows 2 to 5 make a 6 x 4 box.
  for (const QPoint& p : DrawingAlgos::get_ellipse_points_filled(QPoint(1, 2), QSize(6, 4)))
    expected.insert(p);
  EXPECT_EQ(selected(), expected);
  check_select_step({});

  project->selection_map->clear();
  project->selection_map_changed();
  Tools::instance().horizontal_mirror = true;
  drag({{1, 2}, {6, 5}});
  Tools::instance().horizontal_mirror = false;
  QSet<QPoint> mirrored = expected;
  // Mirroring maps x to 15 - x, so columns 1 to 6 come back as 14 to 9 and the two ellipses don't
  // overlap.
  for (const QPoint& p : expected) mirrored.insert(QPoint(project->size().width() - 1 - p.x(), p.y()));
  EXPECT_EQ(selected(), mirrored);
}

TEST_F(SelectionToolsTest, EllipseSpansMatchTheFilledPointList) {
  // The fixed seed gives the same sizes on each run, so a failure can be repeated. Widths and
  // heights run from 1 to 40, which takes in one-pixel-thin ellipses.
  QRandomGenerator rng(29);
  for (int i = 0; i < 200; ++i) {
    const QSize size(1 + rng.bounded(40), 1 + rng.bounded(40));
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    QSet<QPoint> reference, spans;
    for (const QPoint& p : DrawingAlgos::get_ellipse_points_filled(QPoint(0, 0), size)) reference.insert(p);
    // A span includes both of its ends, so x0 equal to x1 is one pixel.
    for (const ShapeRaster::Span& s : selection_ops::ellipse_spans(size))
      for (int x = s.x0; x <= s.x1; ++x) spans.insert(QPoint(x, s.y));
    ASSERT_EQ(spans, reference);
  }
}

TEST_F(SelectionToolsTest, LassoFillMatchesThePointInPolygonTest) {
  QRandomGenerator rng(7);
  for (int i = 0; i < 60; ++i) {
    QList<QPoint> points;
    const int n = 4 + rng.bounded(8);
    // Coordinates run from -6 to 29 on a 24 x 20 mask, so many shapes cross its edges and the fill
    // has to clip them.
    for (int k = 0; k < n; ++k) points.append(QPoint(rng.bounded(-6, 30), rng.bounded(-6, 30)));
    const QSize size(24, 20);
    SelectionMap map(size);
    const SelectionMap none(size);
    {
      // The writer starts from an empty map, so the result is the lasso shape alone. Its scope
      // closes before the map is compared.
      selection_ops::MaskWriter writer(map, selection_ops::Combine::REPLACE_OR_ADD, none);
      selection_ops::lasso_fill(writer, points);
    }
    // Reference: the points themselves plus each box pixel (last row and column excluded) inside.
    QPoint lo = points.first(), hi = points.first();
    QList<QPointF> poly;
    for (const QPoint& p : points) {
      lo = QPoint(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()));
      hi = QPoint(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()));
      poly.append(QPointF(p));
    }
    SelectionMap reference(size);
    for (const QPoint& p : points)
      if (QRect(QPoint(0, 0), size).contains(p)) reference.select_pixel(p);
    // With corners at x = 2 and x = 8 this tests columns 2 to 7; pixels in column 8 come from the
    // point list alone. The bounds check comes first because the box can reach outside the mask.
    for (int x = lo.x(); x < hi.x(); ++x)
      for (int y = lo.y(); y < hi.y(); ++y)
        if (QRect(QPoint(0, 0), size).contains(QPoint(x, y)) &&
            Geometry::is_point_in_polygon(QPointF(x, y), poly))
          reference.select_pixel(QPoint(x, y));
    ASSERT_EQ(map, reference) << "shape " << i;
  }
}

TEST_F(SelectionToolsTest, ShortLassoClearsInEveryMode) {
  auto* tool = use<Lasso>("Lasso");
  ASSERT_NE(tool, nullptr);
  // Counts through the mode values from DEFAULT to INTERSECT, so it relies on these two being the
  // first and last of a consecutive range.
  for (int mode = BaseSelectionTool::DEFAULT; mode <= BaseSelectionTool::INTERSECT; ++mode) {
    SCOPED_TRACE(mode);
    select(QRect(2, 2, 4, 4));
    tool->_on_modes_item_selected(mode);
    const int steps = history();
    drag({{10, 10}, {10, 10}});  // the press, then the drag's line and end: 3 points
    // Three points enclose no area, and the tool then deselects whatever the mode, even in add
    // mode, where an empty shape might be expected to change nothing.
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(history(), steps + 1);
  }
  tool->_on_modes_item_selected(0);
  // Empties the mask so that the undo check below can expect an empty state before the lasso.
  node->clear_selection();
  project->selection_map_changed();
  // The drag leaves the last side open and the lasso closes it. Column 8 and row 8 are selected
  // because the drawn lines pass through them; the fill by itself stops short of its box's last
  // column and row.
  drag({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
  EXPECT_EQ(selected(), block({2, 2}, {8, 8}));
  check_select_step({});
}

TEST_F(SelectionToolsTest, MagicWandToleranceConnectivityAndMirror) {
  // A red 8 x 8 block with one pixel a step off at (3, 3), and a red pixel at (8, 8) that touches
  // the block only at a corner.
  QImage& img = pixels();
  img.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) img.setPixelColor(x, y, QColor(200, 0, 0));
  // One step of 255 in the red channel: outside a tolerance of 0, within one of 2 / 255.
  img.setPixelColor(3, 3, QColor(201, 0, 0));
  img.setPixelColor(8, 8, QColor(200, 0, 0));
  auto* wand = use<MagicWand>("MagicWand");
  ASSERT_NE(wand, nullptr);
  struct Case {
    const char* name;
    float tolerance;
    bool mirror;
    QPoint click;
    QSet<QPoint> expected;
  };
  const QSet<QPoint> red = block({0, 0}, {7, 7});
  // The transparent rest of the canvas is one connected area around the red block, without the
  // lone red pixel at (8, 8).
  const QSet<QPoint> clear = block({0, 0}, {15, 15}) - red - QSet<QPoint>{QPoint(8, 8)};
  const Case cases[] = {
      {"tolerance 0 skips a one-step neighbour", 0.0f, false, {0, 0}, red - QSet<QPoint>{QPoint(3, 3)}},
      {"a small tolerance takes it", 2.0f / 255, false, {0, 0}, red},
      {"corner contact does not join", 2.0f / 255, false, {8, 8}, {QPoint(8, 8)}},
      {"mirror fills from both", 2.0f / 255, true, {2, 2}, red + clear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->selection_map->clear();
    project->selection_map_changed();
    wand->_tolerance = c.tolerance;
    // A click at (2, 2) mirrors to (13, 2), which is transparent. The second fill starts from the
    // colour found there, so the result is the red block plus the transparent area.
    Tools::instance().horizontal_mirror = c.mirror;
    drag({c.click});
    Tools::instance().horizontal_mirror = false;
    EXPECT_EQ(selected(), c.expected);
  }
  // Intersect over nothing: empty, but still one "Select".
  project->selection_map->clear();
  project->selection_map_changed();
  wand->_on_modes_item_selected(BaseSelectionTool::INTERSECT);
  // The mask is empty before and after the next click, so the history count is what shows that the
  // click was carried out.
  const int steps = history();
  drag({{1, 1}});
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(history(), steps + 1);
  // Outside the canvas: nothing recorded.
  drag({{-1, 3}});
  EXPECT_EQ(history(), steps + 1);
}

TEST_F(SelectionToolsTest, ColorSelectOperationsAgainstAPerPixelReference) {
  QImage& img = pixels();
  QRandomGenerator rng(3);
  // The second colour differs from the first by one step of red, so a tolerance of 0 must keep
  // them apart. The third also differs in alpha.
  const QRgb palette[3] = {qRgba(10, 20, 30, 255), qRgba(11, 20, 30, 255), qRgba(90, 0, 0, 128)};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, QColor::fromRgba(palette[rng.bounded(3)]));
  // The click goes to (0, 0), so its colour is fixed here and the reference can compare with
  // `palette[0]`.
  img.setPixelColor(0, 0, QColor::fromRgba(palette[0]));
  auto* tool = use<ColorSelect>("ColorSelect");
  ASSERT_NE(tool, nullptr);
  tool->_tolerance = 0.0f;
  // Covers columns and rows 4 to 9, so the clicked pixel lies outside it.
  const QRect prior(4, 4, 6, 6);
  struct Case {
    const char* name;
    Qt::Key key;
    int mode;
    std::function<bool(bool, bool)> rule;  // (matches, was selected)
  };
  // Add and subtract come from held keys, intersect from the mode option, so both ways of choosing
  // an operation are used.
  const Case cases[] = {
      {"replace", Qt::Key(0), 0, [](bool m, bool) { return m; }},
      {"add", Qt::Key_Shift, 0, [](bool m, bool w) { return m || w; }},
      {"subtract", Qt::Key_Control, 0, [](bool m, bool w) { return w && !m; }},
      {"intersect", Qt::Key(0), BaseSelectionTool::INTERSECT, [](bool m, bool w) { return w && m; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->selection_map->clear();
    select(prior);
    tool->_on_modes_item_selected(c.mode);
    if (c.key) hold(c.key, true);
    drag({{0, 0}});
    if (c.key) hold(c.key, false);
    QSet<QPoint> expected;
    // A pixel's expected state depends on its own colour and its earlier state, with no regard to
    // neighbours, unlike the wand's connected fill.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (c.rule(img.pixel(x, y) == palette[0], prior.contains(x, y))) expected.insert(QPoint(x, y));
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  }
  tool->_on_modes_item_selected(0);
}

TEST_F(SelectionToolsTest, EachToolAddsAtCanvasPixelsUnderANegativeOffset) {
  // One colour everywhere makes the wand and colour select take the whole canvas.
  pixels().fill(qRgba(0, 0, 255, 255));
  for (const char* name : {"RectSelect", "EllipseSelect", "Lasso", "MagicWand", "ColorSelect"}) {
    SCOPED_TRACE(name);
    // A mask reaching two pixels past the top-left corner, with one pixel selected at canvas (0, 0).
    auto map = std::make_shared<SelectionMap>(QSize(18, 18));
    map->select_pixel(QPoint(2, 2));
    project->selection_map = map;
    project->set_selection_offset(QPoint(-2, -2));
    project->selection_map_changed();
    auto* tool = use<BaseSelectionTool>(name);
    ASSERT_NE(tool, nullptr);
    tool->_on_modes_item_selected(BaseSelectionTool::ADD);
    if (QLatin1String(name) == QLatin1String("Lasso"))
      drag({{4, 4}, {8, 4}, {8, 8}, {4, 8}});
    else
      drag({{4, 4}, {8, 8}});
    const QSet<QPoint> got = selected();
    EXPECT_TRUE(got.contains(QPoint(0, 0))) << "the old pixel stays";
    // Both pixels lie in the middle column of the 4 to 8 box, so the ellipse, which misses the box
    // corners, contains them too.
    EXPECT_TRUE(got.contains(QPoint(6, 4)) && got.contains(QPoint(6, 6)));
    const bool whole = QLatin1String(name) == QLatin1String("MagicWand") ||
                       QLatin1String(name) == QLatin1String("ColorSelect");
    // A box written without allowing for the offset would start at canvas (2, 2) instead of (4,
    // 4), which the second branch rules out.
    if (whole)
      EXPECT_TRUE(got.contains(QPoint(15, 15))) << "the fill reaches the far corner";
    else
      EXPECT_FALSE(got.contains(QPoint(2, 2))) << "nothing lands shifted";
    tool->_on_modes_item_selected(0);
  }
}

TEST_F(SelectionToolsTest, PlacingTilesBoxesRunAlongTheTileGrid) {
  // Corners snap to the nearest grid point; the box then holds whole cells and nothing more.
  const QList<QList<int>> rows = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  struct Case {
    const char* name;
    const char* tool;
    QPoint grid_offset;
    QPoint from, to;
    QSet<QPoint> expected;
  };
  const QPoint shift(1, 2);
  // From (1, 1) to (9, 6) the corners snap to (0, 0) and (8, 8), and the box ends one pixel before
  // the far grid point, at 7. On the shifted grid, (2, 3) and (10, 7) snap to (1, 2) and (9, 6),
  // giving (1, 2) to (8, 5). Corners that snap to the same point leave an empty box. The ellipses
  // here also yield whole cells, so they match the rectangles.
  const Case cases[] = {
      {"rectangle inside one cell", "RectSelect", {}, {1, 1}, {3, 3}, block({0, 0}, {3, 3})},
      {"rectangle across cells", "RectSelect", {}, {1, 1}, {9, 6}, block({0, 0}, {7, 7})},
      {"rectangle dragged up and left", "RectSelect", {}, {9, 9}, {3, 1}, block({4, 0}, {7, 7})},
      {"rectangle on a shifted grid", "RectSelect", shift, {2, 3}, {10, 7}, block({1, 2}, {8, 5})},
      {"rectangle near one grid point", "RectSelect", {}, {0, 0}, {1, 1}, {}},
      {"ellipse inside one cell is the whole cell",
       "EllipseSelect",
       {},
       {1, 1},
       {3, 3},
       block({0, 0}, {3, 3})},
      {"ellipse across cells", "EllipseSelect", {}, {1, 1}, {9, 6}, block({0, 0}, {7, 7})},
      {"ellipse on a shifted grid", "EllipseSelect", shift, {2, 3}, {10, 7}, block({1, 2}, {8, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place_tiles_over(rows, c.grid_offset);
    // A stray pixel the replace mode must drop.
    project->selection_map->clear();
    project->selection_map->select_pixel(QPoint(15, 15));
    project->selection_map_changed();
    auto* tool = use<BoxSelectTool>(c.tool);
    ASSERT_NE(tool, nullptr);
    drag({c.from, c.to});
    EXPECT_EQ(selected(), c.expected);
    // This holds for the empty box too: dropping the stray pixel is a recorded step.
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  }
}

TEST_F(SelectionToolsTest, SettingsAreCheckedOnLoad) {
  auto* wand = use<MagicWand>("MagicWand");
  ASSERT_NE(wand, nullptr);
  struct Case {
    QVariant mode, tolerance;
    int expected_mode;
    float expected_tolerance;
  };
  // A mode outside the range, or one that is no number, becomes 0. The tolerance is held within 0
  // to 1, and text leaves it at 0.003, the value set just before loading.
  const Case cases[] = {
      {2, 0.5, 2, 0.5f},
      {7, 3.0, 0, 1.0f},
      {-1, -2.0, 0, 0.0f},
      {QStringLiteral("x"), QStringLiteral("y"), 0, 0.003f},
  };
  for (const Case& c : cases) {
    wand->_tolerance = 0.003f;
    wand->set_config({{"mode_selected", c.mode}, {"tolerance", c.tolerance}});
    EXPECT_EQ(wand->_mode_selected, c.expected_mode);
    EXPECT_FLOAT_EQ(wand->_tolerance, c.expected_tolerance);
  }
  wand->_tolerance = 0.003f;
  wand->update_config();
  // The slider works on a 0 to 255 scale: 0.003 * 255 = 0.765.
  EXPECT_NEAR(wand->tolerance_slider()->value(), 0.765, 1e-3);
}

TEST_F(SelectionToolsTest, PlacingTilesSelectsWholeCells) {
  // Index 1 at (0,0), (1,0), (1,1) joined; the rest of the 1s form a second, separate area.
  const QList<QList<int>> rows = {{1, 1, 2, 1}, {2, 1, 2, 1}, {2, 2, 2, 1}, {1, 1, 1, 1}};
  // Cells join along their sides: (1, 1) hangs below (1, 0), while the 2s at (2, 0), (0, 2) and
  // (1, 2) cut this group off from the other 1s.
  const QList<QPoint> joined = {{0, 0}, {1, 0}, {1, 1}};
  const QList<QPoint> all_ones =
      joined + QList<QPoint>{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 3}, {1, 3}, {2, 3}};
  struct Case {
    const char* name;
    const char* tool;
    QPoint grid_offset;
    QPoint click;
    QSet<QPoint> expected;
  };
  const QPoint shift(1, 2);
  // Dividing a click by the cell size gives its cell: (6, 2) is in cell (1, 0) and (5, 5) in cell
  // (1, 1). On the shifted grid the click moves along with the offset, so it stays in cell (0, 0).
  const Case cases[] = {
      {"wand: the joined cells of the index", "MagicWand", {}, {1, 1}, cells_at(joined, {})},
      {"wand on a shifted grid", "MagicWand", shift, QPoint(1, 1) + shift, cells_at(joined, shift)},
      {"colour select: every cell of the index", "ColorSelect", {}, {6, 2}, cells_at(all_ones, {})},
      {"paint: the cell under the stamp", "PaintSelect", {}, {5, 5}, cells_at({{1, 1}}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place_tiles_over(rows, c.grid_offset);
    project->selection_map->clear();
    auto* tool = use<BaseSelectionTool>(c.tool);
    ASSERT_NE(tool, nullptr);
    if (auto* paint = dynamic_cast<PaintSelect*>(tool)) {
      // The size is written straight to the field, so `update_brush` has to follow before the
      // stroke.
      paint->_brush_size = 1;
      paint->update_brush();
    }
    drag({c.click});
    // Cells are cut to the canvas.
    QSet<QPoint> expected;
    for (QPoint p : c.expected)
      if (QRect(0, 0, 16, 16).contains(p)) expected.insert(p);
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  }
  // Not placing tiles: the same tilemap cel selects by pixels.
  TileMapCelInterface::placing_tiles = false;
  project->selection_map->clear();
  auto* paint = use<PaintSelect>("PaintSelect");
  ASSERT_NE(paint, nullptr);
  paint->_brush_size = 1;
  paint->update_brush();
  drag({{5, 5}});
  EXPECT_EQ(selected(), QSet<QPoint>({{5, 5}}));
}
