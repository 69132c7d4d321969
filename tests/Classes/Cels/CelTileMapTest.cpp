/*
 * Drives tilemap cels in both directions: pixels painted into a cel's image become cells and tiles
 * when a pixel edit commits or update_tilemap runs, and cells set by index are drawn back into the
 * image. Layers made by add_layer share one tileset, so an edit through one cel can renumber or
 * redraw another; the tests therefore check indices, use counts and pixels together. Index 0 is
 * the empty tile, which is why a tileset with one drawn tile counts 2. AUTO adds, changes, reuses
 * and removes tiles, STACK only adds or reuses, and MANUAL changes a tile wherever it is shown.
 * Mode and placement flags are static, so they have to be reset between tests.
 */
#include <gtest/gtest.h>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/TileSetCustom.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/FrameScheduler.h"
#include "Platform/UndoRedo.h"

using Cell = TileMapCelInterface::Cell;

namespace {

// Projects of 8 x 8 pixels whose tilemap layers share one tileset of 4 x 4 tiles (2 x 2 cells).
class CelTileMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    TileMapCelInterface::placing_tiles = false;
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    TileMapCelInterface::is_flipped_h = TileMapCelInterface::is_flipped_v =
        TileMapCelInterface::is_transposed = false;
    // The empty layer string gives a project without layers, so the first add_layer() gets index 0
    // and cel(0) refers to it.
    project = model_test::make_project(1, "", QSize(8, 8));
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
  }
  void TearDown() override {
    TileMapCelInterface::placing_tiles = false;
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    model_test::reset_global();
  }

  // A tilemap layer on the tileset with one cel per frame.
  std::shared_ptr<LayerTileMap> add_layer() {
    auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
    layer->index = int(project->layers.size());
    project->layers.append(layer);
    // Each existing frame gets a cel at the position of the new layer. This keeps frame->cels
    // parallel to project->layers, which cel() and cel_ptr() rely on.
    for (auto& frame : project->frames) frame->cels.append(layer->new_empty_cel());
    return layer;
  }
  CelTileMap& cel(int layer, int frame = 0) {
    // The cast is unchecked, so it holds only for layers whose cels are tilemap cels, as those
    // from add_layer() are.
    return *static_cast<CelTileMap*>(project->frames[frame]->cels[layer].get());
  }
  std::shared_ptr<BaseCel> cel_ptr(int layer, int frame = 0) { return project->frames[frame]->cels[layer]; }

  // Paints a pattern (a colour and one marked pixel) into cell (cx, cy); colour 0 erases it.
  static void paint(CelTileMap& c, QPoint cell, int colour, QPoint mark = QPoint(0, 0)) {
    QImage& image = c.image()->image;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        QColor value = colour == 0 ? QColor(0, 0, 0, 0) : QColor(colour, 10, 20, 255);
        // The blue mark makes the pattern asymmetric, so a flipped tile differs from the plain
        // one: a mark at (0, 0) moves to (3, 0) when mirrored horizontally.
        if (colour != 0 && QPoint(x, y) == mark) value = QColor(0, 0, 255, 255);
        image.setPixelColor(cell.x() * 4 + x, cell.y() * 4 + y, value);
      }
    }
    // The loop writes to the QImage directly, past ImageExtended's own setters, so the change is
    // reported by hand.
    c.image()->mark_changed();
  }
  // One pixel edit on the cels: before, paint, commit (which synchronises).
  void edit(const QList<std::shared_ptr<BaseCel>>& cels, const std::function<void()>& change,
            TileMapCelInterface::TileEditingMode mode) {
    // The edit must exist before change() runs, since it takes the state from before the painting.
    // The mode given here governs the commit; live mirroring in update_texture() follows the
    // static tile_editing_mode, which tests of it set separately.
    PixelEdit e(*project, "Draw", cels);
    e.set_tile_editing_mode(mode);
    change();
    e.commit();
  }
  int index_at(CelTileMap& c, QPoint cell) { return c.get_cell_at(cell).index; }
  int uses(int tile) const { return tileset->tile(tile).times_used; }

  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
};

