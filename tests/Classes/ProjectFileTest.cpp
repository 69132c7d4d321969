/*
 * Saves small projects and opens them again, checking what the writer puts into a file and what
 * the reader makes of it. The usual path runs from make_project through
 * ProjectFileWriter::build_entries to a list of named byte entries, which a test may alter before
 * pack turns it into archive bytes for ProjectFileReader::read_bytes. The result goes into a
 * project from fresh, so whatever it holds afterwards came from the file. Other tests call write
 * on real paths, or build a legacy stream or a Zstandard frame by hand. The fixture resets the
 * shared model state after each test, and a test that changes a static limit puts it back itself.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Classes/TileSetCustom.h"
#include "ModelTestUtil.h"
#include "Platform/Compression.h"
#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"

using model_test::make_project;
using Status = ProjectFileReader::Status;

namespace {

// Builds a PCM WAV with one 16-bit channel at 8000 Hz, all silence. The RIFF size field counts
// what follows it, hence 36 bytes of headers plus the data: 400 samples give 800 data bytes, a
// field of 836 and a file of 844 bytes.
QByteArray wav_bytes(int samples) {
  // Writes the value as four little-endian bytes and keeps the first n. These are the low-order
  // ones, so a value given with n = 2 must fit in 16 bits.
  auto le = [](quint32 v, int n) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b.left(n);
  };
  const quint32 size = quint32(samples) * 2;
  QByteArray out = "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
                   le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(size, 4);
  out.append(QByteArray(int(size), '\0'));
  return out;
}

// Frame and layer count from 0 here, while entry names count from 1: pixel_cel(p, 1, 0) belongs to
// "image_data/frames/2/layer_1". The result is null for a cel of another kind, and the callers use
// it unchecked.
PixelCel* pixel_cel(Project& p, int f, int l) { return dynamic_cast<PixelCel*>(p.frames[f]->cels[l].get()); }

QStringList entry_names(const ProjectFileWriter::Entries& entries) {
  QStringList names;
  for (const auto& e : entries) names << e.first;
  return names;
}

// Goes through a real file because ZipWriter takes a path. The bytes are read back before the
// temporary directory is deleted on return. The commit check is an EXPECT since gtest's ASSERT
// macros need a function returning void.
QByteArray pack(const ProjectFileWriter::Entries& entries) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.kvl");
  ZipWriter writer(path);
  for (const auto& [name, data] : entries) writer.add_entry(name, data);
  EXPECT_TRUE(writer.commit());
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// A project with no frames to read into. Tests of refused files rely on this: layers and frames
// that are still empty afterwards show that nothing was half loaded.
std::shared_ptr<Project> fresh() {
  return std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "opened");
}

class ProjectFileTest : public ::testing::Test {
 protected:
  // gtest runs this even when an ASSERT has left the test early, so state shared between projects
  // doesn't leak into the next test.
  void TearDown() override { model_test::reset_global(); }
};

TEST_F(ProjectFileTest, RoundTripWithGroupsLinksAudioBrushesMaskAndTiles) {
  // Bottom first: pixel, pixel in a group, the group, audio without sound, audio with sound.
  auto project = make_project(2, "ppgaa", QSize(5, 3));
  auto& layers = project->layers;
  layers[1]->parent = layers[2].get();
  auto set = std::make_shared<CelLinkSet>();
  // Two things make these cels linked: membership of the same set, and the shared content given to
  // the second cel below. Drawing into frame 0 therefore shows in frame 1 too, which the composite
  // check further down depends on.
  layers[0]->link_cel(project->frames[0]->cels[0].get(), set);
  layers[0]->link_cel(project->frames[1]->cels[0].get(), set);
  project->frames[1]->cels[0]->set_content(project->frames[0]->cels[0]->get_content(),
                                           project->frames[0]->cels[0]->image_texture);
  pixel_cel(*project, 0, 0)->image()->set_pixelv_custom(QPoint(4, 2), Color(1, 0, 0, 1));
  pixel_cel(*project, 1, 1)->image()->set_pixelv_custom(QPoint(0, 0), Color(0, 0, 1, 1));
  const QByteArray sound = wav_bytes(400);
  ASSERT_TRUE(static_cast<AudioLayer*>(layers[4].get())->set_audio(sound));
  QImage brush(3, 2, QImage::Format_RGBA8888);
  brush.fill(QColor(10, 20, 30, 40));
  project->brushes = {brush};
  project->tiles.tile_mask.fill(Qt::transparent);
  // The mask is filled directly, so the flag is set by hand. A fully transparent mask also differs
  // from a plain white or opaque one when it is read back.
  project->tiles.has_mask = true;
  QImage tile(2, 2, QImage::Format_RGBA8888);
  tile.fill(QColor(1, 2, 3, 255));
  auto tileset = std::make_shared<TileSetCustom>(QSize(2, 2));
  // The set already holds a tile 0 of its own, so the two tiles added here become 1 and 2. That is
  // why three tile entries are expected and why tile_image(2) is compared after opening.
  tileset->add_tile(tile);
  tileset->add_tile(tile);
  project->add_tileset(tileset);

  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, true, entries), ProjectFileWriter::Status::OK);
  // The order counts as well as the names, since the checks below pick entries by position. The
  // group takes number 3 without an entry, and the audio layer without sound writes none, leaving
  // "audio/0" as the only sound.
  const QStringList expected{"data.json",
                             "mimetype",
                             "preview.png",
                             "image_data/final_images/1",
                             "image_data/frames/1/layer_1",
                             "image_data/frames/1/indices_layer_1",
                             "image_data/frames/1/layer_2",
                             "image_data/frames/1/indices_layer_2",
                             "image_data/final_images/2",
                             "image_data/frames/2/layer_1",
                             "image_data/frames/2/indices_layer_1",
                             "image_data/frames/2/layer_2",
                             "image_data/frames/2/indices_layer_2",
                             "image_data/brushes/brush_0",
                             "image_data/tile_map",
                             "tilesets/0/0",
                             "tilesets/0/1",
                             "tilesets/0/2",
                             "audio/0"};
  EXPECT_EQ(entry_names(entries), expected);
  EXPECT_EQ(entries[1].second, QByteArray("application/x-kavlen"));
  // Entry 4 is the first layer's cel in frame 1: 5 by 3 pixels at four bytes each, 60 bytes with
  // no header or row padding.
  EXPECT_EQ(entries[4].second.size(), 5 * 3 * 4);
  EXPECT_EQ(entries.last().second, sound);
  // The composite of frame 2 holds both layers' pixels.
  EXPECT_EQ(quint8(entries[8].second[3]), 255);
  // Byte (2 * 5 + 4) * 4 = 56 is the red channel of pixel (4, 2), drawn through the linked cel of
  // frame 1. Byte 3, checked above, is the alpha of pixel (0, 0), where the second layer has its
  // blue pixel.
  EXPECT_EQ(quint8(entries[8].second[(2 * 5 + 4) * 4]), 255);

  auto opened = fresh();
  QString error;
  ASSERT_EQ(ProjectFileReader::read_bytes(pack(entries), *opened, &error), Status::OK) << error.toStdString();
  ASSERT_EQ(opened->layers.size(), 5);
  ASSERT_EQ(opened->frames.size(), 2);
  EXPECT_EQ(opened->layers[1]->parent.data(), opened->layers[2].get());
  EXPECT_EQ(pixel_cel(*opened, 0, 0)->image()->image.pixelColor(4, 2), QColor(255, 0, 0));
  EXPECT_EQ(pixel_cel(*opened, 1, 1)->image()->image.pixelColor(0, 0), QColor(0, 0, 255));
  // Needed beside the next check, because two cels without a link set would also compare equal.
  EXPECT_TRUE(opened->frames[0]->cels[0]->link_set);
  EXPECT_EQ(opened->frames[0]->cels[0]->link_set, opened->frames[1]->cels[0]->link_set);
  EXPECT_TRUE(static_cast<AudioLayer*>(opened->layers[3].get())->audio().isEmpty());
  EXPECT_EQ(static_cast<AudioLayer*>(opened->layers[4].get())->audio(), sound);
  ASSERT_EQ(opened->brushes.size(), 1);
  EXPECT_EQ(opened->brushes[0], brush);
  EXPECT_TRUE(opened->tiles.has_mask);
  EXPECT_EQ(opened->tiles.tile_mask.pixelColor(0, 0).alpha(), 0);
  ASSERT_EQ(opened->tilesets.size(), 1);
  ASSERT_EQ(opened->tilesets[0]->tile_count(), 3);
  EXPECT_EQ(opened->tilesets[0]->tile_image(2), tile);
  // A second save writes the mask and the tiles again.
  ASSERT_EQ(ProjectFileWriter::build_entries(*opened, false, entries), ProjectFileWriter::Status::OK);
  EXPECT_TRUE(entry_names(entries).contains("image_data/tile_map"));
  EXPECT_TRUE(entry_names(entries).contains("tilesets/0/2"));
  // The list still held the first save's entries when it was passed in again, so this shows both
  // that the flag leaves out the composites and that build_entries starts the list afresh.
  EXPECT_FALSE(entry_names(entries).contains("image_data/final_images/1"));
}

// Numbers follow the layer's place in the stack, not a count of the cels written. Here the pixel
// layer is 1, the group 2, the 3D layer 3 and the tilemap 4, and only 1 and 4 have pixels to
// store.
TEST_F(ProjectFileTest, CelsWithoutPixelsUseUpTheirNumber) {
  auto project = make_project(1, "pg", QSize(2, 2));
  // The tilemap layer's tileset, so that the file opens again.
  auto l3 = std::make_shared<Layer3D>(project.get());
  auto tm = std::make_shared<LayerTileMap>(project.get(), std::make_shared<TileSetCustom>(QSize(2, 2)));
  for (auto layer : QList<std::shared_ptr<BaseLayer>>{l3, tm}) {
    // Taken before the append, so the size is the layer's own position: 2 for the first, 3 for the
    // second. The cel must be appended in the same pass, as a frame's cels are looked up by layer
    // index.
    layer->index = int(project->layers.size());
    project->layers.append(layer);
    project->frames[0]->cels.append(layer->new_empty_cel());
  }
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
  const QStringList names = entry_names(entries);
  EXPECT_TRUE(names.contains("image_data/frames/1/layer_1"));
  EXPECT_TRUE(names.contains("image_data/frames/1/layer_4"));
  EXPECT_FALSE(names.contains("image_data/frames/1/layer_2"));
  EXPECT_FALSE(names.contains("image_data/frames/1/layer_3"));
}

TEST_F(ProjectFileTest, IndexedCelsKeepTheirIndices) {
  auto project = make_project(1, "p", QSize(3, 2));
  project->set_color_mode(Project::INDEXED_MODE);
  auto image = pixel_cel(*project, 0, 0)->image();
  ASSERT_EQ(image->indices_image.size(), QSize(3, 2));
  // Written through scanLine because QImage pads each row to a multiple of four bytes. With a
  // width of 3, a reader or writer that ignored the padding would misplace this last pixel of the
  // second row.
  image->indices_image.scanLine(1)[2] = 4;
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
  auto opened = fresh();
  ASSERT_EQ(ProjectFileReader::read_bytes(pack(entries), *opened), Status::OK);
  ASSERT_TRUE(opened->is_indexed());
  EXPECT_EQ(pixel_cel(*opened, 0, 0)->image()->indices_image.constScanLine(1)[2], 4);
}

// The longer side becomes 256 and the other follows in proportion, but never falls below 1. For 10
// by 30 the factor is 256 / 30, so the width is 85.3, cut to 85; for 20000 by 1 the height would
// be 0.01 and is raised to 1.
TEST_F(ProjectFileTest, PreviewSizes) {
  const struct {
    QSize canvas, preview;
  } cases[] = {{{64, 32}, {256, 128}}, {{10, 30}, {85, 256}}, {{16, 16}, {256, 256}}, {{20000, 1}, {256, 1}}};
  for (const auto& c : cases) EXPECT_EQ(ProjectFileWriter::preview_size(c.canvas), c.preview);
}

// A valid archive, then one case per kind of damage.
TEST_F(ProjectFileTest, DamagedArchivesOpenWhatCanBeRead) {
  auto project = make_project(1, "pp", QSize(4, 4));
  pixel_cel(*project, 0, 1)->image()->set_pixelv_custom(QPoint(1, 1), Color(0, 1, 0, 1));
  QImage brush(2, 2, QImage::Format_RGBA8888);
  brush.fill(Qt::red);
  project->brushes = {brush};
  ProjectFileWriter::Entries good;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, good), ProjectFileWriter::Status::OK);

  // This helper and the two after it each change a copy of the good entries, so the cases don't
  // affect one another.
  auto without = [&](const QString& name) {
    auto e = good;
    e.removeIf([&](const auto& p) { return p.first == name; });
    return e;
  };
  auto replaced = [&](const QString& name, const QByteArray& data) {
    auto e = good;
    for (auto& p : e)
      if (p.first == name) p.second = data;
    return e;
  };
  auto with = [&](const QString& name, const QByteArray& data) {
    auto e = good;
    e.append({name, data});
    return e;
  };
  const QByteArray valid = pack(good);
  // The writer refuses such names, so they are put into the finished archive's bytes.
  QByteArray traversal = pack(with("xx/xx/evil", "x"));
  // Both names are ten bytes long, so the lengths and offsets stored in the archive stay right.
  // The replacement reaches each occurrence, in the local header and in the central directory, and
  // a ZIP checksum covers the data but not the name.
  traversal.replace("xx/xx/evil", "../../evil");
  // The last two fields are only compared when the file opens; for a refused file the loop checks
  // that no layers were added and moves on.
  struct Case {
    const char* what;
    QByteArray file;
    Status status;
    bool layer0_empty_green;  // cel (0, 1) still has its green pixel
    int brushes;
  };
  // Wrong sizes are meant to cost only the item concerned. A 4 by 4 cel needs 64 bytes, so 10
  // leave that cel without its green pixel; a 2 by 2 brush needs 16, so 100 drop the brush. A
  // damaged document refuses the whole file.
  const Case cases[] = {
      {"intact", valid, Status::OK, true, 1},
      {"missing cel entry", pack(without("image_data/frames/1/layer_1")), Status::OK, true, 1},
      {"short cel entry", pack(replaced("image_data/frames/1/layer_2", QByteArray(10, 'x'))), Status::OK,
       false, 1},
      {"long brush entry", pack(replaced("image_data/brushes/brush_0", QByteArray(100, 'x'))), Status::OK,
       true, 0},
      {"missing document", pack(without("data.json")), Status::CORRUPT_JSON, false, 0},
      {"document not JSON", pack(replaced("data.json", "{\"size_x\": 4,")), Status::CORRUPT_JSON, false, 0},
      {"document not an object", pack(replaced("data.json", "[1, 2]")), Status::NOT_OBJECT, false, 0},
      {"traversal names", traversal, Status::OK, true, 1},
      {"truncated", valid.left(valid.size() / 2), Status::CORRUPT_JSON, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opened = fresh();
    const Status status = ProjectFileReader::read_bytes(c.file, *opened);
    // A truncated archive no longer opens as one and is read (and refused) as the legacy layout.
    if (QByteArray(c.what) == "truncated") {
      EXPECT_NE(status, Status::OK);
      continue;
    }
    EXPECT_EQ(status, c.status);
    if (status != Status::OK) {
      EXPECT_TRUE(opened->layers.isEmpty());
      continue;
    }
    ASSERT_EQ(opened->layers.size(), 2);
    EXPECT_EQ(pixel_cel(*opened, 0, 1)->image()->image.pixelColor(1, 1) == QColor(0, 255, 0),
              c.layer0_empty_green);
    // Holds in the missing entry case too: the cel comes back at full canvas size, not as an empty
    // image.
    EXPECT_EQ(pixel_cel(*opened, 0, 0)->image()->size(), QSize(4, 4));
    EXPECT_EQ(opened->brushes.size(), c.brushes);
  }
}

// The document asks for 1e12 tiles of 16384 by 16384, and at four bytes a pixel a single one takes
// 1 GiB. The reader has to bound the count by the entries that exist instead of believing the
// number.
TEST_F(ProjectFileTest, AStatedTileCountBeyondTheEntriesIsCut) {
  auto project = make_project(1, "p", QSize(2, 2));
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
  QByteArray json = entries[0].second;
  // Matches the compact JSON text exactly, without spaces. If the writer's format changed, nothing
  // would be replaced, and the check for one tileset below would fail.
  json.replace("\"tilesets\":[]", "\"tilesets\":[{\"tile_size\":\"(16384, 16384)\",\"tile_amount\":1e12}]");
  entries[0].second = json;
  auto opened = fresh();
  ASSERT_EQ(ProjectFileReader::read_bytes(pack(entries), *opened), Status::OK);
  ASSERT_EQ(opened->tilesets.size(), 1);
  EXPECT_LE(opened->tilesets[0]->tile_count(), entries.size());
}

// Lays out the old format: the JSON document, a newline, then bare pixels, frame by frame and
// bottom layer first, with the brushes last. Nothing marks where an image starts, so its place
// follows from the document alone. Cels without pixels add no bytes and leave no gap.
QByteArray legacy_stream(Project& project) {
  QByteArray out = Project::document_to_json(project.serialize()) + "\n";
  for (const auto& frame : project.frames) {
    for (const auto& cel : frame->cels) {
      if (auto* pc = dynamic_cast<PixelCel*>(cel.get()))
        out += ProjectFileWriter::raw_bytes(pc->image()->image);
    }
  }
  for (const QImage& brush : project.brushes) out += ProjectFileWriter::raw_bytes(brush);
  return out;
}

TEST_F(ProjectFileTest, LegacyPlainAndCompressedStreamsOpen) {
  auto project = make_project(2, "pgp", QSize(3, 3));
  pixel_cel(*project, 1, 2)->image()->set_pixelv_custom(QPoint(2, 1), Color(1, 1, 0, 1));
  QImage brush(1, 2, QImage::Format_RGBA8888);
  brush.fill(Qt::blue);
  project->brushes = {brush};
  const QByteArray plain = legacy_stream(*project);
  const QByteArray packed = Compression::compress(plain);
  for (const QByteArray& file : {plain, packed}) {
    auto opened = fresh();
    QString error;
    ASSERT_EQ(ProjectFileReader::read_bytes(file, *opened, &error), Status::OK) << error.toStdString();
    ASSERT_EQ(opened->layers.size(), 3);
    EXPECT_EQ(pixel_cel(*opened, 1, 2)->image()->image.pixelColor(2, 1), QColor(255, 255, 0));
    ASSERT_EQ(opened->brushes.size(), 1);
    EXPECT_EQ(opened->brushes[0], brush);
  }
  // A stream that ends inside the brush is read up to there.
  auto opened = fresh();
  // The brush takes 1 * 2 * 4 = 8 bytes at the very end, so cutting two leaves it with 6 while the
  // cels before it stay whole. The file opens and the partial brush is dropped.
  ASSERT_EQ(ProjectFileReader::read_bytes(plain.left(plain.size() - 2), *opened), Status::OK);
  EXPECT_TRUE(opened->brushes.isEmpty());
  // A compressed frame that lies about its content is refused.
  QByteArray damaged = packed;
  // XOR with a value other than zero changes the byte whatever the compressor put there, so the
  // damage doesn't depend on its output.
  damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x55);
  EXPECT_NE(ProjectFileReader::read_bytes(damaged, *fresh()), Status::OK);
}

TEST_F(ProjectFileTest, AFailedWriteLeavesTheOldFile) {
  QTemporaryDir dir;
  auto project = make_project(1, "p", QSize(2, 2));
  const QString path = dir.filePath("art.kvl");
  ASSERT_EQ(ProjectFileWriter::write(*project, path, false), ProjectFileWriter::Status::OK);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  QString error;
  // The folder "missing" doesn't exist, so no file can be created there.
  EXPECT_EQ(ProjectFileWriter::write(*project, dir.filePath("missing/art.kvl"), false, &error),
            ProjectFileWriter::Status::WRITE_FAILED);
  EXPECT_TRUE(error.startsWith("File failed to save. Error code 19 ("));
  // Over the old file: it is replaced whole, no "art.kvl1" stays behind.
  pixel_cel(*project, 0, 0)->image()->set_pixelv_custom(QPoint(0, 0), Color(1, 1, 1, 1));
  ASSERT_EQ(ProjectFileWriter::write(*project, path, false), ProjectFileWriter::Status::OK);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"art.kvl"});
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_NE(file.readAll(), before);
}

}  // namespace

namespace {

// A Zstandard frame that states `stated` bytes of content but holds `real` bytes (one RLE block),
// followed by `padding` bytes that are not part of it.
QByteArray zstd_claiming(quint64 stated, int real = 1, int padding = 0) {
  QByteArray out("\x28\xb5\x2f\xfd", 4);
  out.append(char(0xE0));  // single segment, 8-byte content size
  for (int i = 0; i < 8; ++i) out.append(char((stated >> (8 * i)) & 0xff));
  const quint32 block = (quint32(real) << 3) | (1u << 1) | 1u;  // last block, RLE
  out.append(char(block & 0xff)).append(char((block >> 8) & 0xff)).append(char((block >> 16) & 0xff));
  out.append('{');
  out.append(QByteArray(padding, ' '));
  return out;
}

// The good entries with the entry `name` given `copy` once more, before the real one.
QByteArray with_duplicate(ProjectFileWriter::Entries entries, const QString& name, const QByteArray& copy) {
  QString stand_in = name;
  // Changes one character only, "data.json" becoming "data.jso#", so that the later rename keeps
  // the length and the archive's offsets stay valid.
  stand_in[stand_in.size() - 1] = QChar('#');
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (entries[i].first == name) {
      entries.insert(i, {stand_in, copy});
      // The insert moves the real entry to i + 1. Without the break the loop would find it again
      // on each pass and never end.
      break;
    }
  }
  // The writer takes no name twice, so the copy is renamed in the finished archive's bytes.
  QByteArray file = pack(entries);
  file.replace(stand_in.toUtf8(), name.toUtf8());
  return file;
}

}  // namespace

// Files that would open as something other than what was saved are refused as damaged, with
// the reason, and the project is left as it was.
TEST_F(ProjectFileTest, DamagedFilesAreRefusedWithTheirReason) {
  auto project = make_project(1, "pp", QSize(4, 4));
  ProjectFileWriter::Entries good;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, good), ProjectFileWriter::Status::OK);
  const QVariantMap document = project->serialize();
  auto with_document = [&](const QVariantMap& doc) {
    auto e = good;
    // Relies on build_entries putting "data.json" first.
    e[0].second = Project::document_to_json(doc);
    return pack(e);
  };
  QVariantMap no_layers = document, no_frames = document;
  no_layers.remove("layers");
  no_frames.remove("frames");
  const QVariantMap size_only{{"size_x", 4}, {"size_y", 4}};
  // The copy has the right size for its cel, 64 bytes, so the repeated name is the only ground for
  // refusing it.
  QImage red(4, 4, QImage::Format_RGBA8888);
  red.fill(Qt::red);
  struct Case {
    const char* what;
    QByteArray file;
    const char* reason;
  } cases[] = {
      {"empty document", with_document(QVariantMap()), "\"layers\" is missing"},
      {"only a size", with_document(size_only), "\"layers\" is missing"},
      {"no layers", with_document(no_layers), "\"layers\" is missing"},
      {"no frames", with_document(no_frames), "\"frames\" is missing"},
      {"second document", with_duplicate(good, "data.json", "{}"), "holds \"data.json\" twice"},
      {"second pixel entry first",
       with_duplicate(good, "image_data/frames/1/layer_1", ProjectFileWriter::raw_bytes(red)),
       "holds \"image_data/frames/1/layer_1\" twice"},
      {"compressed stream stating 4 GB", zstd_claiming(4000000000ull, 1, 2838), "states a false size"},
      {"compressed stream stating more than it can hold", zstd_claiming(quint64(1) << 24, 1, 0),
       "states a false size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opened = fresh();
    QString error;
    EXPECT_NE(ProjectFileReader::read_bytes(c.file, *opened, &error), Status::OK);
    // The status is only checked to be a failure, so this text is what shows that the file was
    // refused for the intended reason.
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    EXPECT_TRUE(opened->layers.isEmpty());
    EXPECT_TRUE(opened->frames.isEmpty());
  }
}

// A stated size is checked before it is allocated, and running out of memory inside a reader is
// a refusal, not a crash. Run in a child whose address space is capped just above its use.
TEST_F(ProjectFileTest, ReadersNeitherAllocateAStatedSizeNorLetOutOfMemoryEscape) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator reserves address space of its own";
#else
  struct Case {
    const char* what;
    QByteArray file;
    Status status;
  } cases[] = {
      // 2,853 bytes stating 4,000,000,000: refused before anything is allocated.
      {"a lie beyond any bound", zstd_claiming(4000000000ull, 1, 2838), Status::CANT_OPEN},
      // Within the bounds, but more than this process may have: out of memory, caught.
      {"more than the memory left", zstd_claiming(quint64(1) << 30, 1, (1 << 15) + 100), Status::NO_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 saved = Project::max_document_image_bytes;
    // Raised to 8 GiB before the child starts, which inherits it, so that this limit isn't what
    // refuses either size. It is static and thus outlives the test, hence the restore after each
    // case.
    Project::max_document_image_bytes = qint64(8) << 30;
    const auto read_capped = [&c] {
      long pages = 0;
      QFile statm("/proc/self/statm");
      if (statm.open(QIODevice::ReadOnly)) pages = statm.readAll().split(' ').value(0).toLong();
      // The first number in statm is the process's total address space in pages. The cap is that
      // plus 256 MiB, enough for the reader's ordinary work.
      const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
      const rlimit limit{cap, cap};
      // Sets the hard limit as well, which an ordinary process can't raise again. This is why it
      // happens only inside the EXPECT_EXIT child.
      setrlimit(RLIMIT_AS, &limit);
      Project opened;
      QString error;
      const Status status = ProjectFileReader::read_bytes(c.file, opened, &error);
      const bool told = c.status != Status::NO_MEMORY || error == ProjectFileReader::out_of_memory_text();
      // Reports through the exit code, because a failed EXPECT in the child wouldn't reach the
      // parent. _Exit also skips destructors and exit handlers, which would otherwise run under
      // the memory cap.
      std::_Exit(status == c.status && told ? 0 : 1);
    };
    EXPECT_EXIT(read_capped(), ::testing::ExitedWithCode(0), "");
    Project::max_document_image_bytes = saved;
  }
#endif
}

// Whatever the writer writes opens again; a project the reader would refuse is not written.
TEST_F(ProjectFileTest, TheWriterWritesOnlyFilesItsReaderOpens) {
  QTemporaryDir dir;
  auto grouped = make_project(2, "pgpa", QSize(3, 2));
  grouped->layers[0]->parent = grouped->layers[1].get();
  auto fast = make_project(1, "p", QSize(1, 1));
  // Rates near the two ends of what a double can hold, to check that such a project can still be
  // saved and opened again.
  fast->set_fps(1e308);
  fast->frames[0]->set_duration(1e-300);
  const std::shared_ptr<Project> projects[] = {make_project(1, "p"), make_project(3, "pp", QSize(7, 5)),
                                               grouped, fast};
  for (const auto& project : projects) {
    const QString path = dir.filePath("p.kvl");
    ASSERT_EQ(ProjectFileWriter::write(*project, path, false), ProjectFileWriter::Status::OK);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto opened = fresh();
    QString error;
    EXPECT_EQ(ProjectFileReader::read_bytes(file.readAll(), *opened, &error), Status::OK)
        << error.toStdString();
    EXPECT_EQ(opened->layers.size(), project->layers.size());
  }
  QString error;
  const QString path = dir.filePath("empty.kvl");
  EXPECT_EQ(ProjectFileWriter::write(*fresh(), path, false, &error), ProjectFileWriter::Status::REFUSED);
  EXPECT_TRUE(error.contains("has no layers")) << error.toStdString();
  // The refusal has to come before the file is created, or a failed save would leave an empty one
  // behind.
  EXPECT_FALSE(QFile::exists(path));
}

// Rates from a file are clamped into what the interface offers, with a console line.
TEST_F(ProjectFileTest, RatesOutsideTheInterfacesRangeAreClamped) {
  // What goes into the document and what should come out. Values too small or too large end at the
  // nearest limit, while a negative rate is expected to open as 6 and a negative duration as 1.
  struct Case {
    double fps, want_fps, duration, want_duration;
  } cases[] = {
      {12, 12, 2, 2},
      {1e-300, Project::MIN_FPS, 1e-300, Frame::MIN_DURATION},
      {1e308, Project::MAX_FPS, 1e308, Frame::MAX_DURATION},
      {-1e308, 6, -5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    auto project = make_project(1, "p", QSize(2, 2));
    ProjectFileWriter::Entries entries;
    ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
    // The rates are changed in the document rather than through the project, so that they reach
    // the reader exactly as given here.
    QVariantMap doc = *Project::document_from_json(entries[0].second);
    doc["fps"] = c.fps;
    QVariantList frames = doc["frames"].toList();
    QVariantMap frame = frames[0].toMap();
    frame["duration"] = c.duration;
    // toList and toMap return copies, so each change must be stored back from the inside out:
    // frame into list, list into document.
    frames[0] = frame;
    doc["frames"] = frames;
    entries[0].second = Project::document_to_json(doc);
    auto opened = fresh();
    QString error;
    ASSERT_EQ(ProjectFileReader::read_bytes(pack(entries), *opened, &error), Status::OK)
        << error.toStdString();
    EXPECT_EQ(opened->fps(), c.want_fps);
    EXPECT_EQ(opened->frames[0]->duration, c.want_duration);
  }
}

// The cels whose pixels could not be read are named, so the opener can tell the user.
TEST_F(ProjectFileTest, UnreadableCelsAreListed) {
  auto project = make_project(2, "pp", QSize(4, 4));
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
  entries.removeIf([](const auto& e) { return e.first == "image_data/frames/1/layer_1"; });
  for (auto& e : entries)
    if (e.first == "image_data/frames/2/layer_2") e.second = QByteArray(10, 'x');
  auto opened = fresh();
  ASSERT_EQ(ProjectFileReader::read_bytes(pack(entries), *opened), Status::OK);
  // Entry names count from 1 and this list from 0: frame 1, layer 1 gives (0, 0), and frame 2,
  // layer 2 gives (1, 1). A missing entry and one of the wrong length, 10 bytes instead of 64, are
  // both listed, and the file still opens with OK.
  EXPECT_EQ(opened->unreadable_cels, (QList<QPoint>{QPoint(0, 0), QPoint(1, 1)}));
  // The same project without damage, to show that the list isn't filled for cels that are merely
  // blank.
  auto intact = fresh();
  ProjectFileWriter::Entries all;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, all), ProjectFileWriter::Status::OK);
  ASSERT_EQ(ProjectFileReader::read_bytes(pack(all), *intact), Status::OK);
  EXPECT_TRUE(intact->unreadable_cels.isEmpty());
}
