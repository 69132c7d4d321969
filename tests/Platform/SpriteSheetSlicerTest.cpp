/*
 * Checks SpriteSheetSlicer in two ways. A table of small hand-drawn sheets fixes the rectangles
 * and frame size that slice() must give for a threshold and a merge distance. Random sheets then
 * compare used_areas(), which takes neither setting, with a plain flood fill written here as a
 * second opinion. Both take a pixel as used as soon as its alpha is above zero.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "Platform/SpriteSheetSlicer.h"

namespace {

// A transparent sheet with the given rectangles filled opaque.
QImage sheet(QSize size, const QList<QRect>& filled) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  // QRect::right() and bottom() name the last column and row inside the rectangle, hence the <= in
  // both loops: {1, 5, 2, 4} fills x 1..2 and y 5..8.
  for (const QRect& r : filled)
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, QColor(200, 10, 10, 255));
  return image;
}

// Reference: flood fill of 8-connected used pixels, one bounding box per blob.
QList<QRect> flood_areas(const QImage& image) {
  const int w = image.width(), h = image.height();
  std::vector<bool> seen(size_t(w) * h, false);
  QList<QRect> out;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      // The row-by-row scan meets a blob first at its top row, so y0 is already the top of the
      // box, but the box may still grow to the left of x0.
      if (seen[size_t(y0) * w + x0] || image.pixelColor(x0, y0).alpha() == 0) continue;
      QRect box(x0, y0, 1, 1);
      std::vector<QPoint> stack{{x0, y0}};
      // Pixels are marked when pushed, not when popped, so that none enters the stack twice.
      seen[size_t(y0) * w + x0] = true;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        box = box.united(QRect(p, QSize(1, 1)));
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = p.x() + dx, y = p.y() + dy;
            // The bounds come first because the index into seen is valid only inside the image.
            // The centre pixel (dx = dy = 0) drops out here too, being marked already.
            if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y) * w + x]) continue;
            if (image.pixelColor(x, y).alpha() == 0) continue;
            seen[size_t(y) * w + x] = true;
            stack.push_back({x, y});
          }
      }
      out.append(box);
    }
  return out;
}

// Puts both lists in one order before they are compared, since the flood fill reports blobs in the
// order it meets them, which need not be by left edge within a row.
QList<QRect> sorted(QList<QRect> r) {
  std::sort(r.begin(), r.end(), [](const QRect& a, const QRect& b) {
    return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
  });
  return r;
}

}  // namespace

TEST(SpriteSheetSlicer, SlicesByThresholdAndMergeDistance) {
  struct Case {
    const char* what;
    QSize size;
    QList<QRect> filled;
    int threshold, merge_dist;
    QList<QRect> rects;
    // Largest width paired with largest height, taken separately: widths 4, 3, 2 and heights 2, 3,
    // 4 give 4 x 4, a size none of those three sprites has.
    QSize frame_size;
  } cases[] = {
      {"empty image", {8, 8}, {}, 0, 0, {}, {}},
      {"separate blobs, sorted top then left",
       {20, 10},
       {{12, 1, 3, 3}, {1, 5, 2, 4}, {5, 1, 4, 2}},
       0,
       0,
       {{5, 1, 4, 2}, {12, 1, 3, 3}, {1, 5, 2, 4}},
       {4, 4}},
      {"diagonal pixels are one sprite",
       {6, 6},
       {{1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 1}},
       0,
       0,
       {{1, 1, 3, 3}},
       {3, 3}},
      {"a U shape joins below",
       {7, 5},
       {{0, 0, 1, 5}, {6, 0, 1, 5}, {0, 4, 7, 1}},
       0,
       0,
       {{0, 0, 7, 5}},
       {7, 5}},
      {"gap of 2 kept apart at distance 1",
       {10, 4},
       {{0, 0, 3, 3}, {5, 0, 3, 3}},
       0,
       1,
       {{0, 0, 3, 3}, {5, 0, 3, 3}},
       {3, 3}},
      {"gap of 2 merged at distance 2", {10, 4}, {{0, 0, 3, 3}, {5, 0, 3, 3}}, 0, 2, {{0, 0, 8, 3}}, {8, 3}},
      {"a chain of close sprites is one",
       {20, 4},
       {{0, 0, 2, 2}, {4, 0, 2, 2}, {8, 0, 2, 2}, {16, 0, 2, 2}},
       0,
       2,
       {{0, 0, 10, 2}, {16, 0, 2, 2}},
       {10, 2}},
      {"a speck joins its nearest sprite",
       {30, 10},
       {{0, 0, 6, 6}, {20, 0, 6, 6}, {8, 2, 1, 1}},
       3,
       0,
       {{0, 0, 9, 6}, {20, 0, 6, 6}},
       {9, 6}},
      {"threshold 0 keeps the speck",
       {30, 10},
       {{0, 0, 6, 6}, {20, 0, 6, 6}, {8, 2, 1, 1}},
       0,
       0,
       {{0, 0, 6, 6}, {20, 0, 6, 6}, {8, 2, 1, 1}},
       {6, 6}},
      {"only specks: one area", {10, 10}, {{0, 0, 1, 1}, {5, 5, 2, 2}}, 5, 0, {{0, 0, 7, 7}}, {7, 7}},
      {"one sprite filling the sheet", {4, 3}, {{0, 0, 4, 3}}, 8, 8, {{0, 0, 4, 3}}, {4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = SpriteSheetSlicer::slice(sheet(c.size, c.filled), c.threshold, c.merge_dist);
    // List equality depends on order, so the table also fixes the sorting by top, then left.
    EXPECT_EQ(result.rects, c.rects);
    EXPECT_EQ(result.frame_size, c.frame_size);
  }
  EXPECT_TRUE(SpriteSheetSlicer::slice(QImage(), 1, 1).rects.isEmpty());
}

TEST(SpriteSheetSlicer, UsedAreasMatchAFloodFillOnRandomSheets) {
  // The fixed seed gives the same sheets on every run, so a failing round can be repeated.
  QRandomGenerator rng(11);
  for (int round = 0; round < 30; ++round) {
    const int w = 1 + int(rng.bounded(40)), h = 1 + int(rng.bounded(40));
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // Percentage of used pixels, 0 to 59, so sheets range from empty to crowded. Their alpha runs
    // from 1 to 255, which makes the faintest pixel count as well.
    const int density = int(rng.bounded(60));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (int(rng.bounded(100)) < density)
          image.setPixelColor(x, y, QColor(1, 2, 3, 1 + int(rng.bounded(255))));
    SCOPED_TRACE(round);
    EXPECT_EQ(sorted(SpriteSheetSlicer::used_areas(image)), sorted(flood_areas(image)));
    // The other pixel layouts read alpha from the right byte.
    EXPECT_EQ(sorted(SpriteSheetSlicer::used_areas(image.convertToFormat(QImage::Format_ARGB32))),
              sorted(flood_areas(image)));
  }
}