TEST_F(CelTileMapTest, CellsAndPixelsWithAnOffset) {
  add_layer();
  CelTileMap& c = cel(0);
  auto big = std::make_shared<TileSetCustom>(QSize(16, 16));
  c.set_image(ImageExtended::create_custom(64, 64));
  c.set_tileset(big);
  c.change_offset(QPoint(5, 0));
  // Cell coordinates round down, not towards zero: pixel 4 lies at 4 - 5 = -1 from the grid origin
  // and so in column -1, which covers image columns 0 to 4.
  EXPECT_EQ(c.get_cell_position(QPoint(4, 0)), QPoint(-1, 0));
  EXPECT_EQ(c.get_cell_position(QPoint(5, 0)), QPoint(0, 0));
  // Column 2 starts at 2 * 16 + 5 = 37, and row 1 at 16 because the offset has no y part.
  EXPECT_EQ(c.get_pixel_coords(QPoint(2, 1)), QPoint(37, 16));
  // The cover: x from -1 to 3, y from 0 to 3, nothing else.
  QSet<QPoint> expected;
  for (int x = -1; x <= 3; ++x)
    for (int y = 0; y <= 3; ++y) expected.insert(QPoint(x, y));
  const auto cells = c.cells();
  // Five columns by four rows: the offset leaves a strip at the left edge that needs an extra
  // column, while column 3 starts at 53 and still reaches past the last pixel, 63.
  EXPECT_EQ(QSet<QPoint>(cells.keyBegin(), cells.keyEnd()), expected);
  c.change_offset(QPoint(0, 0));
  EXPECT_EQ(c.get_cell_position(QPoint(-1, -1)), QPoint(-1, -1));
}

TEST_F(CelTileMapTest, TransformingAndReversingGivesTheTileBack) {
  QImage tile(3, 3, QImage::Format_RGBA8888);
  // No two pixels have the same colour, so a wrong flip or a wrong order of steps changes the
  // result.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) tile.setPixelColor(x, y, QColor(x * 80, y * 80, 7, 255));
  for (int flags = 0; flags < 8; ++flags) {
    const bool h = flags & 1, v = flags & 2, t = flags & 4;
    const QImage there = CelTileMap::transform_tile(tile, h, v, t);
    // Reversing needs the steps undone in the opposite order. A horizontal flip with a transpose
    // is a quarter turn, so applying the same steps twice would give a half turn, not the original
    // tile.
    EXPECT_EQ(CelTileMap::transform_tile(there, h, v, t, true), tile) << flags;
    if (t)
      EXPECT_EQ(CelTileMap::transform_tile(tile, false, false, true).pixelColor(2, 0), tile.pixelColor(0, 2));
  }
}

TEST_F(CelTileMapTest, AutoSharesTilesCountsUsesAndRemovesTheLastUse) {
  add_layer();
  add_layer();
  auto all = QList<std::shared_ptr<BaseCel>>{cel_ptr(0), cel_ptr(1)};
  edit(
      {cel_ptr(1)},
      [&] {
        paint(cel(1), {1, 1}, 100);
      },
      TileMapCelInterface::AUTO);  // tile 1 in the other cel
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 200);
        paint(cel(0), {1, 0}, 200);
      },
      TileMapCelInterface::AUTO);
  // The empty tile, tile 1 from the other cel and one new tile: two cells with equal pixels in the
  // same edit share index 2.
  ASSERT_EQ(tileset->tile_count(), 3);
  EXPECT_EQ(index_at(cel(0), {0, 0}), 2);
  EXPECT_EQ(index_at(cel(0), {1, 0}), 2);
  EXPECT_EQ(uses(2), 2);
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 0);
      },
      TileMapCelInterface::AUTO);
  EXPECT_EQ(uses(2), 1);
  // Erasing the last use of tile 1 removes it; tile 2 moves down in every cel of the tileset.
  edit(
      {cel_ptr(1)},
      [&] {
        paint(cel(1), {1, 1}, 0);
      },
      TileMapCelInterface::AUTO);
  ASSERT_EQ(tileset->tile_count(), 2);
  // This cel was not part of the last edit, yet its cell went from 2 to 1. Without the renumbering
  // it would point past the end of the tileset.
  EXPECT_EQ(index_at(cel(0), {1, 0}), 1);
  EXPECT_EQ(index_at(cel(1), {1, 1}), 0);
  (void)all;
}

TEST_F(CelTileMapTest, AutoEditsInPlaceAppendsOrReuses) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
        paint(cel(0), {1, 0}, 100);
        paint(cel(0), {0, 1}, 150);
      },
      TileMapCelInterface::AUTO);
  ASSERT_EQ(tileset->tile_count(), 3);  // 100 as 1 (twice), 150 as 2
  // Edited where the tile is used elsewhere: a new tile, the other cell unchanged.
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 120);
      },
      TileMapCelInterface::AUTO);
  EXPECT_EQ(tileset->tile_count(), 4);
  // Tile 1 still had a second use at (1, 0), so the changed pixels were appended as tile 3 instead
  // of overwriting it.
  EXPECT_EQ(index_at(cel(0), {0, 0}), 3);
  EXPECT_EQ(index_at(cel(0), {1, 0}), 1);
  // Edited where it is used only there: the tile changes in place.
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 1}, 160);
      },
      TileMapCelInterface::AUTO);
  EXPECT_EQ(tileset->tile_count(), 4);
  EXPECT_EQ(index_at(cel(0), {0, 1}), 2);
  // Pixel (1, 1) is clear of the mark at (0, 0), so its red value is the colour that was painted.
  EXPECT_EQ(tileset->tile_image(2).pixelColor(1, 1).red(), 160);
  // Redrawn to equal tile 1: tile 3 loses its only use and goes, nothing shifts wrongly.
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  // The redrawn cell matches tile 1 and gives up tile 3. That was the last index, so tiles 1 and 2
  // keep their numbers.
  EXPECT_EQ(tileset->tile_count(), 3);
  EXPECT_EQ(index_at(cel(0), {0, 0}), 1);
  EXPECT_EQ(uses(1), 2);
}

