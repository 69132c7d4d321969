/*
 * These tests read the label list that ColorIndex::labels computes for the current layer's cel,
 * without painting. They share one small indexed cel and each varies a condition around it:
 * visible area, enabled flag, zoom, layer, indexed flag or mirrored view.
 */
#include <gtest/gtest.h>

#include "Services/Global.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/ColorIndex.h"

namespace {

// A 4 x 2 indexed cel: stored values 6 at (1, 0) and 121 at (3, 1), the rest transparent.
std::shared_ptr<Project> indexed_project() {
  auto project = canvas_test::make_current(1, "pg", QSize(4, 2));
  ImageExtended& image = canvas_test::image_of(*project, 0, 0);
  image.is_indexed = true;
  // Grayscale8 keeps one byte per pixel, so scanLine(row)[column] is the stored index itself.
  image.indices_image = QImage(4, 2, QImage::Format_Grayscale8);
  image.indices_image.fill(0);
  image.indices_image.scanLine(0)[1] = 6;
  image.indices_image.scanLine(1)[3] = 121;
  project->current_layer = 0;
  return project;
}

}  // namespace

TEST(ColorIndex, StoredValuesWithTheirFontSizes) {
  auto project = indexed_project();
  ColorIndex overlay;
  overlay.set_enabled(true);
  const auto labels = overlay.labels(*project, 15.0);
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0].value, 6);
  EXPECT_EQ(labels[0].font_size, 16);
  // Anchors count 20 units per pixel, here at zoom 15 as at zoom 20 in the mirror test: column 1
  // gives x = 20, and (3, 1) gives 60 and 20 + 16 = 36.
  EXPECT_EQ(labels[0].anchor, QPointF(20, 16));
  EXPECT_EQ(labels[1].value, 121);
  EXPECT_EQ(labels[1].font_size, 10);
  EXPECT_EQ(labels[1].anchor, QPointF(60, 36));
  // Only what is visible is listed.
  EXPECT_EQ(overlay.labels(*project, 15.0, QRect(0, 0, 2, 2)).size(), 1);
}

TEST(ColorIndex, NothingShownWhenOffBelowThresholdOrNotIndexed) {
  auto project = indexed_project();
  ColorIndex overlay;
  EXPECT_TRUE(overlay.labels(*project, 15.0).isEmpty()) << "disabled";
  overlay.set_enabled(true);
  EXPECT_TRUE(overlay.labels(*project, 14.9).isEmpty()) << "below 1500 %";
  project->current_layer = 1;
  EXPECT_TRUE(overlay.labels(*project, 15.0).isEmpty()) << "a group layer's cel";
  project->current_layer = 0;
  canvas_test::image_of(*project, 0, 0).is_indexed = false;
  EXPECT_TRUE(overlay.labels(*project, 15.0).isEmpty()) << "an RGBA cel";
}

TEST(ColorIndex, MirrorViewMovesTheNumbersWithThePixels) {
  auto project = indexed_project();
  ColorIndex overlay;
  overlay.set_enabled(true);
  Global::instance().mirror_view = true;
  const auto labels = overlay.labels(*project, 20.0);
  // Reset before the assertions, because a failing ASSERT_EQ returns at once and would leave later
  // tests mirrored.
  Global::instance().mirror_view = false;
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0].anchor, QPointF(40, 16));  // column 1 shown at column 2
  EXPECT_EQ(labels[1].anchor, QPointF(0, 36));
}
