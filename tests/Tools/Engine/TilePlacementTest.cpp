/*
 * Drives tile drawing on tilemap cels through the stroke hook, the bucket fill and the picker's
 * lookup. Positions go in as canvas pixels and results are read back as cell indices, one cell
 * being 4 x 4 pixels. The selected tile, the placing flag and the hooks are static state, so SetUp
 * and TearDown have to set and restore them around each test.
 */
#include <gtest/gtest.h>

#include "../../Classes/ModelTestUtil.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Tools/Engine/BucketFill.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Engine/TilePlacement.h"

namespace {

// An 8 x 8 project with two tilemap layers on one tileset of 4 x 4 tiles, both cels selected.
class TilePlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(1, "", QSize(8, 8));
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
    // The tiles are filled with red 40, 80 and 120, so the red value of a canvas pixel tells which
    // tile was drawn there.
    for (int i = 1; i <= 3; ++i) {
      QImage tile(4, 4, QImage::Format_RGBA8888);
      tile.fill(QColor(40 * i, 0, 0, 255));
      tileset->add_tile(tile, nullptr, 0);
    }
    for (int l = 0; l < 2; ++l) {
      auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
      layer->index = l;
      project->layers.append(layer);
      project->frames[0]->cels.append(layer->new_empty_cel());
    }
    // Each point is (frame, layer), so this selects both layers of frame 0.
    project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
    project->current_layer = 0;
    TileMapCelInterface::placing_tiles = true;
    TileMapCelInterface::selected_tiles = {2};
    TileMapCelInterface::is_flipped_h = TileMapCelInterface::is_flipped_v =
        TileMapCelInterface::is_transposed = false;
  }
  // Static members outlive the fixture, so a hook or a selected tile left behind would leak into
  // the next test.
  void TearDown() override {
    TileMapCelInterface::placing_tiles = false;
    TileMapCelInterface::selected_tiles = {0};
    StrokeEngine::tile_placement = nullptr;
    BucketFill::tile_fill = nullptr;
    model_test::reset_global();
  }
  // The unchecked cast holds because SetUp appends LayerTileMap cels for the layers the tests ask
  // for.
  CelTileMap& cel(int layer) { return *static_cast<CelTileMap*>(project->frames[0]->cels[layer].get()); }

  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
};

TEST_F(TilePlacementTest, AStrokePlacesAndErasesOnEverySelectedTilemapCel) {
  // Emptied first, so that the assertion below proves install() has set the hook.
  StrokeEngine::tile_placement = nullptr;
  TilePlacement::install();
  ASSERT_TRUE(StrokeEngine::tile_placement);
  EXPECT_TRUE(StrokeEngine::tile_placement->is_placing_tiles(*project));
  // Divided by the tile size of 4, pixel (5, 1) falls in cell (1, 0) and pixel (1, 6) in cell (0,
  // 1).
  StrokeEngine::tile_placement->place_tile(*project, {QPoint(5, 1), QPoint(1, 6)}, false);
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(cel(l).get_cell_at({1, 0}).index, 2) << l;
    EXPECT_EQ(cel(l).get_cell_at({0, 1}).index, 2) << l << ": the mirrored position";
    // Red 80 is tile 2, which shows that the cel's image was redrawn along with its index.
    EXPECT_EQ(cel(l).image()->image.pixelColor(5, 1).red(), 80) << l;
  }
  // With the last argument true the cell goes back to index 0, although tile 2 is still selected.
  StrokeEngine::tile_placement->place_tile(*project, {QPoint(5, 1)}, true);
  EXPECT_EQ(cel(1).get_cell_at({1, 0}).index, 0);
  TileMapCelInterface::placing_tiles = false;
  EXPECT_FALSE(StrokeEngine::tile_placement->is_placing_tiles(*project));
}

TEST_F(TilePlacementTest, TheBucketFillsConnectedCellsOrEveryCellOfTheClickedTile) {
  // Layer 1 is taken out of the selection so that the last check can show the fill leaves it
  // alone.
  project->selected_cels = {QPoint(0, 0)};
  CelTileMap& c = cel(0);
  // 1 1
  // 3 1   AREA from (0, 0) with tile 2 reaches the three 1s; COLORS replaces every 3.
  c.set_index({0, 0}, 1);
  c.set_index({1, 0}, 1);
  c.set_index({1, 1}, 1);
  c.set_index({0, 1}, 3);
  struct Case {
    int area;
    QPoint click;
    QList<int> expected;  // (0,0) (1,0) (0,1) (1,1)
  };
  // The cases build on each other: the first leaves 2 2 over 3 2, and the second clicks pixel (2,
  // 6), which is cell (0, 1) holding that remaining 3.
  for (const Case& t : {Case{BucketFill::AREA, {1, 1}, {2, 2, 3, 2}}, Case{BucketFill::COLORS, {2, 6}, {2, 2, 2, 2}}}) {
    TilePlacement::fill(*project, t.click, t.area);
    EXPECT_EQ((QList<int>{c.get_cell_at({0, 0}).index, c.get_cell_at({1, 0}).index, c.get_cell_at({0, 1}).index,
                          c.get_cell_at({1, 1}).index}),
              t.expected)
        << t.area;
  }
  EXPECT_EQ(cel(1).get_cell_at({0, 0}).index, 0) << "an unselected cel is left alone";
}

TEST_F(TilePlacementTest, ThePickerReadsTheCellsIndex) {
  cel(0).set_index({1, 1}, 3);
  // Pixel (6, 7) lies in cell (1, 1). A point outside the canvas has to give 0, the empty index.
  EXPECT_EQ(cel(0).tile_index_at(QPoint(6, 7)), 3);
  EXPECT_EQ(cel(0).tile_index_at(QPoint(100, 100)), 0);
}

}  // namespace