TEST_F(CelTileMapTest, StackOnlyAddsAndKeepsErasedCells) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::STACK);
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 120);
      },
      TileMapCelInterface::STACK);
  ASSERT_EQ(tileset->tile_count(), 3);
  // AUTO would have changed tile 1 in place here, since this cell was its one user; STACK appends
  // tile 2 and moves the cell to it.
  EXPECT_EQ(index_at(cel(0), {0, 0}), 2);
  EXPECT_EQ(uses(1), 0) << "a count reaches 0 without removal";
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 0);
      },
      TileMapCelInterface::STACK);
  // The pixels are transparent now, but the cell still names tile 2, so index and image may
  // disagree after an erase in STACK.
  EXPECT_EQ(index_at(cel(0), {0, 0}), 2);
  EXPECT_EQ(tileset->tile_count(), 3);
  // A flipped cell finds its tile through its flags and keeps them; an unflipped one appends.
  cel(0).set_index({1, 1}, 0, true, false, false);
  // Tile 2 has its mark at (0, 0), and both cells receive its mirror image, with the mark at (3,
  // 0). Cell (1, 1) carries flip_h and so matches tile 2; cell (1, 0) has no flags, and the same
  // pixels become tile 3.
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {1, 1}, 120, {3, 0});
        paint(cel(0), {1, 0}, 120, {3, 0});
      },
      TileMapCelInterface::STACK);
  EXPECT_EQ(index_at(cel(0), {1, 1}), 2);
  EXPECT_TRUE(cel(0).get_cell_at({1, 1}).flip_h);
  EXPECT_EQ(index_at(cel(0), {1, 0}), 3);
  EXPECT_EQ(tileset->tile_count(), 4);
}

TEST_F(CelTileMapTest, ManualEditsTheTileEverywhereInEachOrientation) {
  add_layer();
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::MANUAL);
  ASSERT_EQ(tileset->tile_count(), 2) << "with only the empty tile, the first cell drawn on becomes tile 1";
  cel(0).set_index({1, 0}, 1, true, false, false);
  cel(1).set_index({0, 1}, 1, false, false, false);
  // The tile's mark at x = 0 shows at x = 3 of the flipped cell, which is image column 4 + 3 = 7.
  EXPECT_EQ(cel(0).image()->image.pixelColor(7, 0), QColor(0, 0, 255)) << "drawn mirrored";
  // Drawing the mirrored cell: the tile takes the drawing mirrored back; every cell follows.
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {1, 0}, 90, {1, 2});
      },
      TileMapCelInterface::MANUAL);
  // The stroke's mark at (1, 2) in the flipped cell is turned back before it is stored: x becomes
  // 3 - 1 = 2.
  EXPECT_EQ(tileset->tile_image(1).pixelColor(2, 2), QColor(0, 0, 255));
  EXPECT_EQ(cel(0).image()->image.pixelColor(4 + 1, 2), QColor(0, 0, 255))
      << "the flipped cell keeps the drawing";
  EXPECT_EQ(cel(0).image()->image.pixelColor(2, 2), QColor(0, 0, 255));
  // Cell (0, 1) begins at row 4, so the tile's pixel (2, 2) shows at (2, 6), although this cel was
  // not in the edit.
  EXPECT_EQ(cel(1).image()->image.pixelColor(2, 4 + 2), QColor(0, 0, 255)) << "the other cel follows";
  // Drawing on an empty cell is erased again by the live mirroring while other tiles exist.
  paint(cel(0), {1, 1}, 50);
  // Cell (1, 1) still has index 0, so the painted pixels belong to no tile and the update clears
  // them.
  cel(0).update_texture();
  EXPECT_EQ(cel(0).image()->image.pixelColor(5, 5).alpha(), 0);
}

TEST_F(CelTileMapTest, LiveMirroringShowsTheStrokeInEveryCellOfTheTile) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
        paint(cel(0), {1, 1}, 100);
      },
      TileMapCelInterface::AUTO);
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  cel(0).image()->image.setPixelColor(1, 1, Qt::green);
  // No edit is committed: update_texture() alone copies the stroke. Pixel (1, 1) of cell (0, 0)
  // corresponds to (4 + 1, 4 + 1) in cell (1, 1), which shows the same tile.
  cel(0).update_texture();
  EXPECT_EQ(cel(0).image()->image.pixelColor(5, 5), QColor(Qt::green));
  // The image being edited is kept under the tile's index, not under the cell's position.
  EXPECT_TRUE(cel(0).editing_images.contains(1));
}

