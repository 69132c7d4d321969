#pragma once

#include <QSize>
#include <memory>
#include <vector>

// The alpha-dynamics mask of a stroke: one value per canvas pixel, 0 where nothing was drawn.
// Allocated in tiles on first write, so a press on a large canvas costs nothing up front.
class AlphaMask {
 public:
  AlphaMask() = default;
  // An empty mask (size 0) is "no mask".
  void reset(QSize canvas_size);
  void clear() { reset(QSize()); }
  bool is_empty() const { return _size.isEmpty(); }
  QSize size() const { return _size; }
  // Entry i = x + y * width exists for every canvas pixel.
  bool has(int x, int y) const { return x >= 0 && y >= 0 && x < _size.width() && y < _size.height(); }
  float value(int x, int y) const;
  void set(int x, int y, float value);

 private:
  static constexpr int TILE = 64;
  QSize _size;
  int _tiles_x = 0;
  std::vector<std::unique_ptr<float[]>> _tiles;
};
