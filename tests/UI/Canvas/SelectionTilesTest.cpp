#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

using canvas_test::rgba_at;

namespace {

// Stands in for a tilemap cel: remembers what the selection asks of its cells, and paints each
// cell of a resized grid as a block of one colour.
class FakeTileMapCel : public PixelCel, public TileMapCelInterface {
 public:
  FakeTileMapCel(QSize size, QSize tile, TileShape shape = SQUARE)
      : PixelCel(ImageExtended::create_custom(size.width(), size.height())), tile(tile), shape(shape) {}
  QSize tile;
  TileShape shape;
  QPoint grid_offset;
  QList<QPoint> cleared;
  mutable QList<QSize> resized;  // columns x rows asked for
  QList<QPair<QRect, bool>> painted;
  int re_indexed = 0;
  int updated = 0;

  TileSetCustom* get_tileset() const override { return nullptr; }
  QVariantMap serialize_undo_data() const override { return {{"cell_data", 0}}; }
  void deserialize_undo_data(const QVariantMap&, UndoRedo&, bool) override {}
  void update_tilemap(TileEditingMode) override { ++updated; }
  QSize get_tile_size() const override { return tile; }
  TileShape get_tile_shape() const override { return shape; }
  QPoint offset() const override { return grid_offset; }

  CellColumns get_selected_cells(const SelectionMap&, const QRect& rect) const override {
    CellColumns out;
    for (int x = 0; x < rect.width() / tile.width(); ++x) {
      QList<Cell> column;
      for (int y = 0; y < rect.height() / tile.height(); ++y) column.append(Cell{1 + x + 10 * y});
      out.append(column);
    }
    return out;
  }
  CellColumns resize_selection(const CellColumns& cells, int columns, int rows) const override {
    resized.append(QSize(columns, rows));
    CellColumns out;
    for (int x = 0; x < columns; ++x) {
      QList<Cell> column;
      for (int y = 0; y < rows; ++y) column.append(cells.isEmpty() ? Cell{} : cells[0][0]);
      out.append(column);
    }
    return out;
  }
  void apply_resizing_to_image(QImage& image, const CellColumns& cells, const QRect& rect,
                               bool confirmed) override {
    painted.append({rect, confirmed});
    for (int x = 0; x < cells.size(); ++x)
      for (int y = 0; y < cells[x].size(); ++y)
        for (int py = 0; py < tile.height(); ++py)
          for (int px = 0; px < tile.width(); ++px)
            if (image.rect().contains(x * tile.width() + px, y * tile.height() + py))
              image.setPixel(x * tile.width() + px, y * tile.height() + py, qRgba(0, 0, 200, 255));
  }
  void re_index_all_cells(bool set_invisible_to_zero) override {
    if (set_invisible_to_zero) ++re_indexed;
  }
  void set_index(QPoint cell_coords, int index) override {
    if (index == 0) cleared.append(cell_coords);
  }
};

class SelectionTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run's own folder comes back afterwards: without it later tests would use the real one.
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    make(QSize(4, 4), TileMapCelInterface::SQUARE);
  }
  void TearDown() override {
    node.reset();
    TileMapCelInterface::placing_tiles = false;
    model_test::reset_global();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
  }
  QByteArray previous_data_dir;
  // A 16 x 16 project whose layer 0 is a tilemap cel of `tile`, tiles being placed on it.
  void make(QSize tile, TileMapCelInterface::TileShape shape) {
    node.reset();
    project = canvas_test::make_current(1, "pp", QSize(16, 16));
    cel = std::make_shared<FakeTileMapCel>(QSize(16, 16), tile, shape);
    project->frames[0]->cels[0] = cel;
    project->current_layer = 0;
    project->selected_cels = {QPoint(0, 0)};
    node = std::make_unique<SelectionNode>(nullptr);
    TileMapCelInterface::placing_tiles = true;
  }
  void select(const QRect& rect) {
    const SelectionUndoRecord record = node->get_undo_data(false);
    node->select_rect(rect);
    project->selection_map_changed();
    node->commit_undo("Select", record);
  }
  QPointF origin() const {
    const QTransform t = node->preview_transform();
    return QPointF(t.dx(), t.dy());
  }

  QTemporaryDir dir;
  std::shared_ptr<Project> project;
  std::shared_ptr<FakeTileMapCel> cel;
  std::unique_ptr<SelectionNode> node;
};

}  // namespace

