/*
 * Stores a sparse grid of floats: reset() sizes a table of empty tile slots, set() allocates a
 * tile on its first write, and value() reads 0 from a slot still empty.
 */
#include "Tools/Engine/AlphaMask.h"

void AlphaMask::reset(QSize canvas_size) {
  _tiles.clear();
  _size = canvas_size.isValid() && !canvas_size.isEmpty() ? canvas_size : QSize();
  if (_size.isEmpty()) {
    _tiles_x = 0;
    return;
  }
  // Rounds up so a partial tile at the edge still gets a slot: a width of 100 gives (100 + 63) /
  // 64 = 2.
  _tiles_x = (_size.width() + TILE - 1) / TILE;
  const int tiles_y = (_size.height() + TILE - 1) / TILE;
  _tiles.resize(size_t(_tiles_x) * size_t(tiles_y));
}

float AlphaMask::value(int x, int y) const {
  if (!has(x, y)) return 0.0f;
  const auto& tile = _tiles[size_t(y / TILE) * size_t(_tiles_x) + size_t(x / TILE)];
  return tile ? tile[size_t((y % TILE) * TILE + x % TILE)] : 0.0f;
}

void AlphaMask::set(int x, int y, float value) {
  if (!has(x, y)) return;
  auto& tile = _tiles[size_t(y / TILE) * size_t(_tiles_x) + size_t(x / TILE)];
  if (!tile) tile = std::make_unique<float[]>(size_t(TILE * TILE));  // zero-initialised
  tile[size_t((y % TILE) * TILE + x % TILE)] = value;
}
