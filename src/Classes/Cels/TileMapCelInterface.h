#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>

#include "Classes/Cels/TilePlacementNotifier.h"

class SelectionMap;
class TileSetCustom;
class UndoRedo;

// What the pixel-edit undo protocol needs of a tilemap cel. The tilemap cel class (a PixelCel)
// implements it; the project finds tilemap cels by casting to it, so the model needs nothing
// else of the tilemap layers.
class TileMapCelInterface {
 public:
  enum TileEditingMode { MANUAL, AUTO, STACK };

  // The application-wide tile placement state, read by every tilemap cel, the tools and the
  // project: whether tiles are being placed (then a stroke does not touch the other cels of the
  // tileset), the editing mode, the selected tiles and the transformation of placed tiles. The
  // setters tell the tools through notifier(); a plain assignment (tests) tells nobody.
  static inline bool placing_tiles = false;
  static inline TileEditingMode tile_editing_mode = AUTO;
  static inline QList<int> selected_tiles = {0};
  static inline bool is_flipped_h = false;
  static inline bool is_flipped_v = false;
  static inline bool is_transposed = false;
  static TilePlacementNotifier& notifier() {
    static TilePlacementNotifier one;
    return one;
  }
  static void set_placing_tiles(bool value) {
    placing_tiles = value;
    emit notifier().placement_changed();
  }
  static void set_tile_editing_mode(TileEditingMode mode) {
    tile_editing_mode = mode;
    emit notifier().placement_changed();
  }
  static void set_selected_tile_index(int index) {
    selected_tiles = {index};
    emit notifier().placement_changed();
  }
  static void set_placement_flags(bool flip_h, bool flip_v, bool transpose) {
    is_flipped_h = flip_h;
    is_flipped_v = flip_v;
    is_transposed = transpose;
    emit notifier().placement_changed();
  }

  // The eight placement states (flip_h, flip_v, transpose): 0-3 turn the tile counter-clockwise
  // by quarter turns, 4-7 do the same to the mirrored tile.
  struct Placement {
    bool flip_h, flip_v, transpose;
    bool operator==(const Placement&) const = default;
  };
  static constexpr std::array<Placement, 8> ROTATION_MATRIX{{{false, false, false},
                                                             {false, true, true},
                                                             {true, true, false},
                                                             {true, false, true},
                                                             {true, false, false},
                                                             {false, false, true},
                                                             {false, true, false},
                                                             {true, true, true}}};
  // The state a quarter turn away from `from`, staying in its ring of four.
  static Placement rotated(Placement from, bool clockwise) {
    int i = 0;
    while (i < 8 && !(ROTATION_MATRIX[size_t(i)] == from)) ++i;
    if (i == 8) i = 0;
    const int step = clockwise ? 3 : 1;  // (i - 1) mod 4 or (i + 1) mod 4
    return ROTATION_MATRIX[size_t((i / 4) * 4 + (i % 4 + step) % 4)];
  }
  // Turns the placement flags a quarter turn and tells the tools.
  static void rotate_placement(bool clockwise) {
    const Placement next = rotated({is_flipped_h, is_flipped_v, is_transposed}, clockwise);
    set_placement_flags(next.flip_h, next.flip_v, next.transpose);
  }

  enum TileShape { SQUARE, ISOMETRIC, HALF_OFFSET_SQUARE, HEXAGON };
  enum TileOffsetAxis { HORIZONTAL, VERTICAL };

  // One cell of the tile grid.
  struct Cell {
    int index = 0;  // 0: the empty tile
    bool flip_h = false;
    bool flip_v = false;
    bool transpose = false;
    bool operator==(const Cell&) const = default;
    // The index followed by "H", "V" and "T" for the set flags.
    QString text() const {
      QString out = QString::number(index);
      if (flip_h) out += QLatin1Char('H');
      if (flip_v) out += QLatin1Char('V');
      if (transpose) out += QLatin1Char('T');
      return out;
    }
  };

  virtual ~TileMapCelInterface() = default;

  // What the canvas overlays read (tile indices, the first grid's override). The defaults stand
  // for a cel without cells; the tilemap cel class gives its own.
  virtual QHash<QPoint, Cell> cells() const { return {}; }
  // The cell's top-left canvas pixel.
  virtual QPoint get_pixel_coords(QPoint cell_coords) const {
    const QSize size = get_tile_size();
    return QPoint(cell_coords.x() * size.width(), cell_coords.y() * size.height()) + offset();
  }
  virtual QSize get_tile_size() const { return QSize(); }
  virtual TileShape get_tile_shape() const { return SQUARE; }
  virtual TileOffsetAxis get_tile_offset_axis() const { return HORIZONTAL; }
  // The tile grid's origin in the cel.
  virtual QPoint offset() const { return QPoint(); }