// Delete while tiles are placed empties the cells under the selection and keeps the pixels; thin
// tiles still end (steps of at least one pixel).
TEST_F(SelectionTilesTest, DeleteEmptiesTheCellsUnderTheSelection) {
  struct Case {
    QSize tile;
    QRect selection;
    QList<QPoint> cells;  // empty: only checked to lie under the selection
  };
  const Case cases[] = {
      {{4, 4}, {4, 4, 8, 8}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
      {{4, 1}, {4, 4, 8, 4}, {}},
      {{1, 1}, {0, 0, 3, 3}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    make(c.tile, TileMapCelInterface::SQUARE);
    cel->image()->image.fill(qRgba(9, 9, 9, 255));
    select(c.selection);
    const int steps = project->undo_redo->get_history_count();
    node->delete_selected();
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
    EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
    EXPECT_EQ(rgba_at(cel->image()->image, c.selection.x(), c.selection.y()), qRgba(9, 9, 9, 255))
        << "the pixels of a tilemap cel stay";
    ASSERT_FALSE(cel->cleared.isEmpty());
    if (!c.cells.isEmpty()) {
      EXPECT_EQ(QSet<QPoint>(cel->cleared.begin(), cel->cleared.end()),
                QSet<QPoint>(c.cells.begin(), c.cells.end()));
    }
    for (const QPoint& cell : cel->cleared) {
      const QRect area(cell.x() * c.tile.width(), cell.y() * c.tile.height(), c.tile.width(),
                       c.tile.height());
      EXPECT_TRUE(area.intersects(c.selection)) << cell.x() << "," << cell.y();
    }
    EXPECT_EQ(cel->re_indexed, 1) << "the record's tilemap cels take their indices again";
    EXPECT_EQ(cel->updated, 0);
  }
}

// Moves, arrow keys and scaling go by whole tiles; rotation and shear are refused; non-square
// tiles refuse scaling.
TEST_F(SelectionTilesTest, TransformsGoByWholeTiles) {
  select(QRect(4, 4, 8, 4));
  node->begin_transform();
  ASSERT_TRUE(node->is_transforming());
  EXPECT_EQ(node->transformation_handles->pre_transform_tilemap_cells.size(), 2) << "two columns taken";
  const QPointF start = origin();
  node->move_transform(QPointF(5, 3));
  EXPECT_EQ(origin() - start, QPointF(4, 4));
  node->move_transform(QPointF(1, -1));
  EXPECT_EQ(origin() - start, QPointF(4, 4)) << "less than half a tile stays";
  const QTransform before = node->preview_transform();
  node->rotate_transform(0.5);
  node->shear_transform(0.5);
  EXPECT_EQ(node->preview_transform(), before);
  node->resize_transform(QPointF(3, 1));  // rounds to one tile wider, same height
  EXPECT_NEAR(node->preview_transform().m11(), 12.0 / 8.0, 1e-9);
  EXPECT_NEAR(node->preview_transform().m22(), 1.0, 1e-9);
  ASSERT_FALSE(cel->resized.isEmpty());
  EXPECT_EQ(cel->resized.last(), QSize(3, 1));
  ASSERT_FALSE(cel->painted.isEmpty());
  EXPECT_FALSE(cel->painted.last().second) << "the preview places nothing";

  make(QSize(4, 4), TileMapCelInterface::ISOMETRIC);
  select(QRect(4, 4, 8, 4));
  node->begin_transform();
  const QTransform iso = node->preview_transform();
  node->resize_transform(QPointF(4, 0));
  EXPECT_EQ(node->preview_transform(), iso);
}

// Confirm places the resized cell grid where the transform put it, as one "Move Selection".
TEST_F(SelectionTilesTest, ConfirmPlacesTheResizedGrid) {
  select(QRect(4, 4, 8, 4));
  node->begin_transform();
  node->move_transform(QPointF(0, 4));
  node->resize_transform(QPointF(4, 4));
  node->transform_content_confirm();
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Move Selection");
  ASSERT_FALSE(cel->painted.isEmpty());
  EXPECT_EQ(cel->painted.last(), qMakePair(QRect(4, 8, 12, 8), true));
  EXPECT_EQ(cel->resized.last(), QSize(3, 2));
  // Written as a plain copy of the painted grid.
  EXPECT_EQ(rgba_at(cel->image()->image, 4, 8), qRgba(0, 0, 200, 255));
  EXPECT_EQ(rgba_at(cel->image()->image, 15, 15), qRgba(0, 0, 200, 255));
  EXPECT_EQ(cel->re_indexed, 1) << "placed tiles keep their cells";
  EXPECT_EQ(cel->updated, 0);
}

// A paste lands on the tile grid of the current cel (its offset taken modulo the tile size).
TEST_F(SelectionTilesTest, PasteSnapsToTheTileGrid) {
  cel->grid_offset = QPoint(5, 6);
  cel->image()->image.fill(qRgba(50, 0, 0, 255));
  select(QRect(2, 3, 3, 3));
  node->copy();
  node->clear_selection();
  node->paste(true);
  ASSERT_TRUE(node->is_transforming());
  const QPointF o = origin();
  EXPECT_EQ(int(o.x() - 1) % 4, 0) << o.x();
  EXPECT_EQ(int(o.y() - 2) % 4, 0) << o.y();
  EXPECT_LE(project->selection_offset().x(), 0) << "the snapped offset never points past the canvas";
  EXPECT_LE(project->selection_offset().y(), 0);
  node->transform_content_confirm();
  EXPECT_GE(cel->updated, 1) << "a paste lets the tilemap derive its cells";
}
