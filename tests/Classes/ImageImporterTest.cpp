/*
 * Drives ImageImporter with small generated sheets and checks the projects, frames, layers, cels
 * and tilesets that come out. Each filled cell has its own red, so a list of reds read back from
 * the cels shows which cell landed in which frame, with -1 for a transparent one. Tests of edits
 * compare Shape values and cels after the import, undo it and redo it, so the history has to
 * restore as well as apply. The fixture resets the global state around each test.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ImageImporter.h"
#include "Classes/TileSetCustom.h"
#include "ModelTestUtil.h"
#include "Services/Global.h"

using model_test::make_project;

namespace {

// A sheet of `columns` x `rows` cells of `cell` size, cell i filled with colour (i+1)*20 red
// unless it is listed as empty.
QImage sheet(int columns, int rows, QSize cell, const QList<int>& empty = {}) {
  // The red (i + 1) * 20 must stay within 255, so a sheet can fill cells up to index 11, which
  // gives 240.
  QImage image(columns * cell.width(), rows * cell.height(), QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  for (int i = 0; i < columns * rows; ++i) {
    if (empty.contains(i)) continue;
    const QRect r((i % columns) * cell.width(), (i / columns) * cell.height(), cell.width(), cell.height());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, QColor((i + 1) * 20, 0, 0, 255));
  }
  return image;
}

// A cel that is not a PixelCel, such as a group's, gives a null image, so a size check on the
// result fails instead of crashing.
QImage cel_image(const Project& p, int frame, int layer) {
  auto cel = std::dynamic_pointer_cast<PixelCel>(p.frames[frame]->cels[layer]);
  return cel && cel->image() ? cel->image()->image : QImage();
}

// Red of the top-left pixel of a cel; -1 when transparent.
int red_at(const Project& p, int frame, int layer, QPoint at = QPoint()) {
  const QColor c = cel_image(p, frame, layer).pixelColor(at);
  return c.alpha() == 0 ? -1 : c.red();
}

// The cels' reds of one layer, frame by frame.
QList<int> reds(const Project& p, int layer) {
  QList<int> out;
  for (int f = 0; f < p.frames.size(); ++f) out.append(red_at(p, f, layer));
  return out;
}

// The defaulted comparison lets a single check cover canvas size, frame count and layer count.
struct Shape {
  QSize size;
  int frames, layers;
  bool operator==(const Shape&) const = default;
};
// Braces refuse a narrowing conversion, hence the casts of the container sizes to int.
Shape shape_of(const Project& p) { return {p.size(), int(p.frames.size()), int(p.layers.size())}; }

class ImageImporterTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
};

TEST_F(ImageImporterTest, GridCellsDropTheRemainderAndClampToThePixels) {
  struct Case {
    QSize image;
    int columns, rows;
    QSize cell;
    int count;
    QRect last;
  } cases[] = {
      {{100, 50}, 3, 2, {33, 25}, 6, {66, 25, 33, 25}},
      {{3, 2}, 10, 1, {1, 2}, 3, {2, 0, 1, 2}},
      {{4, 4}, 1, 1, {4, 4}, 1, {0, 0, 4, 4}},
      {{4, 4}, 0, 1, {}, 0, {}},
  };
  for (const Case& c : cases) {
    // 100 / 3 gives cells 33 wide, so the last column starts at 66 and one pixel column is left
    // over. Ten columns on an image 3 pixels wide are cut to three cells of one pixel, and zero
    // columns give no cells.
    const QList<QRect> cells = ImageImporter::grid_cells(c.image, c.columns, c.rows);
    ASSERT_EQ(cells.size(), c.count);
    // An empty list has no first or last cell to look at.
    if (!c.count) continue;
    EXPECT_EQ(cells.first().size(), c.cell);
    EXPECT_EQ(cells.last(), c.last);
  }
}

TEST_F(ImageImporterTest, NewProjectsFromWholeImagesAndSheets) {
  // Cell 1 is empty, so the reds in order are 20, none, 60 and 80.
  const QImage four = sheet(2, 2, {3, 2}, {1});
  struct Case {
    const char* what;
    std::shared_ptr<Project> project;
    QSize size;
    QList<int> reds;
  };
  // When skipping removes all the cells, the project still needs a frame, so one transparent cel
  // of the cell size 2 x 2 is expected.
  const QImage all_empty = sheet(2, 1, {2, 2}, {0, 1});
  // The projects are built while this list is initialised, before the first check runs. The
  // centred case expects -1 twice because pixel (0, 0) lies in the margin around each rectangle.
  const QList<Case> cases{
      {"whole image", ImageImporter::new_project("/a/frame%20one.png", four), {6, 4}, {20}},
      {"grid, empty kept",
       ImageImporter::spritesheet_project("/a/s.png", four, 2, 2),
       {3, 2},
       {20, -1, 60, 80}},
      {"grid, empty skipped",
       ImageImporter::spritesheet_project("/a/s.png", four, 2, 2, false),
       {3, 2},
       {20, 60, 80}},
      {"grid, all skipped",
       ImageImporter::spritesheet_project("/a/s.png", all_empty, 2, 1, false),
       {2, 2},
       {-1}},
      {"smart, centred",
       ImageImporter::spritesheet_project_smart("/a/s.png", four, {{0, 0, 3, 2}, {3, 2, 3, 2}}, {5, 4}),
       {5, 4},
       {-1, -1}},
      {"smart, no rectangles",
       ImageImporter::spritesheet_project_smart("/a/s.png", four, {}, {1, 1}),
       {6, 4},
       {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.project);
    EXPECT_EQ(c.project->size(), c.size);
    EXPECT_EQ(c.project->layers.size(), 1);
    EXPECT_EQ(reds(*c.project, 0), c.reds);
    EXPECT_EQ(cel_image(*c.project, 0, 0).size(), c.size);
    EXPECT_FALSE(c.project->undo_redo->has_undo()) << "a new project has no history";
  }
  // The name is percent-decoded and keeps its extension, unlike a tileset's name.
  EXPECT_EQ(cases[0].project->name(), "frame one.png");
  // Centred: a 3 x 2 rectangle in a 5 x 4 box starts at (1, 1).
  EXPECT_EQ(red_at(*cases[4].project, 1, 0, {1, 1}), 80);
  // The margin stays transparent, which tells a centred rectangle from one placed at the corner or
  // stretched.
  EXPECT_EQ(red_at(*cases[4].project, 1, 0, {0, 0}), -1);
}

// Each edit is checked after redo, undo and redo again against the shape and cels it must give.
TEST_F(ImageImporterTest, SpritesheetLayerRedoUndoRedo) {
  const QImage four = sheet(4, 1, {4, 4});
  const QImage second_empty = sheet(4, 1, {4, 4}, {1});
  struct Case {
    const char* what;
    QSize canvas;
    QImage image;
    bool detect_empty;
    int start;
    Shape after;
    QList<int> layer_reds;
    int actions;  // "Scale" comes as its own action
  };
  // Frames are added only as far as needed: starting at 2, four cells need 2 + 4 = 6 frames, or 5
  // when the empty one is dropped. Starting at 0, they need 4 and use the two that exist. A 2 x 3
  // canvas must first grow to 4 x 4, which is the second action.
  const QList<Case> cases{
      {"starts after the end", {4, 4}, four, true, 2, {{4, 4}, 6, 2}, {-1, -1, 20, 40, 60, 80}, 1},
      {"empty cell dropped", {4, 4}, second_empty, false, 2, {{4, 4}, 5, 2}, {-1, -1, 20, 60, 80}, 1},
      {"within the frames", {4, 4}, four, true, 0, {{4, 4}, 4, 2}, {20, 40, 60, 80}, 1},
      {"canvas grows", {2, 3}, four, true, 0, {{4, 4}, 4, 2}, {20, 40, 60, 80}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto project = make_project(2, "p", c.canvas);
    const Shape before = shape_of(*project);
    QSignalSpy structure(project.get(), &Project::structure_changed);
    ASSERT_TRUE(ImageImporter::spritesheet_layer(*project, c.image, "sheet", 4, 1, c.start, c.detect_empty));
    // The first round checks the import itself and the second checks the state after an undo and a
    // redo.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(shape_of(*project), c.after);
      EXPECT_EQ(reds(*project, 1), c.layer_reds);
      EXPECT_EQ(project->layers[1]->name(), "sheet");
      EXPECT_EQ(project->current_frame, c.after.frames - 1);
      EXPECT_EQ(project->current_layer, 1);
      // Added frames need a cel on the old layer too, and old frames need one on the new layer, so
      // the grid of cels stays full.
      for (const auto& frame : project->frames) EXPECT_EQ(frame->cels.size(), 2);
      // The growth of the canvas is undone separately, so as many undos are needed as there are
      // actions.
      for (int i = 0; i < c.actions; ++i) project->undo_redo->undo();
      EXPECT_EQ(shape_of(*project), before);
      for (int i = 0; i < c.actions; ++i) project->undo_redo->redo();
    }
    // This is a lower bound, so steps that announce the structure more than once still pass.
    EXPECT_GE(structure.count(), 3);
  }
}

TEST_F(ImageImporterTest, NewFramesOfASpritesheetLayerKeepLinkedCelsLinked) {
  auto project = make_project(1, "p", {4, 4});
  project->layers[0]->new_cels_linked = true;
  // Holding the cel itself shows that undo and redo change the link on this object, not on a
  // replacement.
  auto current = project->frames[0]->cels[0];
  ASSERT_FALSE(current->link_set);
  ASSERT_TRUE(ImageImporter::spritesheet_layer(*project, sheet(3, 1, {4, 4}), "s", 3, 1, 0));
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(project->frames.size(), 3);
    // The link set is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(current->link_set);
    for (int f = 1; f < 3; ++f) {
      EXPECT_EQ(project->frames[f]->cels[0]->link_set, current->link_set);
      EXPECT_EQ(cel_image(*project, f, 0), cel_image(*project, 0, 0));
    }
    // The set holds the cel that was there before and the two added with the new frames.
    EXPECT_EQ(current->link_set->cels.size(), 3);
    project->undo_redo->undo();
    EXPECT_FALSE(current->link_set);
    // Undo must also take the set out of the layer's list; clearing the cel's pointer alone would
    // leave an unused set behind.
    EXPECT_TRUE(project->layers[0]->cel_link_sets.isEmpty());
    project->undo_redo->redo();
  }
}

TEST_F(ImageImporterTest, CelFrameAndLayerImportsRedoUndoRedo) {
  // On the 4 x 4 canvas this image fits and leaves a transparent rest, while the 6 x 5 one below
  // forces the canvas to grow.
  QImage small(2, 1, QImage::Format_RGBA8888);
  small.fill(QColor(200, 0, 0));
  QImage big(6, 5, QImage::Format_RGBA8888);
  big.fill(QColor(100, 0, 0));
  using Import = std::function<bool(Project&)>;
  struct Case {
    const char* what;
    const char* layers;
    QImage image;
    Import import;
    Shape after;
    QPoint cel;  // frame, layer holding the image
    int actions;
  };
  // image_at_cel takes the layer before the frame, while the cel member holds the frame first: the
  // arguments 0, 1 mean layer 0 of frame 1, written {1, 0}. An image larger than the canvas costs
  // a second action for the growth.
  const QList<Case> cases{
      {"smaller image into a cel",
       "pp",
       small,
       [&](Project& p) { return ImageImporter::image_at_cel(p, small, 1, 1); },
       {{4, 4}, 2, 2},
       {1, 1},
       1},
      {"larger image into a cel",
       "pp",
       big,
       [&](Project& p) { return ImageImporter::image_at_cel(p, big, 0, 1); },
       {{6, 5}, 2, 2},
       {1, 0},
       2},
      {"new frame",
       "gp",
       small,
       [&](Project& p) { return ImageImporter::image_as_new_frame(p, small, 1); },
       {{4, 4}, 3, 2},
       {2, 1},
       1},
      {"new frame, canvas grows",
       "p",
       big,
       [&](Project& p) { return ImageImporter::image_as_new_frame(p, big, 0); },
       {{6, 5}, 3, 1},
       {2, 0},
       2},
      {"new layer",
       "p",
       small,
       [&](Project& p) { return ImageImporter::image_as_new_layer(p, small, "pic", 1); },
       {{4, 4}, 2, 2},
       {1, 1},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto project = make_project(2, c.layers, {4, 4});
    const Shape before = shape_of(*project);
    ASSERT_TRUE(c.import(*project));
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(shape_of(*project), c.after);
      const QImage image = cel_image(*project, c.cel.x(), c.cel.y());
      // The cel must be as large as the canvas, not as the imported image, so the small image is
      // padded.
      ASSERT_EQ(image.size(), c.after.size);
      EXPECT_EQ(image.pixelColor(0, 0), c.image.pixelColor(0, 0));
      // Beyond the imported image the cel is transparent.
      EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(),
                c.image.size() == image.size() ? 255 : 0);
      EXPECT_EQ(QPoint(project->current_frame, project->current_layer), c.cel);
      // One notice per undo and per redo, though the steps also refresh through undo_or_redo.
      QSignalSpy notices(&Global::instance(), &Global::notification_label_requested);
      for (int i = 0; i < c.actions; ++i) project->undo_redo->undo();
      EXPECT_EQ(notices.count(), c.actions);
      EXPECT_EQ(shape_of(*project), before);
      // After the undo the imported frame or layer may be gone, so the position is clamped to the
      // last that exists. For the new frame at {2, 1} it reads frame 1, layer 1, which must be
      // transparent again.
      EXPECT_EQ(red_at(*project, qMin(c.cel.x(), 1), qMin(c.cel.y(), int(before.layers) - 1)), -1);
      for (int i = 0; i < c.actions; ++i) project->undo_redo->redo();
      EXPECT_EQ(notices.count(), 2 * c.actions);
    }
  }
}

TEST_F(ImageImporterTest, RefusedTargetsChangeNothing) {
  // The image is larger than the canvas on purpose: a refusal that came after the growth would
  // show in the shape or leave an entry in the history.
  QImage big(8, 8, QImage::Format_RGBA8888);
  big.fill(Qt::red);
  auto project = make_project(2, "gp", {4, 4});
  // The calls are wrapped in lambdas so that the loop can check the project after each one. With
  // two frames and two layers, index 2 is the first out of range for both.
  const QList<std::function<bool()>> refused{
      [&] { return ImageImporter::image_at_cel(*project, big, 0, 0); },  // a group cel: no growth either
      [&] { return ImageImporter::image_at_cel(*project, big, 2, 0); },
      [&] { return ImageImporter::image_at_cel(*project, big, 0, -1); },
      [&] { return ImageImporter::image_as_new_frame(*project, big, 5); },
      [&] { return ImageImporter::image_as_new_layer(*project, big, "x", 2); },
      [&] { return ImageImporter::spritesheet_layer(*project, big, "x", 2, 2, -1); },
  };
  for (int i = 0; i < refused.size(); ++i) {
    EXPECT_FALSE(refused[i]()) << i;
    EXPECT_EQ(shape_of(*project), (Shape{{4, 4}, 2, 2})) << i;
    EXPECT_FALSE(project->undo_redo->has_undo()) << i;
  }
}

TEST_F(ImageImporterTest, AnImageImportedAsATilesetGivesTheTilesOfItsGrid) {
  auto project = model_test::make_project(1, "p");
  const QImage image = sheet(3, 2, QSize(4, 2), {4});
  struct Case {
    const char* name;
    bool include_empty;
    QList<int> reds;  // of the tiles after tile 0
  };
  // Both imports go into the same project, so the second also shows that a tileset is appended
  // after those already there. The empty cell 4 either gives a transparent tile or is left out
  // without a gap.
  for (const Case& c : QList<Case>{{"with empty", true, {20, 40, 60, 80, -1, 120}},
                                   {"without empty", false, {20, 40, 60, 80, 120}}}) {
    auto tileset =
        ImageImporter::open_image_as_tileset("/x/my%20tiles.png", image, 3, 2, TileSetCustom::ISOMETRIC,
                                             TileSetCustom::VERTICAL, *project, c.include_empty);
    ASSERT_TRUE(tileset) << c.name;
    EXPECT_EQ(project->tilesets.last(), tileset);
    // The directory and the extension are removed and %20 is decoded.
    EXPECT_EQ(tileset->name, "my tiles");
    EXPECT_EQ(tileset->tile_size, QSize(4, 2));
    EXPECT_EQ(tileset->tile_shape, TileSetCustom::ISOMETRIC);
    EXPECT_EQ(tileset->tile_offset_axis, TileSetCustom::VERTICAL);
    QList<int> got;
    // Tile 0 is passed over because it doesn't come from the sheet; the imported tiles start at 1.
    for (int i = 1; i < tileset->tile_count(); ++i) {
      const QColor colour = tileset->tile_image(i).pixelColor(0, 0);
      got.append(colour.alpha() == 0 ? -1 : colour.red());
      // Importing a tile doesn't place it anywhere, so its use count must still be 0.
      EXPECT_EQ(tileset->tile(i).times_used, 0);
    }
    EXPECT_EQ(got, c.reds) << c.name;
  }
  // Smart slicing: each rectangle centred in a tile; without rectangles the whole image.
  auto smart = ImageImporter::open_image_as_tileset_smart("a.png", image, {QRect(4, 0, 2, 2)}, QSize(4, 4), 0,
                                                          0, *project);
  ASSERT_EQ(smart->tile_count(), 2);
  // The rectangle at (4, 0) covers cell 1, whose red is 40. Centred in a 4 x 4 tile, its 2 x 2
  // pixels start at (4 - 2) / 2 = 1 on both axes.
  EXPECT_EQ(smart->tile_image(1).pixelColor(1, 1).red(), 40);
  EXPECT_EQ(smart->tile_image(1).pixelColor(0, 0).alpha(), 0);
  auto whole = ImageImporter::open_image_as_tileset_smart("a.png", image, {}, QSize(), 0, 0, *project);
  // Without rectangles the empty tile size is replaced by the image's own, 12 x 4, which gives one
  // tile after tile 0.
  EXPECT_EQ(whole->tile_size, image.size());
  EXPECT_EQ(whole->tile_count(), 2);
}

}  // namespace
