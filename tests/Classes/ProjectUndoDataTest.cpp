/*
 * Checks how a project captures cel state for undo and how it loads cel images from storage. The
 * undo tests build small projects with fake tilemap cels, take snapshots around an edit and pass
 * them to the project's undo stack. The loading tests write a zip archive into a temporary
 * directory, or fill a byte reader, and compare what comes back with known bytes and colours. The
 * tile placing flag and the selected palette are shared by the whole process, so the base fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "ModelTestUtil.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"

using model_test::make_project;

namespace {

// Stands in for the tilemap cel: one cell value derived from the pixels, restored by the record.
class FakeTileMapCel : public PixelCel, public TileMapCelInterface {
 public:
  FakeTileMapCel(TileSetCustom* tileset, QSize size)
      : PixelCel(ImageExtended::create_custom(size.width(), size.height())), tileset(tileset) {}
  TileSetCustom* tileset;
  int cell = 0;
  QList<TileEditingMode> updates;

  TileSetCustom* get_tileset() const override { return tileset; }
  QVariantMap serialize_undo_data() const override { return {{"cell_data", cell}}; }
  void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) override {
    const int value = record.value("cell_data").toInt();
    // The value is captured by copy because the callback runs later, when the record may be gone.
    // The cel itself is captured as a raw pointer, so it must outlive the callbacks held by the
    // undo history.
    auto restore = [this, value] { cell = value; };
    if (undo) {
      undo_redo.add_undo_method(restore);
    } else {
      undo_redo.add_do_method(restore);
    }
  }
  void update_tilemap(TileEditingMode mode) override {
    updates << mode;
    cell = image()->image.constScanLine(0)[0];
  }
};

// Gives distinct made-up addresses to compare by identity, such as 0x1000 for 1 and 0x2000 for 2.
// No object lives there, so the result must not be dereferenced.
TileSetCustom* _tileset(int n) { return reinterpret_cast<TileSetCustom*>(quintptr(0x1000 * n)); }

class ProjectUndoDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    TileMapCelInterface::placing_tiles = false;
  }
  void TearDown() override {
    model_test::reset_global();
    TileMapCelInterface::placing_tiles = false;
    // The palette list is a singleton, so a palette selected by one test would otherwise still be
    // selected in the next.
    Palettes::instance().select_palette(nullptr);
  }

  // Frames of one pixel layer and one tilemap layer; tilemap cels use the tilesets given per frame.
  std::shared_ptr<Project> _tilemap_project(const QList<int>& tilesets) {
    auto p = make_project(int(tilesets.size()), "pp");
    for (int f = 0; f < tilesets.size(); ++f) {
      p->frames[f]->cels[1] = std::make_shared<FakeTileMapCel>(_tileset(tilesets[f]), p->size());
    }
    return p;
  }
  static FakeTileMapCel* _tilemap(const Project& p, int frame) {
    return static_cast<FakeTileMapCel*>(p.frames[frame]->cels[1].get());
  }
};

TEST_F(ProjectUndoDataTest, TilemapStrokeWidensToEveryCelOfItsTileset) {
  auto p = _tilemap_project({1, 2, 1, 1});
  const QList<std::shared_ptr<BaseCel>> stroke{p->frames[2]->cels[1], p->frames[0]->cels[0]};
  // The stroke's own cels come first, in the given order, and frame 2 is not repeated. Frames 0
  // and 3 follow because they use tileset 1 as well; frame 1 is on tileset 2 and stays out.
  const auto widened = p->find_same_tileset_tilemap_cels(stroke);
  EXPECT_EQ(widened, (QList<std::shared_ptr<BaseCel>>{stroke[0], stroke[1], p->frames[0]->cels[1],
                                                      p->frames[3]->cels[1]}));

  UndoSnapshot snapshot;
  p->serialize_cel_undo_data(stroke, snapshot);
  EXPECT_EQ(snapshot.tilemap_cels(),
            (QList<std::shared_ptr<BaseCel>>{stroke[0], p->frames[0]->cels[1], p->frames[3]->cels[1]}));
  // Four cels give two image entries each, indices and pixels, and the three tilemap cels add one
  // record each: 11 in total.
  EXPECT_EQ(snapshot.size(), 4 * 2 + 3);

  // While tiles are being placed, only the tilemap cel named by the stroke is recorded, so frames
  // 0 and 3 drop out.
  TileMapCelInterface::placing_tiles = true;
  UndoSnapshot placing;
  p->serialize_cel_undo_data(stroke, placing);
  EXPECT_EQ(placing.tilemap_cels(), QList<std::shared_ptr<BaseCel>>{stroke[0]});
}

TEST_F(ProjectUndoDataTest, EntriesComeIndicesFirstAndLinkedCelsShareOne) {
  auto p = make_project(2, "pg");
  auto shared = p->frames[0]->cels[0]->get_image();
  p->frames[1]->cels[0]->set_content(shared);
  UndoSnapshot snapshot;
  p->serialize_cel_undo_data({p->frames[0]->cels[0], p->frames[0]->cels[1], p->frames[1]->cels[0]}, snapshot);
  // The group cel adds nothing; the linked cel's image is already there.
  ASSERT_EQ(snapshot.size(), 2);
  EXPECT_TRUE(snapshot.entries()[0].target.indices);
  EXPECT_FALSE(snapshot.entries()[1].target.indices);
  EXPECT_EQ(snapshot.entries()[1].target.image, shared);

  // A later value for the same image keeps the entry's place.
  auto other = ImageExtended::create_custom(2, 2);
  snapshot.add_image(other);
  QImage changed(4, 4, QImage::Format_RGBA8888);
  changed.fill(Qt::red);
  ImageExtended future(changed);
  snapshot.add_image(shared, future);
  // Two entries for shared and two for other. The second add_image for shared replaced the data of
  // entry 1 and appended nothing, so the pixels of other are still at index 3.
  ASSERT_EQ(snapshot.size(), 4);
  EXPECT_EQ(snapshot.entries()[1].data, changed);
  EXPECT_EQ(snapshot.entries()[3].target.image, other);
}

TEST_F(ProjectUndoDataTest, TilemapRecordsAndPixelsUndoTogether) {
  auto p = _tilemap_project({1, 1, 2});
  auto stroke = p->frames[0]->cels[1];
  auto* a = _tilemap(*p, 0);
  auto* b = _tilemap(*p, 1);
  auto* c = _tilemap(*p, 2);
  UndoSnapshot undo_data, redo_data;
  // Must be taken before the pixels are written. Only frame 0 is named, yet frame 1 is captured
  // too because it uses the same tileset.
  p->serialize_cel_undo_data({stroke}, undo_data);
  a->image()->image.scanLine(0)[0] = 7;
  b->image()->image.scanLine(0)[0] = 9;
  const QList<TileSetCustom*> tilesets = p->update_tilemaps(undo_data, TileMapCelInterface::STACK);
  EXPECT_EQ(tilesets, QList<TileSetCustom*>{_tileset(1)});
  EXPECT_EQ(a->updates, QList<TileMapCelInterface::TileEditingMode>{TileMapCelInterface::STACK});
  EXPECT_TRUE(c->updates.isEmpty());
  // Has to follow update_tilemaps: until then both cells are still 0, and redo would bring back 0
  // instead of 7 and 9.
  p->serialize_cel_undo_data({stroke}, redo_data);
  p->undo_redo->create_action("Draw");
  p->deserialize_cel_undo_data(redo_data, undo_data);
  p->undo_redo->commit_action();
  EXPECT_EQ(a->cell, 7);
  EXPECT_EQ(b->cell, 9);
  p->undo_redo->undo();
  EXPECT_EQ(a->cell, 0);
  EXPECT_EQ(b->cell, 0);
  EXPECT_EQ(b->image()->image.constScanLine(0)[0], 0);
  p->undo_redo->redo();
  EXPECT_EQ(b->cell, 9);
  EXPECT_EQ(b->image()->image.constScanLine(0)[0], 9);
}

class LoadImageTest : public ProjectUndoDataTest {
 protected:
  // An archive with the given entries, opened for reading.
  bool _open(const QList<std::pair<QString, QByteArray>>& entries) {
    const QString path = dir.filePath("p.kvl");
    ZipWriter writer(path);
    for (const auto& [name, data] : entries) writer.add_entry(name, data);
    return writer.commit() && archive.open_file(path);
  }
  static QByteArray _rgba(int pixels, uchar seed) {
    QByteArray bytes(pixels * 4, '\0');
    // Counting bytes expose a shifted or swapped read: 6 pixels with seed 10 give the bytes 10 to
    // 33. The uchar cast wraps values past 255 round to 0.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(uchar(seed + i));
    return bytes;
  }
  static QByteArray _bits(const QImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  }
  QTemporaryDir dir;
  ZipArchive archive;
};

TEST_F(LoadImageTest, ReadsTheCelsEntryCountedFromOne) {
  Project p({}, "p", QSize(2, 3));
  const QByteArray pixels = _rgba(6, 10);
  ASSERT_TRUE(
      _open({{"image_data/frames/2/layer_1", pixels}, {"image_data/frames/1/layer_1", _rgba(6, 50)}}));
  // Frame 1 and layer 0 count from zero and map to frames/2/layer_1. Reading frames/1 by mistake
  // would give bytes from 50 upwards.
  auto image = p._load_image_from_kvl(1, 0, &archive, nullptr);
  ASSERT_EQ(image->size(), QSize(2, 3));
  EXPECT_EQ(_bits(image->image), pixels);
  EXPECT_FALSE(image->is_indexed);
}

TEST_F(LoadImageTest, DamagedOrMissingPixelsGiveWhatCanBeRead) {
  Project p({}, "p", QSize(2, 2));
  const QByteArray full = _rgba(4, 1);
  struct Case {
    const char* what;
    QByteArray stored;
    QByteArray want;
  };
  // The canvas needs 4 * 4 = 16 bytes. Six stored bytes are kept and padded with ten zeros,
  // whereas 32 bytes are dropped as a whole instead of being cut to 16.
  const Case cases[] = {
      {"short", full.left(6), full.left(6) + QByteArray(10, '\0')},
      {"too long", full + full, QByteArray(16, '\0')},
      {"missing", QByteArray(), QByteArray(16, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QList<std::pair<QString, QByteArray>> entries{{"other", "x"}};
    if (!c.stored.isEmpty()) entries.append({"image_data/frames/1/layer_1", c.stored});
    ASSERT_TRUE(_open(entries));
    EXPECT_EQ(_bits(p._load_image_from_kvl(0, 0, &archive, nullptr)->image), c.want);
  }
}

TEST_F(LoadImageTest, IndexedCelsRebuildFromTheirIndices) {
  auto palette = std::make_shared<Palette>("P", 2, 1);
  palette->add_color(Color(1, 0, 0, 1), 0);
  palette->add_color(Color(0, 0, 1, 1), 1);
  Palettes::instance().select_palette(palette);
  Project p({}, "p", QSize(2, 1));
  p.set_color_mode(Project::INDEXED_MODE);
  // Stored colours disagree with the indices: the indices win.
  const QByteArray red_blue("\xff\x00\x00\xff\x00\x00\xff\xff", 8);
  // The lengths 8 and 2 are spelled out because the data holds zero bytes, at which a plain C
  // string would end.
  ASSERT_TRUE(_open({{"image_data/frames/1/layer_1", red_blue},
                     {"image_data/frames/1/indices_layer_1", QByteArray("\x02\x00", 2)},
                     {"image_data/frames/1/layer_2", red_blue}}));
  auto with_indices = p._load_image_from_kvl(0, 0, &archive, nullptr);
  EXPECT_TRUE(with_indices->is_indexed);
  // Index 0 is transparent and palette positions are shifted by one, so the stored 2 means
  // position 1, blue. The stored colours would have given red, then blue.
  EXPECT_EQ(with_indices->image.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(with_indices->image.pixelColor(1, 0).alpha(), 0);
  // Without indices they come from the colours instead of wiping the cel.
  auto without = p._load_image_from_kvl(0, 1, &archive, nullptr);
  EXPECT_EQ(without->indices_image.constScanLine(0)[0], 1);
  EXPECT_EQ(without->indices_image.constScanLine(0)[1], 2);
  EXPECT_EQ(without->image.pixelColor(1, 0), QColor(Qt::blue));
}

TEST_F(LoadImageTest, LegacyStreamReadsTheNextBytes) {
  Project p({}, "p", QSize(1, 2));
  const QByteArray first = _rgba(2, 3), second = _rgba(2, 90);
  BinaryReader reader(first + second + QByteArray(3, 'x'));
  // Without an archive, frame and layer do not choose the data: each call takes the next 1 * 2 * 4
  // = 8 bytes. Of the 19 bytes here, the third call finds 3 left.
  EXPECT_EQ(_bits(p._load_image_from_kvl(0, 0, nullptr, &reader)->image), first);
  EXPECT_EQ(_bits(p._load_image_from_kvl(0, 1, nullptr, &reader)->image), second);
  // The stream runs out: what is left, then transparent.
  EXPECT_EQ(_bits(p._load_image_from_kvl(1, 0, nullptr, &reader)->image),
            QByteArray("xxx") + QByteArray(5, '\0'));
}

}  // namespace
