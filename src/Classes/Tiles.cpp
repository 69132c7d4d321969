/*
 * Works out where the copies of a repeating canvas lie, what area they span and which copy a point
 * falls in. get_tile_positions turns the mode and the two basis vectors into offsets. The hit
 * tests walk those offsets plus the origin and ask the mask about the pixel inside the tile.
 */
#include "Classes/Tiles.h"

Tiles::Tiles(QSize size) : x_basis(size.width(), 0), y_basis(0, size.height()), tile_size(size) {
  reset_mask();
}

QList<QPoint> Tiles::get_tile_positions() const {
  QList<QPoint> positions;
  const bool x_tiled = mode == BOTH || mode == X_AXIS;
  const bool y_tiled = mode == BOTH || mode == Y_AXIS;
  if (mode == NONE) return positions;
  // With bases (64, 0) and (0, 32), r = -1 and c = 1 give (64, -32). BOTH yields eight offsets, a
  // single axis two.
  for (int r = -1; r <= 1; ++r) {
    if (!y_tiled && r != 0) continue;
    for (int c = -1; c <= 1; ++c) {
      if (!x_tiled && c != 0) continue;
      if (r == 0 && c == 0) continue;
      positions.append(r * y_basis + c * x_basis);
    }
  }
  return positions;
}

QRect Tiles::get_bounding_rect() const {
  // The points are top-left corners, so one tile size is added to their spread. The list must not
  // be empty, because points[0] is read first.
  auto span = [this](const QList<QPoint>& points) {
    int x0 = points[0].x(), y0 = points[0].y(), x1 = x0, y1 = y0;
    for (const QPoint& p : points) {
      x0 = qMin(x0, p.x()), y0 = qMin(y0, p.y()), x1 = qMax(x1, p.x()), y1 = qMax(y1, p.y());
    }
    return QRect(x0, y0, x1 - x0 + tile_size.width(), y1 - y0 + tile_size.height());
  };
  switch (mode) {
    case BOTH: {
      // The four diagonal copies bound all the others: bases (64, 0) and (0, 32) with a 64x32 tile
      // give QRect(-64, -32, 192, 96).
      const QPoint d = x_basis + y_basis, e = x_basis - y_basis;
      return span({-d, d, -e, e});
    }
    case X_AXIS:
      return span({-x_basis, x_basis});
    case Y_AXIS:
      return span({-y_basis, y_basis});
    case NONE:
      break;
  }
  return QRect(QPoint(0, 0), tile_size);
}

bool Tiles::_mask_counts(QPoint p) const {
  if (p.x() < 0 || p.y() < 0 || p.x() >= tile_mask.width() || p.y() >= tile_mask.height()) return false;
  // Alpha is the fourth byte of a pixel, and 254 already does not count.
  return tile_mask.constScanLine(p.y())[p.x() * 4 + 3] == 255;
}

QRect Tiles::get_nearest_tile(QPoint point) const {
  QList<QPoint> positions = get_tile_positions();
  positions.append(QPoint(0, 0));
  const QRect origin(QPoint(0, 0), tile_size);
  bool found = false;
  QRect best;
  for (const QPoint& pos : positions) {
    const QRect r(pos, tile_size);
    if (!r.contains(point) || !_mask_counts(point - pos)) continue;
    // Where tiles overlap, the topmost wins; on equal y the earlier one in the list stays.
    if (!found || r.y() < best.y()) {
      best = r;
      found = true;
    }
  }
  return found ? best : origin;
}

QPoint Tiles::get_canon_position(QPoint point) const {
  if (mode == NONE) return point;
  const QRect tile = get_nearest_tile(point);
  // The fallback origin may not contain the point, which then comes back unchanged. In X_AXIS mode
  // with 64-pixel tiles, (70, 5) becomes (6, 5) if the mask counts that pixel.
  return tile.contains(point) ? point - tile.topLeft() : point;
}

QList<QPoint> Tiles::get_point_in_tiles(QPoint pixel) const {
  QList<QPoint> points;
  for (const QPoint& pos : get_tile_positions()) points.append(pixel + pos);
  points.append(pixel);
  return points;
}

bool Tiles::has_point(QPoint point) const {
  QList<QPoint> positions = get_tile_positions();
  positions.append(QPoint(0, 0));
  for (const QPoint& pos : positions) {
    if (QRect(pos, tile_size).contains(point) && _mask_counts(point - pos)) return true;
  }
  return false;
}

void Tiles::reset_mask() {
  // A negative width or height becomes 0; the white fill gives each pixel alpha 255, so the whole
  // tile counts.
  tile_mask = QImage(tile_size.expandedTo(QSize(0, 0)), QImage::Format_RGBA8888);
  tile_mask.fill(Qt::white);
  has_mask = false;
}

void Tiles::set_tile_size(QSize size) {
  tile_size = size;
  if (!has_mask) reset_mask();
}
