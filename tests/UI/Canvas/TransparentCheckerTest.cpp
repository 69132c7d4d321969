/*
 * Checks which area the checkerboard covers, for the main canvas and for previews, and how it
 * follows transparency and explicit rectangles.
 */
#include <gtest/gtest.h>

#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/TransparentChecker.h"

TEST(TransparentChecker, MainSpansTheTileCopiesWhilePreviewsSpanTheProject) {
  auto project = canvas_test::make_current(1, "p", QSize(10, 6));
  // Tiling both ways gives three copies per axis, so 10 x 6 becomes 30 x 18, while the preview
  // keeps the bare project size.
  project->tiles.mode = Tiles::BOTH;
  TransparentChecker preview;
  preview.set_in_preview(true);
  TransparentChecker main(true);
  main.update_rect();
  EXPECT_EQ(main.rect(), QRectF(project->tiles.get_bounding_rect()));
  EXPECT_EQ(main.rect().size(), QSizeF(30, 18));
  EXPECT_EQ(preview.rect(), QRectF(0, 0, 10, 6));
}

TEST(TransparentChecker, TransparencyAndRectangles) {
  canvas_test::make_current(1, "p");
  TransparentChecker checker;
  checker.update_transparency(0.05);
  EXPECT_DOUBLE_EQ(checker.alpha, 0.1);
  EXPECT_TRUE(checker.transparent_background);
  checker.update_transparency(1.0);
  EXPECT_FALSE(checker.transparent_background);
  checker.fit_rect(QRectF(2, 3, 4, 5));
  EXPECT_EQ(checker.rect(), QRectF(2, 3, 4, 5));
  // Only the bottom right corner is checked here; it moves from (6, 8) to (20, 30).
  checker.set_bounds(QPointF(20, 30));
  EXPECT_EQ(checker.rect().bottomRight(), QPointF(20, 30));
}
