#include <gtest/gtest.h>

#include "Classes/Tiles.h"

TEST(TilesTest, BoundingRectPerMode) {
  struct Case {
    Tiles::MODE mode;
    QRect rect;
  };
  const Case cases[] = {
      {Tiles::BOTH, QRect(QPoint(-64, -64), QPoint(127, 127))},
      {Tiles::X_AXIS, QRect(-64, 0, 192, 64)},
      {Tiles::Y_AXIS, QRect(0, -64, 64, 192)},
      {Tiles::NONE, QRect(0, 0, 64, 64)},
  };
  for (const Case& c : cases) {
    Tiles t(QSize(64, 64));
    t.mode = c.mode;
    EXPECT_EQ(t.get_bounding_rect(), c.rect) << c.mode;
  }
  // Skewed bases: the four corner points -d, d, -e, e span the rectangle.
  Tiles t(QSize(10, 10));
  t.mode = Tiles::BOTH;
  t.x_basis = QPoint(10, 5);
  t.y_basis = QPoint(0, 10);
  EXPECT_EQ(t.get_bounding_rect(), QRect(-10, -15, 30, 40));
}

TEST(TilesTest, CanonPositionAndNearestTile) {
  struct Case {
    Tiles::MODE mode;
    QPoint point, canon;
  };
  const Case cases[] = {
      {Tiles::X_AXIS, QPoint(70, 10), QPoint(6, 10)},
      {Tiles::X_AXIS, QPoint(-1, 10), QPoint(63, 10)},
      {Tiles::BOTH, QPoint(-10, 70), QPoint(54, 6)},
      {Tiles::Y_AXIS, QPoint(70, 10), QPoint(70, 10)},  // outside every tile: unchanged
      {Tiles::NONE, QPoint(70, 10), QPoint(70, 10)},
  };
  for (const Case& c : cases) {
    Tiles t(QSize(64, 64));
    t.mode = c.mode;
    EXPECT_EQ(t.get_canon_position(c.point), c.canon) << c.mode << " " << c.point.x();
  }
  // Overlapping tiles (a basis shorter than the tile): the one with the smallest y wins.
  Tiles t(QSize(64, 64));
  t.mode = Tiles::Y_AXIS;
  t.y_basis = QPoint(0, 32);
  EXPECT_EQ(t.get_nearest_tile(QPoint(5, 40)), QRect(0, 0, 64, 64));
  EXPECT_EQ(t.get_nearest_tile(QPoint(5, -10)), QRect(0, -32, 64, 64));
  EXPECT_EQ(t.get_nearest_tile(QPoint(500, 500)), QRect(0, 0, 64, 64));
}

TEST(TilesTest, MaskDecidesHasPoint) {
  Tiles t(QSize(64, 64));
  t.mode = Tiles::BOTH;
  for (int y = 0; y < 64; ++y) {
    uchar* row = t.tile_mask.scanLine(y);
    for (int x = 0; x < 32; ++x) row[x * 4 + 3] = 0;
  }
  t.has_mask = true;
  EXPECT_FALSE(t.has_point(QPoint(10, 10)));
  EXPECT_TRUE(t.has_point(QPoint(40, 10)));
  EXPECT_TRUE(t.has_point(QPoint(-20, 10)));  // right half of the left copy
  EXPECT_FALSE(t.has_point(QPoint(-40, 10)));
  // A point whose only tile has a transparent mask pixel maps to the origin tile.
  EXPECT_EQ(t.get_nearest_tile(QPoint(10, 10)), QRect(0, 0, 64, 64));
  // A mask of another size reads as not counting outside it.
  t.tile_mask = t.tile_mask.copy(0, 0, 40, 40);
  EXPECT_FALSE(t.has_point(QPoint(50, 50)));
  t.reset_mask();
  EXPECT_FALSE(t.has_mask);
  EXPECT_TRUE(t.has_point(QPoint(10, 10)));
}

TEST(TilesTest, PointInTilesEndsWithTheOrigin) {
  Tiles t(QSize(8, 8));
  t.mode = Tiles::X_AXIS;
  EXPECT_EQ(t.get_point_in_tiles(QPoint(1, 2)), (QList<QPoint>{QPoint(-7, 2), QPoint(9, 2), QPoint(1, 2)}));
  t.mode = Tiles::BOTH;
  EXPECT_EQ(t.get_point_in_tiles(QPoint(0, 0)).size(), 9);
  EXPECT_EQ(t.get_point_in_tiles(QPoint(0, 0)).first(), QPoint(-8, -8));
}
