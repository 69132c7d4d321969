#pragma once

#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"

class TileMapMath;
class UndoSnapshot;

// A cel of a tilemap layer: a pixel cel whose image is divided into cells, each pointing at a tile
// of a shared tileset with optional flips and a transposition. The image is the real content;
// after each pixel edit update_tilemap re-derives the cells and the shared tiles from it.
//
// The cells live in a Grid object that the cels of one link set share (as they share the image).
// A grid counts its tile uses once, however many cels hold it.
class CelTileMap : public PixelCel, public TileMapCelInterface {
  Q_OBJECT
 public:
  // Bounds on untrusted cell coordinates and offsets, so that every pixel position fits an int.
  static constexpr int MAX_CELL_COORD = 65536;
  static constexpr int MAX_OFFSET = 1 << 24;

  // The cells in insertion order, found by coordinates through a hash.
  struct Grid {
    std::vector<QPoint> order;
    std::vector<Cell> cells;
    std::vector<int> updated_generation;  // the redraw generation a cell was last drawn in
    QHash<QPoint, int> where;
    quint64 handled_stamp = 0;  // the tileset change this grid was last renumbered for
    int generation = 1;
    bool reset_pending = false;
    int holders = 0;  // cels holding the grid; its uses are counted while it is held
    // The image state (QImage::cacheKey) after an AUTO pass left every cell equal to its tile;
    // 0 when unknown. Every write into a QImage changes its key, so an equal key proves the
    // pixels unchanged and the next AUTO pass a no-op.
    qint64 settled_key = 0;
    // Positions row by row (y, then x), built when cells were added since; cells only grow.
    std::vector<int> row_major;
    const std::vector<int>& rows_first();

    int size() const { return int(cells.size()); }
    Cell* find(QPoint coords);
    const Cell* find(QPoint coords) const;
    Cell& get(QPoint coords);  // added (empty) when missing
  };
  struct Content {
    std::shared_ptr<ImageExtended> image;
    std::shared_ptr<Grid> grid;
  };

  explicit CelTileMap(std::shared_ptr<TileSetCustom> tileset = nullptr,
                      std::shared_ptr<ImageExtended> image = nullptr, double opacity = 1.0);
  ~CelTileMap() override;

  std::shared_ptr<TileSetCustom> tileset;
  bool place_only_mode = false;
  QPoint prev_offset;
  // Live MANUAL edits: tile index -> (source cell, edit in the tile's own orientation).
  QHash<int, QPair<QPoint, QImage>> editing_images;

  const Grid& grid() const { return *_grid; }
  std::shared_ptr<Grid> shared_grid() const { return _grid; }

  QSize tile_size() const { return _tile_size; }
  void set_tile_size(QSize value);
  int tile_shape() const { return _tile_shape; }
  void set_tile_shape(int value);
  int tile_layout() const { return _tile_layout; }
  void set_tile_layout(int value);
  int tile_offset_axis() const { return _tile_offset_axis; }
  void set_tile_offset_axis(int value);
  void set_place_only_mode(bool value) { place_only_mode = value; }

  void set_tileset(std::shared_ptr<TileSetCustom> new_tileset, bool reset_indices = true);
  void change_offset(QPoint new_offset) override;
  Cell& get_cell_at(QPoint coords);
  int get_cell_index_at_coords(QPoint pixel);
  QImage get_image_portion(const QRect& rect, const QImage* source = nullptr,
                           bool force_disable_clip = false) const;
  static QImage transform_tile(const QImage& tile, bool flip_h, bool flip_v, bool transpose,
                               bool reverse = false);
  void update_cel_portions(bool skip_zeros = false);
  void queue_update_cel_portions(bool skip_zeroes = false);
  void re_order_tilemap() override;
  // Clears the image and draws every cell again, also those drawn earlier in this frame (a tile's
  // pixels changed under its cells).
  void redraw_all_cells();
  void bucket_fill(QPoint start, int index, const std::function<void(QPoint, int)>& visit) override;
  int tile_index_at(QPoint pixel) const override;
  TileMapMath create_tilemap_layer_node() const;
  void find_times_used_of_tiles();
  // Fills both snapshots under this cel for a whole-image operation whose result is `source`.
  // cell_shift moves the cells by whole tiles with the content (centring); scale_own_tile_size
  // lets the cel's own tile size follow the size ratio (a scale, not a crop or canvas resize).
  void serialize_undo_data_source_image(const std::shared_ptr<BaseCel>& self, const QImage& source,
                                        UndoSnapshot& redo, UndoSnapshot& undo, QPoint new_offset = QPoint(),
                                        bool affect_tileset = false, int interpolation = 0,
                                        QPoint cell_shift = QPoint(), bool scale_own_tile_size = true);
  // The restore of an undo record as one step: own tile size, offset, cells, tileset.
  std::function<void()> restore_step(const QVariantMap& record);
  QVariantMap serialize_undo_data(bool skip_tileset_undo) const;
  void update_tilemap(TileEditingMode mode, const QImage& source);

