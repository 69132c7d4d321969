/*
 * Turns the project's grids into line segments in canvas coordinates and paints them. A change
 * signal only marks the segments stale; the next paint that needs them rebuilds them, choosing a
 * generator by grid type and collecting one colour batch per grid that yields lines. A rebuild
 * raises a build number, which paint compares, along with transform and area, with those of the
 * image cached for the camera. Only a difference redraws that image; otherwise its pixels are
 * copied.
 */
#include "UI/Canvas/GridOverlay.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Grid.h"
#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Platform/Geometry.h"
#include "Services/Global.h"

namespace {

// Wraps into the range from 0 to a positive m even for negative a: fposmod(-3, 8) is 5, where fmod
// gives -3.
double fposmod(double a, double m) {
  double r = std::fmod(a, m);
  if (r < 0) r += m;
  return r;
}

using PointKey = QPair<double, double>;
PointKey key_of(QPointF p) { return {p.x(), p.y()}; }

// The target rectangle by its start and end (a whole number is a pixel edge).
struct Target {
  QPointF p;
  QPointF e;
  double width() const { return e.x() - p.x(); }
  double height() const { return e.y() - p.y(); }
};

// End points of the lines made so far in one build. A later grid skips a line whose start is
// recorded, so where grids coincide the one handled first keeps it. Stepped and hexagonal grids
// don't take part.
struct Pass {
  QSet<PointKey> unique_rect_lines;
  QSet<PointKey> unique_iso_lines;
};

void cartesian(const Target& r, QPoint size, QPoint offset, Pass& pass, QList<QLineF>& out) {
  QList<QLineF> added;
  // A size below 1 skips this direction; a step of 0 would never end the loop. Both edges count:
  // from 0 to 16 with size 8, offset 3 gives 3 and 11, offset 0 gives 0, 8 and 16.
  if (size.x() >= 1) {
    for (double x = r.p.x() + fposmod(offset.x() - r.p.x(), size.x()); x <= r.e.x(); x += size.x()) {
      if (!pass.unique_rect_lines.contains(PointKey(x, r.p.y())))
        added.append(QLineF(x, r.p.y(), x, r.e.y()));
    }
  }
  if (size.y() >= 1) {
    for (double y = r.p.y() + fposmod(offset.y() - r.p.y(), size.y()); y <= r.e.y(); y += size.y()) {
      if (!pass.unique_rect_lines.contains(PointKey(r.p.x(), y)))
        added.append(QLineF(r.p.x(), y, r.e.x(), y));
    }
  }
  // Recorded only after both directions are done: the left vertical and top horizontal start in
  // the same corner, so the first would suppress the second.
  for (const QLineF& l : added) {
    pass.unique_rect_lines.insert(key_of(l.p1()));
    pass.unique_rect_lines.insert(key_of(l.p2()));
  }
  out += added;
}

// Draws two families of diagonals, each line running from one edge to the next, with lengths
// counted in cells. For a 32 by 16 target at the origin, 16 by 8 cells and no offset, the first
// rising line starts at (0, 4), runs min(2, 0.5) cells and ends at (8, 0).
void smooth_isometric(const Target& r, QPoint size, QPoint offset, Pass& pass, QList<QLineF>& out) {
  const double cw = size.x(), ch = size.y();
  if (cw < 1 || ch < 1) return;
  const double W = r.width(), H = r.height();
  const double ox = fposmod(offset.x() - r.p.x(), cw), oy = fposmod(offset.y() - r.p.y(), ch);
  const double mx = W / cw, my = H / ch;
  QList<QLineF> added;
  auto add = [&](QPointF start, QPointF cell, double length) {
    const QPointF a = start + r.p;
    if (pass.unique_iso_lines.contains(key_of(a))) return;
    added.append(QLineF(a, a + cell * length));
  };
  const QPointF rising(cw, -ch), falling(cw, ch);
  double y = fposmod(oy + ch * (0.5 + ox / cw), ch);
  for (; y < H; y += ch) add(QPointF(0, y), rising, std::min(mx, y / ch));
  // Continues from the y that ended the loop above, keeping the spacing round the corner: y = 20
  // in that example becomes x = (20 - 16) / 8 * 16 = 8.
  for (double x = (y - H) / ch * cw; x < W; x += cw) add(QPointF(x, H), rising, std::min(my, mx - x / cw));
  for (y = fposmod(oy - ch * (0.5 + ox / cw), ch); y < H; y += ch)
    add(QPointF(0, y), falling, std::min(mx, my - y / ch));
  for (double x = fposmod(ox - cw * (0.5 + oy / ch), cw); x < W; x += cw)
    add(QPointF(x, 0), falling, std::min(my, mx - x / cw));
  for (const QLineF& l : added) {
    pass.unique_iso_lines.insert(key_of(l.p1()));
    pass.unique_iso_lines.insert(key_of(l.p2()));
  }
  out += added;
}

void stepped_isometric(const Target& r, const QRect& bound, QPoint size, QPoint offset, bool stacked,
                       QList<QLineF>& out) {
  const double cw = size.x(), ch = size.y();
  if (cw < 1 || ch < 1) return;
  QPointF s(0, 0);
  // Stacked tiles are set apart along their shorter side, by 2 if it is even and 1 if odd, so 32
  // by 16 tiles repeat every 18 down. The connectors of get_isometric_polyline bridge the gap.
  if (stacked && cw > ch) s.setY(int(ch) % 2 == 0 ? 2 : 1);
  if (stacked && ch > cw) s.setX(int(cw) % 2 == 0 ? 2 : 1);
  const QPointF oo(fposmod(offset.x() - r.p.x(), cw + s.x()), fposmod(offset.y() - r.p.y(), ch + s.y()));
  const QPointF start = oo - QPointF(cw, ch) + r.p;
  const double mx = r.width() / cw, my = r.height() / ch;
  const int rows = int(my + 2), columns = int(mx + 2);
  QPointF t(0, 0);
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      const QList<QPointF> points = GridOverlay::get_isometric_polyline(QPointF(c * cw, row * ch) + start + t,
                                                                        QPointF(cw, ch), bound, stacked);
      for (int i = 0; i + 1 < points.size(); i += 2) out.append(QLineF(points[i], points[i + 1]));
      if (ch > cw) t.rx() += s.x();
    }
    t.setX(0);
    if (cw > ch) t.ry() += s.y();
  }
}

