/*
 * Checks that a curve keeps its points ordered by x, evaluates the segment between two points from
 * the slopes at its ends, and can be drawn into a one-row image. The tests build their own curves,
 * and the index returned when a point is added or moved is the one later calls must use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Curve.h"
#include "Platform/CurveTexture.h"

namespace {

TEST(CurveTest, PointsStaySortedAndOffsetsMoveThem) {
  Curve c;
  EXPECT_EQ(c.add_point({0.5, 0.5}), 0);
  EXPECT_EQ(c.add_point({0.0, 0.0}), 0);
  EXPECT_EQ(c.add_point({1.0, 1.0}), 2);
  // The point at 0.0 moves past the one at 0.5, so its index changes from 0 to 1.
  EXPECT_EQ(c.set_point_offset(0, 0.75), 1);
  EXPECT_DOUBLE_EQ(c.get_point_position(1).x(), 0.75);
  EXPECT_DOUBLE_EQ(c.get_point_position(0).x(), 0.5);
  // Out-of-range values are held to 0..1.
  c.set_point_value(0, 3.0);
  EXPECT_DOUBLE_EQ(c.get_point_position(0).y(), 1.0);
}

TEST(CurveTest, SamplesTheHermiteSegmentOfItsSlopes) {
  struct Case {
    double lt0, rt0, lt1, rt1, x, expected;
  };
  // Slopes 1 at both ends of (0,0)-(1,1) give the straight line; slopes 0 the smooth step.
  const Case cases[] = {{0, 1, 1, 0, 0.25, 0.25}, {0, 0, 0, 0, 0.5, 0.5}, {0, 0, 0, 0, 0.25, 0.15625}};
  // With both slopes 0, x = 0.25 gives 3 * 0.0625 - 2 * 0.015625 = 0.15625.
  for (const Case& k : cases) {
    Curve c;
    c.add_point({0, 0}, k.lt0, k.rt0);
    c.add_point({1, 1}, k.lt1, k.rt1);
    EXPECT_NEAR(c.sample(k.x), k.expected, 1e-9) << k.x;
  }
}

TEST(CurveTest, EndsAndEdgeCases) {
  Curve c;
  EXPECT_EQ(c.sample(0.5), 0.0);
  c.add_point({0.2, 0.3});
  c.add_point({0.8, 0.9});
  EXPECT_DOUBLE_EQ(c.sample(0.0), 0.3);
  EXPECT_DOUBLE_EQ(c.sample(1.0), 0.9);
  EXPECT_DOUBLE_EQ(c.sample(std::nan("")), 0.3);
  c.set_point_right_tangent(0, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isfinite(c.sample(0.5)));
}

TEST(CurveTextureTest, RedRowOfTheCurveWithBothEnds) {
  auto curve = std::make_shared<Curve>();
  curve->add_point({0, 0}, 0, 1);
  curve->add_point({1, 1}, 1, 0);
  CurveTexture tex(curve);
  EXPECT_EQ(tex.width(), 256);
  const QImage img = tex.get_image();
  ASSERT_EQ(img.size(), QSize(256, 1));
  const uchar* row = img.constScanLine(0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[255 * 4], 255);
  // The 256 pixels cover 0 to 1 with both ends, so pixel 51 samples 51 / 255 = 0.2, stored as 51.
  EXPECT_EQ(row[51 * 4], 51);
  EXPECT_EQ(row[51 * 4 + 1], 0);
  EXPECT_EQ(row[51 * 4 + 3], 255);
  tex.set_width(0);
  EXPECT_EQ(tex.get_image().width(), 1);
}

}  // namespace