  // --- TileMapCelInterface ---
  QHash<QPoint, Cell> cells() const override;
  QPoint get_pixel_coords(QPoint cell_coords) const override;
  QSize get_tile_size() const override;
  TileShape get_tile_shape() const override;
  TileOffsetAxis get_tile_offset_axis() const override;
  QPoint offset() const override { return _offset; }
  TileSetCustom* get_tileset() const override { return tileset.get(); }
  bool is_place_only() const override { return place_only_mode; }
  QVariantMap serialize_undo_data() const override { return serialize_undo_data(false); }
  void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) override;
  void update_tilemap(TileEditingMode mode) override;
  CellColumns get_selected_cells(const SelectionMap& map, const QRect& rect) const override;
  CellColumns resize_selection(const CellColumns& cells, int columns, int rows) const override;
  void apply_resizing_to_image(QImage& image, const CellColumns& cells, const QRect& rect,
                               bool confirmed) override;
  void re_index_all_cells(bool set_invisible_to_zero) override;
  void re_index_all_cells(bool set_invisible_to_zero, const QImage& source);
  QPoint get_cell_position(QPoint pixel) const override;
  using TileMapCelInterface::set_index;
  void set_index(QPoint cell_coords, int index, bool flip_h, bool flip_v, bool transpose) override;

  // --- Cel ---
  CelContent get_content() override;
  void set_content(const CelContent& content, std::shared_ptr<CelTexture> texture = nullptr) override;
  CelContent create_empty_content() override;
  CelContent copy_content() override;
  std::shared_ptr<BaseCel> duplicate_cel() override;
  void update_texture(bool undo = false) override;
  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  QString get_class_name() const override { return QStringLiteral("CelTileMap"); }

  // Packed cell records of undo data: per cell x, y, index (int32) and the flags.
  static QByteArray pack_cells(const Grid& grid);

 private:
  struct Portion;
  Portion _portion(QPoint coords, const QImage& source, bool clip) const;
  bool _clip_enabled() const;
  QImage _mask(QPoint coords, QSize size, bool clip) const;
  void _resize_cells(QSize new_size, bool reset_indices = true);
  void _draw_cell(QImage& target, const QImage& tile_image, QPoint coords);
  const QImage& _transformed(int index, const Cell& cell);
  bool _tiles_equal(const Cell& cell, const Portion& portion, const QImage& tile_image) const;
  bool _update_cell(int position, int prev_index = -1);
  void _re_index_cells_after_index(int index, bool decrease, int skip_position = -1);
  void _deserialize_cell_data(const QByteArray& packed, bool resize);
  bool _holds_cells(const QByteArray& packed) const;
  void _hold_grid(std::shared_ptr<Grid> grid);
  void _release_grid();
  void _add_uses(const Grid& grid, int sign);
  void _handle_auto(int position, const Portion& portion, int count_before);
  void _handle_manual(int position, const Portion& portion, QList<int>& replaced);
  void _handle_stack(int position, const Portion& portion);
  void _second_pass(const QImage& source);
  // The portion in its tile's own orientation (the cell's flags undone), in a reused image.
  const QImage& _turned_back(const Portion& portion, const Cell& cell);
  void _changed_tiles();  // tiles of the tileset changed: cached transforms are stale
  bool _skip_signal(BaseCel* cel);
  void _on_tile_added(BaseCel* cel, int index);
  void _on_tile_removed(BaseCel* cel, int index);
  void _on_tile_replaced(BaseCel* cel, int index);
  void _before_tileset_change();
  void _finish_pixels();
  void _set_count(int index, int delta);
  void _unsettle() { _grid->settled_key = 0; }
  void _sort_positions(std::vector<int>& positions) const;

  std::shared_ptr<Grid> _grid;
  QSize _tile_size = QSize(16, 16);
  int _tile_shape = SQUARE;
  int _tile_layout = 5;
  int _tile_offset_axis = HORIZONTAL;
  QPoint _offset;
  bool _pending_redraw = false;
  bool _pixels_changed = false;
  QHash<quint64, QImage> _transform_cache;
  QImage _scratch;
  QList<QMetaObject::Connection> _connections;
};
