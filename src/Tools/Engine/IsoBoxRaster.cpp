/*
 * Draws an isometric box into a new image and supplies the pixel lists of its edges.
 * generate_isometric_box sizes the canvas, then paints a rule number per pixel: the three face
 * polygons first, then the edges from outline(), so edges lie over faces. A last pass turns the
 * rules into colours through a table prepared once, carrying two values per column from row to row
 * to colour the gap between the front faces. A null image comes back when the size is not
 * positive, exceeds MAX_SIDE or cannot be allocated.
 */
#include "Tools/Engine/IsoBoxRaster.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Platform/Geometry.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/StrokeEngine.h"

const QStringList& IsoBoxRaster::edge_names() {
  static const QStringList names = {"edge_up",    "edge_down_left", "edge_down_right", "edge_left",
                                    "edge_right", "edge_0_1",       "edge_0_2",        "edge_1_2"};
  return names;
}

// Each further point adds edges: two give edge_0_1, three add the gap and the back edges, four add
// edge_0_2, and a fifth sets the height. Every name is present in the result, with an empty list
// where its points are missing.
QMap<QString, QList<QPoint>> IsoBoxRaster::outline(const QList<QPoint>& points, int thickness) {
  QMap<QString, QList<QPoint>> edges;
  for (const QString& name : edge_names()) edges.insert(name, {});
  const auto line = [thickness](QPoint a, QPoint b) {
    return StrokeEngine::bresenham_line_thickness(a, b, thickness);
  };
  const qsizetype n = points.size();
  if (n < 2) return edges;
  const QPoint up(0, -1);
  const QPoint o = points[0], p1 = points[1];
  edges["edge_0_1"] = line(o, p1);
  QList<QPoint> gap;
  if (n >= 3) {
    const QPoint p2 = points[2];
    gap = line(p1, p2);
    // From five points on, edge_1_2 is the solid front computed further down instead.
    if (n - 1 < 4) edges["edge_1_2"] = gap;
    if (n >= 4) edges["edge_0_2"] = line(p2, points[3]);
    // The back edges of the top face, one pixel above the front ones.
    const QPoint pb = n >= 4 ? points[3] : p2;
    // For points (0,0), (4,2), (5,2), (9,0), u is (4,-3) and the back runs through (9,-1), (5,-3),
    // (4,-3) and (0,-1).
    const QPoint u = o + (pb - p2) + up;
    QList<QPoint> back = line(pb + up, u + (p2 - p1));
    back += line(u + (p2 - p1), u);
    back += line(u, o + up);
    edges["edge_up"] = back;
  }
  if (n >= 5) {
    const QPoint p2 = points[2], p3 = points[3];
    // Only the vertical distance between the fourth and fifth points counts, and it is taken
    // upwards: y 20 and 5 give (0,-15). The top edges move by it, while the base edges use the
    // unmoved points.
    const QPoint v(0, -std::abs(points[4].y() - p3.y()));
    for (const char* name : {"edge_0_1", "edge_0_2", "edge_up"})
      for (QPoint& p : edges[QLatin1String(name)]) p += v;
    edges["edge_down_left"] = line(o, p1);
    edges["edge_down_right"] = line(p2, p3);
    edges["edge_left"] = line(o, o + v);
    edges["edge_right"] = line(p3, p3 + v);
    // The front face between the gap's two vertical edges is solid.
    QList<QPoint> front;
    for (const QPoint& q : gap) front += Geometry::get_line_points(q, q + v);
    edges["edge_1_2"] = front;
  }
  return edges;
}

Color IsoBoxRaster::get_blend_color(const Color& face, const Color& interface, int blend_mode,
                                    const Color& tool_color) {
  if (blend_mode == TOOL_COLOR) return tool_color;
  if (blend_mode == BLEND_INTERFACE)
    return Color((face.r + interface.r) / 2, (face.g + interface.g) / 2, (face.b + interface.b) / 2,
                 (face.a + interface.a) / 2);
  // ADJUSTED_AVERAGE ends here as well; generate_isometric_box deals with that mode before it
  // calls.
  return face;
}

