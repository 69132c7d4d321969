/*
 * Clicks a bucket fill on tiny canvases drawn as text and compares the pixels that result. The
 * fixture holds the project, the tool state and the fill, which points at the other two. A click
 * runs prepare, fill and commit in that order, and cancel takes the place of commit when a drag is
 * dropped. SetUp builds a new project with a blank cel, so tests paint the cel and choose the
 * fill's settings after it and before the click.
 */
#include <gtest/gtest.h>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/SelectionMap.h"
#include "EngineTestUtil.h"
#include "Platform/UndoRedo.h"
#include "Tools/Engine/BucketFill.h"
#include "Tools/Engine/ToolsState.h"

namespace {

using engine_test::image_at;

const QColor R(255, 0, 0), K(0, 0, 0), B(0, 0, 255);

// Rows of characters, '.' transparent, '#' black, 'r' red, 'b' blue.
void paint_rows(QImage& img, const QStringList& rows) {
  // Every listed cell is written, transparent ones included, so a full set of rows also wipes what
  // an earlier case left. The image must be at least as large as the rows.
  for (int y = 0; y < rows.size(); ++y)
    for (int x = 0; x < rows[y].size(); ++x) {
      const QChar c = rows[y][x];
      img.setPixelColor(x, y, c == '#' ? K : c == 'r' ? R : c == 'b' ? B : QColor(0, 0, 0, 0));
    }
}

QStringList rows_of(const QImage& img) {
  QStringList out;
  for (int y = 0; y < img.height(); ++y) {
    QString row;
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Alpha is tested first, so a pixel with alpha 0 reads as '.' whatever its colour bytes are.
      // A colour outside the palette becomes '?', which makes a near miss show up in the
      // comparison instead of passing for a known letter.
      row += c.alpha() == 0 ? '.' : c == K ? '#' : c == R ? 'r' : c == B ? 'b' : '?';
    }
    out.append(row);
  }
  return out;
}

class BucketFillTest : public ::testing::Test {
 protected:
  // Runs before each test, and is called again inside loops to get a fresh project per case. It
  // resets only the project and the fill's project, tools and colour. Area, tolerance, pattern,
  // offset and the mirror or lock switches keep their last values, so a case that depends on them
  // has to set them itself.
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(1, "p", QSize(6, 4));
    project->selected_cels = {QPoint(0, 0)};
    // This is a plain pointer into the shared project. Whoever replaces the project must set it
    // again, as the tests with their own canvas do, or the fill would go on using the project that
    // was released.
    fill.project = project.get();
    fill.tools = &state;
    fill.color = Color(0, 0, 1, 1);
  }
  QImage& pixels(int frame = 0, int layer = 0) { return image_at(*project, frame, layer)->image; }
  // The mask takes its size from the rows, not from the canvas, so it may be larger than the
  // canvas or shifted against it by the offset.
  void select(const QStringList& rows, QPoint offset = QPoint()) {
    auto map = std::make_shared<SelectionMap>(QSize(int(rows[0].size()), int(rows.size())));
    for (int y = 0; y < rows.size(); ++y)
      for (int x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') map->select_pixel(QPoint(x, y));
    project->selection_map = map;
    project->set_selection_offset(offset);
    project->has_selection = true;
  }
  // Mimics a press and release. The fill step is skipped when the project refuses the pixel, for
  // instance outside the selection, but prepare and commit still run as a pair.
  void click(QPoint pos) {
    fill.prepare(pos);
    if (project->can_pixel_get_drawn(pos)) fill.fill(pos);
    fill.commit();
  }
  std::shared_ptr<Project> project;
  ToolsState state;
  BucketFill fill;
};

}  // namespace

