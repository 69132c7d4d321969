/*
 * Checks FlipImageDialog on plain, selected, indexed and tilemap cels, across one or two projects.
 * A test builds a project, keeps a copy of its pixels, applies the dialog with reapply() without
 * showing it, and compares the result with an independently computed mirror image. Undo and redo
 * are then checked through each project's own history. Both fixtures work on the shared Global
 * instance, so they reset it before and after a test. FlipTilemapTest also shares the static tile
 * editing mode and drains a FrameScheduler before it reads refreshed tiles.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"

namespace {

// Every pixel its own opaque colour.
QImage pattern(QSize size, int seed) {
  // Red rises with x, green with y, and the seed shifts red and blue, so two projects with
  // different seeds cannot be mistaken for each other. Channels must stay within 255: at 8 x 8
  // with seed 7 the largest red is 7 * 20 + 7 = 147.
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor(x * 20 + seed, y * 20, 100 + seed, 255));
  return image;
}

// Mask of `size` with the listed mask positions selected.
QImage mask_of(QSize size, const QList<QPoint>& selected) {
  QImage mask(size, QImage::Format_Grayscale8);
  // A QImage built from a size holds uninitialised bytes, so without this fill stray pixels would
  // count as selected.
  mask.fill(0);
  for (const QPoint& p : selected) mask.scanLine(p.y())[p.x()] = 255;
  return mask;
}

// Lists the points row by row, left to right within a row. Tests compare this list directly, so
// their expected points must be in the same order.
QList<QPoint> selected_of(const QImage& mask) {
  QList<QPoint> points;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (mask.constScanLine(y)[x]) points << QPoint(x, y);
  return points;
}

// Fixture for pixel cels: each project has one frame with one layer, and image() reaches its only
// cel.
class FlipImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }

  // Only the first project added becomes the current one; later ones are merely open, which is
  // what the all-projects scope needs.
  std::shared_ptr<Project> add_project(QSize size, int seed) {
    auto project = model_test::make_project(1, "p", size);
    image(*project) = pattern(size, seed);
    Global::instance().projects.append(project);
    if (!Global::instance().current_project()) Global::instance().set_current_project(project);
    return project;
  }
  // Looks the image up afresh on each call, so a check after a flip, undo or redo reads what the
  // cel holds at that moment.
  static QImage& image(Project& project) { return project.frames[0]->cels[0]->get_image()->image; }
  // Sets the selection directly on the project and records no undo step, so the flip stays the
  // only entry in the history.
  static void select(Project& project, const QImage& mask, QPoint offset) {
    project.selection_map = std::make_shared<SelectionMap>(mask);
    project.set_selection_offset(offset);
    project.has_selection = true;
  }
  // Sets both boxes explicitly, so the result does not depend on the dialog's defaults or on an
  // earlier call.
  static void flip(FlipImageDialog& dialog, bool horizontal, bool vertical) {
    dialog.flip_horizontal()->setChecked(horizontal);
    dialog.flip_vertical()->setChecked(vertical);
    dialog.reapply();
  }
};

}  // namespace

TEST_F(FlipImageDialogTest, WholeImageMirrorsAsOneDrawStep) {
  // `expected` is a plain function pointer; the captureless lambda in the table converts to it.
  struct Case {
    bool horizontal, vertical;
    QImage (*expected)(const QImage&);
  };
  // Mirroring both ways equals half a turn: in a 5 x 3 image pixel (0, 0) ends at (4, 2) either
  // way.
  const Case cases[] = {
      {true, false, ImageOps::flip_x},
      {false, true, ImageOps::flip_y},
      {true, true, ImageOps::rotate_180},
      // Both off changes nothing, yet the confirmation is still a step.
      {false, false, [](const QImage& i) { return i; }},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case. Without this reset the earlier project would
    // remain the current one, since add_project only fills an empty slot.
    model_test::reset_global();
    auto project = add_project(QSize(5, 3), 0);
    const QImage before = image(*project).copy();
    FlipImageDialog dialog;
    flip(dialog, c.horizontal, c.vertical);
    EXPECT_EQ(image(*project), c.expected(before)) << c.horizontal << c.vertical;
    // Fatal on failure, because the undo below needs exactly this step to exist.
    ASSERT_EQ(project->undo_redo->get_history_count(), 1);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
    project->undo_redo->undo();
    EXPECT_EQ(image(*project), before);
  }
}

TEST_F(FlipImageDialogTest, AnLShapedSelectionAndItsOutlineMirrorInsideTheirRectangle) {
  auto project = add_project(QSize(8, 8), 0);
  // An L: a column at x = 1 (rows 1 to 4) and the bottom row to x = 3; bounding box x 1..3.
  const QList<QPoint> l_shape{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}};
  select(*project, mask_of(QSize(8, 8), l_shape), QPoint(0, 0));
  const QImage before = image(*project).copy();
  FlipImageDialog dialog;
  flip(dialog, true, false);

  QImage expected = before.copy();
  // All selected pixels are cleared before any is written. In a single loop, (1, 4) would be
  // written to (3, 4) and then erased when (3, 4) itself is cleared. Colours come from `before`,
  // so the order of the writes does not matter. The mirrored x is 1 + 3 - x = 4 - x.
  for (const QPoint& p : l_shape) expected.setPixelColor(p, Qt::transparent);
  for (const QPoint& p : l_shape) expected.setPixelColor(4 - p.x(), p.y(), before.pixelColor(p));
  EXPECT_EQ(image(*project), expected);
  QList<QPoint> mirrored;
  for (const QPoint& p : l_shape) mirrored << QPoint(4 - p.x(), p.y());
  // Mirroring reverses the bottom row to 3, 2, 1, while selected_of lists it as 1, 2, 3, so the
  // points are sorted by row and then by column.
  std::sort(mirrored.begin(), mirrored.end(),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  EXPECT_EQ(selected_of(project->selection_map->image()), mirrored);

  // Undo brings back pixels, outline and offset (moved since, outside the history).
  project->set_selection_offset(QPoint(3, 3));
  project->undo_redo->undo();
  EXPECT_EQ(image(*project), before);
  EXPECT_EQ(selected_of(project->selection_map->image()), l_shape);
  EXPECT_EQ(project->selection_offset(), QPoint(0, 0));
  project->undo_redo->redo();
  EXPECT_EQ(image(*project), expected);
  EXPECT_EQ(selected_of(project->selection_map->image()), mirrored);
}

// The mask reaches 2 pixels past the left edge (offset -2): content and outline mirror about
// the same canvas rectangle, in each project of the all-projects scope with its own selection.
TEST_F(FlipImageDialogTest, ASelectionPastTheLeftEdgeInEveryProjectOfTheScope) {
  // The seeds differ, so pixels taken from the wrong project would show up as a mismatch.
  auto first = add_project(QSize(8, 2), 0);
  auto second = add_project(QSize(8, 2), 7);
  // Mask x 0, 1, 3, 5 of row 1 are canvas x -2, -1, 1, 3: the rectangle spans canvas -2..3, so
  // canvas x maps to 1 - x.
  const QList<QPoint> selected{{0, 1}, {1, 1}, {3, 1}, {5, 1}};
  // The mask is 10 wide for a canvas of 8: at offset -2 it covers canvas x -2 to 7.
  for (Project* p : {first.get(), second.get()}) select(*p, mask_of(QSize(10, 2), selected), QPoint(-2, 0));
  const QImage before_first = image(*first).copy(), before_second = image(*second).copy();
  FlipImageDialog dialog;
  // The scope is set on both the option button and the `affect` field, so the shown choice and the
  // stored one agree.
  dialog.findChild<QComboBox*>("AffectOptionButton")->setCurrentIndex(ImageEffect::ALL_PROJECTS);
  dialog.affect = ImageEffect::ALL_PROJECTS;
  flip(dialog, true, false);

  for (auto [project, before] :
       {std::pair{first.get(), before_first}, std::pair{second.get(), before_second}}) {
    QImage expected = before.copy();
    // Canvas 1 and 3 are the selected pixels that lie on the canvas, and both are emptied. The
    // selected positions -1 and -2 have no pixels to bring, so canvas 2 keeps its colour and
    // canvas 3 stays transparent.
    expected.setPixelColor(1, 1, Qt::transparent);
    expected.setPixelColor(3, 1, Qt::transparent);
    expected.setPixelColor(0, 1, before.pixelColor(1, 1));  // canvas 3 lands at -2, off the canvas
    EXPECT_EQ(image(*project), expected);
    // The outline mirrors inside its own used rectangle (mask x 0..5): x becomes 5 - x.
    EXPECT_EQ(selected_of(project->selection_map->image()), (QList<QPoint>{{0, 1}, {2, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(project->selection_offset(), QPoint(-2, 0));
    EXPECT_EQ(project->undo_redo->get_history_count(), 1);
  }
  // Undoing in the second project must leave the first one flipped, since each holds its own step.
  second->undo_redo->undo();
  EXPECT_EQ(image(*second), before_second);
  EXPECT_EQ(selected_of(second->selection_map->image()), selected);
  EXPECT_NE(image(*first), before_first);
}

// The selection is a single pixel, which would mirror onto itself. If the switch were ignored the
// image would not change at all, so the full flip proves that it is respected. The outline must
// stay at (0, 0) and not follow the image to the bottom row.
TEST_F(FlipImageDialogTest, WithTheSelectionSwitchOffTheWholeImageMirrors) {
  auto project = add_project(QSize(4, 4), 0);
  select(*project, mask_of(QSize(4, 4), {{0, 0}}), QPoint(0, 0));
  const QImage before = image(*project).copy();
  FlipImageDialog dialog;
  dialog.findChild<QCheckBox*>("SelectionCheckBox")->setChecked(false);
  flip(dialog, false, true);
  EXPECT_EQ(image(*project), ImageOps::flip_y(before));
  EXPECT_EQ(selected_of(project->selection_map->image()), (QList<QPoint>{{0, 0}}));
}

namespace {

// Tilemap layers over one tileset of 4 x 4 tiles on an 8 x 4 canvas, with the layer pattern of
// a colour and a white top-left pixel, so a mirrored tile is a different tile.
class FlipTilemapTest : public ::testing::Test {
 protected:
  // The tile editing mode is static and outlives a test, so it is put back to AUTO here and in
  // TearDown. The project starts without layers; tests add them with add_layer.
  void SetUp() override {
    model_test::reset_global();
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    project = model_test::make_project(1, "", QSize(8, 4));
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
  }
  void TearDown() override {
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    model_test::reset_global();
  }
  void add_layer(bool place_only = false) {
    auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
    // Taken before the append, so the index equals the layer's position in the list. The cel
    // appended below gets the same position in the frame, which is why cel(layer) can use one
    // number for both.
    layer->index = project->layers.size();
    layer->place_only_mode = place_only;
    project->layers.append(layer);
    auto new_cel = layer->new_empty_cel();
    // Hands the layer's settings to the cel, so place_only_mode has to be set on the layer before
    // this point.
    if (auto* tilemap = dynamic_cast<CelTileMap*>(new_cel.get())) layer->pass_variables_to_cel(*tilemap);
    project->frames[0]->cels.append(new_cel);
  }
  CelTileMap& cel(int layer) { return *static_cast<CelTileMap*>(project->frames[0]->cels[layer].get()); }
  // Paints one 4 x 4 cell as an undoable edit. The edit is opened before the pixels change and
  // committed after, and its AUTO mode makes the commit derive the tile whatever the global mode
  // is.
  void draw(int layer, QPoint cell) {
    PixelEdit edit(*project, "Draw", {project->frames[0]->cels[layer]});
    edit.set_tile_editing_mode(TileMapCelInterface::AUTO);
    QImage& image = cel(layer).image()->image;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        image.setPixelColor(cell.x() * 4 + x, cell.y() * 4 + y, x + y == 0 ? QColor(Qt::white) : QColor(100, 0, 0));
    edit.commit();
  }
  // Takes a canvas pixel, not a cell: {0, 0} is the left cell and {4, 0} the right one. Index 0
  // means an empty cell.
  int index_at(int layer, QPoint pixel) { return cel(layer).get_cell_at(cel(layer).get_cell_position(pixel)).index; }

  FrameScheduler scheduler;
  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
};

}  // namespace

// The flip re-derives tiles as AUTO even in MANUAL mode: in MANUAL the emptied cell would
// blank tile 1, which a second layer still shows. Both layers of the tileset are refreshed on
// both sides.
TEST_F(FlipTilemapTest, AFlippedTilemapCelTakesNewTilesAndItsTilesetLayersAreRefreshed) {
  for (const auto mode : {TileMapCelInterface::MANUAL, TileMapCelInterface::AUTO}) {
    SCOPED_TRACE(mode == TileMapCelInterface::MANUAL ? "manual" : "auto");
    // Called by hand so that each mode starts with a new project and tileset; otherwise the second
    // pass would find the tiles and history of the first.
    TearDown();
    SetUp();
    add_layer();
    add_layer();
    draw(0, {0, 0});
    draw(1, {0, 0});
    // Both layers hold the same drawing, so they share tile 1; the checks below depend on that
    // sharing.
    ASSERT_EQ(index_at(1, {0, 0}), 1);
    const QImage before0 = cel(0).image()->image.copy(), before1 = cel(1).image()->image.copy();
    const QImage tile1 = tileset->tile_image(1).copy();
    TileMapCelInterface::tile_editing_mode = mode;
    QSet<int> announced;
    QObject::connect(project.get(), &Project::cels_changed,
                     [&announced](const QList<int>&, const QList<int>& layers, const QRect&) {
                       for (int l : layers) announced.insert(l);
                     });
    // Points are (frame, layer), so only the first layer's cel is flipped. An announcement for
    // layer 1 can then only come from the shared tileset.
    project->selected_cels = {QPoint(0, 0)};
    FlipImageDialog dialog;
    dialog.flip_horizontal()->setChecked(true);
    dialog.flip_vertical()->setChecked(false);
    dialog.reapply();
    scheduler.drain();

    EXPECT_EQ(cel(0).image()->image, ImageOps::flip_x(before0));
    // The drawing moves from the left cell to the right: its white pixel goes from x = 0 to x = 7.
    EXPECT_EQ(index_at(0, {0, 0}), 0);
    const int mirrored = index_at(0, {4, 0});
    // Only a non-empty index is required, as the number given to the new tile does not matter
    // here.
    ASSERT_GT(mirrored, 0);
    EXPECT_EQ(tileset->tile_image(mirrored), ImageOps::flip_x(tile1));
    EXPECT_EQ(tileset->tile_image(1), tile1) << "the tile the second layer shows is kept";
    EXPECT_EQ(index_at(1, {0, 0}), 1);
    EXPECT_EQ(cel(1).image()->image, before1);
    EXPECT_TRUE(announced.contains(0) && announced.contains(1));

    // Emptied so that the announcements checked below belong to the undo and not to the flip.
    announced.clear();
    ASSERT_TRUE(project->undo_redo->undo());
    scheduler.drain();
    EXPECT_EQ(cel(0).image()->image, before0);
    EXPECT_EQ(index_at(0, {0, 0}), 1);
    EXPECT_EQ(index_at(0, {4, 0}), 0);
    EXPECT_EQ(tileset->tile_image(1), tile1);
    EXPECT_TRUE(announced.contains(0) && announced.contains(1));
  }
}

// Place-only cels are only ever rendered from their cells, so the flip of a whole frame passes
// them by; the other tilemap cel of the frame is flipped.
TEST_F(FlipTilemapTest, APlaceOnlyCelIsLeftAlone) {
  add_layer();
  add_layer(true);
  draw(0, {0, 0});
  // Tile 1 exists only because of the drawing on layer 0, so that drawing has to come first.
  cel(1).set_index(QPoint(0, 0), 1);
  // The placed tile must be rendered before the copy is taken; the assertion on the white pixel
  // confirms that it was.
  scheduler.drain();
  const QImage placed = cel(1).image()->image.copy();
  ASSERT_EQ(placed.pixelColor(0, 0), QColor(Qt::white));
  const QImage before0 = cel(0).image()->image.copy();
  FlipImageDialog dialog;
  dialog.affect = ImageEffect::FRAME;
  dialog.flip_horizontal()->setChecked(true);
  dialog.reapply();
  scheduler.drain();
  EXPECT_EQ(cel(0).image()->image, ImageOps::flip_x(before0));
  EXPECT_EQ(cel(1).image()->image, placed);
  EXPECT_EQ(index_at(1, {0, 0}), 1);
  EXPECT_EQ(index_at(1, {4, 0}), 0);
}

// Indexed cels: the stored indices follow the mirrored colours.
TEST_F(FlipImageDialogTest, AnIndexedCelReDerivesItsIndices) {
  auto palette = std::make_shared<Palette>("Flip", 4, 1);
  palette->add_color(Color::from_rgba8(255, 0, 0, 255), 1);
  palette->add_color(Color::from_rgba8(0, 0, 255, 255), 2);
  auto project = add_project(QSize(4, 2), 0);
  Palettes::instance().select_palette(palette);
  ImageExtended& cel_image = *project->frames[0]->cels[0]->get_image();
  cel_image.is_indexed = true;
  cel_image.select_palette();
  cel_image.image.fill(Qt::transparent);
  cel_image.image.setPixelColor(0, 0, QColor(255, 0, 0));
  cel_image.image.setPixelColor(1, 1, QColor(0, 0, 255));
  // The pixels above were set directly, so the indices have to be derived from them before they
  // can serve as a reference.
  cel_image.convert_rgb_to_indexed();
  const QImage indices = cel_image.indices_image.copy();
  // Transparent pixels have index 0. If red had it too, the comparisons below could pass without
  // any index having moved.
  ASSERT_NE(indices.constScanLine(0)[0], 0);
  FlipImageDialog dialog;
  flip(dialog, true, true);
  // With both directions on a 4 x 2 image, (x, y) goes to (3 - x, 1 - y): red from (0, 0) to (3,
  // 1), blue from (1, 1) to (2, 0).
  EXPECT_EQ(cel_image.indices_image.constScanLine(1)[3], indices.constScanLine(0)[0]);
  EXPECT_EQ(cel_image.indices_image.constScanLine(0)[2], indices.constScanLine(1)[1]);
  EXPECT_EQ(cel_image.indices_image.constScanLine(0)[0], 0);
  EXPECT_EQ(cel_image.image.pixelColor(3, 1), QColor(255, 0, 0));
  EXPECT_EQ(cel_image.image.pixelColor(2, 0), QColor(0, 0, 255));
  project->undo_redo->undo();
  EXPECT_EQ(cel_image.indices_image, indices);
  EXPECT_EQ(cel_image.image.pixelColor(0, 0), QColor(255, 0, 0));
  // The selected palette is global, so it is cleared for the tests that follow.
  Palettes::instance().select_palette(nullptr);
}

// With all projects as scope each project re-derives its own tilemap cels and records its own step.
TEST_F(FlipTilemapTest, EveryProjectOfTheScopeReDerivesItsTilesInItsOwnHistory) {
  add_layer();
  draw(0, {0, 0});
  const auto first = project;
  const auto first_tileset = tileset;
  // The fixture's helpers work on the `project` and `tileset` members, so the first pair is kept
  // aside and the members are pointed at a second project.
  project = model_test::make_project(1, "", QSize(8, 4));
  tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
  Global::instance().projects.append(project);
  add_layer();
  // Drawn in the right cell, opposite to the first project, so the two flips must move their tiles
  // in opposite directions.
  draw(0, {1, 0});
  const auto second = project;
  const QImage tile = tileset->tile_image(1).copy();
  // Both tilesets hold the same tile 1, so one reference image serves both projects below.
  ASSERT_EQ(first_tileset->tile_image(1), tile);
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  FlipImageDialog dialog;
  dialog.affect = ImageEffect::ALL_PROJECTS;
  dialog.flip_horizontal()->setChecked(true);
  dialog.reapply();
  scheduler.drain();
  for (const auto& [p, t, from, to] : {std::tuple(first, first_tileset, QPoint(0, 0), QPoint(4, 0)),
                                       std::tuple(second, tileset, QPoint(4, 0), QPoint(0, 0))}) {
    // index_at reads through this member. The loop ends with the second project in it, and the
    // checks after the undo rely on that.
    project = p;
    EXPECT_EQ(index_at(0, from), 0);
    const int mirrored = index_at(0, to);
    ASSERT_GT(mirrored, 0);
    EXPECT_EQ(t->tile_image(mirrored), ImageOps::flip_x(tile));
    EXPECT_EQ(p->undo_redo->get_history_count(), 2) << "the drawing and the flip";
  }
  ASSERT_TRUE(second->undo_redo->undo());
  scheduler.drain();
  EXPECT_EQ(index_at(0, {4, 0}), 1);
  EXPECT_EQ(index_at(0, {0, 0}), 0);
  EXPECT_EQ(tileset->tile_image(1), tile);
  project = first;
  EXPECT_GT(index_at(0, {4, 0}), 0) << "the other project keeps its flip";
  EXPECT_EQ(first->undo_redo->get_history_count(), 2);
}
