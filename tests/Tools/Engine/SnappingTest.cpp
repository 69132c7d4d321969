/*
 * Checks Snapping through tables of positions and the exact points they must land on. The first
 * test calls the grid centre and grid boundary functions directly. The second goes through
 * snap_position with one Settings object, first with guides on, then with perspective lines
 * instead. In both tests a position with nothing in reach must come back unchanged.
 */
#include <gtest/gtest.h>

#include <QVariantMap>

#include "Tools/Engine/Snapping.h"

TEST(SnappingTest, GridCentreAndBoundary) {
  struct Case {
    const char* what;
    QPointF pos, want;
    bool centre;
    QPoint size;
    QPointF offset;
    double distance;
  };
  const Case cases[] = {
      // The nearest multiple, not the containing cell, then half the size.
      {"centre below half", QPointF(7.9, 7.9), QPointF(8, 8), true, QPoint(16, 16), {}, 9999},
      {"centre past half", QPointF(8.1, 8.1), QPointF(24, 24), true, QPoint(16, 16), {}, 9999},
      {"centre halved in integers", QPointF(0, 0), QPointF(2, 2), true, QPoint(5, 5), {}, 9999},
      {"centre out of reach", QPointF(8.1, 8.1), QPointF(8.1, 8.1), true, QPoint(16, 16), {}, 4},
      {"centre, negative distance", QPointF(8.1, 8.1), QPointF(24, 24), true, QPoint(16, 16), {}, -1},
      {"centre with offset", QPointF(1, 1), QPointF(11, 11), true, QPoint(16, 16), QPointF(3, 3), 9999},
      {"boundary: intersection in the square",
       QPointF(15, 17),
       QPointF(16, 16),
       false,
       QPoint(16, 16),
       {},
       32},
      {"boundary: nearest line", QPointF(5.5, 14.5), QPointF(5, 16), false, QPoint(16, 16), {}, 8},
      {"boundary: with offset", QPointF(5.5, 9), QPointF(4, 9), false, QPoint(16, 16), QPointF(4, 0), 8},
      {"boundary: out of reach", QPointF(8, 8), QPointF(8, 8), false, QPoint(16, 16), {}, 4},
  };
  for (const Case& c : cases) {
    const QPointF got =
        c.centre
            ? Snapping::snap_to_rectangular_grid_center(c.pos, c.size, c.offset.toPoint(), c.distance)
            : Snapping::snap_to_rectangular_grid_boundary(c.pos, c.size, c.offset, QSize(64, 64), c.distance);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(SnappingTest, GuidesAndPerspectiveLines) {
  Snapping::Settings s;
  s.snapping_distance = 8;
  s.camera_zoom = 2;  // 4 canvas pixels
  s.to_guides = true;
  s.guides = {{QPointF(0, 20), QPointF(64, 20)},
              {QPointF(12, 0), QPointF(12, 64)},
              {QPointF(30, 0), QPointF(30, 64)}};
  struct Case {
    const char* what;
    QPointF pos, want;
  };
  // The reach is 8 / 2 = 4. From (13, 18) the guide at x = 12 is 1 away and the one at y = 20 is 2
  // away, so only x moves. (70, 20) is 6 past the end at 64.
  const Case cases[] = {
      {"no guide in reach", QPointF(20, 10), QPointF(20, 10)},
      {"one in reach, floored", QPointF(20.7, 17.5), QPointF(20, 20)},
      {"the closest of two wins", QPointF(13, 18), QPointF(12, 18)},
      {"beyond the end of a segment", QPointF(70, 20), QPointF(70, 20)},
  };
  for (const Case& c : cases) EXPECT_EQ(Snapping::snap_position(c.pos, s), c.want) << c.what;

  // The guides stay in s, so this switch alone keeps them out of the results below.
  s.to_guides = false;
  s.to_perspective_guides = true;
  s.vanishing_points = {
      QVariantMap{
          {"pos_x", 0}, {"pos_y", 0}, {"lines", QVariantList{QVariantMap{{"angle", 90}, {"length", 50}}}}},
      QVariantMap{{"pos_x", "x"}, {"pos_y", 0}},         // malformed: skipped
      QVariantMap{{"lines", QVariantList{QVariant()}}},  // no point: skipped
  };
  // Angle 90 with length 50 runs from (0, 0) down to (0, 50), 2.5 from this position.
  EXPECT_EQ(Snapping::snap_position(QPointF(2.5, 30), s), QPointF(0, 30));
  EXPECT_EQ(Snapping::snap_position(QPointF(2.5, 60), s), QPointF(2.5, 60)) << "past the line's length";
}
