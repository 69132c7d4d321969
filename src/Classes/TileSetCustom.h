#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class BaseCel;
class LayerTileMap;
class Project;

// A project-level list of equally sized tile images shared by tilemap layers and their cels. Held
// by std::shared_ptr (the project's list, layers, cels, undo steps), no QObject parent.
//
// Tile images are shared objects: undo restores write into the very same QImage objects, so every
// holder sees the restored pixels. A hash of every tile's bytes is kept beside the list, so that
// looking a portion up costs one hash and, on a hit, one comparison.
class TileSetCustom : public QObject {
  Q_OBJECT
 public:
  using TileImage = std::shared_ptr<QImage>;
  enum TileShape { SQUARE = 0, ISOMETRIC = 1, HEXAGON = 3 };
  enum TileOffsetAxis { HORIZONTAL = 0, VERTICAL = 1 };
  // The bound on tile sides in files and operations.
  static constexpr int MAX_TILE_SIDE = 16384;

  struct Tile {
    TileImage image;
    int times_used = 1;
    double probability = 1.0;
    QString user_data;
    bool can_be_removed() const { return times_used <= 0; }
    QVariantMap serialize() const;
    void deserialize(const QVariantMap& record, bool skip_times_used = false);
  };

  // The plain description of the tileset as the platform's tile-set resource.
  struct EngineTileset {
    QSize tile_size;
    int tile_shape = SQUARE;
    int tile_offset_axis = HORIZONTAL;
    QImage atlas;  // null when only the empty tile exists
    QSize texture_region_size;
    QList<QPoint> tile_positions;  // one per atlas grid position, row by row
  };

  explicit TileSetCustom(QSize tile_size, const QString& name = QString(), int tile_shape = SQUARE,
                         bool add_empty_tile = true);

  QString name;
  QSize tile_size;
  int tile_shape = SQUARE;
  int tile_offset_axis = HORIZONTAL;

  const QList<Tile>& tiles() const { return _tiles; }
  int tile_count() const { return int(_tiles.size()); }
  // Writable: the tile's pixel chunk counts as changed for the next undo snapshot.
  Tile& tile(int index) {
    _touch(index);
    return _tiles[index];
  }
  const Tile& tile(int index) const { return _tiles[index]; }
  // The tile image, or tile 0's when the index is out of range.
  const QImage& tile_image(int index) const;
  // Counts changes of the tile list (insertions and removals); cels use it to renumber each
  // shared grid once per change.
  quint64 change_stamp() const { return _change_stamp; }

  std::shared_ptr<TileSetCustom> duplicate() const;
  void add_tile(const QImage& image, BaseCel* cel = nullptr, int times_used = 1);
  void insert_tile(const QImage& image, int position, BaseCel* cel = nullptr);
  bool unuse_tile_at_index(int index, BaseCel* cel = nullptr);
  void remove_tile_at_index(int index, BaseCel* cel = nullptr);
  void replace_tile_at(const QImage& image, int index, BaseCel* cel = nullptr);
  // The same with `rect` of `source`, written into the tile's image without an image between.
  void replace_tile_portion(const QImage& source, const QRect& rect, int index, BaseCel* cel = nullptr);
  int find_tile(const QImage& image) const;
  // The lowest index whose bytes equal `rect` of `source` (rows compared in place; rect inside
  // source), or -1.
  int find_tile_portion(const QImage& source, const QRect& rect) const;
  bool remove_unused_tiles(BaseCel* cel = nullptr);
  void handle_project_resize(QPointF factor, int interpolation);
  QString get_text_info(int tileset_index) const;
  QList<LayerTileMap*> find_using_layers(const Project& project) const;
  int pick_random_tile(QList<int>& selected_tiles);
  // Reseeds the random pick (tests, reproducible runs).
  void seed_random(quint32 seed) { _random.seed(seed); }
  QImage create_image_atlas(int rows = 1, bool skip_first = true) const;
  EngineTileset create_engine_tileset(int rows = 1) const;
  EngineTileset create_engine_tileset(int rows, int shape, QSize size) const;

  // The tile list at one moment: the records and the pixels, both implicitly shared, so a
  // snapshot copies no pixels and keeps only the buffers that later change. The pixels lie in
  // chunks that the next snapshot shares where no tile of the chunk changed its buffer.
  struct Snapshot {
    static constexpr qsizetype CHUNK = 64;
    QList<Tile> tiles;
    std::vector<std::shared_ptr<const QList<QImage>>> chunks;
    std::vector<quint64> stamps;  // the tileset's change stamp of each chunk when it was taken
    qsizetype pixel_count() const;
    QImage pixels(qsizetype index) const;
  };
  using SnapshotPtr = std::shared_ptr<const Snapshot>;

  QVariantMap serialize() const;
  void deserialize(const QVariantMap& record);
  QVariantMap serialize_undo_data() const;
  void deserialize_undo_data(const QVariantMap& data, BaseCel* cel = nullptr);
  // The loader: tiles without record up to `count` (use count 0), or the list cut to `count`.
  void reserve_tiles(int count);
  void truncate_tiles(int count);
  // After the loader put every tile image in place (or any outside write into tile images).
  void rehash_tiles();

  // Byte hash of a rectangle of an image, rows read in place.
  static size_t hash_rows(const QImage& image, const QRect& rect);
  // Whether `rect` of `source` holds the same bytes as `tile` (same format, tile the rect's size).
  static bool rows_equal(const QImage& source, const QRect& rect, const QImage& tile);

  static QString vector_text(QPoint value);
  static std::optional<QPoint> parse_vector(const QString& text);

 signals:
  void updated();
  void tile_added(BaseCel* cel, int index);
  void tile_removed(BaseCel* cel, int index);
  void tile_replaced(BaseCel* cel, int index);
  void resized_content();

 private:
  void _rebuild_lookup();
  bool _holds(const Snapshot& snapshot) const;
  // Pixel chunks of the tile list change their stamp with every write the tileset knows of
  // (its own, those through tile(), and outside writes announced by rehash_tiles()).
  void _touch(qsizetype index);
  void _touch_from(qsizetype index);
  quint64 _chunk_stamp(size_t chunk) const { return chunk < _chunk_stamps.size() ? _chunk_stamps[chunk] : 0; }
  void _hash_tile(int index);
  QImage _empty_tile() const;

  QList<Tile> _tiles;
  std::vector<size_t> _hashes;
  QMultiHash<size_t, int> _lookup;
  quint64 _change_stamp = 0;
  mutable SnapshotPtr _last_snapshot;
  std::vector<quint64> _chunk_stamps;
  quint64 _chunk_counter = 0;
  bool _resize_guard = false;
  std::mt19937 _random{std::random_device{}()};
};

Q_DECLARE_METATYPE(TileSetCustom::TileImage)
Q_DECLARE_METATYPE(TileSetCustom::SnapshotPtr)