  virtual TileSetCustom* get_tileset() const = 0;
  // Place-only cels are only ever rendered from their cells (effects leave them alone).
  virtual bool is_place_only() const { return false; }
  // {"cell_data", "tileset", "resize"}.
  virtual QVariantMap serialize_undo_data() const = 0;
  // Without the tileset's snapshot when asked (another cel of the same snapshot holds it).
  virtual QVariantMap serialize_undo_data(bool skip_tileset_undo) const {
    (void)skip_tileset_undo;
    return serialize_undo_data();
  }
  // Registers the restore of `record` as an undo step (undo true) or a do step of the open action.
  virtual void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) = 0;
  // Derives the cells (and tiles) again from the cel's pixels.
  virtual void update_tilemap(TileEditingMode mode) = 0;

  // --- What the selection's transform and delete use while tiles are placed ---
  // The defaults stand for a cel without cells: nothing is taken, moved or painted.
  using CellColumns = QList<QList<Cell>>;
  // The cell records under the selected tile positions of `map` within `rect` (canvas pixels),
  // column by column; empty records where nothing is selected.
  virtual CellColumns get_selected_cells(const SelectionMap& map, const QRect& rect) const {
    (void)map;
    (void)rect;
    return {};
  }
  // A grid of columns x rows from `cells` that keeps the first and last column and row and
  // repeats the middle ones.
  virtual CellColumns resize_selection(const CellColumns& cells, int columns, int rows) const {
    (void)columns;
    (void)rows;
    return cells;
  }
  // Paints the tile images of `cells` into `image` (the grid's top-left at `rect`'s position in
  // canvas pixels); `confirmed` also places the cells in the cel.
  virtual void apply_resizing_to_image(QImage& image, const CellColumns& cells, const QRect& rect,
                                       bool confirmed) {
    (void)image;
    (void)cells;
    (void)rect;
    (void)confirmed;
  }
  // Every cell takes its index again from the tileset; invisible ones 0 when asked.
  virtual void re_index_all_cells(bool set_invisible_to_zero) { (void)set_invisible_to_zero; }
  // The cell holding a canvas pixel.
  virtual QPoint get_cell_position(QPoint pixel) const {
    const QSize size = get_tile_size();
    if (size.width() <= 0 || size.height() <= 0) return QPoint();
    const QPoint p = pixel - offset();
    auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return QPoint(floor_div(p.x(), size.width()), floor_div(p.y(), size.height()));
  }
  // The tile index of the cell holding a canvas pixel (0 outside the grid).
  virtual int tile_index_at(QPoint pixel) const {
    return cells().value(get_cell_position(pixel)).index;
  }
  // Calls `visit(cell, index)` once for every cell connected to `start` through neighbours that
  // hold the start cell's index (flags not compared); cells outside the grid stop the fill.
  // This walk over cells() takes four neighbours; cels of other shapes give their own.
  virtual void bucket_fill(QPoint start, int index, const std::function<void(QPoint, int)>& visit) {
    const QHash<QPoint, Cell> all = cells();
    const auto found = all.constFind(start);
    const int source = found == all.cend() ? 0 : found->index;
    QHash<QPoint, bool> visited;
    QList<QPoint> stack{start};
    while (!stack.isEmpty()) {
      const QPoint c = stack.takeLast();
      if (visited.contains(c)) continue;
      visited.insert(c, true);
      const auto it = all.constFind(c);
      const bool in_grid = it != all.cend() || c == start;
      if (!in_grid || (it != all.cend() ? it->index : 0) != source) continue;
      visit(c, index);
      for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) stack.append(c + d);
    }
  }
  // Moves the tile grid's origin (the cells stay where they are on the grid).
  virtual void change_offset(QPoint new_offset) { (void)new_offset; }
  // Draws a place-only cel again from its cells (after its grid moved).
  virtual void re_order_tilemap() {}
  // Places tile `index` in the cell (0: the empty tile) with the placement state's flags.
  virtual void set_index(QPoint cell_coords, int index) {
    set_index(cell_coords, index, is_flipped_h, is_flipped_v, is_transposed);
  }
  // Places tile `index` (clamped to the tileset) with the given transformation: use counts move
  // when the index changes, and the cell is drawn when its index or flags change.
  virtual void set_index(QPoint cell_coords, int index, bool flip_h, bool flip_v, bool transpose) {
    (void)cell_coords;
    (void)index;
    (void)flip_h;
    (void)flip_v;
    (void)transpose;
  }
};