namespace {

bool near(const Color& x, const Color& y) {
  const float e = 1e-5f;
  return std::abs(x.r - y.r) < e && std::abs(x.g - y.g) < e && std::abs(x.b - y.b) < e &&
         std::abs(x.a - y.a) < e;
}

Color shaded(const Color& c, float v, bool lighten) {
  const auto f = [&](float x) { return lighten ? x + (1.0f - x) * v : x * (1.0f - v); };
  return Color(f(c.r), f(c.g), f(c.b), c.a);
}

// A polygon from a start point by cumulative steps.
QList<QPointF> walk(QPoint start, std::initializer_list<QPoint> steps) {
  QList<QPointF> out{QPointF(start)};
  QPoint p = start;
  for (const QPoint& s : steps) {
    p += s;
    out.append(QPointF(p));
  }
  return out;
}

}  // namespace

QImage IsoBoxRaster::generate_isometric_box(QPoint a, QPoint gap, QPoint b, int box_height, const Color& c_t,
                                            const Color& c_l, const Color& c_r, int blend_mode, int thickness,
                                            const Color& tool_color) {
  const int t = std::max(thickness, 1);
  // a, gap and b are steps, not positions, so these are corner heights relative to the start. With
  // a (10,5), gap (1,0), b (10,-5), height 8 and thickness 1 they span -5 to 5, which gives 22 x
  // 20 pixels, u at (0,6) and w at (0,14).
  const int ys[] = {0, a.y(), (a + gap).y(), b.y(), (b + gap).y(), (a + b + gap).y()};
  const int min_y = *std::min_element(std::begin(ys), std::end(ys));
  const int max_y = *std::max_element(std::begin(ys), std::end(ys));
  const qint64 width = qint64((a + gap + b).x()) + t;
  const qint64 height = qint64(max_y) - min_y + std::abs(qint64(box_height) + t + 1);
  if (width <= 0 || height <= 0) return {};
  if (width > MAX_SIDE || height > MAX_SIDE) {
    qWarning() << "Isometric box of" << width << "x" << height << "pixels is too large; not drawn";
    return {};
  }
  const QSize size{int(width), int(height)};
  const QPoint u(t / 2, std::abs(min_y) + 1 + t / 2);
  const QPoint w = u + QPoint(0, box_height);
  const QPoint up(0, -1);
  // One byte per pixel names the first rule that matches there. The rules' sets are painted
  // from the last rule to the first, so an earlier rule overwrites a later one.
  enum Rule : uchar { EMPTY, RIGHT_FACE, LEFT_FACE, TOP_FACE, RIGHT_EDGE, LEFT_EDGE, UP_EDGE, GAP, E02, E01 };
  const size_t stride = size_t(size.width());
  std::vector<uchar> rule(stride * size_t(size.height()), EMPTY);
  const auto face = [&](const QList<QPointF>& polygon, Rule r) {
    for (const ShapeRaster::Span& s :
         ShapeRaster::polygon_fill(polygon, QRect(QPoint(0, 0), size + QSize(1, 1))))
      std::fill_n(rule.data() + size_t(s.y) * stride + size_t(s.x0), s.x1 - s.x0 + 1, uchar(r));
  };
  face(walk(w + a + gap, {b, QPoint(0, -box_height), -b}), RIGHT_FACE);
  face(walk(w, {a, QPoint(0, -box_height), -a}), LEFT_FACE);
  face(walk(u, {a, gap, b, up, -a, -gap, -b}), TOP_FACE);
  const QPoint base_end = w + a + gap + b;
  // The fifth point serves only to convey the height.
  const auto edges = outline({w, w + a, w + a + gap, base_end, base_end - QPoint(0, box_height)}, t);
  const auto mark = [&](std::initializer_list<const char*> names, Rule r) {
    for (const char* n : names)
      for (const QPoint& p : edges[QLatin1String(n)])
        if (p.x() >= 0 && p.y() >= 0 && p.x() < size.width() && p.y() < size.height())
          rule[size_t(p.y()) * stride + size_t(p.x())] = r;
  };
  mark({"edge_right", "edge_down_right"}, RIGHT_EDGE);
  mark({"edge_left", "edge_down_left"}, LEFT_EDGE);
  mark({"edge_up"}, UP_EDGE);
  mark({"edge_1_2"}, GAP);
  mark({"edge_0_2"}, E02);
  mark({"edge_0_1"}, E01);
  const QList<QPoint>& gap_line = edges[QStringLiteral("edge_1_2")];
  const int x0 = gap_line.isEmpty() ? 0 : gap_line.first().x();
  const int x1 = gap_line.isEmpty() ? 0 : gap_line.last().x();

  Color average((c_t.r + c_l.r + c_r.r) / 3, (c_t.g + c_l.g + c_r.g) / 3, (c_t.b + c_l.b + c_r.b) / 3,
                (c_t.a + c_l.a + c_r.a) / 3);
  // Edges in the top's own colour would vanish on it. Darkening by half separates them except for
  // black, which stays black and is then lightened to 0.5 grey.
  if (near(average, c_t)) average = shaded(average, 0.5f, false);
  if (near(average, c_t)) average = shaded(average, 0.5f, true);
  const auto edge = [&](const Color& f, const Color& i) {
    if (box_height == 0) return c_t;
    if (blend_mode == ADJUSTED_AVERAGE) return average;
    return get_blend_color(f, i, blend_mode, tool_color);
  };
  // The bytes each choice writes, converted once the way a single pixel would be.
  const auto bytes = [](const Color& c) {
    QImage one(1, 1, QImage::Format_RGBA8888);
    one.setPixelColor(0, 0, c.to_qcolor());
    quint32 v;
    std::memcpy(&v, one.constBits(), 4);
    return v;
  };
  // EMPTY stays 0, which is transparent black; GAP's slot is never read, as the loop picks that
  // colour itself. A new rule needs a slot here and in keep and set.
  std::array<quint32, 10> lut{};
  lut[RIGHT_FACE] = bytes(c_r);
  lut[LEFT_FACE] = bytes(c_l);
  lut[TOP_FACE] = bytes(c_t);
  lut[RIGHT_EDGE] = bytes(edge(c_r, c_r));
  lut[LEFT_EDGE] = bytes(edge(c_l, c_l));
  lut[UP_EDGE] = bytes(edge(c_t, c_t));
  lut[E02] = bytes(edge(c_t, c_r));
  lut[E01] = bytes(edge(c_t, c_l));
  // The argument order matters for NONE, which returns the first colour: up to the split that is
  // the left face's, beyond it the right face's.
  const quint32 left_right = bytes(edge(c_l, c_r)), right_left = bytes(edge(c_r, c_l));
  // How each rule leaves a column's top-started flag: kept (the edges and faces off the top),
  // set (the top face) or cleared (the top's front edges).
  std::array<uchar, 10> keep{}, set{};
  keep.fill(1);
  keep[TOP_FACE] = 0;
  set[TOP_FACE] = 1;
  keep[E01] = keep[E02] = 0;
  // Every pixel is written below, the empty ones with transparent black.
  QImage image(size, QImage::Format_RGBA8888);
  if (image.isNull()) return {};  // out of memory
  // The rules run down each column; rows are walked in order with every column's state kept
  // apart, which visits each column's pixels in the same order while reading memory row by row.
  std::vector<uchar> top_started(stride, 0);
  std::vector<int> gap_row(stride, -1);
  // Columns 10 to 13 split at 11, which still counts as left.
  const int split = x0 + (x1 - x0) / 2;
  const bool no_blend = blend_mode == NONE;
  for (int y = 0; y < size.height(); ++y) {
    const uchar* r = rule.data() + size_t(y) * stride;
    uchar* out = image.scanLine(y);
    uchar* started = top_started.data();
    for (int x = 0; x < size.width(); ++x) {
      const uchar k = r[x];
      quint32 c;
      if (k == GAP) {
        int& gap = gap_row[size_t(x)];
        // gap becomes the row where the top's front edge ends in this column: a first GAP pixel at
        // row 30 with thickness 2 gives 32, so without blending rows 30 and 31 continue the top
        // face if its flag is still set.
        if (gap < 0) gap = y + t;
        if (started[x] && y < gap && no_blend) {
          c = lut[TOP_FACE];
        } else {
          c = x <= split ? left_right : right_left;
          started[x] = 0;
        }
      } else {
        c = lut[k];
        started[x] = uchar((started[x] & keep[k]) | set[k]);
      }
      std::memcpy(out + 4 * x, &c, 4);
    }
  }
  return image;
}
