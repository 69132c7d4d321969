/*
 * Checks the pure geometry behind the tools: flipping rectangles, tracing mask outlines, marking
 * points in a mask, smoothing the pointer and snapping stamps to a lattice. Outlines are compared
 * with joined_by_scan(), a plain reference that feeds border segments one by one to
 * add_polylines_segment(). The comparison covers the order of the polylines and of their points as
 * well as their shape.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include "Tools/Engine/ToolGeometry.h"

namespace {

// The first row sets the width, so the list may not be empty and no later row may be shorter.
QImage mask_from(const QStringList& rows) {
  QImage m(int(rows[0].size()), int(rows.size()), QImage::Format_Grayscale8);
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) m.scanLine(y)[x] = rows[y][x] == '#' ? 255 : 0;
  return m;
}

// The join as first described: every segment scans the polylines from the first.
QList<QList<QPoint>> joined_by_scan(const QImage& m) {
  QList<QList<QPoint>> lines;
  // Callers test for the mask's border before asking for a neighbour, because this reads the scan
  // line without a range check.
  const auto set = [&](int x, int y) { return m.constScanLine(y)[x] != 0; };
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) {
      if (!set(x, y)) continue;
      const QPoint p(x, y);
      // Segments run between pixel corners, so the right side of pixel (x, y) lies at x + 1. The
      // order left, top, right, bottom decides how the polylines join, and changing it would
      // change the expected lists.
      if (x == 0 || !set(x - 1, y)) ToolGeometry::add_polylines_segment(lines, p, p + QPoint(0, 1));
      if (y == 0 || !set(x, y - 1)) ToolGeometry::add_polylines_segment(lines, p, p + QPoint(1, 0));
      if (x == m.width() - 1 || !set(x + 1, y))
        ToolGeometry::add_polylines_segment(lines, p + QPoint(1, 0), p + QPoint(1, 1));
      if (y == m.height() - 1 || !set(x, y + 1))
        ToolGeometry::add_polylines_segment(lines, p + QPoint(0, 1), p + QPoint(1, 1));
    }
  return lines;
}

}  // namespace

TEST(ToolGeometryTest, FlipRect) {
  struct Case {
    QRect rect;
    bool h, v;
    QRect want;
  };
  // A flipped position is the canvas size less the old position less the length: 10 - 1 - 2 = 7
  // across and 8 - 2 - 3 = 3 down. A rectangle outside the canvas is not clamped: 10 - 12 - 2 =
  // -4.
  const Case cases[] = {
      {QRect(1, 0, 2, 3), true, false, QRect(7, 0, 2, 3)},
      {QRect(1, 2, 2, 3), false, true, QRect(1, 3, 2, 3)},
      {QRect(0, 0, 10, 8), true, true, QRect(0, 0, 10, 8)},
      {QRect(12, 0, 2, 1), true, false, QRect(-4, 0, 2, 1)},
      {QRect(3, 3, 0, 0), true, true, QRect(7, 5, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolGeometry::flip_rect(c.rect, QSize(10, 8), c.h, c.v), c.want);
}

TEST(ToolGeometryTest, OutlinePolylines) {
  // One pixel: one closed polyline through its four corners.
  const auto one = ToolGeometry::create_polylines(mask_from({"...", ".#.", "..."}));
  ASSERT_EQ(one.size(), 1);
  // Five points for four corners, since the first one is repeated to close the line; the set below
  // drops the repeat.
  EXPECT_EQ(one[0].size(), 5);
  EXPECT_EQ(one[0].first(), one[0].last());
  EXPECT_EQ(QSet<QPoint>(one[0].begin(), one[0].end()),
            (QSet<QPoint>{QPoint(1, 1), QPoint(2, 1), QPoint(1, 2), QPoint(2, 2)}));
  EXPECT_TRUE(ToolGeometry::create_polylines(mask_from({"..", ".."})).isEmpty());
  // The mask's own edges count as borders.
  EXPECT_EQ(ToolGeometry::create_polylines(mask_from({"#"})), joined_by_scan(mask_from({"#"})));

  // Same polylines, same order, as the scan, on shapes with holes, touching corners and edges.
  const QList<QStringList> shapes{
      {"#.#", ".#.", "#.#"},
      {"####", "#..#", "####"},
      {".##.", "#..#", "#..#", ".##."},
      {"##..", "##..", "..##", "..##"},
  };
  for (const QStringList& rows : shapes) {
    const QImage m = mask_from(rows);
    EXPECT_EQ(ToolGeometry::create_polylines(m), joined_by_scan(m)) << rows.join('/').toStdString();
  }
  // The fixed seed gives the same masks on each run, so a failing round can be repeated.
  QRandomGenerator random(7);
  for (int round = 0; round < 20; ++round) {
    QImage m(1 + random.bounded(24), 1 + random.bounded(24), QImage::Format_Grayscale8);
    // About one pixel in three is cleared, which produces holes and corner contacts in the larger
    // masks.
    for (int y = 0; y < m.height(); ++y)
      for (int x = 0; x < m.width(); ++x) m.scanLine(y)[x] = random.bounded(3) == 0 ? 0 : 255;
    EXPECT_EQ(ToolGeometry::create_polylines(m), joined_by_scan(m)) << "round " << round;
  }
}

TEST(ToolGeometryTest, PointMaskStabiliserAndSpacing) {
  // In a 3 x 2 mask (-1, 0) and (3, 0) lie just outside and have to be dropped. Clamping the
  // latter to the edge would set (2, 0), which is checked to be 0.
  const QImage mask = ToolGeometry::fill_bitmap_with_points(
      {QPoint(0, 0), QPoint(2, 1), QPoint(-1, 0), QPoint(3, 0)}, QSize(3, 2));
  EXPECT_EQ(mask.constScanLine(0)[0], 255);
  EXPECT_EQ(mask.constScanLine(1)[2], 255);
  EXPECT_EQ(mask.constScanLine(0)[2], 0);

  struct Stab {
    double value;
    QPointF want;
  };
  // 32 pixels right of the start moves 2 with the default 16; a value of 0 or below cannot divide.
  for (const Stab& s : {Stab{16, QPointF(12, 5)}, Stab{1, QPointF(42, 5)}, Stab{0, QPointF(42, 5)},
                        Stab{-3, QPointF(42, 5)}}) {
    EXPECT_EQ(ToolGeometry::stabilized_position(QPointF(10, 5), QPointF(42, 5), s.value), s.want) << s.value;
  }

  // A 3-pixel stamp with 1 of gap: a lattice of step 4, offset fixed by the stroke's start.
  const QPoint dims(3, 3), gap(1, 1);
  const QPoint offset = ToolGeometry::get_spacing_offset(QPoint(5, 6), dims, gap);
  // With a step of 4 the start is 5 = 4 + 1 and 6 = 8 - 2, hence the offset (1, -2).
  EXPECT_EQ(offset, QPoint(1, -2));
  EXPECT_EQ(ToolGeometry::get_spacing_position(QPointF(5, 6), dims, gap, offset), QPoint(5, 6));
  // The nearest lattice point wins on each axis: 7.9 is 1.1 from 9 but 2.9 from 5, while 6.9 is
  // still closer to 5.
  EXPECT_EQ(ToolGeometry::get_spacing_position(QPointF(7.9, 6), dims, gap, offset), QPoint(9, 6));
  EXPECT_EQ(ToolGeometry::get_spacing_position(QPointF(6.9, 4.1), dims, gap, offset), QPoint(5, 6));
}
