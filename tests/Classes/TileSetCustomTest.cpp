/*
 * Exercises a tileset through its public calls: naming, weighted picks, atlas layout, lookup by
 * image, rescaling, undo snapshots and stored records. Most tests paint tiles in flat colours, so
 * that one pixel is enough to tell them apart. Tile 0 is the empty tile a new tileset starts with,
 * so tiles added afterwards count from 1. The order of calls matters where state carries over:
 * lookups must follow earlier edits, and a second rescale takes effect only after the frame
 * scheduler has been drained.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <utility>

#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"

namespace {

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

TEST(TileSetCustomTest, ANewTilesetHoldsOneEmptyTileAndNamesItself) {
  TileSetCustom tileset(QSize(16, 8));
  ASSERT_EQ(tileset.tile_count(), 1);
  EXPECT_EQ(tileset.tile_image(0).size(), QSize(16, 8));
  EXPECT_EQ(tileset.tile_image(0), solid(QSize(16, 8), Qt::transparent));
  EXPECT_EQ(tileset.get_text_info(2), QString("Tileset 2 (16\u00d78)"));
  tileset.name = "Ground";
  EXPECT_EQ(tileset.get_text_info(0), QString("Tileset 0 (16\u00d78): Ground"));
}

TEST(TileSetCustomTest, RandomPickFollowsTheWeights) {
  TileSetCustom tileset(QSize(2, 2));
  for (int i = 1; i < 5; ++i) tileset.add_tile(solid(QSize(2, 2), QColor(i, 0, 0)));
  // Tile 3 has weight 0, so a pick from {1, 3} must give 1 whatever the random numbers are; the
  // other tiles are not in the list.
  tileset.tile(1).probability = 2.0;
  tileset.tile(3).probability = 0.0;
  tileset.seed_random(7);
  for (int i = 0; i < 50; ++i) {
    QList<int> selected{1, 3};
    EXPECT_EQ(tileset.pick_random_tile(selected), 1);
  }
  // Valid indexes are 0 to 4, so nothing in this list can be picked and the result falls back to
  // 0.
  QList<int> beyond{7};
  EXPECT_EQ(tileset.pick_random_tile(beyond), 0);
  QList<int> none;
  // An empty list stands for all tiles, and the call writes their indexes into it. That is why the
  // lists here are named variables and not temporaries.
  const int picked = tileset.pick_random_tile(none);
  EXPECT_EQ(none, (QList<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(picked >= 0 && picked < 5);
  // With every weight 0 the first valid listed index wins.
  for (int i = 0; i < 5; ++i) tileset.tile(i).probability = 0.0;
  // 9 is out of range, so 4 wins as the next entry: list order decides, not the lowest index.
  QList<int> zero{9, 4, 2};
  EXPECT_EQ(tileset.pick_random_tile(zero), 4);
}

TEST(TileSetCustomTest, AtlasPlacesTilesRowByRow) {
  TileSetCustom tileset(QSize(2, 2));
  for (int i = 1; i < 5; ++i) tileset.add_tile(solid(QSize(2, 2), QColor(i * 50, 0, 0)));
  // Tile 0 is left out, so tiles 1 to 4 fill 3 rows of 2 columns: 4 x 6 pixels. The third row
  // starts at y = 4 and stays transparent, yet its two slots still count among the 6 engine
  // positions.
  const QImage atlas = tileset.create_image_atlas(3);
  ASSERT_EQ(atlas.size(), QSize(4, 6));
  EXPECT_EQ(atlas.pixelColor(0, 0).red(), 50);
  EXPECT_EQ(atlas.pixelColor(2, 0).red(), 100);
  EXPECT_EQ(atlas.pixelColor(0, 2).red(), 150);
  EXPECT_EQ(atlas.pixelColor(2, 2).red(), 200);
  EXPECT_EQ(atlas.pixelColor(0, 4).alpha(), 0);
  const TileSetCustom::EngineTileset engine = tileset.create_engine_tileset(3);
  EXPECT_EQ(engine.tile_positions.size(), 6) << "one tile per grid position, empty slots included";
  // With nothing but the empty tile there is nothing to place, and the atlas is a null image.
  EXPECT_TRUE(TileSetCustom(QSize(2, 2)).create_image_atlas().isNull());
}

TEST(TileSetCustomTest, FindTileKeepsTheLowestIndexThroughChanges) {
  TileSetCustom tileset(QSize(2, 2));
  const QImage red = solid(QSize(2, 2), Qt::red);
  const QImage blue = solid(QSize(2, 2), Qt::blue);
  tileset.add_tile(blue);
  tileset.add_tile(red);
  tileset.add_tile(red);
  // The list is now empty, blue, red, red. Replacing tile 1 makes it empty, red, red, red, so the
  // lowest match moves to 1 and blue must no longer be found. Removing tile 1 shifts the rest
  // down, and red is found at 1 again.
  EXPECT_EQ(tileset.find_tile(red), 2);
  tileset.replace_tile_at(red, 1);
  EXPECT_EQ(tileset.find_tile(red), 1);
  EXPECT_EQ(tileset.find_tile(blue), -1);
  tileset.remove_tile_at_index(1);
  EXPECT_EQ(tileset.find_tile(red), 1);
  EXPECT_EQ(tileset.find_tile(solid(QSize(2, 2), Qt::transparent)), 0);
  // The portion of a larger image is looked up in place.
  QImage big = solid(QSize(4, 4), Qt::transparent);
  big.setPixelColor(2, 2, Qt::red);
  big.setPixelColor(3, 2, Qt::red);
  big.setPixelColor(2, 3, Qt::red);
  big.setPixelColor(3, 3, Qt::red);
  EXPECT_EQ(tileset.find_tile_portion(big, QRect(2, 2, 2, 2)), 1);
}

TEST(TileSetCustomTest, ARescaleHappensOncePerFrame) {
  FrameScheduler scheduler;
  TileSetCustom tileset(QSize(16, 16));
  tileset.add_tile(solid(QSize(16, 16), Qt::red));
  QSignalSpy resized(&tileset, &TileSetCustom::resized_content);
  tileset.handle_project_resize(QPointF(1.5, 1.5), 0);
  EXPECT_EQ(tileset.tile_size, QSize(24, 24));
  EXPECT_EQ(tileset.tile_image(0).size(), QSize(24, 24));
  EXPECT_EQ(tileset.tile_image(1).size(), QSize(24, 24));
  // No frame has passed since the first call, so this one must be ignored; applied, it would give
  // 48 x 48 and a second signal. After the drain the next factor works on 24 and gives 12.
  tileset.handle_project_resize(QPointF(2, 2), 0);
  EXPECT_EQ(tileset.tile_size, QSize(24, 24));
  EXPECT_EQ(resized.count(), 1);
  scheduler.drain();
  tileset.handle_project_resize(QPointF(0.5, 0.5), 0);
  EXPECT_EQ(tileset.tile_size, QSize(12, 12));
  scheduler.drain();
  tileset.handle_project_resize(QPointF(0.01, 0.01), 0);
  EXPECT_EQ(tileset.tile_size, QSize(1, 1)) << "a side never becomes 0";
}

TEST(TileSetCustomTest, UndoSnapshotsWriteIntoTheSameImages) {
  TileSetCustom tileset(QSize(4, 4));
  tileset.add_tile(solid(QSize(4, 4), Qt::red));
  tileset.tile(1).user_data = "kept";
  const QVariantMap small = tileset.serialize_undo_data();
  // Restoring must write the old pixels into this same image object, so the address is compared as
  // well as the content. The resize and the extra blue tile in between force the restore to undo
  // both a size and a count.
  const QImage* red_object = &tileset.tile_image(1);
  tileset.handle_project_resize(QPointF(2, 2), 0);
  tileset.add_tile(solid(QSize(8, 8), Qt::blue));
  QSignalSpy updated(&tileset, &TileSetCustom::updated);
  QSignalSpy resized(&tileset, &TileSetCustom::resized_content);
  // Records which signal came first: `updated` has to arrive before `resized_content`, and each
  // exactly once.
  QList<int> order;
  QObject::connect(&tileset, &TileSetCustom::updated, [&] { order << 1; });
  QObject::connect(&tileset, &TileSetCustom::resized_content, [&] { order << 2; });
  tileset.deserialize_undo_data(small);
  EXPECT_EQ(order, (QList<int>{1, 2}));
  ASSERT_EQ(tileset.tile_count(), 2);
  EXPECT_EQ(tileset.tile_size, QSize(4, 4));
  EXPECT_EQ(&tileset.tile_image(1), red_object);
  EXPECT_EQ(tileset.tile_image(1), solid(QSize(4, 4), Qt::red));
  EXPECT_EQ(tileset.tile(1).user_data, "kept");
}

// Snapshots share the pixel chunks of unchanged tiles; each still gives back its own moment,
// whichever chunk a change reached (tiles 3 and 68 lie in different chunks).
TEST(TileSetCustomTest, SnapshotsOfALongListRestoreTheirOwnMoment) {
  TileSetCustom tileset(QSize(2, 2));
  for (int i = 1; i < 70; ++i) tileset.add_tile(solid(QSize(2, 2), QColor(i, 0, 0)));
  auto pixels = [&] {
    QList<QRgb> out;
    for (int i = 0; i < tileset.tile_count(); ++i) out << tileset.tile_image(i).pixel(0, 0);
    return out;
  };
  QList<QVariantMap> snapshots;
  QList<QList<QRgb>> expected;
  // Stores the snapshot and the pixels seen at that moment under the same index, so expected[k]
  // belongs to snapshots[k].
  auto take = [&] {
    snapshots << tileset.serialize_undo_data();
    expected << pixels();
  };
  take();
  tileset.replace_tile_at(solid(QSize(2, 2), Qt::green), 3);
  take();
  tileset.replace_tile_portion(solid(QSize(4, 4), Qt::blue), QRect(1, 1, 2, 2), 68);
  tileset.tile(5).times_used = 4;
  take();
  take();  // nothing changed in between
  // Snapshot 4 has one tile fewer: blue moves from 68 to 67, and the tile with 4 uses moves from 5
  // to 4, so tile 5 is then a neighbour with 1 use.
  tileset.remove_tile_at_index(2);
  take();
  QSignalSpy updated(&tileset, &TileSetCustom::updated);
  // The order jumps back and forth so that a restore cannot lean on the step before it. Snapshots
  // 2 and 3 are equal but not adjacent here, so each of the six restores changes something and
  // must signal.
  for (const int k : {0, 2, 1, 4, 3, 0}) {
    tileset.deserialize_undo_data(snapshots[k]);
    EXPECT_EQ(pixels(), expected[k]) << k;
    EXPECT_EQ(std::as_const(tileset).tile(5).times_used, k >= 2 && k != 4 ? 4 : 1) << k;
    EXPECT_EQ(tileset.find_tile(solid(QSize(2, 2), Qt::blue)), k >= 2 ? (k == 4 ? 67 : 68) : -1) << k;
  }
  EXPECT_EQ(updated.count(), 6);
  updated.clear();
  tileset.deserialize_undo_data(snapshots[0]);
  EXPECT_EQ(updated.count(), 0) << "the tiles already hold the snapshot";
}

TEST(TileSetCustomTest, RecordsRoundTripAndDamagedOnesAreRepaired) {
  TileSetCustom tileset(QSize(8, 4), "Walls", TileSetCustom::HEXAGON);
  tileset.tile_offset_axis = TileSetCustom::VERTICAL;
  tileset.add_tile(solid(QSize(8, 4), Qt::red));
  tileset.tile(1).probability = 0.25;
  tileset.tile(1).user_data = "door";
  tileset.tile(1).times_used = 9;
  QVariantMap record = tileset.serialize();
  EXPECT_EQ(record.value("tile_size").toString(), "(8, 4)");
  EXPECT_EQ(record.value("tile_amount").toInt(), 2);
  // Built with another shape and no name, so the values checked below can come only from the
  // record.
  TileSetCustom read(QSize(8, 4), QString(), TileSetCustom::SQUARE, false);
  read.deserialize(record);
  ASSERT_EQ(read.tile_count(), 2);
  EXPECT_EQ(read.name, "Walls");
  EXPECT_EQ(read.tile_shape, TileSetCustom::HEXAGON);
  EXPECT_EQ(read.tile_offset_axis, TileSetCustom::VERTICAL);
  EXPECT_DOUBLE_EQ(read.tile(1).probability, 0.25);
  EXPECT_EQ(read.tile(1).user_data, "door");
  EXPECT_EQ(read.tile(1).times_used, 0) << "uses are counted again after loading";

  // The record still gives a tile amount of 2, but key "2" adds a third tile. Keys "x" and "-2"
  // are no usable indexes and are dropped. A weight of -3 becomes 0, and one that is not a number
  // falls back to 1.
  QVariantMap data;
  data["0"] = QVariantMap{};
  data["x"] = QVariantMap{};
  data["-2"] = QVariantMap{};
  data["1"] = QVariantMap{{"probability", -3.0}};
  data["2"] = QVariantMap{{"probability", "nan"}};
  record["tile_data"] = data;
  TileSetCustom damaged(QSize(8, 4), QString(), TileSetCustom::SQUARE, false);
  damaged.deserialize(record);
  ASSERT_EQ(damaged.tile_count(), 3);
  EXPECT_DOUBLE_EQ(damaged.tile(1).probability, 0.0);
  EXPECT_DOUBLE_EQ(damaged.tile(2).probability, 1.0);
}

}  // namespace