TEST_F(CelTileMapTest, LinkedCelsShareOneGridCountedOnce) {
  add_layer();
  add_layer();
  project->frames.append(project->new_empty_frame());
  // Layer 0: frames 0 and 1 linked; layer 1 holds the only other use.
  auto set = std::make_shared<CelLinkSet>();
  project->layers[0]->link_cel(cel_ptr(0, 0).get(), set);
  project->layers[0]->link_cel(cel_ptr(0, 1).get(), set);
  // Joining the link set and sharing the content are separate steps here; the assertion below
  // makes sure that both cels now refer to one grid object.
  cel_ptr(0, 1)->set_content(cel_ptr(0, 0)->get_content(), cel_ptr(0, 0)->image_texture);
  ASSERT_EQ(&cel(0, 0).grid(), &cel(0, 1).grid());
  edit(
      {cel_ptr(1, 0)},
      [&] {
        paint(cel(1, 0), {0, 0}, 60);
      },
      TileMapCelInterface::AUTO);  // tile 1
  // Both linked cels are listed though the paint goes through one of them, so the commit meets the
  // same grid twice. Counting it per cel would give tile 2 two uses.
  edit(
      {cel_ptr(0, 0), cel_ptr(0, 1)},
      [&] {
        paint(cel(0, 0), {1, 1}, 70);
      },
      TileMapCelInterface::AUTO);
  ASSERT_EQ(tileset->tile_count(), 3);
  EXPECT_EQ(uses(2), 1) << "the shared grid counts once";
  // Erasing tile 1 renumbers the shared grid once.
  edit(
      {cel_ptr(1, 0)},
      [&] {
        paint(cel(1, 0), {0, 0}, 0);
      },
      TileMapCelInterface::AUTO);
  ASSERT_EQ(tileset->tile_count(), 2);
  // The index drops from 2 to 1. Renumbering once per linked cel would have taken it down to 0.
  EXPECT_EQ(index_at(cel(0, 1), {1, 1}), 1);
  // Erasing the linked tile's last use removes it.
  edit(
      {cel_ptr(0, 1)},
      [&] {
        paint(cel(0, 1), {1, 1}, 0);
      },
      TileMapCelInterface::AUTO);
  // Erased through the other linked cel than the one that drew it; its single use is gone, and
  // only the empty tile is left.
  EXPECT_EQ(tileset->tile_count(), 1);
}

TEST_F(CelTileMapTest, UndoAndRedoRestoreCellsAndTiles) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 0);
      },
      TileMapCelInterface::AUTO);
  ASSERT_EQ(tileset->tile_count(), 1);
  // This takes back the erase, not the drawing. The erase had also removed the tile, so undo has
  // to restore the tile's pixels as well as the cell's index.
  ASSERT_TRUE(project->undo_redo->undo());
  ASSERT_EQ(tileset->tile_count(), 2);
  EXPECT_EQ(index_at(cel(0), {0, 0}), 1);
  EXPECT_EQ(tileset->tile_image(1).pixelColor(1, 1).red(), 100);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(tileset->tile_count(), 1);
  EXPECT_EQ(index_at(cel(0), {0, 0}), 0);
}

TEST_F(CelTileMapTest, ContentOperationsKeepTheCellsApart) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {1, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  // A tilemap cel's content carries a grid, unlike the bare image pointer of a pixel cel, so the
  // cast names its own type.
  auto copy = std::any_cast<CelTileMap::Content>(cel(0).copy_content());
  copy.grid->get(QPoint(1, 0)).index = 0;
  // The index was changed in the copy's grid; the cel still shows 1, so the copy does not share
  // its cells.
  EXPECT_EQ(index_at(cel(0), {1, 0}), 1);
  // A cleared cel keeps its cell coordinates, all empty, and synchronises again.
  cel(0).set_content(cel(0).create_empty_content());
  // An 8 x 8 image with 4 x 4 tiles has 2 x 2 = 4 cells, and emptying the content does not drop
  // them.
  EXPECT_EQ(cel(0).grid().size(), 4);
  // Replacing the content gives the use back but leaves the tile in the tileset, so a tile with no
  // uses is a valid state.
  EXPECT_EQ(uses(1), 0);
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 1}, 100);
      },
      TileMapCelInterface::AUTO);
  EXPECT_EQ(index_at(cel(0), {0, 1}), 1);
}

