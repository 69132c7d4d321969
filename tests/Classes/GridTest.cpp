/*
 * Checks how a Grid takes its state from a record and when it reports a change. Records are
 * written as variant text, parsed and converted by parse_record, then handed to the constructor;
 * values that don't fit leave the defaults in place.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Classes/Grid.h"
#include "Platform/VariantText.h"
#include "Platform/VariantTypes.h"

namespace {

// A function that returns a value can't use ASSERT, so a parse error marks the test as failed and
// the conversion still runs.
Grid::Record parse_record(const QString& text) {
  const VariantText::Result r = VariantText::parse(text);
  EXPECT_TRUE(r.ok()) << r.error_text().toStdString();
  return Grid::record_from_variant(r.value);
}

}  // namespace

TEST(GridTest, EmptyRecordGivesDefaults) {
  Grid grid(Grid::Record{});
  EXPECT_EQ(grid.grid_type(), Grid::CARTESIAN);
  EXPECT_EQ(grid.grid_size(), QPoint(2, 2));
  EXPECT_EQ(grid.grid_offset(), QPoint(0, 0));
  EXPECT_FALSE(grid.grid_draw_over_tile_mode());
  EXPECT_EQ(grid.grid_color(), Color(0, 0, 0, 1));
  EXPECT_FALSE(grid.is_pixelated());
  EXPECT_TRUE(grid.special_flags().isEmpty());
}

TEST(GridTest, RecordSetsMembersAndSpecialFlags) {
  // is_pixelated sets its member and also counts as a special flag. x_separated is false and
  // unknown is not a bool, so neither is listed.
  Grid grid(parse_record(
      R"({"grid_type": 1, "grid_size": Vector2i(16, 8), "grid_offset": Vector2i(3, -1),
          "grid_draw_over_tile_mode": false, "is_pixelated": true, "y_separated": true,
          "grid_color": Color(1, 0, 0, 1), "x_separated": false, "unknown": 5})"));
  EXPECT_EQ(grid.grid_type(), Grid::ISOMETRIC);
  EXPECT_EQ(grid.grid_size(), QPoint(16, 8));
  EXPECT_EQ(grid.grid_offset(), QPoint(3, -1));
  EXPECT_TRUE(grid.is_pixelated());
  EXPECT_EQ(grid.grid_color(), Color(1, 0, 0, 1));
  // Map records come in key order.
  EXPECT_EQ(grid.special_flags(), QStringList({"is_pixelated", "y_separated"}));
}

TEST(GridTest, WrongValuesKeepDefaults) {
  // One bad component rejects the whole size: (0, 4) leaves (2, 2), not (2, 4). The integer 1 is
  // not taken as true either.
  Grid grid(parse_record(
      R"({"grid_type": 9, "grid_size": Vector2i(0, 4), "grid_offset": "far", "grid_color": 3,
          "is_pixelated": 1})"));
  EXPECT_EQ(grid.grid_type(), Grid::CARTESIAN);
  EXPECT_EQ(grid.grid_size(), QPoint(2, 2));
  EXPECT_EQ(grid.grid_offset(), QPoint(0, 0));
  EXPECT_EQ(grid.grid_color(), Color(0, 0, 0, 1));
  EXPECT_FALSE(grid.is_pixelated());
}

TEST(GridTest, ChangedOnlyOnADifferentValue) {
  Grid grid;
  QSignalSpy spy(&grid, &Grid::changed);
  // These two writes repeat the default values, so they must stay silent.
  grid.set_grid_size(QPoint(2, 2));
  grid.set_grid_color(Color(0, 0, 0, 1));
  EXPECT_EQ(spy.count(), 0);
  grid.set_grid_size(QPoint(4, 4));
  // Setting a member by name has to emit the signal just as a setter does, which makes the second
  // of the two.
  grid.set_member("grid_type", qint64(2));
  EXPECT_EQ(spy.count(), 2);
}
