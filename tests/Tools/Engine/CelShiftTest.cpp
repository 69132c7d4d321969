/*
 * Checks moving the pixels of the selected cels by a whole number of pixels, and the snapping of a
 * dragged position. The first two tests number every pixel with its own colour, shift, and compare
 * each place with where its pixel should have come from, then go through the undo history.
 * Selecting a group stands for its movable children, and an image shared by linked cels has to
 * move just once. The last test is a plain table for the snapping function.
 */
#include <gtest/gtest.h>

#include "Classes/Cels/PixelCel.h"
#include "EngineTestUtil.h"
#include "Platform/UndoRedo.h"
#include "Tools/Engine/CelShift.h"

namespace {

using engine_test::image_at;

// Gives each position its own opaque colour, so a moved pixel can be told from its neighbours and
// from a cleared one. A channel holds up to 255, so this works for sides up to 9: 8 * 30 + 10 =
// 250.
void fill_numbered(QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, QColor(x * 30 + 10, y * 30 + 10, 0));
}

}  // namespace

TEST(CelShiftTest, ShiftsEveryAffectedCelAndUndoes) {
  model_test::reset_global();
  auto project = model_test::make_project(1, "p", QSize(5, 4));
  project->selected_cels = {QPoint(0, 0)};
  QImage& img = image_at(*project, 0, 0)->image;
  fill_numbered(img);
  const QImage before = img.copy();
  ASSERT_TRUE(CelShift::apply(*project, {3, -2}, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // A shift of (3, -2) fills (x, y) from (x - 3, y + 2): (3, 0) gets the old (0, 2). Columns 0
      // to 2 and rows 2 and 3 have no source inside the 5 x 4 canvas and become transparent.
      const bool cleared = x < 3 || y >= 2;
      EXPECT_EQ(img.pixelColor(x, y), cleared ? QColor(0, 0, 0, 0) : before.pixelColor(x - 3, y + 2))
          << x << y;
    }
  const QImage after = img.copy();
  UndoRedo& h = *project->undo_redo;
  EXPECT_EQ(h.get_action_name(0), "Draw");
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(img, before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(img, after);
  }
}

TEST(CelShiftTest, GroupMovesItsMovableDescendantsAndLinkedOnce) {
  model_test::reset_global();
  // Layers bottom first: two pixel children and a locked child in group 3.
  auto project = model_test::make_project(2, "pppg", QSize(4, 4));
  for (int i = 0; i < 3; ++i) project->layers[i]->parent = project->layers[3].get();
  project->layers[2]->set_locked(true);
  // Frames 0 and 1 of layer 0 share one image (a linked pair).
  auto shared = image_at(*project, 0, 0);
  project->frames[1]->cels[0] = std::make_shared<PixelCel>(shared);
  for (int f = 0; f < 2; ++f)
    for (int l = 0; l < 3; ++l) fill_numbered(image_at(*project, f, l)->image);
  // Only the group's own cels are selected; the children must be found through their parent.
  project->selected_cels = {QPoint(0, 3), QPoint(1, 3)};
  project->current_layer = 3;
  const QImage locked_before = image_at(*project, 0, 2)->image.copy();
  const QImage shared_before = shared->image.copy();
  const QImage child_before = image_at(*project, 1, 1)->image.copy();

  EXPECT_EQ(CelShift::affected_cels(*project).size(), 4) << "two children in two frames; the locked one not";
  ASSERT_TRUE(CelShift::apply(*project, {1, 0}, true));
  // After a second move this pixel would be transparent, because each move opens column 0. The
  // list of affected cels still counts both linked cels, so the shared image is sorted out while
  // applying.
  EXPECT_EQ(shared->image.pixelColor(1, 0), shared_before.pixelColor(0, 0)) << "the linked image moved once";
  EXPECT_EQ(shared->image.pixelColor(2, 0), shared_before.pixelColor(1, 0));
  EXPECT_EQ(image_at(*project, 1, 1)->image.pixelColor(1, 1), child_before.pixelColor(0, 1));
  EXPECT_EQ(image_at(*project, 0, 2)->image, locked_before);
  // While playing the step covers every frame of the moved layers: undo brings all back.
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(shared->image, shared_before);
  EXPECT_EQ(image_at(*project, 1, 1)->image, child_before);
}

TEST(CelShiftTest, SnapPosition) {
  struct Case {
    QPointF pos;
    QPoint start;
    bool axis;
    QPoint grid;
    bool selection;
    QPoint expected;
  };
  // With the axis lock the longer distance from the start wins and the other coordinate returns to
  // the start's. A grid of (0, 0) means no grid. With one, (6, 7) lands at (9, 10), two steps of 4
  // from (1, 2), while for a selection it lands on the grid itself at (8, 8). Fractions are cut
  // towards zero: 5.9 gives 5 and -2.2 gives -2.
  const QList<Case> cases{
      {{10, 4}, {0, 0}, true, {}, false, {10, 0}},
      {{3, 9}, {0, 0}, true, {}, false, {0, 9}},
      {{-10, -4}, {0, 0}, true, {}, false, {-10, 0}},
      {{7, 3}, {0, 0}, false, {}, false, {7, 3}},
      // On a grid of 4 from a start of (1, 2): whole steps from the start.
      {{6, 7}, {1, 2}, false, {4, 4}, false, {9, 10}},
      {{6, 7}, {1, 2}, false, {4, 4}, true, {8, 8}},
      {{5.9, -2.2}, {0, 0}, false, {}, false, {5, -2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CelShift::snap_position(c.pos, c.start, c.axis, c.grid, c.selection), c.expected)
        << c.pos.x() << "," << c.pos.y();
}
