#pragma once

#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

class TileSetCustom;
class UndoRedo;

// What the pixel-edit undo protocol needs of a tilemap cel. The tilemap cel class (a PixelCel)
// implements it; the project finds tilemap cels by casting to it, so the model needs nothing
// else of the tilemap layers.
class TileMapCelInterface {
 public:
  enum TileEditingMode { MANUAL, AUTO, STACK };

  // Class-wide values of the tiles panel, mirrored here for the model: whether tiles are being
  // placed (then a stroke does not touch the other cels of the tileset) and the editing mode.
  static inline bool placing_tiles = false;
  static inline TileEditingMode tile_editing_mode = AUTO;

  enum TileShape { SQUARE, ISOMETRIC, HALF_OFFSET_SQUARE, HEXAGON };
  enum TileOffsetAxis { HORIZONTAL, VERTICAL };

  // One cell of the tile grid.
  struct Cell {
    int index = 0;  // 0: the empty tile
    bool flip_h = false;
    bool flip_v = false;
    bool transpose = false;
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
  // {"cell_data", "tileset", "resize"}.
  virtual QVariantMap serialize_undo_data() const = 0;
  // Registers the restore of `record` as an undo step (undo true) or a do step of the open action.
  virtual void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) = 0;
  // Derives the cells (and tiles) again from the cel's pixels.
  virtual void update_tilemap(TileEditingMode mode) = 0;
};
