/*
 * Connects tile placement to the stroke engine and the bucket, then serves their calls on tilemap
 * cels. Placing and filling both start from the list of target cels, which is empty unless tiles
 * are being placed and the current cel is a tilemap, so a non-empty list also guarantees a current
 * tilemap cel. The tile is picked from that cel's tileset and its index is written to all the
 * listed cels.
 */
#include "Tools/Engine/TilePlacement.h"

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Tools/Engine/BucketFill.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/Engine/StrokeEngine.h"

namespace TilePlacement {

namespace {
class StrokePlacement : public StrokeEngine::TilePlacement {
 public:
  bool is_placing_tiles(const Project& project) const override { return placing_cel(project) != nullptr; }
  // Inside this class TilePlacement names the base interface and place_tile this method, so the
  // call is qualified from the global scope to reach the free function.
  void place_tile(Project& project, const QList<QPoint>& positions, bool erase) override {
    ::TilePlacement::place_tile(project, positions, erase);
  }
};
}  // namespace

void install() {
  // A socket set already (a test's fake) stays.
  static StrokePlacement one;
  // The static object outlives this call, so the stored pointer stays valid; a second install
  // changes nothing.
  if (!StrokeEngine::tile_placement) StrokeEngine::tile_placement = &one;
  if (!BucketFill::tile_fill) BucketFill::tile_fill = &fill;
}

int selected_tile_index(TileSetCustom* tileset) {
  // Without a tileset the result is 0, the same index that erasing writes.
  if (!tileset) return 0;
  QList<int> selected = TileMapCelInterface::selected_tiles;
  return tileset->pick_random_tile(selected);
}

CelTileMap* placing_cel(const Project& project) {
  if (!TileMapCelInterface::placing_tiles || project.frames.isEmpty() || project.layers.isEmpty())
    return nullptr;
  return dynamic_cast<CelTileMap*>(project.get_current_cel().get());
}

QList<CelTileMap*> placing_cels(const Project& project) {
  QList<CelTileMap*> out;
  // The current cel decides for the whole selection: if it is a pixel cel, selected tilemap cels
  // are left out too.
  if (!placing_cel(project)) return out;
  for (const SelectedCels::Entry& entry : SelectedCels::distinct_images(project, &BaseLayer::can_layer_get_drawn))
    if (auto* cel = dynamic_cast<CelTileMap*>(entry.cel.get()); cel && cel->get_tileset()) out.append(cel);
  return out;
}

void place_tile(Project& project, const QList<QPoint>& positions, bool erase) {
  const QList<CelTileMap*> cels = placing_cels(project);
  if (cels.isEmpty()) return;
  // One pick per stroke point, shared by its mirror copies and the cels.
  const int index = erase ? 0 : selected_tile_index(placing_cel(project)->get_tileset());
  // Each cel maps the canvas pixel to its own cell, so one position can mean different cells on
  // different grids.
  for (CelTileMap* cel : cels) {
    for (const QPoint& pos : positions) cel->set_index(cel->get_cell_position(pos), index);
  }
}

void fill(Project& project, QPoint pos, int fill_area) {
  const QList<CelTileMap*> cels = placing_cels(project);
  if (cels.isEmpty()) return;
  TileSetCustom* tileset = placing_cel(project)->get_tileset();
  if (fill_area == BucketFill::AREA) {
    const int index = selected_tile_index(tileset);
    for (CelTileMap* cel : cels)
      cel->bucket_fill(cel->get_cell_position(pos), index,
                       [cel](QPoint cell, int i) { cel->set_index(cell, i); });
  } else if (fill_area == BucketFill::COLORS) {
    for (CelTileMap* cel : cels) {
      const int source = cel->tile_index_at(pos);
      // The loop walks a copy held by value, so set_index can change the cel's table without
      // disturbing the iterators.
      const QHash<QPoint, TileMapCelInterface::Cell> cells = cel->cells();
      // The tile is picked anew for each matching cell, so several selected tiles are scattered,
      // whereas AREA uses a single pick for all its cells.
      for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.value().index == source) cel->set_index(it.key(), selected_tile_index(tileset));
    }
  }
}

}  // namespace TilePlacement
