#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>

// Cell arithmetic of tile maps: which cell holds a point, where a cell's centre lies and which
// cells touch it, for square, isometric and hexagonal cells.
//
// Non-square cells sit on a lattice of centres (X, R) with X and R of the same parity (the other
// parity for STACKED_OFFSET): a centre lies at (X * w / 2, R * h * ratio) for the horizontal
// offset axis (ratio 1/2 for isometric, 3/4 for hexagons); the vertical offset axis is the same
// with both axes swapped. A layout numbers the lattice points with cell coordinates (a, b).
// Regions are closed diamonds or hexagons around the centres; a point on a border belongs to the
// centre with the smallest (R, X), so every point lies in exactly one cell.
class TileMapMath {
 public:
  enum Shape { SQUARE = 0, ISOMETRIC = 1, HALF_OFFSET_SQUARE = 2, HEXAGON = 3 };
  enum Layout {
    STACKED = 0,
    STACKED_OFFSET = 1,
    STAIRS_RIGHT = 2,
    STAIRS_DOWN = 3,
    DIAMOND_RIGHT = 4,
    DIAMOND_DOWN = 5
  };
  enum OffsetAxis { HORIZONTAL = 0, VERTICAL = 1 };

  TileMapMath(QSize tile_size, int shape = SQUARE, int layout = DIAMOND_DOWN, int offset_axis = HORIZONTAL);

  // The cell whose region holds the local point (cell (0, 0) is centred on the origin).
  QPoint local_to_map(QPointF local) const;
  // The local centre of a cell.
  QPointF map_to_local(QPoint cell) const;
  // The touching cells: 4 for square and isometric cells, 6 for hexagons.
  QList<QPoint> neighbours(QPoint cell) const;

  QSize tile_size() const { return _size; }

 private:
  struct Lattice {
    int x;
    int r;
  };
  Lattice _to_lattice(QPoint cell) const;
  QPoint _from_lattice(Lattice l) const;
  // Shape distance of a local point (in the horizontal-axis frame) from a lattice centre; <= 1 inside.
  double _norm(double dx, double dy) const;
  int _parity() const { return _layout == STACKED_OFFSET ? 1 : 0; }

  QSize _size;
  int _shape;
  int _layout;
  int _axis;
  double _w = 1;  // the horizontal-axis frame's tile width and height
  double _h = 1;
  double _row_step = 0.5;
};
