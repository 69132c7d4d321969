/*
 * Converts local points to cells and back and lists the cells that touch a cell. Square cells come
 * straight from the tile size; the other shapes go through lattice points, where _to_lattice and
 * _from_lattice undo each other and keep the layout out of the geometry. For the vertical axis x
 * and y are swapped on the way in and out, so the maths between knows one frame. No method changes
 * the object, so calls need no order.
 */
#include "Platform/TileMapMath.h"

#include <cmath>
#include <limits>

namespace {

// Rounds toward minus infinity; plain / rounds toward zero and would shift cells at negative
// coordinates: -3 gives -((3 + 1) / 2) = -2, not -1.
int _floor_div2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
bool _odd(int v) { return (v & 1) != 0; }

}  // namespace

// Sides are raised to at least 1 because _norm and local_to_map divide by them; an unknown layout
// becomes DIAMOND_DOWN, an unknown axis HORIZONTAL.
TileMapMath::TileMapMath(QSize tile_size, int shape, int layout, int offset_axis)
    : _size(QSize(qMax(1, tile_size.width()), qMax(1, tile_size.height()))),
      _shape(shape),
      _layout(layout >= STACKED && layout <= DIAMOND_DOWN ? layout : DIAMOND_DOWN),
      _axis(offset_axis == VERTICAL ? VERTICAL : HORIZONTAL) {
  _w = _axis == VERTICAL ? _size.height() : _size.width();
  _h = _axis == VERTICAL ? _size.width() : _size.height();
  _row_step = _shape == HEXAGON ? 0.75 : 0.5;
}

TileMapMath::Lattice TileMapMath::_to_lattice(QPoint cell) const {
  // In the vertical frame the roles of the two coordinates swap with the axes.
  const int a = _axis == VERTICAL ? cell.y() : cell.x();
  const int b = _axis == VERTICAL ? cell.x() : cell.y();
  switch (_layout) {
    case STACKED:
      return {2 * a + (_odd(b) ? 1 : 0), b};
    case STACKED_OFFSET:
      return {2 * a + (_odd(b) ? 0 : 1), b};
    case STAIRS_RIGHT:
      return {2 * a + b, b};
    case STAIRS_DOWN:
      return {a, a + 2 * b};
    case DIAMOND_RIGHT:
      return {a + b, b - a};
    default:  // DIAMOND_DOWN
      return {a - b, a + b};
  }
}

// For lattice points of the layout's parity the halved values are even, so nothing is lost:
// DIAMOND_DOWN takes cell (1, 0) to (1, 1) and back to a = 2 / 2, b = 0 / 2.
QPoint TileMapMath::_from_lattice(Lattice l) const {
  int a = 0;
  int b = 0;
  switch (_layout) {
    case STACKED:
      b = l.r;
      a = _floor_div2(l.x - (_odd(l.r) ? 1 : 0));
      break;
    case STACKED_OFFSET:
      b = l.r;
      a = _floor_div2(l.x - (_odd(l.r) ? 0 : 1));
      break;
    case STAIRS_RIGHT:
      b = l.r;
      a = _floor_div2(l.x - l.r);
      break;
    case STAIRS_DOWN:
      a = l.x;
      b = _floor_div2(l.r - l.x);
      break;
    case DIAMOND_RIGHT:
      a = _floor_div2(l.x - l.r);
      b = _floor_div2(l.x + l.r);
      break;
    default:
      a = _floor_div2(l.x + l.r);
      b = _floor_div2(l.r - l.x);
      break;
  }
  return _axis == VERTICAL ? QPoint(b, a) : QPoint(a, b);
}

double TileMapMath::_norm(double dx, double dy) const {
  const double u = std::abs(dx) / (_w / 2.0);
  const double v = std::abs(dy) / (_h / 2.0);
  if (_shape == HEXAGON) return std::max(u, v + u / 2.0);  // pointy-top hexagon of w x h
  return u + v;                                            // diamond of w x h
}

QPoint TileMapMath::local_to_map(QPointF local) const {
  if (_shape == SQUARE) {
    return QPoint(int(std::floor((local.x() + _size.width() / 2.0) / _size.width())),
                  int(std::floor((local.y() + _size.height() / 2.0) / _size.height())));
  }
  const double px = _axis == VERTICAL ? local.y() : local.x();
  const double py = _axis == VERTICAL ? local.x() : local.y();
  const double xs = _w / 2.0;
  const double rs = _h * _row_step;
  const int r0 = int(std::floor(py / rs));
  const int x0 = int(std::floor(px / xs));
  Lattice best{0, 0};
  double best_norm = std::numeric_limits<double>::max();
  // Isometric 64 x 32 tiles in DIAMOND_DOWN have steps 32 and 16: (32, 16) starts at r0 = x0 = 1
  // and finds centre (1, 1) at distance 0, cell (1, 0). The border point (32, 0) is at distance 1
  // from four centres; the scan meets (1, -1) first, cell (0, -1).
  for (int r = r0 - 1; r <= r0 + 2; ++r) {
    for (int x = x0 - 2; x <= x0 + 3; ++x) {
      if (((x - r - _parity()) & 1) != 0) continue;
      const double n = _norm(px - x * xs, py - r * rs);
      // Candidates come in ascending (r, x), so the strict test keeps the first on a border.
      if (n < best_norm - 1e-12) {
        best_norm = n;
        best = {x, r};
      }
    }
  }
  return _from_lattice(best);
}

QPointF TileMapMath::map_to_local(QPoint cell) const {
  if (_shape == SQUARE) return QPointF(double(cell.x()) * _size.width(), double(cell.y()) * _size.height());
  const Lattice l = _to_lattice(cell);
  const double px = l.x * (_w / 2.0);
  const double py = l.r * (_h * _row_step);
  return _axis == VERTICAL ? QPointF(py, px) : QPointF(px, py);
}

QList<QPoint> TileMapMath::neighbours(QPoint cell) const {
  if (_shape == SQUARE) {
    return {cell + QPoint(1, 0), cell + QPoint(0, 1), cell - QPoint(1, 0), cell - QPoint(0, 1)};
  }
  const Lattice l = _to_lattice(cell);
  QList<Lattice> around;
  // Each offset changes x and r by amounts of equal parity, so every result is a cell centre
  // again.
  if (_shape == HEXAGON) {
    around = {{l.x + 2, l.r}, {l.x + 1, l.r + 1}, {l.x - 1, l.r + 1},
              {l.x - 2, l.r}, {l.x - 1, l.r - 1}, {l.x + 1, l.r - 1}};
  } else {
    around = {{l.x + 1, l.r + 1}, {l.x - 1, l.r + 1}, {l.x - 1, l.r - 1}, {l.x + 1, l.r - 1}};
  }
  QList<QPoint> out;
  for (const Lattice& n : around) out.append(_from_lattice(n));
  return out;
}