bool inside_clip(const Target& r, QPointF q) {
  return r.p.x() <= q.x() && q.x() < r.e.x() + 1 && r.p.y() <= q.y() && q.y() < r.e.y() + 1;
}

// Expects a inside and b outside, and tests right, left, bottom, then top for the edge b lies
// beyond. A vertical side has infinite slope; dividing by it in the last two cases adds 0, so x is
// kept.
QPointF clip_toward(const Target& r, QPointF a, QPointF b) {
  const double m = (b.y() - a.y()) / (b.x() - a.x());
  if (b.x() > r.e.x()) return QPointF(r.e.x(), a.y() + m * (r.e.x() - a.x()));
  if (b.x() < r.p.x()) return QPointF(r.p.x(), a.y() + m * (r.p.x() - a.x()));
  if (b.y() > r.e.y()) return QPointF(a.x() + (r.e.y() - a.y()) / m, r.e.y());
  return QPointF(a.x() + (r.p.y() - a.y()) / m, r.p.y());
}

// A side with both ends outside adds nothing. Otherwise the inside end goes first, as clip_toward
// expects.
void add_clipped(const Target& r, QPointF a, QPointF b, QList<QLineF>& out) {
  const bool ai = inside_clip(r, a), bi = inside_clip(r, b);
  if (ai && bi) {
    out.append(QLineF(a, b));
  } else if (ai) {
    out.append(QLineF(a, clip_toward(r, a, b)));
  } else if (bi) {
    out.append(QLineF(b, clip_toward(r, b, a)));
  }
}

