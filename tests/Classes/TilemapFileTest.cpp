/*
 * Checks that a project with tilemap layers survives being saved and opened. build_project
 * assembles a reference project, ProjectFileWriter turns it into named entries, pack zips them,
 * and open reads the bytes into a new project. The first test opens the stored archive, inspects
 * it, builds its entries again and compares them with the stored ones. The second spoils the
 * entries before packing and checks the values the reader settles on.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"
#include "TestSupport/TestPaths.h"

using Status = ProjectFileReader::Status;
using Cell = TileMapCelInterface::Cell;

namespace {

const char* const kFile = "kvl/tilemaps.kvl";

// Gives null when the cel is not a tilemap. The project keeps ownership, so the pointer is good
// only while the project and that cel live; callers here dereference it unchecked and must name a
// tilemap layer.
CelTileMap* tilemap(Project& p, int frame, int layer) {
  return dynamic_cast<CelTileMap*>(p.frames[frame]->cels[layer].get());
}

// QRect's bottom and right are the last row and column inside the rectangle, hence the <= in both
// loops.
void paint(CelTileMap& c, QRect rect, QColor colour) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) c.image()->image.setPixelColor(x, y, colour);
}

// Two tilemap layers over one tileset of 8 x 8 tiles: layer 1 with its two frames linked, drawn
// in AUTO mode; layer 2 place-only with its own geometry, an offset grid, transformed cells at
// negative coordinates; plus a tile of another size, as the tiles panel can make one.
std::shared_ptr<Project> build_project() {
  auto project = model_test::make_project(2, "p", QSize(32, 16));
  auto tileset = std::make_shared<TileSetCustom>(QSize(8, 8), "Ground");
  auto linked = std::make_shared<LayerTileMap>(project.get(), tileset);
  auto placed = std::make_shared<LayerTileMap>(project.get(), tileset);
  placed->place_only_mode = true;
  placed->tile_size = QSize(16, 8);
  placed->tile_shape = TileSetCustom::HEXAGON;
  placed->tile_offset_axis = TileSetCustom::VERTICAL;
  for (const auto& layer :
       {std::static_pointer_cast<BaseLayer>(linked), std::static_pointer_cast<BaseLayer>(placed)}) {
    // The size before the append is the new layer's position; one layer already exists, so these
    // become 1 and 2. Each frame gets a cel at the same time, which keeps cel and layer indexes in
    // step.
    layer->index = int(project->layers.size());
    project->layers.append(layer);
    for (auto& frame : project->frames) frame->cels.append(layer->new_empty_cel());
  }
  // Both cels join one link set, then frame 1's cel is handed the content and texture of frame
  // 0's, so the two frames show one grid.
  auto set = std::make_shared<CelLinkSet>();
  linked->link_cel(project->frames[0]->cels[1].get(), set);
  linked->link_cel(project->frames[1]->cels[1].get(), set);
  project->frames[1]->cels[1]->set_content(project->frames[0]->cels[1]->get_content(),
                                           project->frames[0]->cels[1]->image_texture);
  CelTileMap& drawn = *tilemap(*project, 0, 1);
  {
    // The edit covers both linked cels and lives in its own block, so it has ended before cells
    // are set by hand below.
    PixelEdit edit(*project, "Draw", {project->frames[0]->cels[1], project->frames[1]->cels[1]});
    edit.set_tile_editing_mode(TileMapCelInterface::AUTO);
    // At 8 x 8 pixels a tile, the red area covers cells (0, 0) to (2, 0), three equal pictures
    // that share tile 1. The green cell (3, 1) with its white pixel becomes tile 2.
    paint(drawn, QRect(0, 0, 24, 8), QColor(200, 30, 30));
    paint(drawn, QRect(24, 8, 8, 8), QColor(30, 200, 30));
    drawn.image()->image.setPixelColor(25, 9, Qt::white);
    edit.commit();
  }
  for (int f = 0; f < 2; ++f) {
    CelTileMap& own = *tilemap(*project, f, 2);
    own.change_offset(QPoint(5, 0));
    // The three flags are horizontal flip, vertical flip and transpose: this cell later reads
    // "2HT" and the next one "1V".
    own.set_index(QPoint(-1, 0), 2, true, false, true);
    own.set_index(QPoint(1, 1), 1, false, true, false);
  }
  // Becomes tile 3. No cell points to it, so its use count must come back as 0.
  QImage odd(12, 6, QImage::Format_RGBA8888);
  odd.fill(QColor(1, 2, 3, 4));
  tileset->add_tile(odd, nullptr, 0);
  return project;
}

// A missing entry gives empty bytes, the same as an entry that is empty.
QByteArray entry(const ProjectFileWriter::Entries& entries, const QString& name) {
  for (const auto& [n, data] : entries)
    if (n == name) return data;
  return QByteArray();
}

// Returns the bytes read back from disk, so the caller tests what was really written; the commit
// has to come before that read.
QByteArray pack(const ProjectFileWriter::Entries& entries, const QString& path) {
  ZipWriter writer(path);
  for (const auto& [name, data] : entries) writer.add_entry(name, data);
  EXPECT_TRUE(writer.commit());
  return kavlen_test::read_all(path);
}

// Starts from a project without frames, so its content comes from the bytes. A status of OK is
// expected even for damaged records, and a failure is reported without stopping the caller.
std::shared_ptr<Project> open(const QByteArray& bytes) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "opened");
  QString error;
  EXPECT_EQ(ProjectFileReader::read_bytes(bytes, *project, &error), Status::OK) << error.toStdString();
  return project;
}

QVariantMap tilemap_parts(Project& project) {
  const QVariantMap doc = project.serialize();
  return {
      {"tilesets", doc.value("tilesets")}, {"layers", doc.value("layers")}, {"frames", doc.value("frames")}};
}

// Global state is reset before and after each test so that none sees another's leftovers. The
// scheduler is a member and thus new for each test.
class TilemapFileTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  FrameScheduler scheduler;
};

TEST_F(TilemapFileTest, TheStoredProjectSavesBackTheSameDocumentAndTiles) {
  const QString path = kavlen_test::data_path(kFile);
  // With this variable set, the stored file is rebuilt from build_project first and the test then
  // runs against it. Otherwise the file stays as it is, so a change in the written form shows up
  // as a difference.
  if (qEnvironmentVariableIsSet("KAVLEN_WRITE_TEST_DATA")) {
    ProjectFileWriter::Entries entries;
    ASSERT_EQ(ProjectFileWriter::build_entries(*build_project(), false, entries),
              ProjectFileWriter::Status::OK);
    pack(entries, path);
  }
  const QByteArray bytes = kavlen_test::read_all(path);
  ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
  auto opened = open(bytes);
  scheduler.drain();
  ASSERT_EQ(opened->tilesets.size(), 1);
  const TileSetCustom& tileset = *opened->tilesets[0];
  ASSERT_EQ(tileset.tile_count(), 4);
  EXPECT_EQ(tileset.tile_image(3).size(), QSize(12, 6)) << "a tile of another size keeps its size";
  EXPECT_EQ(tileset.tile_image(3).pixelColor(0, 0), QColor(1, 2, 3, 4));
  // Uses: the linked grid once (3 cells of tile 1, 1 of tile 2), both place-only grids.
  EXPECT_EQ(tileset.tile(1).times_used, 3 + 2);
  // Each frame's place-only grid holds one cell of tile 1 and one of tile 2, giving 5 and 3 uses.
  // Counting the linked grid once per frame would give 8 and 4.
  EXPECT_EQ(tileset.tile(2).times_used, 1 + 2);
  EXPECT_EQ(tileset.tile(3).times_used, 0);

  auto* layer = dynamic_cast<LayerTileMap*>(opened->layers[2].get());
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->place_only_mode);
  EXPECT_EQ(layer->tile_size, QSize(16, 8));
  EXPECT_EQ(layer->tile_shape, TileSetCustom::HEXAGON);
  EXPECT_EQ(layer->tile_offset_axis, TileSetCustom::VERTICAL);
  CelTileMap& placed = *tilemap(*opened, 1, 2);
  EXPECT_TRUE(placed.place_only_mode);
  EXPECT_EQ(placed.get_tile_size(), QSize(16, 8));
  EXPECT_EQ(placed.offset(), QPoint(5, 0));
  const Cell cell = placed.get_cell_at(QPoint(-1, 0));
  EXPECT_EQ(cell.text(), "2HT");
  EXPECT_EQ(placed.get_cell_at(QPoint(1, 1)).text(), "1V");
  EXPECT_EQ(&tilemap(*opened, 0, 1)->grid(), &tilemap(*opened, 1, 1)->grid()) << "linked cels share the grid";

  ProjectFileWriter::Entries original, again;
  {
    ZipArchive archive;
    ASSERT_TRUE(archive.open_buffer(bytes));
    // An entry that cannot be read is kept as empty bytes, so it surfaces in the comparison below.
    for (const auto& e : archive.entries())
      original.append({e.name, archive.read_entry(e.name, 1 << 24).value_or(QByteArray())});
  }
  ASSERT_EQ(ProjectFileWriter::build_entries(*opened, false, again), ProjectFileWriter::Status::OK);
  int tiles = 0;
  for (const auto& [name, data] : again) {
    // Only tile and frame image entries are compared byte for byte; data.json is compared further
    // down by parsed value, where formatting does not matter.
    if (!name.startsWith("tilesets/") && !name.startsWith("image_data/frames/")) continue;
    tiles += name.startsWith("tilesets/") ? 1 : 0;
    EXPECT_EQ(data, entry(original, name)) << name.toStdString();
  }
  // Guards the loop above, which would pass without comparing a single tile if no tileset entries
  // were written.
  EXPECT_EQ(tiles, 4);
  const QVariantMap stored = QJsonDocument::fromJson(entry(original, "data.json")).object().toVariantMap();
  const QVariantMap resaved = QJsonDocument::fromJson(entry(again, "data.json")).object().toVariantMap();
  for (const char* key : {"tilesets", "layers", "frames"})
    EXPECT_EQ(stored.value(key), resaved.value(key)) << key;
}

TEST_F(TilemapFileTest, DamagedRecordsOpenWhatCanBeRead) {
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*build_project(), false, entries),
            ProjectFileWriter::Status::OK);
  QVariantMap doc = QJsonDocument::fromJson(entry(entries, "data.json")).object().toVariantMap();
  // toList and toMap return copies, so each changed part has to be stored back into its parent,
  // from the inside out, or the damage would not reach the document.
  QVariantList tilesets = doc["tilesets"].toList();
  QVariantMap set = tilesets[0].toMap();
  QVariantMap data = set["tile_data"].toMap();
  data["one"] = QVariantMap{};
  data["1"] = QVariantMap{{"probability", -1}, {"times_used", 1}};
  set["tile_data"] = data;
  tilesets[0] = set;
  doc["tilesets"] = tilesets;
  QVariantList layers = doc["layers"].toList();
  QVariantMap placed = layers[2].toMap();
  // Each side is brought into range by itself: 0 becomes 1 and 99999 becomes 16384, as checked
  // below.
  placed["tile_size"] = "(0, 99999)";
  placed["tile_shape"] = 0;
  layers[2] = placed;
  doc["layers"] = layers;
  QVariantList frames = doc["frames"].toList();
  QVariantMap frame = frames[0].toMap();
  QVariantList cels = frame["cels"].toList();
  QVariantMap cel = cels[2].toMap();
  QVariantMap cells = cel["cell_data"].toMap();
  // The first cell sits at the largest int, where adding an offset or multiplying by a tile width
  // could overflow. The second key lacks its closing bracket and is no valid coordinate.
  cells["(2147483647, 0)"] = QVariantMap{{"index", 1}};
  cells["(1, 1"] = QVariantMap{{"index", 1}};
  cel["cell_data"] = cells;
  cel["offset"] = "(99999999, 0)";
  cels[2] = cel;
  frame["cels"] = cels;
  frames[0] = frame;
  doc["frames"] = frames;
  for (auto& [name, bytes] : entries) {
    if (name == "data.json") bytes = QJsonDocument::fromVariant(doc).toJson();
  }
  // One tile entry is missing: that tile is transparent.
  entries.removeIf([](const auto& e) { return e.first == "tilesets/0/1"; });
  QTemporaryDir dir;
  auto opened = open(pack(entries, dir.filePath("x.kvl")));
  ASSERT_EQ(opened->tilesets.size(), 1);
  const TileSetCustom& tileset = *opened->tilesets[0];
  EXPECT_DOUBLE_EQ(tileset.tile(1).probability, 0.0);
  EXPECT_EQ(tileset.tile_image(1).pixelColor(0, 0).alpha(), 0);
  auto* layer = dynamic_cast<LayerTileMap*>(opened->layers[2].get());
  EXPECT_EQ(layer->tile_size, QSize(1, 16384));
  CelTileMap& c = *tilemap(*opened, 0, 2);
  EXPECT_LE(qAbs(c.offset().x()), CelTileMap::MAX_OFFSET);
  // Every cell's pixel position fits an int.
  for (const QPoint& coords : c.grid().order) {
    // Worked out in 64 bits, because in int the product could overflow before the check saw it.
    // The bound of 2^30 is about half of what an int can hold.
    const qint64 x = qint64(coords.x()) * c.get_tile_size().width() + c.offset().x();
    EXPECT_LT(qAbs(x), qint64(1) << 30);
  }
}

}  // namespace