TEST_F(CelTileMapTest, RedrawsAreOncePerFrameAndQueuedOnce) {
  FrameScheduler scheduler;
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  cel(0).set_index({1, 1}, 1, false, false, false);
  // Runs what the placement queued, so the checks below start in a new frame with no redraw
  // pending.
  scheduler.drain();
  QImage& pixels = cel(0).image()->image;
  pixels.fill(0);
  cel(0).update_cel_portions(true);
  EXPECT_EQ(pixels.pixelColor(1, 1).red(), 100);
  EXPECT_EQ(pixels.pixelColor(5, 5).red(), 100);
  // The pixels are wiped by hand to show whether the next call draws anything.
  pixels.fill(0);
  cel(0).update_cel_portions(true);
  EXPECT_EQ(pixels.pixelColor(1, 1).alpha(), 0) << "a cell is drawn once a frame";
  scheduler.drain();
  // Two requests go in before the drain, and the image is wiped between them. Nothing may be drawn
  // until the scheduler runs.
  cel(0).queue_update_cel_portions(true);
  pixels.fill(0);
  cel(0).queue_update_cel_portions(false);
  EXPECT_EQ(pixels.pixelColor(1, 1).alpha(), 0);
  scheduler.drain();
  EXPECT_EQ(pixels.pixelColor(1, 1).red(), 100);
}

TEST_F(CelTileMapTest, PlaceOnlyCelsRenderFromTheirCellsAndStayUnsynchronised) {
  auto layer = add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  layer->place_only_mode = true;
  layer->tile_size = QSize(4, 4);
  // The layer hands its settings to the cel at this call, so mode and tile size have to be set
  // before it.
  layer->pass_variables_to_cel(cel(0));
  cel(0).set_index({1, 1}, 1, false, false, false);
  // In a synchronised cel these pixels would have become a new tile; here the cells stay the
  // source and the stroke adds nothing to the tileset.
  paint(cel(0), {1, 1}, 30);
  cel(0).update_tilemap(TileMapCelInterface::AUTO);
  EXPECT_EQ(tileset->tile_count(), 2) << "a place-only cel's tileset is never changed by drawing";
  // A new own tile size re-renders the image from the cells.
  cel(0).set_tile_size(QSize(2, 2));
  // With 2 x 2 cells, cell (1, 1) starts at pixel 2, and its 4 x 4 tile is centred on it, covering
  // 1 to 4. Pixel 5 is therefore clear, and pixel 2 shows the tile's colour, not the stroke.
  EXPECT_EQ(cel(0).image()->image.pixelColor(5, 5).alpha(), 0);
  EXPECT_EQ(cel(0).image()->image.pixelColor(2, 2).red(), 100);
}

TEST_F(CelTileMapTest, AMergedImageReDerivesTheTilesAsAutoEvenInManualMode) {
  add_layer();
  edit(
      {cel_ptr(0)},
      [&] {
        paint(cel(0), {0, 0}, 100);
        paint(cel(0), {1, 0}, 100);
      },
      TileMapCelInterface::AUTO);
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  // The merged pixels change one of the two cells of tile 1.
  QImage merged = cel(0).image()->image;
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) merged.setPixelColor(x, y, QColor(30, 30, 30));
  UndoSnapshot redo, undo;
  cel(0).serialize_undo_data_source_image(cel_ptr(0), merged, redo, undo, QPoint(), true);
  EXPECT_EQ(tileset->tile_count(), 3) << "AUTO appends; MANUAL would have changed tile 1 everywhere";
  EXPECT_EQ(index_at(cel(0), {0, 0}), 1);
  // The changed block, columns 4 to 7 and rows 0 to 3, is exactly this cell. The other cell of
  // tile 1 keeps its index.
  EXPECT_EQ(index_at(cel(0), {1, 0}), 2);
  ASSERT_EQ(undo.tilemap_cels().size(), 1);
  // Synchronising changed the tileset too, so the undo record must carry it; cells alone would not
  // take the appended tile back.
  EXPECT_TRUE(undo.entries()[0].record.contains("tileset"));
}

TEST_F(CelTileMapTest, StackFindsATileThroughEveryTransformation) {
  add_layer();
  QImage tile(4, 4, QImage::Format_RGBA8888);
  // Each pixel has its own colour, which makes the eight orientations of the tile distinguishable.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tile.setPixelColor(x, y, QColor(10 + x * 40, 10 + y * 40, 99, 255));
  tileset->add_tile(tile, nullptr, 0);
  for (int flags = 1; flags < 8; ++flags) {
    const bool h = flags & 1, v = flags & 2, t = flags & 4;
    // The cell is emptied but keeps the flags. The pass must find tile 1 from the pixels and these
    // flags, as index 0 gives no hint.
    cel(0).set_index({0, 0}, 0, h, v, t);
    const QImage shown = CelTileMap::transform_tile(tile, h, v, t);
    edit(
        {cel_ptr(0)},
        [&] {
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) cel(0).image()->image.setPixelColor(x, y, shown.pixelColor(x, y));
        },
        TileMapCelInterface::STACK);
    EXPECT_EQ(index_at(cel(0), {0, 0}), 1) << flags;
    // An orientation undone in the wrong order would match nothing and append a tile, raising the
    // count above 2.
    EXPECT_EQ(tileset->tile_count(), 2) << flags;
  }
}

}  // namespace

