#pragma once

#include <QList>
#include <QPoint>
#include <memory>

class CelTileMap;
class Project;
class TileSetCustom;

// What the tools do on tilemap cels while tiles are placed: the stroke's tile placement, the
// bucket's fill over cells and the picker's tile index.
namespace TilePlacement {
// Sets the sockets of the stroke engine and the bucket.
void install();
// The tile to place: one weighted pick among the selected tiles of `tileset`.
int selected_tile_index(TileSetCustom* tileset);
// The current cel when it is a tilemap cel and tiles are placed, else none.
CelTileMap* placing_cel(const Project& project);
// The selected tilemap cels whose layers can be drawn, each grid once.
QList<CelTileMap*> placing_cels(const Project& project);
// The stroke's placement at `positions` (canvas pixels) on every selected tilemap cel.
void place_tile(Project& project, const QList<QPoint>& positions, bool erase);
// AREA (0): the connected cells holding the clicked index; COLORS (1): every such cell.
void fill(Project& project, QPoint pos, int fill_area);
}  // namespace TilePlacement
