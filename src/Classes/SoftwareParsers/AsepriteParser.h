#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "Classes/FileFormats.h"

class BinaryReader;
class Project;

// Reads Aseprite sprites (".ase", ".aseprite") into a new project that is in no list yet.
// The file is untrusted: every size, count and offset is checked against what the file holds,
// each chunk is read inside its stated size, and a damaged file opens what could be read with
// console messages, or fails with a reason.
class AsepriteParser {
 public:
  static constexpr int BASE_CEL_CHUNK_SIZE = 22;
  static constexpr int IMAGE_CEL_CHUNK_SIZE = BASE_CEL_CHUNK_SIZE + 4;
  static constexpr int TILEMAP_CEL_CHUNK_SIZE = BASE_CEL_CHUNK_SIZE + 32;
  // Property lists and maps nest at most this deep.
  static constexpr int MAX_VARIANT_DEPTH = 32;

  enum ChunkTypes {
    OLD_PALETTE_1 = 0x0004,
    OLD_PALETTE_2 = 0x0011,
    LAYER = 0x2004,
    CEL = 0x2005,
    CEL_EXTRA = 0x2006,
    COLOR_PROFILE = 0x2007,
    EXTERNAL_FILES = 0x2008,
    MASK = 0x2016,
    PATH = 0x2017,
    TAGS = 0x2018,
    PALETTE = 0x2019,
    USER_DATA = 0x2020,
    SLICE = 0x2022,
    TILESET = 0x2023,
  };

  enum AsepriteBlendMode {
    NORMAL = 0,
    MULTIPLY,
    SCREEN,
    OVERLAY,
    DARKEN,
    LIGHTEN,
    COLOR_DODGE,
    COLOR_BURN,
    HARD_LIGHT,
    SOFT_LIGHT,
    DIFFERENCE,
    EXCLUSION,
    HUE,
    SATURATION,
    COLOR,
    LUMINOSITY,
    ADD,
    SUBTRACT,
    DIVIDE,
  };

  // Tile data as the file holds it. The project has no tilemap layers yet: their cels open as
  // pixel cels with the tiles painted in (paint_tilemap_cel), and these records keep what tilemap
  // layers will be built from.
  struct TileCell {
    int index = 0;  // 0 is the file's empty tile
    bool flip_h = false, flip_v = false, transpose = false;
  };
  struct TilesetRecord {
    QString name;
    QSize tile_size;
    QList<QImage> tiles;  // RGBA8888, or Grayscale8 index codes in an indexed file
  };
  struct TilemapCelRecord {
    int frame = 0, layer = 0, tileset = 0;
    QPoint offset;  // of the tile grid, in canvas pixels
    int columns = 0, rows = 0;
    QList<TileCell> cells;  // row by row from the top
  };

  struct Result {
    // Null when nothing opens; error then says why.
    std::shared_ptr<Project> project;
    QString error;
    // What was damaged or left out; also written to the console.
    QStringList messages;
    // Every tileset in file order (a damaged one empty, so that indices hold), the tileset of each
    // tilemap layer by layer index, and every tilemap cel that was read.
    QList<TilesetRecord> tilesets;
    QHash<int, int> tileset_of_layer;
    QList<TilemapCelRecord> tilemap_cels;
  };

  // The tile with the cell's flags applied: transposed first, then flipped.
  static QImage transform_tile(const QImage& tile, const TileCell& cell);
  // Paints the cel's tiles into image (canvas-sized, of the tiles' format) at the grid offset;
  // indices outside the tileset paint nothing.
  static void paint_tilemap_cel(QImage& image, const TilesetRecord& tileset, const TilemapCelRecord& cel);

  // path names the project and its save path; bytes are the file's content.
  static Result parse(const QByteArray& bytes, const QString& path);
  static Result open_aseprite_file(const QString& path);

  static QString parse_aseprite_string(BinaryReader& file);
  // One property value of the type code; an invalid value (and a failed reader) when it cannot be
  // read within the data or nests deeper than MAX_VARIANT_DEPTH.
  static QVariant parse_aseprite_variant(BinaryReader& file, int type, int depth = 0);
  static int match_blend_modes(int mode);
  // The child-level marks of the layers become the group tree; the layers are renumbered.
  static void organize_layer_child_levels(Project& project);
};

// The registration of the reader in FileFormats.
class AsepriteFileReader : public FileReader {
 public:
  ReadResult read(const ReadRequest& request) override;
};