// Walks whole cells and clips each side separately, so a side shared by two cells is emitted by
// both. Neighbouring rows or columns overlap by a quarter cell, and odd ones shift by half a cell.
void hexagonal(const Target& r, QPoint size, QPoint offset, bool pointy, QList<QLineF>& out) {
  const double w = size.x(), h = size.y();
  if (w < 1 || h < 1) return;
  auto cell = [&](const QPointF(&c)[6]) {
    for (int i = 0; i < 6; ++i) add_clipped(r, c[i], c[(i + 1) % 6], out);
  };
  // Six sides a cell, reserved at once: a large canvas has hundreds of thousands.
  const double across = pointy ? w : 0.75 * w, down = pointy ? 0.75 * h : h;
  const double cells = (r.width() / across + 3) * (r.height() / down + 3);
  if (cells > 0 && cells < 1e8) out.reserve(out.size() + qsizetype(cells) * 6);
  if (pointy) {
    const double x0 = r.p.x() + fposmod(offset.x() - r.p.x(), w) - w;
    // The pattern repeats after two rows, so the offset wraps at 1.5 * h and the start steps back
    // as much, keeping i even on unshifted rows. With the target at 0, h 16 and offset 30, y0 is 6
    // - 24 = -18.
    const double y0 = r.p.y() + fposmod(offset.y() - r.p.y(), 1.5 * h) - 1.5 * h;
    for (double x = x0; x < r.e.x(); x += w) {
      int i = 0;
      for (double y = y0; y < r.e.y(); y += 0.75 * h, ++i) {
        const double xx = x + ((i % 2) ? double(size.x() / 2) : 0.0);
        const QPointF c[6] = {{xx + w / 2, y},     {xx + w, y + h / 4}, {xx + w, y + 3 * h / 4},
                              {xx + w / 2, y + h}, {xx, y + 3 * h / 4}, {xx, y + h / 4}};
        cell(c);
      }
    }
  } else {
    const double x0 = r.p.x() + fposmod(offset.x() - r.p.x(), 1.5 * w) - 1.5 * w;
    const double y0 = r.p.y() + fposmod(offset.y() - r.p.y(), h) - h;
    for (double y = y0; y < r.e.y(); y += h) {
      int i = 0;
      for (double x = x0; x < r.e.x(); x += 0.75 * w, ++i) {
        const double yy = y + ((i % 2) ? double(size.y() / 2) : 0.0);
        const QPointF c[6] = {{x, yy + h / 2},     {x + w / 4, yy + h}, {x + 3 * w / 4, yy + h},
                              {x + w, yy + h / 2}, {x + 3 * w / 4, yy}, {x + w / 4, yy}};
        cell(c);
      }
    }
  }
}

}  // namespace

GridOverlay::GridOverlay(QObject* parent) : CanvasOverlay(parent) {
  setObjectName(QStringLiteral("Grid"));
  Global& g = Global::instance();
  for (auto signal : {&Global::grids_changed, &Global::project_switched, &Global::cel_switched,
                      &Global::tile_mode_redraw_requested}) {
    connect(&g, signal, this, &GridOverlay::invalidate);
  }
}

void GridOverlay::invalidate() {
  _valid = false;
  queue_redraw();
}

// Rebuilds only after invalidate. Without a project the empty list counts as valid too, so it
// isn't rebuilt on each call.
const QList<GridOverlay::Batch>& GridOverlay::batches() {
  if (!_valid) {
    _batches.clear();
    Project* project = Global::instance().current_project();
    if (project) {
      QList<const Grid*> grids;
      for (const auto& grid : Global::instance().grids) grids.append(grid.get());
      _batches = build(*project, grids);
    }
    _valid = true;
    ++_builds;
  }
  return _batches;
}