// --- Placing tiles and selections of cells ---

namespace {
// Gives the pattern of paint() as a tile of its own, for tests that fill the tileset directly
// instead of deriving tiles from pixels.
QImage solid_tile(QSize size, int red, QPoint mark = QPoint(0, 0)) {
  QImage tile(size, QImage::Format_RGBA8888);
  tile.fill(QColor(red, 10, 20, 255));
  tile.setPixelColor(mark, QColor(0, 0, 255, 255));
  return tile;
}
}  // namespace

TEST(TilePlacementRotationTest, QuarterTurnsStayInTheirRing) {
  using I = TileMapCelInterface;
  const auto state = [](int i) { return I::ROTATION_MATRIX[size_t(i)]; };
  struct Case {
    int from;
    bool clockwise;
    int to;
  };
  // States 0 to 3 and 4 to 7 form two separate rings. A clockwise step goes one down and wraps, as
  // 0 to 3 and 3 to 2; the other direction goes one up, as 7 to 4.
  for (const Case c : {Case{0, true, 3}, Case{0, false, 1}, Case{4, true, 7}, Case{4, false, 5},
                       Case{3, true, 2}, Case{7, false, 4}})
    EXPECT_EQ(I::rotated(state(c.from), c.clockwise), state(c.to)) << c.from << " " << c.clockwise;
  for (int i = 0; i < 8; ++i) {
    for (const bool clockwise : {true, false}) {
      I::Placement p = state(i);
      for (int step = 0; step < 4; ++step) p = I::rotated(p, clockwise);
      EXPECT_EQ(p, state(i)) << "four steps from state " << i;
    }
  }
  // The step goes through the placement state.
  I::set_placement_flags(false, false, false);
  I::rotate_placement(true);
  // A transpose followed by a horizontal flip is a clockwise quarter turn: the top left corner
  // stays put in the transpose and then moves to the top right.
  EXPECT_TRUE(I::is_flipped_h && !I::is_flipped_v && I::is_transposed);
  // This test has no fixture to clear the static flags, so it puts them back itself.
  I::set_placement_flags(false, false, false);
}

TEST_F(CelTileMapTest, PlacingATileMovesTheUseCountsAndClampsTheIndex) {
  add_layer();
  // Tile i has red 20 * i, so the red value of a drawn cell tells which tile it shows; tile 5
  // gives 100.
  for (int i = 1; i <= 5; ++i) tileset->add_tile(solid_tile({4, 4}, 20 * i), nullptr, 0);
  CelTileMap& c = cel(0);
  c.set_index({0, 0}, 2, false, false, false);
  // The counts are read after the first placement, and the later checks compare against them, so
  // each one measures a single move.
  const int two = uses(2), five = uses(5);
  c.set_index({0, 0}, 5, false, false, false);
  EXPECT_EQ(uses(2), two - 1);
  EXPECT_EQ(uses(5), five + 1);
  EXPECT_EQ(c.image()->image.pixelColor(1, 1).red(), 100) << "the cell shows the new tile";
  c.set_index({0, 0}, 0, false, false, false);
  EXPECT_EQ(uses(5), five) << "the eraser gives the use back";
  c.set_index({1, 0}, 99, false, false, false);
  EXPECT_EQ(index_at(c, {1, 0}), 5) << "clamped to the last tile";
}

TEST_F(CelTileMapTest, PlaceOnlyPlacementErasesALargerPreviousTileBeyondItsCell) {
  FrameScheduler scheduler;
  // The tileset must be replaced before add_layer(), because the layer takes it when it is
  // constructed.
  tileset = std::make_shared<TileSetCustom>(QSize(8, 8));
  tileset->add_tile(solid_tile({8, 8}, 90), nullptr, 0);
  auto layer = add_layer();
  layer->place_only_mode = true;
  layer->tile_size = QSize(4, 4);
  layer->pass_variables_to_cel(cel(0));
  CelTileMap& c = cel(0);
  c.set_index({1, 1}, 1, false, false, false);
  scheduler.drain();
  // Cell (1, 1) covers 4 to 7. The tile is 4 pixels larger each way and so starts 2 earlier, at
  // (2, 2); pixel (3, 2) is part of the tile but outside the cell.
  ASSERT_EQ(c.image()->image.pixelColor(3, 2).red(), 90) << "the 8 x 8 tile is centred on its 4 x 4 cell";
  // Erasing has to clear the area of the tile that was there before; clearing the cell alone would
  // leave a rim at pixels 2 and 3.
  c.set_index({1, 1}, 0, false, false, false);
  scheduler.drain();
  EXPECT_EQ(c.image()->image.pixelColor(3, 2).alpha(), 0) << "outside the cell";
  EXPECT_EQ(c.image()->image.pixelColor(5, 5).alpha(), 0) << "inside the cell";
}