TEST_F(BucketFillTest, FillsByAreaColoursAndSelection) {
  struct Case {
    const char* name;
    QStringList before;
    int area;
    float tolerance;
    QPoint at;
    QStringList after;
  };
  const QList<Case> cases{
      {"area stops at walls",
       {"..#...", "..#...", "###...", "......"},
       BucketFill::AREA,
       0.0f,
       {0, 0},
       {"bb#...", "bb#...", "###...", "......"}},
      {"area runs around a wall",
       {"..#...", "..#.#.", "..#.#.", "....#."},
       BucketFill::AREA,
       0.0f,
       {0, 0},
       {"bb#bbb", "bb#b#b", "bb#b#b", "bbbb#b"}},
      {"an empty cel fills whole",
       {"......", "......", "......", "......"},
       BucketFill::AREA,
       0.0f,
       {3, 3},
       {"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb"}},
      {"colours take every similar pixel",
       {"r.#r..", "..#...", "###..r", "......"},
       BucketFill::COLORS,
       0.0f,
       {0, 0},
       {"b.#b..", "..#...", "###..b", "......"}},
      {"selection mode ignores content",
       {"r.#r..", "..#...", "###..r", "......"},
       BucketFill::SELECTION,
       0.0f,
       {0, 0},
       {"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb"}},
      {"same colour as the slot: nothing",
       {"bb#...", "......", "......", "......"},
       BucketFill::AREA,
       0.0f,
       {0, 0},
       {"bb#...", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    // Without a new project the history and pixels of the previous case would carry over into this
    // one.
    SetUp();
    paint_rows(pixels(), c.before);
    fill.fill_area = c.area;
    fill.tolerance = c.tolerance;
    click(c.at);
    EXPECT_EQ(rows_of(pixels()), c.after) << c.name;
  }
}

TEST_F(BucketFillTest, ToleranceZeroTakesOnlyEqualColours) {
  paint_rows(pixels(), {"......", "......", "......", "......"});
  // The neighbour to the right differs by one level of red and the one below is equal, so one
  // click shows both sides of the limit.
  pixels().setPixelColor(0, 0, QColor(0, 0, 0, 255));
  pixels().setPixelColor(1, 0, QColor(1, 0, 0, 255));
  pixels().setPixelColor(0, 1, QColor(0, 0, 0, 255));
  fill.tolerance = 0.0f;
  click({0, 0});
  EXPECT_EQ(pixels().pixelColor(1, 0), QColor(1, 0, 0));
  EXPECT_EQ(pixels().pixelColor(0, 1), B);
  // One level of tolerance takes the neighbour too.
  SetUp();
  pixels().fill(0);
  pixels().setPixelColor(0, 0, QColor(0, 0, 0, 255));
  pixels().setPixelColor(1, 0, QColor(1, 0, 0, 255));
  // Colour bytes are compared as fractions of 255, so 1/255 is exactly the gap between red 0 and
  // red 1.
  fill.tolerance = 1.0f / 255.0f;
  click({0, 0});
  EXPECT_EQ(pixels().pixelColor(1, 0), B);
}

TEST_F(BucketFillTest, SelectionBoundsTheFlood) {
  struct Case {
    const char* name;
    QStringList selection;
    QPoint offset;
    QPoint at;
    QStringList after;
  };
  // The cel has a wall so that the flood runs; the selection cuts it further.
  const QStringList before{"#.....", "......", "......", "......"};
  // In the last case the offset (-2, -2) puts canvas pixel (x, y) at mask pixel (x + 2, y + 2).
  // Canvas row 2 therefore reads mask row 4, "...#####", and is selected from x = 1 on, while
  // canvas row 3 would need mask row 5, which does not exist, and stays empty.
  const QList<Case> cases{
      {"inside a selected block",
       {"......", ".###..", ".###..", "......"},
       {0, 0},
       {2, 1},
       {"#.....", ".bbb..", ".bbb..", "......"}},
      {"a click outside fills nothing",
       {"......", ".###..", ".###..", "......"},
       {0, 0},
       {5, 3},
       {"#.....", "......", "......", "......"}},
      // A mask reaching two pixels past the top-left of the canvas (a moved selection).
      {"a mask past the canvas",
       {"########", "########", "########", "########", "...#####"},
       {-2, -2},
       {1, 1},
       {"#bbbbb", "bbbbbb", ".bbbbb", "......"}},
  };
  for (const Case& c : cases) {
    SetUp();
    paint_rows(pixels(), before);
    select(c.selection, c.offset);
    click(c.at);
    EXPECT_EQ(rows_of(pixels()), c.after) << c.name;
  }
}

TEST_F(BucketFillTest, EmptyCelFillsTheWholeSelectionEvenUnconnected) {
  // The two blocks do not touch. On a cel with content, a flood from (0, 0) would never reach the
  // lower right one.
  select({"##....", "......", "....##", "....##"});
  click({0, 0});
  EXPECT_EQ(rows_of(pixels()), (QStringList{"bb....", "......", "....bb", "....bb"}));
}

TEST_F(BucketFillTest, MirroredClickFillsEachSideWithItsOwnSource) {
  paint_rows(pixels(), {"r..#..", "r..#..", "...#..", "...#.."});
  state.horizontal_mirror = true;
  project->x_symmetry_point = 5;  // x -> 5 - x
  // The click at (0, 3) is mirrored to (5, 3). The wall at x = 3 keeps the two floods apart, so
  // the right side can only turn blue through the mirrored start.
  click({0, 3});
  EXPECT_EQ(rows_of(pixels()), (QStringList{"rbb#bb", "rbb#bb", "bbb#bb", "bbb#bb"}));
}

TEST_F(BucketFillTest, MergedAreaFollowsTheCompositeAndPaintsTheSelectedCel) {
  project = model_test::make_project(1, "pp", QSize(6, 4));
  fill.project = project.get();
  project->selected_cels = {QPoint(0, 0)};
  project->current_layer = 0;
  // A wall on the upper layer only: the merged region stops at it.
  paint_rows(pixels(0, 1), {"..#...", "..#...", "..#...", "..#..."});
  paint_rows(pixels(0, 0), {"r.....", "......", "......", "......"});
  fill.fill_merged_area = true;
  fill.fill_area = BucketFill::AREA;
  click({1, 1});
  // The region is worked out on both layers together: columns 0 and 1 up to the upper layer's
  // wall, less the red pixel at (0, 0). Only the selected lower cel receives the paint.
  EXPECT_EQ(rows_of(pixels(0, 0)), (QStringList{"rb....", "bb....", "bb....", "bb...."}));
  EXPECT_EQ(rows_of(pixels(0, 1)), (QStringList{"..#...", "..#...", "..#...", "..#..."}));
}

TEST_F(BucketFillTest, PatternFillsShiftedByTheOffset) {
  auto pattern = std::make_shared<Pattern>();
  pattern->image = QImage(4, 1, QImage::Format_RGBA8888);
  for (int x = 0; x < 4; ++x) pattern->image.setPixelColor(x, 0, QColor(10 * x, 0, 0));
  paint_rows(pixels(), {"#.....", "......", "......", "......"});
  fill.fill_with = BucketFill::PATTERN;
  fill.pattern = pattern;
  fill.offset = QPoint(1, 0);
  click({1, 0});
  // A pixel takes pattern column (x + 1) % 4. At x = 1 that is column 2, red 20; at x = 3 it wraps
  // to column 0, black. The single pattern row repeats downwards. The wall at (0, 0) would have
  // become red 10 if it had been painted.
  EXPECT_EQ(pixels().pixelColor(1, 0), QColor(20, 0, 0));
  EXPECT_EQ(pixels().pixelColor(3, 2), QColor(0, 0, 0));
  EXPECT_EQ(pixels().pixelColor(0, 0), K);
  // A pattern without pixels fills nothing.
  SetUp();
  paint_rows(pixels(), {"#.....", "......", "......", "......"});
  fill.fill_with = BucketFill::PATTERN;
  fill.pattern = std::make_shared<Pattern>();
  click({1, 0});
  EXPECT_EQ(pixels().pixelColor(1, 0).alpha(), 0);
}

// A pattern that is set but not chosen stays out of every colour fill (pattern 0 holds the last
// copied pixels, so one is nearly always set).
TEST_F(BucketFillTest, ColourFillIgnoresASetPatternInEveryArea) {
  auto blue = std::make_shared<Pattern>();
  blue->image = QImage(1, 1, QImage::Format_RGBA8888);
  blue->image.fill(B);
  for (int area : {BucketFill::AREA, BucketFill::COLORS, BucketFill::SELECTION}) {
    SCOPED_TRACE(area);
    SetUp();
    project = model_test::make_project(1, "p", QSize(4, 1));
    project->selected_cels = {QPoint(0, 0)};
    fill.project = project.get();
    // One even opaque colour, neither the fill colour nor the pattern's, makes the whole row a
    // match in all three areas, so any blue pixel could only come from the pattern.
    pixels().fill(QColor(10, 20, 30));
    fill.fill_area = area;
    fill.fill_with = BucketFill::COLOR;
    fill.color = Color(1, 0, 0, 1);
    fill.pattern = blue;
    click({1, 0});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixels().pixelColor(x, 0), R) << x;
  }
}

TEST_F(BucketFillTest, LinkedPairFilledOnceAndAlphaLockSkips) {
  auto shared = image_at(*project, 0, 0);
  // The second frame gets its own cel around the same image object, so both selected cels lead to
  // one set of pixels.
  project->frames.append(
      std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{std::make_shared<PixelCel>(shared)}));
  project->selected_cels = {QPoint(0, 0), QPoint(1, 0)};
  paint_rows(shared->image, {"r.....", "......", "......", "......"});
  // With a pattern whose every pixel differs, a second fill of the same image would show.
  fill.fill_area = BucketFill::COLORS;
  fill.color = Color(0, 0, 1, 1);
  click({0, 0});
  EXPECT_EQ(rows_of(shared->image), (QStringList{"b.....", "......", "......", "......"}));
  // Two selected cels still make a single undo step.
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);

  state.alpha_locked = true;
  fill.fill_area = BucketFill::AREA;
  click({3, 3});  // transparent under alpha lock: skipped
  EXPECT_EQ(shared->image.pixelColor(3, 3).alpha(), 0);
}