QList<GridOverlay::Batch> GridOverlay::build(const Project& project, const QList<const Grid*>& grids) {
  QList<Batch> out;
  Pass pass;
  const auto cel = project.get_current_cel();
  const auto* tilemap = dynamic_cast<const TileMapCelInterface*>(cel.get());
  // Runs backwards so that the first grid ends up last in the list and is painted over the others.
  for (qsizetype i = grids.size() - 1; i >= 0; --i) {
    const Grid& grid = *grids[i];
    const QRect bound = grid.grid_draw_over_tile_mode() ? project.tiles.get_bounding_rect()
                                                        : QRect(QPoint(0, 0), project.size());
    // A target without area ends the pass: neither this grid nor any later one is drawn.
    if (bound.width() <= 0 || bound.height() <= 0) break;
    // The end is x plus width because QRect::right() is one less: a 16 wide target starting at 0
    // ends at 16.
    const Target r{QPointF(bound.topLeft()), QPointF(bound.x() + bound.width(), bound.y() + bound.height())};
    int type = grid.grid_type();
    bool pixelated = grid.is_pixelated();
    bool separated = grid.special_flags().contains(QStringLiteral("y_separated"));
    QPoint size = grid.grid_size();
    QPoint offset = grid.grid_offset();
    // On a tile map cel the first grid follows the tiles: type, size and offset come from the cel,
    // while colour and the tile mode choice stay the grid's.
    if (i == 0 && tilemap) {
      switch (tilemap->get_tile_shape()) {
        case TileMapCelInterface::ISOMETRIC:
          type = Grid::ISOMETRIC, pixelated = true, separated = false;
          break;
        case TileMapCelInterface::HEXAGON:
          type = tilemap->get_tile_offset_axis() == TileMapCelInterface::HORIZONTAL
                     ? Grid::HEXAGONAL_POINTY_TOP
                     : Grid::HEXAGONAL_FLAT_TOP;
          break;
        default:
          type = Grid::CARTESIAN;
      }
      size = QPoint(tilemap->get_tile_size().width(), tilemap->get_tile_size().height());
      offset = tilemap->offset();
    }
    Batch batch;
    batch.color = grid.grid_color().to_qcolor();
    switch (type) {
      case Grid::CARTESIAN:
        cartesian(r, size, offset, pass, batch.segments);
        break;
      case Grid::ISOMETRIC:
        if (pixelated) {
          stepped_isometric(r, bound, size, offset, separated, batch.segments);
        } else {
          smooth_isometric(r, size, offset, pass, batch.segments);
        }
        break;
      case Grid::HEXAGONAL_POINTY_TOP:
      case Grid::HEXAGONAL_FLAT_TOP:
        hexagonal(r, size, offset, type == Grid::HEXAGONAL_POINTY_TOP, batch.segments);
        break;
      default:
        break;
    }
    if (!batch.segments.isEmpty()) out.append(batch);
  }
  return out;
}