TEST_F(CelTileMapTest, ReplacingATileWithOtherFlagsIsSynchronisedInStackWithoutANewTile) {
  add_layer();
  tileset->add_tile(solid_tile({4, 4}, 60, QPoint(0, 0)), nullptr, 0);
  CelTileMap& c = cel(0);
  c.set_index({0, 0}, 1, false, false, false);
  c.set_index({0, 0}, 1, true, false, false);
  EXPECT_EQ(c.image()->image.pixelColor(3, 0).blue(), 255) << "the mark shows mirrored";
  // Nothing is painted, but the commit still synchronises the cel. STACK must recognise the
  // mirrored pixels as tile 1 through the cell's flag instead of appending them.
  edit({cel_ptr(0)}, [] {}, TileMapCelInterface::STACK);
  EXPECT_EQ(tileset->tile_count(), 2);
  EXPECT_EQ(c.get_cell_at({0, 0}), (Cell{1, true, false, false}));
}

TEST_F(CelTileMapTest, ResizingASelectionKeepsTheBordersAndRepeatsTheMiddle) {
  add_layer();
  // Builds n columns of one cell each, numbered from 1, so the result shows which source column
  // went where.
  const auto columns = [](int n) {
    TileMapCelInterface::CellColumns out;
    for (int i = 0; i < n; ++i) out.append(QList<Cell>{Cell{i + 1}});
    return out;
  };
  struct Case {
    int from, to;
    QList<int> expected;
  };
  // From 4 to 6 columns, 1 and 4 stay at the ends and 2, 3 repeat between them. With two columns
  // there is no middle and the last one repeats; shrinking 4 to 2 leaves the two borders.
  for (const Case& t : {Case{4, 6, {1, 2, 3, 2, 3, 4}}, Case{2, 4, {1, 2, 2, 2}}, Case{3, 5, {1, 2, 2, 2, 3}},
                        Case{4, 2, {1, 4}}, Case{1, 3, {1, 1, 1}}}) {
    const auto out = cel(0).resize_selection(columns(t.from), t.to, 2);
    QList<int> got;
    for (const auto& column : out) {
      got.append(column.value(0).index);
      // The source columns hold one cell and the requested height is 2, so the rows are stretched
      // as well.
      EXPECT_EQ(column.size(), 2);
    }
    EXPECT_EQ(got, t.expected) << t.from << " -> " << t.to;
  }
  // An empty selection has nothing to repeat and stays empty whatever size is asked for.
  EXPECT_TRUE(cel(0).resize_selection({}, 3, 3).isEmpty());
}

TEST_F(CelTileMapTest, AConfirmedStretchLeftOfCellZeroOnAnOffsetGridLandsOnItsCells) {
  add_layer();
  tileset->add_tile(solid_tile({4, 4}, 70), nullptr, 0);
  CelTileMap& c = cel(0);
  c.change_offset(QPoint(2, 1));
  QImage target(8, 8, QImage::Format_RGBA8888);
  target.fill(0);
  // The rectangle starts at pixel (-2, 1). Less the offset (2, 1) that is (-4, 0), and divided by
  // 4 it gives cell (-1, 0). Without the offset, -2 / 4 would truncate to 0 and hit the wrong
  // cell.
  c.apply_resizing_to_image(target, {QList<Cell>{Cell{1, false, false, false}}}, QRect(-2, 1, 4, 4), true);
  EXPECT_EQ(c.get_cell_at({-1, 0}).index, 1) << "pixel (-2, 1) lies in cell (-1, 0)";
  EXPECT_EQ(c.get_cell_at({0, 0}).index, 0);
}

