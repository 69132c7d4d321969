#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "Services/Model/DrawingAlgos.h"

namespace {

// Rows of the point set as text, '#' for a point, over the rectangle at the origin of `size`.
QStringList rows_of(const QList<QPoint>& points, QSize size) {
  QStringList rows(size.height(), QString(size.width(), '.'));
  for (const QPoint& p : points)
    if (p.x() >= 0 && p.y() >= 0 && p.x() < size.width() && p.y() < size.height()) rows[p.y()][p.x()] = '#';
  return rows;
}

bool outside(const QList<QPoint>& points, QPoint pos, QSize size) {
  return std::any_of(points.begin(), points.end(),
                     [&](const QPoint& p) { return !QRect(pos, size).contains(p); });
}

QSet<QPoint> set_of(const QList<QPoint>& points) { return QSet<QPoint>(points.begin(), points.end()); }

}  // namespace

TEST(DrawingAlgosEllipse, ExactPointLists) {
  const QList<QPoint> one(4, QPoint(0, 0));
  EXPECT_EQ(DrawingAlgos::get_ellipse_points({0, 0}, {1, 1}), one);
  EXPECT_EQ(DrawingAlgos::get_ellipse_points_filled({0, 0}, {1, 1}), one);
  EXPECT_EQ(DrawingAlgos::get_ellipse_points({0, 0}, {2, 2}),
            QList<QPoint>({{1, 1}, {0, 1}, {0, 0}, {1, 0}}));

  // 1 x 5: one pass of the main loop and two of the tips; rows 0 and 4 stay empty.
  const QList<QPoint> thin = DrawingAlgos::get_ellipse_points({0, 0}, {1, 5});
  EXPECT_EQ(thin.size(), 12);
  EXPECT_EQ(thin.count(QPoint(0, 2)), 8);
  EXPECT_EQ(thin.count(QPoint(0, 1)), 2);
  EXPECT_EQ(thin.count(QPoint(0, 3)), 2);

  // 3 x 3 filled: the plus sign's centre comes in four times.
  const QList<QPoint> plus = DrawingAlgos::get_ellipse_points_filled({0, 0}, {3, 3});
  EXPECT_EQ(plus.count(QPoint(1, 1)), 4);
}

TEST(DrawingAlgosEllipse, OutlineAndFillShapes) {
  struct Case {
    QSize size;
    bool filled;
    QStringList rows;
  };
  const Case cases[] = {
      {{3, 3}, false, {".#.", "#.#", ".#."}},
      {{3, 3}, true, {".#.", "###", ".#."}},
      {{7, 5}, false, {"..###..", ".#...#.", "#.....#", ".#...#.", "..###.."}},
      {{7, 5}, true, {"..###..", ".#####.", "#######", ".#####.", "..###.."}},
      {{9, 3}, false, {"..#####..", "##.....##", "..#####.."}},
      {{9, 3}, true, {"..#####..", "#########", "..#####.."}},
      {{1, 5}, false, {".", "#", "#", "#", "."}},
      {{3, 11}, false, {"...", ".#.", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", ".#.", "..."}},
      {{8, 8},
       false,
       {"..####..", ".#....#.", "#......#", "#......#", "#......#", "#......#", ".#....#.", "..####.."}},
  };
  for (const Case& c : cases) {
    const QList<QPoint> points = c.filled ? DrawingAlgos::get_ellipse_points_filled({0, 0}, c.size)
                                          : DrawingAlgos::get_ellipse_points({0, 0}, c.size);
    EXPECT_EQ(rows_of(points, c.size), c.rows)
        << c.size.width() << "x" << c.size.height() << " filled " << c.filled;
    EXPECT_FALSE(outside(points, {0, 0}, c.size));
  }
}

// Outline and fill are mirror-symmetric on both axes, stay in their rectangle, and every row of the
// fill is one run, for even and odd sizes; large sizes catch 32-bit overflow of the error terms.
TEST(DrawingAlgosEllipse, SymmetricForEvenAndOddSizes) {
  QList<QSize> sizes;
  for (int w = 1; w <= 24; ++w)
    for (int h = 1; h <= 24; ++h) sizes.append(QSize(w, h));
  sizes << QSize(2048, 2048) << QSize(2047, 1201) << QSize(1500, 6);
  const QPoint pos(-7, 13);
  for (const QSize& size : sizes) {
    for (const bool filled : {false, true}) {
      const QList<QPoint> points = filled ? DrawingAlgos::get_ellipse_points_filled(pos, size)
                                          : DrawingAlgos::get_ellipse_points(pos, size);
      ASSERT_FALSE(outside(points, pos, size)) << size.width() << "x" << size.height();
      // Occupancy grid of the rectangle; large sizes would be slow as a set.
      const int w = size.width(), h = size.height();
      std::vector<char> grid(size_t(w) * size_t(h), 0);
      for (const QPoint& p : points) grid[size_t(p.y() - pos.y()) * w + size_t(p.x() - pos.x())] = 1;
      auto at = [&](int x, int y) { return grid[size_t(y) * w + size_t(x)] != 0; };
      bool symmetric = true;
      for (int y = 0; y < h && symmetric; ++y)
        for (int x = 0; x < w; ++x)
          if (at(x, y) != at(w - 1 - x, y) || at(x, y) != at(x, h - 1 - y)) symmetric = false;
      EXPECT_TRUE(symmetric) << w << "x" << h << " filled " << filled;
      // The middle row reaches both sides except where the tips leave it to the middle column.
      if (h > 2 && w > 1) {
        EXPECT_TRUE(at(0, h / 2) && at(w - 1, h / 2)) << w << "x" << h;
      }
      if (filled) {
        for (int y = 0; y < h; ++y) {
          int first = -1, last = -1, count = 0;
          for (int x = 0; x < w; ++x)
            if (at(x, y)) {
              if (first < 0) first = x;
              last = x;
              ++count;
            }
          EXPECT_TRUE(count == 0 || count == last - first + 1) << w << "x" << h << " row " << y;
        }
      }
    }
  }
}

TEST(DrawingAlgosEllipse, ThicknessGrowsTheEllipse) {
  EXPECT_EQ(set_of(DrawingAlgos::get_ellipse_points_filled({2, 3}, {5, 5}, 3)),
            set_of(DrawingAlgos::get_ellipse_points_filled({2, 3}, {7, 7})));
}

TEST(DrawingAlgosEllipse, EmptySizesGiveNoPoints) {
  const QSize sizes[] = {{0, 5}, {5, 0}, {-3, 4}, {4, -3}, {0, 0}};
  for (const QSize& size : sizes) {
    EXPECT_TRUE(DrawingAlgos::get_ellipse_points({1, 1}, size).isEmpty());
    EXPECT_TRUE(DrawingAlgos::get_ellipse_points_filled({1, 1}, size).isEmpty());
  }
  EXPECT_TRUE(DrawingAlgos::get_ellipse_points_filled({0, 0}, {2, 2}, -5).isEmpty());
}