// Returns point pairs, each pair one segment of a single tile's outline. k marks where the slopes
// end beside the flats: a 32 by 16 tile has k (15, 7), so its top flat runs from x 15 to 17; a
// width of 31 gives 15 to 16.
QList<QPointF> GridOverlay::get_isometric_polyline(QPointF point, QPointF tile_size, const QRect& bound,
                                                   bool is_stacked) {
  const QPoint P(int(point.x()), int(point.y()));
  const int tw = int(tile_size.x()), th = int(tile_size.y());
  const QPoint k(int(std::floor((tw - 1) / 2.0)), int(std::floor((th - 1) / 2.0)));
  const double bx0 = bound.x(), by0 = bound.y(), bx1 = bound.x() + bound.width(),
               by1 = bound.y() + bound.height();
  auto in_closed = [&](QPointF q) { return bx0 <= q.x() && q.x() <= bx1 && by0 <= q.y() && q.y() <= by1; };
  auto in_open = [&](QPointF q) { return bx0 <= q.x() && q.x() < bx1 && by0 <= q.y() && q.y() < by1; };
  const QList<QPoint> top_left = Geometry::get_line_points(P + QPoint(k.x(), 0), P + QPoint(0, k.y()));
  const QList<QPoint> top_right = Geometry::get_line_points(P + QPoint(tw - k.x(), 0), P + QPoint(tw, k.y()));
  const QList<QPoint> bottom_left =
      Geometry::get_line_points(P + QPoint(k.x(), th), P + QPoint(0, th - k.y()));
  const QList<QPoint> bottom_right =
      Geometry::get_line_points(P + QPoint(tw - k.x(), th), P + QPoint(tw, th - k.y()));
  QList<QPointF> out;
  if (is_stacked && tw != th) {
    struct Connector {
      QPoint q, d, m;
    };
    QList<Connector> connectors;
    if (tw > th) {
      connectors = {{top_left.first(), {0, -1}, {1, 0}}, {bottom_left.first(), {0, 1}, {1, 0}}};
    } else {
      connectors = {{top_left.last(), {-1, 0}, {0, 1}}, {top_right.last(), {1, 0}, {0, 1}}};
    }
    // Each connector runs one unit along the flat, then one out into the gap. With 32 by 16 tiles
    // 2 apart, the upper tile reaches from 16 to 17 and the lower from 18 up to 17, so they meet.
    for (const Connector& c : connectors) {
      if (!in_open(c.q) || !in_open(c.q + c.d)) continue;
      out << QPointF(c.q) << QPointF(c.q + c.m) << QPointF(c.q + c.m) << QPointF(c.q + c.m + c.d);
    }
  }
  for (const QList<QPoint>* line : {&top_left, &top_right, &bottom_left, &bottom_right}) {
    for (int i = 0; i + 1 < line->size(); ++i) {
      const QPoint a = line->at(i), b = line->at(i + 1);
      if (!in_closed(a) || !in_closed(b)) continue;
      if (b.y() == a.y()) {
        out << QPointF(a) << QPointF(b);
      } else {
        // A move that changes y becomes a stair, one unit vertically and then across: (15, 0) to
        // (14, 1) passes through (15, 1).
        const QPoint step = a + QPoint(0, b.y() < a.y() ? -1 : 1);
        out << QPointF(a) << QPointF(step) << QPointF(step) << QPointF(b);
      }
    }
  }
  const QPoint flats[4][2] = {{P + QPoint(k.x(), 0), P + QPoint(tw - k.x(), 0)},
                              {P + QPoint(k.x(), th), P + QPoint(tw - k.x(), th)},
                              {P + QPoint(0, k.y()), P + QPoint(0, th - k.y())},
                              {P + QPoint(tw, k.y()), P + QPoint(tw, th - k.y())}};
  // Flats must lie before the right and bottom edges, while the slopes above may touch them.
  for (const auto& f : flats) {
    if (in_open(f[0]) && in_open(f[1])) out << QPointF(f[0]) << QPointF(f[1]);
  }
  return out;
}

void GridOverlay::paint(QPainter& painter, const View& view) {
  if (!Global::instance().draw_grid || !view.project) return;
  const QList<Batch>& list = batches();
  if (list.isEmpty() || view.view_rect.isEmpty()) return;
  // The cache covers the whole view, so a partial repaint takes its part of it.
  const QRect area = view.viewport.isEmpty() ? view.view_rect : view.viewport;
  ViewCache& cache = _views[view.camera_index];
  if (cache.build != _builds || cache.transform != view.canvas_to_view || cache.view_rect != area) {
    cache.build = _builds;
    cache.transform = view.canvas_to_view;
    cache.view_rect = area;
    cache.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    cache.image.fill(Qt::transparent);
    QPainter p(&cache.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Canvas points go through canvas_to_view first and this shift second, so the top left of area
    // lands on image pixel (0, 0).
    p.translate(-area.topLeft());
    p.setTransform(view.canvas_to_view, true);
    const QRectF visible = view.canvas_to_view.inverted().mapRect(QRectF(area)).adjusted(-1, -1, 1, 1);
    QList<QLineF> shown;
    for (const Batch& batch : list) {
      shown.clear();
      for (const QLineF& l : batch.segments) {
        // Only segments whose box meets the view go to the painter.
        const QRectF box = QRectF(l.p1(), l.p2()).normalized();
        // Compared by hand because a horizontal or vertical line has a box without area, for which
        // QRectF::intersects returns false.
        if (box.right() >= visible.left() && box.left() <= visible.right() && box.bottom() >= visible.top() &&
            box.top() <= visible.bottom())
          shown.append(l);
      }
      if (shown.isEmpty()) continue;
      QPen pen(batch.color, 1);
      pen.setCosmetic(true);
      p.setPen(pen);
      p.drawLines(shown);
    }
  }
  painter.save();
  // The image is already in view pixels, so it is drawn untransformed, with part shifted into
  // image coordinates to select the source.
  painter.resetTransform();
  const QRect part = view.view_rect & area;
  painter.drawImage(part.topLeft(), cache.image, part.translated(-area.topLeft()));
  painter.restore();
}