TEST_F(CelTileMapTest, BucketFillReachesTheConnectedCellsOfTheStartIndexWhateverTheirFlips) {
  add_layer();
  for (int i = 1; i <= 4; ++i) tileset->add_tile(solid_tile({4, 4}, 20 * i), nullptr, 0);
  CelTileMap& c = cel(0);
  // 20 x 12 pixels make 5 x 3 cells, matching the digit rows below, where each digit is the tile
  // index of a cell.
  c.set_image(ImageExtended::create_custom(20, 12));
  c.change_offset(QPoint());
  const QStringList rows{"33433", "34433", "43334"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) c.set_index({x, y}, rows[y][x].digitValue(), x == 0 && y == 1, false, false);
  QList<QPoint> visited;
  c.bucket_fill({0, 0}, 2, [&](QPoint cell, int index) {
    EXPECT_EQ(index, 2);
    visited.append(cell);
  });
  // Sorted by row and then column, so the check does not depend on the order in which the fill
  // visits cells.
  std::sort(visited.begin(), visited.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  // Cell (0, 1) is flipped and still reached, since only the index is compared. The 3 at (1, 2)
  // touches it just at a corner, which does not connect them.
  EXPECT_EQ(visited, (QList<QPoint>{{0, 0}, {1, 0}, {0, 1}}));
  visited.clear();
  c.bucket_fill({3, 1}, 1, [&](QPoint cell, int) { visited.append(cell); });
  // Two cells in row 0, two in row 1 and three in row 2, joined through (3, 1) and (3, 2).
  EXPECT_EQ(visited.size(), 7) << "the right-hand region of tile 3";
  visited.clear();
  c.bucket_fill({-3, -3}, 1, [&](QPoint cell, int) { visited.append(cell); });
  EXPECT_EQ(visited, QList<QPoint>{QPoint(-3, -3)}) << "a missing start cell is made and filled alone";
}

namespace {

// A cel left settled by an AUTO pass, then changed in one of the ways that bypass a pixel edit:
// the next AUTO pass must see each change.
class CelTileMapSettledTest : public CelTileMapTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(CelTileMapSettledTest, TheNextAutoPassSeesTheChange) {
  add_layer();
  add_layer();
  CelTileMap& c = cel(0);
  // The cels are painted and synchronised by update_tilemap() directly, without an edit. All three
  // cells end up on tile 1.
  paint(c, {0, 0}, 100);
  paint(c, {1, 0}, 100);
  paint(cel(1), {0, 0}, 100);
  c.update_tilemap(TileMapCelInterface::AUTO);
  cel(1).update_tilemap(TileMapCelInterface::AUTO);
  ASSERT_EQ(index_at(c, {1, 0}), 1);
  // The packed bytes allow the whole grid to be compared at once after a second pass over
  // unchanged pixels.
  const QByteArray before = CelTileMap::pack_cells(c.grid());
  c.update_tilemap(TileMapCelInterface::AUTO);
  EXPECT_EQ(CelTileMap::pack_cells(c.grid()), before) << "an unchanged cel stays as it is";
  // Copied into a std::string so that the comparisons below look at the text and not at pointers.
  const std::string change = GetParam();
  if (change == "pixel") {
    // Written through the image itself, without a pixel edit.
    c.image()->image.setPixelColor(6, 1, Qt::green);
    // Nothing reported this write, so the pass has to notice it by itself. Pixel (6, 1) is (2, 1)
    // within cell (1, 0), and tile 1 has other uses, so tile 2 is appended.
    c.update_tilemap(TileMapCelInterface::AUTO);
    EXPECT_EQ(index_at(c, {1, 0}), 2);
    EXPECT_EQ(tileset->tile_image(2).pixelColor(2, 1), QColor(Qt::green));
  } else if (change == "cell") {
    // The reference reaches into the grid and changes the index while the pixels still show tile
    // 1; the pass derives the index from the pixels again.
    c.get_cell_at({1, 0}).index = 0;
    c.update_tilemap(TileMapCelInterface::AUTO);
    EXPECT_EQ(index_at(c, {1, 0}), 1);
  } else if (change == "tiles") {
    // The tileset goes back to a moment before tile 1 was drawn (as an undo would).
    TileSetCustom empty(QSize(4, 4));
    const QVariantMap snapshot = empty.serialize_undo_data();
    // The cells still name index 1, which the restored tileset no longer has. The pass must
    // rebuild the tile from the pixels instead of trusting the stored index.
    tileset->deserialize_undo_data(snapshot);
    c.update_tilemap(TileMapCelInterface::AUTO);
    ASSERT_EQ(tileset->tile_count(), 2);
    EXPECT_EQ(index_at(c, {0, 0}), 1);
    EXPECT_EQ(tileset->tile_image(1).pixelColor(1, 1), QColor(100, 10, 20));
  } else if (change == "replaced") {
    // Another cel's tile edit redraws only the cells that show that tile.
    paint(c, {0, 1}, 30);  // not synchronised yet
    // These are the pixels of cell (0, 1), whose index is still 0. Redrawing the whole cel from
    // its cells would lose the stroke.
    const QImage unsynced = c.image()->image.copy(0, 4, 4, 4);
    QImage green(4, 4, QImage::Format_RGBA8888);
    green.fill(Qt::green);
    // The other cel is passed as the origin of the change, so this one has to follow by redrawing
    // its cells of tile 1.
    tileset->replace_tile_at(green, 1, cel_ptr(1).get());
    EXPECT_EQ(c.image()->image.pixelColor(5, 1), QColor(Qt::green));
    EXPECT_EQ(c.image()->image.copy(0, 4, 4, 4), unsynced);
    c.update_tilemap(TileMapCelInterface::AUTO);
    EXPECT_EQ(index_at(c, {0, 1}), 2);
    EXPECT_EQ(index_at(c, {1, 0}), 1);
  }
}

// Each name selects one branch of the test above. A name without a branch would run just the
// common part, so a new value needs its own case there.
INSTANTIATE_TEST_SUITE_P(Changes, CelTileMapSettledTest, ::testing::Values("pixel", "cell", "tiles", "replaced"));

}  // namespace
