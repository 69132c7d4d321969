#pragma once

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

  virtual ~TileMapCelInterface() = default;
  virtual TileSetCustom* get_tileset() const = 0;
  // {"cell_data", "tileset", "resize"}.
  virtual QVariantMap serialize_undo_data() const = 0;
  // Registers the restore of `record` as an undo step (undo true) or a do step of the open action.
  virtual void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) = 0;
  // Derives the cells (and tiles) again from the cel's pixels.
  virtual void update_tilemap(TileEditingMode mode) = 0;
};
