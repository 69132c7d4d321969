/*
 * Feeds single pixels to a drawer and compares the set of pixels left on the image with a table. A
 * pixel passes through the mirror switches, which add copies, then each copy is checked against
 * selection and alpha lock, and the colour operation decides what is written. The pixel-perfect
 * mode also remembers recent pixels of the stroke and takes back corners, so there the order of
 * calls matters. Project and tools are set only where mirrors, selection or locks are under test.
 */
#include <gtest/gtest.h>

#include "Classes/SelectionMap.h"
#include "EngineTestUtil.h"
#include "Tools/Engine/Drawer.h"
#include "Tools/Engine/ToolsState.h"

using namespace engine_test;

namespace {

const Color RED(1, 0, 0, 1);

struct RecordingTools : ToolsState {
  // The overridden method is const, so the list has to be mutable to be written from it.
  mutable QStringList reported;
  void set_achievement(const QString& name) const override { reported.append(name); }
};

struct PixelPerfectCase {
  const char* name;
  // The order is part of the case, since a corner is recognised only when the pixel after it
  // arrives.
  QList<QPoint> stroke;
  QSet<QPoint> drawn;
};

// The elbow rule as the algorithm gives it: only the very first pixel is safe from it.
TEST(DrawerTest, PixelPerfectStrokesLeaveTheExpectedPixels) {
  // In the first case (1, 0) touches both (0, 0) and (1, 1), which already meet diagonally, so
  // drawing (1, 1) takes it back. In the second, (1, 1) survives the step to (2, 1) although the
  // raw path bends there, as (1, 0) had already been taken back.
  const PixelPerfectCase cases[] = {
      {"elbow", {{0, 0}, {1, 0}, {1, 1}}, points({{0, 0}, {1, 1}})},
      {"elbow then on", {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, points({{0, 0}, {1, 1}, {2, 1}})},
      {"staircase",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}},
       points({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
      {"straight line", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, points({{0, 1}, {1, 1}, {2, 1}, {3, 1}})},
      {"vertical line", {{2, 0}, {2, 1}, {2, 2}}, points({{2, 0}, {2, 1}, {2, 2}})},
      {"true diagonal", {{0, 0}, {1, 1}, {2, 2}}, points({{0, 0}, {1, 1}, {2, 2}})},
  };
  for (const auto& c : cases) {
    auto project = model_test::make_project(1, "p", QSize(5, 5));
    auto image = image_at(*project, 0, 0);
    // A new drawer for each case keeps the end of one stroke from forming a corner with the start
    // of the next.
    Drawer drawer;
    drawer.set_pixel_perfect(true);
    for (const QPoint& p : c.stroke) drawer.set_pixel(*image, p, RED);
    EXPECT_EQ(drawn_pixels(*image), c.drawn) << c.name;
  }
}

TEST(DrawerTest, PixelPerfectRestoresTheElbowsOwnColourAndKeepsHistoriesPerImage) {
  auto project = model_test::make_project(1, "pp", QSize(4, 4));
  auto a = image_at(*project, 0, 0);
  auto b = image_at(*project, 0, 1);
  const Color blue(0, 0, 1, 1);
  // The corner pixel starts out blue in the first image only. Taking it back must bring the blue
  // back there, and leave the other image transparent at the same place.
  a->set_pixelv_custom(QPoint(1, 0), blue);
  Drawer drawer;
  drawer.set_pixel_perfect(true);
  // Two selected cels: each pixel goes to both images in turn.
  for (const QPoint& p : {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1)}) {
    // The calls alternate between the images. With one common history each position would appear
    // twice in a row and the corner would be missed or restored from the wrong image.
    drawer.set_pixel(*a, p, RED);
    drawer.set_pixel(*b, p, RED);
  }
  EXPECT_EQ(Drawer::read_pixel(*a, QPoint(1, 0)), blue);
  EXPECT_EQ(drawn_pixels(*b), points({{0, 0}, {1, 1}}));
  // Switching pixel-perfect off and on keeps the history; reset empties it.
  drawer.set_pixel_perfect(false);
  drawer.set_pixel_perfect(true);
  EXPECT_TRUE(drawer.pixel_perfect_drawer(0).last_pixels(a.get())[1].has_value());
  drawer.reset();
  EXPECT_FALSE(drawer.pixel_perfect_drawer(0).last_pixels(a.get())[1].has_value());
}

// The flags stand for the horizontal, vertical, xy and x-minus-y switches, in that order.
struct MirrorCase {
  const char* name;
  bool h, v, xy, xmy;
  QPoint pixel;
  QSet<QPoint> drawn;
};

TEST(DrawerTest, MirrorCopiesFollowTheSymmetrySwitches) {
  // 8 x 8 canvas with the default axes: x mirrors to 7 - x, y to 7 - y, diagonals through the centre.
  const MirrorCase cases[] = {
      {"none", false, false, false, false, {1, 2}, points({{1, 2}})},
      {"horizontal", true, false, false, false, {1, 2}, points({{1, 2}, {6, 2}})},
      {"vertical", false, true, false, false, {1, 2}, points({{1, 2}, {1, 5}})},
      {"both", true, true, false, false, {1, 2}, points({{1, 2}, {6, 2}, {6, 5}, {1, 5}})},
      {"diagonal xy", false, false, true, false, {1, 2}, points({{1, 2}, {5, 6}})},
      {"diagonal x-y", false, false, false, true, {1, 2}, points({{1, 2}, {2, 1}})},
      {"two diagonals", false, false, true, true, {1, 2}, points({{1, 2}, {5, 6}, {6, 5}, {2, 1}})},
      {"all four",
       true,
       true,
       true,
       true,
       {1, 2},
       points({{1, 2}, {6, 2}, {6, 5}, {1, 5}, {2, 6}, {5, 6}, {2, 1}, {5, 1}})},
  };
  // On this canvas (1, 2) goes to (6, 2) and (1, 5) by the straight mirrors, to (7 - y, 7 - x) =
  // (5, 6) by xy and to (y, x) = (2, 1) by x-minus-y. Mirrors combine, so two of them also give
  // the half turn (6, 5), and all four give eight pixels.
  for (const auto& c : cases) {
    auto project = model_test::make_project(1, "p", QSize(8, 8));
    auto image = image_at(*project, 0, 0);
    RecordingTools tools;
    tools.horizontal_mirror = c.h;
    tools.vertical_mirror = c.v;
    tools.diagonal_xy_mirror = c.xy;
    tools.diagonal_x_minus_y_mirror = c.xmy;
    Drawer drawer;
    drawer.tools = &tools;
    drawer.project = project.get();
    drawer.set_pixel(*image, c.pixel, RED);
    EXPECT_EQ(drawn_pixels(*image), c.drawn) << c.name;
  }
}

TEST(DrawerTest, MirrorCopiesAreClippedAndAlphaLockedOneByOne) {
  auto project = model_test::make_project(1, "p", QSize(8, 8));
  auto image = image_at(*project, 0, 0);
  RecordingTools tools;
  tools.horizontal_mirror = tools.vertical_mirror = true;
  Drawer drawer;
  drawer.tools = &tools;
  drawer.project = project.get();

  // A selection over the left half: the right-hand copies are skipped.
  project->selection_map->select_rect(QRect(0, 0, 4, 8));
  project->has_selection = true;
  drawer.set_pixel(*image, QPoint(1, 2), RED);
  EXPECT_EQ(drawn_pixels(*image), points({{1, 2}, {1, 5}}));

  // Alpha lock: only copies over opaque pixels are drawn, the refused pixel still counts.
  project->has_selection = false;
  image->image.fill(Qt::transparent);
  image->set_pixelv_custom(QPoint(6, 5), Color(0, 1, 0, 1));
  tools.alpha_locked = true;
  // The earlier call has already reported, so the list is emptied to count this one alone.
  tools.reported.clear();
  drawer.set_pixel(*image, QPoint(1, 2), RED);
  EXPECT_EQ(drawn_pixels(*image), points({{6, 5}}));
  EXPECT_EQ(Drawer::read_pixel(*image, QPoint(6, 5)), RED);
  // One entry, although the pixel itself was refused and one of its three mirror copies was drawn:
  // the report goes with the call, not with the pixels written.
  EXPECT_EQ(tools.reported, QStringList{"ACH_FIRST_PIXEL"});
}

TEST(DrawerTest, TheColourIsReducedToBytesBeforeTheOperation) {
  // Notes the source colour the drawer hands over, then blends as usual through the base class.
  struct Recorder : Drawer::ColorOp {
    Color seen;
    Color process(const Color& src, const Color& dst) override {
      seen = src;
      return Drawer::ColorOp::process(src, dst);
    }
  };
  auto project = model_test::make_project(1, "p", QSize(2, 2));
  auto image = image_at(*project, 0, 0);
  Drawer drawer;
  auto op = std::make_shared<Recorder>();
  drawer.color_op = op;
  drawer.set_pixel(*image, QPoint(0, 0), Color(1, 0, 0, 0.5004f));
  EXPECT_EQ(op->seen.a8(), 128);
  // 0.5004 * 255 is 127.6, which rounds to 128. The operation must get 128 / 255, about 0.502, and
  // not the raw 0.5004, so that it works with what the image can store.
  EXPECT_EQ(op->seen, Color::from_rgba8(255, 0, 0, 128));
}

}  // namespace