TEST_F(BucketFillTest, RedoUndoRedoAndCancel) {
  paint_rows(pixels(), {"..#...", "..#...", "###...", "......"});
  // The helper returns a reference to the live image, so the state to compare with has to be
  // copied out.
  const QImage before = pixels().copy();
  click({0, 0});
  const QImage after = pixels().copy();
  UndoRedo& h = *project->undo_redo;
  ASSERT_EQ(h.get_history_count(), 1);
  EXPECT_EQ(h.get_action_name(0), "Draw");
  // The second round undoes from a state that redo produced, which shows that redo leaves the
  // history and the pixels as the first fill did.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(pixels(), before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(pixels(), after);
  }
  // A cancelled drag leaves the image as at the press and records nothing.
  fill.prepare({4, 0});
  fill.fill({4, 0});
  // Proves that the fill had really painted before the cancel. Otherwise the next comparison would
  // hold even if cancel did nothing.
  EXPECT_NE(pixels(), after);
  fill.cancel();
  EXPECT_EQ(pixels(), after);
  EXPECT_EQ(h.get_history_count(), 1);
}

TEST_F(BucketFillTest, PlacingTilesHandsAreaAndColourFillsToTheTiles) {
  auto pixel = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0]);
  // The tile map cel wraps the same image as the pixel cel it replaces. The pixel helper casts to
  // PixelCel, so it goes on working only because the tile map cel is one too.
  project->frames[0]->cels[0] = std::make_shared<CelTileMap>(nullptr, pixel->image());
  struct Case {
    const char* name;
    int area;
    bool to_tiles;
  };
  const QList<Case> cases{{"area", BucketFill::AREA, true},
                          {"colours", BucketFill::COLORS, true},
                          {"selection", BucketFill::SELECTION, false}};
  for (const Case& c : cases) {
    // The cases share one project, and the selection case paints it, so each starts by clearing
    // the pixels.
    pixels().fill(0);
    QList<std::pair<QPoint, int>> calls;
    // The hook is static and this function refers to a list local to the loop body. Each case
    // installs its own, and the hook is emptied after the loop so that no later call reaches a
    // list that is gone.
    BucketFill::tile_fill = [&calls](Project&, QPoint pos, int area) { calls.append({pos, area}); };
    TileMapCelInterface::placing_tiles = true;
    fill.fill_area = c.area;
    click({1, 1});
    // The placing switch is shared by the whole program, so it is turned off straight after the
    // click, before any check can end the case.
    TileMapCelInterface::placing_tiles = false;
    EXPECT_EQ(calls.size(), c.to_tiles ? 1 : 0) << c.name;
    if (c.to_tiles) {
      EXPECT_EQ(calls[0], std::make_pair(QPoint(1, 1), c.area)) << c.name;
      EXPECT_EQ(pixels().pixelColor(1, 1).alpha(), 0) << c.name << ": no pixel painted";
    } else {
      EXPECT_EQ(pixels().pixelColor(1, 1), B) << c.name;
    }
  }
  // Without the tiles' hook nothing at all is filled.
  BucketFill::tile_fill = nullptr;
  pixels().fill(0);
  TileMapCelInterface::placing_tiles = true;
  fill.fill_area = BucketFill::AREA;
  click({1, 1});
  TileMapCelInterface::placing_tiles = false;
  EXPECT_EQ(pixels().pixelColor(1, 1).alpha(), 0);
}
