/*
 * Runs scaling, cropping and centring on projects of tilemap layers, then checks that tileset,
 * cell indices, cel offsets and drawn pixels still agree. A test builds its project with make(),
 * paints whole tiles through draw() so that the tileset gains entries, runs one command and drains
 * the scheduler before it reads any result. Scaling and cropping are also undone, and centring is
 * followed by a manual stroke that must land in the existing tile.
 */
#include <gtest/gtest.h>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/SelectionMap.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Platform/UndoRedo.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// Whole-image commands over tilemap layers sharing one tileset of 4 x 4 tiles.
class DrawingAlgosTilemapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    // The mode is static and outlives a test, so it is set on the way in and on the way out.
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
  }
  void TearDown() override {
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    model_test::reset_global();
  }
  // Hands the same tileset pointer to each layer, and appends one cel per layer in layer order, so
  // that cel(l) belongs to layer l.
  void make(QSize size, int layers) {
    project = model_test::make_project(1, "", size);
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
    for (int l = 0; l < layers; ++l) {
      auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
      layer->index = l;
      project->layers.append(layer);
      project->frames[0]->cels.append(layer->new_empty_cel());
    }
  }
  CelTileMap& cel(int layer) { return *static_cast<CelTileMap*>(project->frames[0]->cels[layer].get()); }
  // A pattern: one colour with its top-left pixel marked.
  void draw(int layer, QPoint cell, int colour,
            TileMapCelInterface::TileEditingMode mode = TileMapCelInterface::AUTO) {
    PixelEdit edit(*project, "Draw", {project->frames[0]->cels[layer]});
    edit.set_tile_editing_mode(mode);
    QImage& image = cel(layer).image()->image;
    // The cell counts in tiles: cell (3, 1) covers x 12 to 15 and y 4 to 7. The white corner shows
    // where a tile begins.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        image.setPixelColor(cell.x() * 4 + x, cell.y() * 4 + y,
                            x + y == 0 ? QColor(Qt::white) : QColor(colour, 0, 0));
    edit.commit();
  }
  // Takes a canvas pixel, so the answer follows the cel's offset as well as its cells.
  int index_at(int layer, QPoint pixel) {
    return cel(layer).get_cell_at(cel(layer).get_cell_position(pixel)).index;
  }

  FrameScheduler scheduler;
  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
};

TEST_F(DrawingAlgosTilemapTest, ScalingRescalesTheSharedTilesetOnceAndUndoes) {
  make(QSize(16, 8), 2);
  draw(0, {0, 0}, 100);
  draw(1, {1, 1}, 100);
  draw(1, {3, 1}, 150);
  const QImage before0 = cel(0).image()->image;
  DrawingAlgos::scale_project(32, 16, DrawingAlgos::Interpolation::NEAREST, project.get());
  scheduler.drain();
  EXPECT_EQ(tileset->tile_size, QSize(8, 8)) << "rescaled once, not once per layer";
  // Index 0 is the empty tile. Both layers drew the colour 100 pattern, which is stored once, and
  // colour 150 adds the third.
  ASSERT_EQ(tileset->tile_count(), 3);
  EXPECT_EQ(cel(1).image()->size(), QSize(32, 16));
  EXPECT_EQ(index_at(1, QPoint(8, 8)), 1);
  EXPECT_EQ(index_at(1, QPoint(24, 8)), 2);
  // Cell (3, 1) now starts at (24, 8), so this is its pixel (3, 3), which comes from pixel (1, 1)
  // of the 4 x 4 tile.
  EXPECT_EQ(cel(1).image()->image.pixelColor(27, 11), QColor(150, 0, 0));
  EXPECT_EQ(cel(0).image()->image.pixelColor(1, 1), QColor(Qt::white)) << "drawn from the rescaled tile";
  ASSERT_TRUE(project->undo_redo->undo());
  scheduler.drain();
  EXPECT_EQ(tileset->tile_size, QSize(4, 4));
  EXPECT_EQ(tileset->tile_image(1).size(), QSize(4, 4));
  EXPECT_EQ(cel(0).image()->image, before0);
  EXPECT_EQ(index_at(1, QPoint(12, 4)), 2);
  ASSERT_TRUE(project->undo_redo->redo());
  scheduler.drain();
  EXPECT_EQ(tileset->tile_size, QSize(8, 8));
  EXPECT_EQ(cel(1).image()->image.pixelColor(27, 11), QColor(150, 0, 0));
}

TEST_F(DrawingAlgosTilemapTest, CroppingMovesTheGridWithTheContent) {
  make(QSize(16, 16), 1);
  draw(0, {1, 1}, 100);
  draw(0, {2, 2}, 150);
  project->selection_map->select_rect(QRect(4, 4, 8, 8));
  project->has_selection = true;
  project->selection_map_changed();
  DrawingAlgos::crop_to_selection(project.get());
  scheduler.drain();
  // The selection's corner (4, 4) becomes the origin, so old pixel (8, 8), the second tile's
  // corner, is read at (4, 4) below.
  EXPECT_EQ(cel(0).offset(), QPoint(-4, -4));
  EXPECT_EQ(index_at(0, QPoint(0, 0)), 1);
  EXPECT_EQ(index_at(0, QPoint(4, 4)), 2);
  EXPECT_EQ(cel(0).image()->image.pixelColor(4, 4), QColor(Qt::white));
  ASSERT_TRUE(project->undo_redo->undo());
  scheduler.drain();
  EXPECT_EQ(cel(0).offset(), QPoint(0, 0));
  EXPECT_EQ(index_at(0, QPoint(4, 4)), 1);
}

TEST_F(DrawingAlgosTilemapTest, CentringMovesTheCellsSoAManualStrokeEditsTheRightTile) {
  make(QSize(16, 16), 1);
  draw(0, {0, 0}, 100);
  DrawingAlgos::center({0}, project.get());
  scheduler.drain();
  // The content moved by (6, 6): the grid by (2, 2), the cells by one tile.
  EXPECT_EQ(cel(0).offset(), QPoint(2, 2));
  EXPECT_EQ(index_at(0, QPoint(6, 6)), 1);
  EXPECT_EQ(index_at(0, QPoint(2, 2)), 0);
  const QImage tile = tileset->tile_image(1);
  {
    PixelEdit edit(*project, "Draw", {project->frames[0]->cels[0]});
    edit.set_tile_editing_mode(TileMapCelInterface::MANUAL);
    // Cell (1, 1) starts at 2 + 4 = 6 on both axes, so pixel 8 is pixel 2 of the tile.
    cel(0).image()->image.setPixelColor(8, 8, Qt::green);
    edit.commit();
  }
  QImage expected = tile;
  expected.setPixelColor(2, 2, Qt::green);
  EXPECT_EQ(tileset->tile_image(1), expected);
  // Manual mode changed tile 1 in place; a new tile for the altered pattern would make this 3.
  EXPECT_EQ(tileset->tile_count(), 2);
}

}  // namespace
