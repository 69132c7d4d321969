/*
 * Checks the plane geometry helpers: pixel lines, point in polygon, segment crossing, nearest
 * point on a segment, and cubic curves. Tables of small cases with results that can be worked out
 * by hand come first for most helpers. Properties such as step size, point count and exact ends
 * are then checked where listing the points would be impractical. The baking tests use
 * bezier_point() as the reference for the curve itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Geometry.h"

namespace {

double dist(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TEST(Geometry, LinePointsInOrderWithBothEnds) {
  struct Case {
    QPoint a, b;
    QList<QPoint> points;
  } cases[] = {
      {{2, 3}, {2, 3}, {{2, 3}}},
      {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{0, 0}, {0, -2}, {{0, 0}, {0, -1}, {0, -2}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // Where the ideal line runs exactly between two pixels, the one toward b wins, so the
      // reversed line differs.
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {{3, 1}, {-2, -1}, {{3, 1}, {2, 1}, {1, 0}, {0, 0}, {-1, -1}, {-2, -1}}},
      {{0, 0}, {-3, 1}, {{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}}},
  };
  // The tie rule in numbers: from (0,0) to (4,2) the line is at y = 0.5 when x = 1, and the pixel
  // toward b is y = 1. In reverse it is at y = 1.5 when x = 3, and toward b is now y = 1.
  for (const Case& c : cases)
    EXPECT_EQ(Geometry::get_line_points(c.a, c.b), c.points) << c.a.x() << "," << c.a.y();
}

TEST(Geometry, LinePointsAreEightConnectedInEveryOctant) {
  // One end lies in each of the eight octants, and the last lies on a diagonal.
  const QPoint ends[] = {{7, 2}, {2, 7}, {-2, 7}, {-7, 2}, {-7, -2}, {-2, -7}, {2, -7}, {7, -2}, {5, 5}};
  for (const QPoint& e : ends) {
    const QList<QPoint> pts = Geometry::get_line_points({1, 1}, QPoint(1, 1) + e);
    // The longer axis sets the number of points: an offset of (7,2) gives 8.
    ASSERT_EQ(pts.size(), qMax(std::abs(e.x()), std::abs(e.y())) + 1);
    EXPECT_EQ(pts.first(), QPoint(1, 1));
    EXPECT_EQ(pts.last(), QPoint(1, 1) + e);
    for (qsizetype i = 1; i < pts.size(); ++i) {
      const QPoint d = pts[i] - pts[i - 1];
      EXPECT_LE(std::abs(d.x()), 1);
      EXPECT_LE(std::abs(d.y()), 1);
      // A repeated pixel would be painted twice, so each step must move.
      EXPECT_NE(d, QPoint(0, 0));
    }
  }
}

TEST(Geometry, LineBetweenFarEndsDoesNotOverflow) {
  const QList<QPoint> pts =
      Geometry::get_line_points({-2'000'000'000, 5}, {-1'999'999'990, 2'000'000'000 / 400'000'000});
  // The ends are 10 apart in x, giving 11 points. The coordinates are so large that merely
  // doubling one would leave the range of a 32-bit int.
  EXPECT_EQ(pts.size(), 11);
  EXPECT_EQ(pts.last(), QPoint(-1'999'999'990, 5));
}

TEST(Geometry, PointInPolygonEvenOdd) {
  const QList<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A five-pointed star drawn in one stroke: its centre is crossed twice, so it is outside.
  const QList<QPointF> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  struct Case {
    const QList<QPointF>* polygon;
    QPointF p;
    bool inside;
  } cases[] = {
      {&square, {5, 5}, true},     {&square, {-1, 5}, false},     {&square, {11, 5}, false},
      {&square, {5, 10.5}, false}, {&square, {0.01, 9.99}, true}, {&star, {50, 10}, true},
      {&star, {50, 50}, false},    {&star, {10, 36}, true},       {&star, {0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Geometry::is_point_in_polygon(c.p, *c.polygon), c.inside) << c.p.x() << "," << c.p.y();
  // Two points enclose nothing, even though (0,0) lies exactly on the line between them.
  EXPECT_FALSE(Geometry::is_point_in_polygon({0, 0}, {{-1, -1}, {1, 1}}));
  EXPECT_FALSE(Geometry::is_point_in_polygon({0, 0}, {}));
}

TEST(Geometry, SegmentIntersection) {
  struct Case {
    QPointF a1, a2, b1, b2;
    std::optional<QPointF> hit;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, QPointF(5, 5)},
      {{0, 0}, {4, 0}, {1, -1}, {1, 3}, QPointF(1, 0)},
      {{0, 0}, {4, 0}, {4, 0}, {4, 5}, QPointF(4, 0)},                    // touching at an end counts
      {{0, 0}, {4, 0}, {5, -1}, {5, 1}, std::nullopt},                    // the lines cross beyond a2
      {{0, 0}, {4, 0}, {2, 1}, {2, 3}, std::nullopt},                     // beyond b1
      {{0, 0}, {4, 0}, {0, 1}, {4, 1}, std::nullopt},                     // parallel
      {{0, 0}, {4, 0}, {2, 0}, {6, 0}, std::nullopt},                     // collinear overlap
      {{1, 1}, {1, 1}, {0, 0}, {2, 2}, std::nullopt},                     // degenerate
      {{0, 0}, {1e-7, 1e-7}, {0, 1e-7}, {1e-7, 0}, QPointF(5e-8, 5e-8)},  // tiny but crossing
      {{0, 0}, {1e6, 1}, {0, 1e-6}, {1e6, 1 + 1e-6}, std::nullopt},       // long and parallel
  };
  // The last two cases rule out a fixed threshold for parallel lines. The tiny crossing has a
  // cross product of only 2e-14 in size, while rounding in the long parallel pair can be larger
  // than that. The test for parallel must take the lengths into account.
  for (const Case& c : cases) {
    const auto hit = Geometry::segment_intersects_segment(c.a1, c.a2, c.b1, c.b2);
    // Both sides must agree before the expected point is read below, because a missing one cannot
    // be dereferenced.
    ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.b1.x() << "," << c.b1.y();
    if (hit) {
      EXPECT_NEAR(hit->x(), c.hit->x(), 1e-12);
      EXPECT_NEAR(hit->y(), c.hit->y(), 1e-12);
    }
  }
}

TEST(Geometry, ClosestPointToSegment) {
  struct Case {
    QPointF p, a, b, closest;
  } cases[] = {
      {{5, 3}, {0, 0}, {10, 0}, {5, 0}},    {{-4, 2}, {0, 0}, {10, 0}, {0, 0}},
      {{12, -1}, {0, 0}, {10, 0}, {10, 0}}, {{0, 2}, {0, 0}, {2, 2}, {1, 1}},
      {{7, 7}, {3, 3}, {3, 3}, {3, 3}},
  };
  // The foot of the perpendicular is held to the segment: for p = (12,-1) it would be at x = 12,
  // so the end at x = 10 is returned. A segment of no length gives its single point.
  for (const Case& c : cases) EXPECT_EQ(Geometry::get_closest_point_to_segment(c.p, c.a, c.b), c.closest);
}

TEST(Geometry, BezierPoint) {
  const QPointF p0(0, 0), c0(0, 10), c1(10, 10), p1(10, 0);
  EXPECT_EQ(Geometry::bezier_point(p0, c0, c1, p1, 0.0), p0);
  EXPECT_EQ(Geometry::bezier_point(p0, c0, c1, p1, 1.0), p1);
  EXPECT_EQ(Geometry::bezier_point(p0, c0, c1, p1, 0.5), QPointF(5, 7.5));
  const QPointF q = Geometry::bezier_point(p0, c0, c1, p1, 0.25);
  // At t = 0.25 the last two weights are 3 * 0.75 * 0.0625 = 0.140625 and 0.015625. Only those two
  // points have x = 10, so x is 1.5625.
  EXPECT_DOUBLE_EQ(q.x(), 10 * (3 * 0.75 * 0.0625 + 0.015625));
  EXPECT_DOUBLE_EQ(q.y(), 10 * (3 * 0.5625 * 0.25 + 3 * 0.75 * 0.0625));
}

TEST(Geometry, BakeSpacesPointsEvenlyAlongTheLength) {
  // A straight curve whose controls bunch the parameter near the ends: baking must follow
  // length, not the parameter.
  const QList<QPointF> line = Geometry::bake_bezier({0, 0}, {9, 0}, {1, 0}, {10, 0}, 1.0);
  // A length of 10 at interval 1 makes ten steps and so eleven points.
  ASSERT_EQ(line.size(), 11);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NEAR(line[i].x(), i, 1e-6) << i;
    EXPECT_EQ(line[i].y(), 0.0);
  }
  // A real curve: ends exact, equal steps close to the interval, every point on the curve.
  const QPointF p0(0, 0), c0(0, 40), c1(60, 40), p1(60, 0);
  const QList<QPointF> baked = Geometry::bake_bezier(p0, c0, c1, p1, 4.0);
  ASSERT_GE(baked.size(), 3);
  EXPECT_EQ(baked.first(), p0);
  EXPECT_EQ(baked.last(), p1);
  for (qsizetype i = 1; i < baked.size(); ++i) {
    // The distances are straight chords, slightly shorter than the curve between the points, and
    // the step is fitted so that the last one ends on p1. Hence the loose limit here and the
    // tighter comparison with the first step below.
    EXPECT_NEAR(dist(baked[i], baked[i - 1]), 4.0, 0.25) << i;
    EXPECT_NEAR(dist(baked[i], baked[i - 1]), dist(baked[1], baked[0]), 0.05) << i;
  }
  const QPointF mid = Geometry::bezier_point(p0, c0, c1, p1, 0.5);
  const QPointF baked_mid = baked[baked.size() / 2];
  // The curve is symmetric, so the middle baked point is its middle.
  ASSERT_EQ(baked.size() % 2, 1);
  // An odd number of points is needed for one of them to sit at the middle, which is why the count
  // is asserted first.
  EXPECT_LT(dist(mid, baked_mid), 0.01);
}

TEST(Geometry, BakeEdgeCases) {
  // No length: both ends. An interval longer than the curve: both ends.
  EXPECT_EQ(Geometry::bake_bezier({3, 3}, {3, 3}, {3, 3}, {3, 3}, 1.0), (QList<QPointF>{{3, 3}, {3, 3}}));
  EXPECT_EQ(Geometry::bake_bezier({0, 0}, {1, 0}, {2, 0}, {3, 0}, 100.0), (QList<QPointF>{{0, 0}, {3, 0}}));
  // Intervals that would explode are bounded.
  for (double bad : {0.0, -1.0, std::nan(""), 1e-300}) {
    // Zero, negative, NaN and extremely small intervals cannot be used to divide the length as
    // they are, yet the result must stay within the limit and still end on p1.
    const QList<QPointF> pts = Geometry::bake_bezier({0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, bad);
    EXPECT_GE(pts.size(), 2);
    EXPECT_LE(pts.size(), Geometry::kMaxBakedPoints);
    EXPECT_EQ(pts.last(), QPointF(1000, 0));
  }
}
