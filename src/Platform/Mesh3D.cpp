/*
 * Builds triangle meshes for simple solids and for extruded text. Small helpers append vertices
 * and triangles to the mesh they are given: lathe turns a profile about the y axis, disk adds a
 * flat cap, and quad and flat_triangle add faces with corners of their own. Text takes a longer
 * path: the font outline is flattened into contours, GLU fills these with triangles for the front
 * and back, and the contour edges are then drawn out into side walls.
 */
#include "Platform/Mesh3D.h"

#include <GL/glu.h>

#include <QFontMetricsF>
#include <QLineF>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>

// Positions, normals and texture coordinates grow together, so one index addresses all three. The
// returned index is what add_triangle takes.
uint32_t Mesh3D::add_vertex(const QVector3D& p, const QVector3D& n, const QVector2D& uv) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(uv);
  return uint32_t(positions.size() - 1);
}

void Mesh3D::add_triangle(uint32_t a, uint32_t b, uint32_t c, uint16_t material) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
  // One material entry per triangle, so this list stays a third as long as the indices.
  triangle_material.push_back(material);
}

namespace {

constexpr double PI = 3.14159265358979323846;

// One point of a profile turned about the y axis: radius, height and the normal's radial and
// vertical parts.
struct ProfilePoint {
  double r, y, nr, ny;
};

// Turns a profile (top to bottom) about the y axis into rings of radial_segments + 1 vertices.
void lathe(Mesh3D& mesh, const std::vector<ProfilePoint>& profile, int radial_segments) {
  // Ring indices count from here, so the helper can append to a mesh that already has vertices.
  const uint32_t first = uint32_t(mesh.positions.size());
  const int row = radial_segments + 1;
  for (size_t j = 0; j < profile.size(); ++j) {
    const ProfilePoint& p = profile[j];
    // A single-point profile would otherwise divide zero by zero.
    const float v = profile.size() > 1 ? float(j) / float(profile.size() - 1) : 0.0f;
    // The last vertex of a ring repeats the place of the first but has u = 1 instead of 0; sharing
    // one vertex would squeeze the whole texture backwards into the last segment.
    for (int i = 0; i <= radial_segments; ++i) {
      const double u = double(i) / radial_segments;
      const double sx = std::sin(u * 2 * PI), cz = std::cos(u * 2 * PI);
      QVector3D n(float(sx * p.nr), float(p.ny), float(cz * p.nr));
      // Profiles may give normals of any length, since only the direction counts here.
      n.normalize();
      mesh.add_vertex(QVector3D(float(sx * p.r), float(p.y), float(cz * p.r)), n, QVector2D(float(u), v));
    }
  }
  for (size_t j = 1; j < profile.size(); ++j) {
    // With 4 radial segments a row has 5 vertices, so the second ring starts at first + 5. Each
    // cell between two rings becomes two triangles.
    const uint32_t prev = first + uint32_t((j - 1) * row), cur = first + uint32_t(j * row);
    for (int i = 1; i <= radial_segments; ++i) {
      mesh.add_triangle(prev + i - 1, prev + i, cur + i - 1);
      mesh.add_triangle(prev + i, cur + i, cur + i - 1);
    }
  }
}

void disk(Mesh3D& mesh, double radius, double y, double ny, int radial_segments) {
  // A zero radius needs no cap, which lets cylinder() make a cone by passing 0 for one end.
  if (radius <= 0) return;
  const QVector3D n(0, float(ny), 0);
  const uint32_t centre = mesh.add_vertex(QVector3D(0, float(y), 0), n, QVector2D(0.5f, 0.5f));
  const uint32_t first = uint32_t(mesh.positions.size());
  // The rim's first point is repeated at its end, so the fan below closes without wrapping its
  // index.
  for (int i = 0; i <= radial_segments; ++i) {
    const double u = double(i) / radial_segments;
    const double sx = std::sin(u * 2 * PI), cz = std::cos(u * 2 * PI);
    mesh.add_vertex(QVector3D(float(sx * radius), float(y), float(cz * radius)), n,
                    QVector2D(float(0.5 + sx * 0.5), float(0.5 + cz * 0.5)));
  }
  for (int i = 1; i <= radial_segments; ++i) mesh.add_triangle(centre, first + i - 1, first + i);
}

void quad(Mesh3D& mesh, const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d) {
  // The corners must run around the face in order. The sign of the normal follows that order, so
  // box() and prism() turn it outwards afterwards.
  QVector3D n = QVector3D::crossProduct(b - a, d - a);
  n.normalize();
  const uint32_t ia = mesh.add_vertex(a, n, QVector2D(0, 0));
  const uint32_t ib = mesh.add_vertex(b, n, QVector2D(1, 0));
  const uint32_t ic = mesh.add_vertex(c, n, QVector2D(1, 1));
  const uint32_t id = mesh.add_vertex(d, n, QVector2D(0, 1));
  mesh.add_triangle(ia, ib, ic);
  mesh.add_triangle(ia, ic, id);
}

void flat_triangle(Mesh3D& mesh, const QVector3D& a, const QVector3D& b, const QVector3D& c) {
  QVector3D n = QVector3D::crossProduct(b - a, c - a);
  n.normalize();
  // C++ leaves the order of these three add_vertex calls open, so the vertices may be stored in
  // any order; each returned index still names the right corner.
  mesh.add_triangle(mesh.add_vertex(a, n, QVector2D(0, 1)), mesh.add_vertex(b, n, QVector2D(1, 1)),
                    mesh.add_vertex(c, n, QVector2D(0.5f, 0)));
}

}  // namespace

namespace MeshPrimitives {

Mesh3D box(const QVector3D& size) {
  Mesh3D mesh;
  mesh.closed = true;
  const QVector3D h = size / 2;
  auto p = [&h](int x, int y, int z) { return QVector3D(x * h.x(), y * h.y(), z * h.z()); };
  quad(mesh, p(-1, 1, 1), p(1, 1, 1), p(1, -1, 1), p(-1, -1, 1));      // +z, seen from the front
  quad(mesh, p(1, 1, -1), p(-1, 1, -1), p(-1, -1, -1), p(1, -1, -1));  // -z
  quad(mesh, p(1, 1, 1), p(1, 1, -1), p(1, -1, -1), p(1, -1, 1));      // +x
  quad(mesh, p(-1, 1, -1), p(-1, 1, 1), p(-1, -1, 1), p(-1, -1, -1));  // -x
  quad(mesh, p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1));      // +y
  quad(mesh, p(-1, -1, 1), p(1, -1, 1), p(1, -1, -1), p(-1, -1, -1));  // -y
  // quad() takes its normal from the winding; make every one point outwards.
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    // The box is centred on the origin, so a corner's position points outwards. For the +z face of
    // a box of side 2, the edges (2, 0, 0) and (0, -2, 0) give the normal (0, 0, -1); its product
    // with z = 1 is negative, so it is flipped.
    if (QVector3D::dotProduct(mesh.normals[i], mesh.positions[i]) < 0) mesh.normals[i] = -mesh.normals[i];
  }
  return mesh;
}

Mesh3D sphere(double radius, double height, int radial_segments, int rings, bool is_hemisphere) {
  Mesh3D mesh;
  mesh.closed = true;
  // A hemisphere keeps just the upper half of the profile, so that half must span the full height.
  const double scale = is_hemisphere ? height : height / 2;
  std::vector<ProfilePoint> profile;
  // rings counts the rows between the poles: 3 rings give v = 0, 0.25, 0.5, 0.75 and 1.
  for (int j = 0; j <= rings + 1; ++j) {
    const double v = double(j) / (rings + 1);
    const double w = std::sin(PI * v);
    const double y = scale * std::cos(PI * v);
    if (is_hemisphere && y < 0) {
      // Rows below the equator are pressed onto the base plane and face down. With 3 rings these
      // are the rows at v = 0.75 and 1.
      profile.push_back({radius * w, 0.0, 0.0, -1.0});
    } else {
      // The normal of an ellipse swaps the two radii: the radial part is scaled by the half height
      // and the vertical part by the radius. y / scale is the cosine again, and a flat sphere
      // skips that division.
      profile.push_back({radius * w, y, w * scale, scale != 0 ? radius * (y / scale) : 0.0});
    }
  }
  lathe(mesh, profile, radial_segments);
  if (is_hemisphere) disk(mesh, radius, 0.0, -1.0, radial_segments);
  return mesh;
}

Mesh3D capsule(double radius, double height, int radial_segments, int rings) {
  Mesh3D mesh;
  mesh.closed = true;
  // The height includes both caps: height 2 and radius 0.5 put the cap centres at +0.5 and -0.5. A
  // height below twice the radius leaves a plain sphere of that radius.
  const double half = std::max(0.0, height / 2 - radius);
  const int cap_steps = std::max(1, rings) + 1;
  std::vector<ProfilePoint> profile;
  for (int j = 0; j <= cap_steps; ++j) {
    const double a = (PI / 2) * j / cap_steps;
    profile.push_back({radius * std::sin(a), half + radius * std::cos(a), std::sin(a), std::cos(a)});
  }
  // The first row repeats the equator, now at -half. The lathe joins it to the last row of the
  // upper cap, and that strip is the straight side.
  for (int j = 0; j <= cap_steps; ++j) {
    const double a = PI / 2 + (PI / 2) * j / cap_steps;
    profile.push_back({radius * std::sin(a), -half + radius * std::cos(a), std::sin(a), std::cos(a)});
  }
  lathe(mesh, profile, radial_segments);
  return mesh;
}

Mesh3D cylinder(double top_radius, double bottom_radius, double height, int radial_segments, int rings) {
  Mesh3D mesh;
  mesh.closed = true;
  std::vector<ProfilePoint> profile;
  // The side's normal is perpendicular to its slope and the same on every row. Top 0, bottom 1 and
  // height 2 give the slope (1, -2) and the normal (2, 1).
  const double nr = height, ny = bottom_radius - top_radius;
  // rings counts extra rows between the two ends, so 0 still gives the top and bottom rows.
  for (int j = 0; j <= rings + 1; ++j) {
    const double t = double(j) / (rings + 1);
    profile.push_back({top_radius + (bottom_radius - top_radius) * t, height / 2 - height * t, nr, ny});
  }
  lathe(mesh, profile, radial_segments);
  disk(mesh, top_radius, height / 2, 1.0, radial_segments);
  disk(mesh, bottom_radius, -height / 2, -1.0, radial_segments);
  return mesh;
}

Mesh3D prism(const QVector3D& size, double left_to_right) {
  Mesh3D mesh;
  mesh.closed = true;
  const QVector3D h = size / 2;
  // For a width of 2, a value of 0 puts the apex at x = -1 above the left corner, 0.5 at the
  // middle and 1 at the right corner.
  const float apex_x = float(-h.x() + left_to_right * size.x());
  const QVector3D bl(-h.x(), -h.y(), 0), br(h.x(), -h.y(), 0), ap(apex_x, h.y(), 0);
  const QVector3D f(0, 0, h.z());
  flat_triangle(mesh, bl + f, br + f, ap + f);
  flat_triangle(mesh, br - f, bl - f, ap - f);
  quad(mesh, bl - f, br - f, br + f, bl + f);  // bottom
  quad(mesh, bl + f, ap + f, ap - f, bl - f);  // left slope
  quad(mesh, br - f, ap - f, ap + f, br + f);  // right slope
  // Normals outwards from the section's centre.
  const QVector3D centre((bl.x() + br.x() + ap.x()) / 3, (bl.y() + br.y() + ap.y()) / 3, 0);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    if (QVector3D::dotProduct(mesh.normals[i], mesh.positions[i] - centre) < 0)
      mesh.normals[i] = -mesh.normals[i];
  }
  return mesh;
}

Mesh3D torus(double inner_radius, double outer_radius, int rings, int ring_segments) {
  Mesh3D mesh;
  mesh.closed = true;
  const double lo = std::min(inner_radius, outer_radius), hi = std::max(inner_radius, outer_radius);
  // r is the radius of the tube and c the distance of its centre from the axis: radii 0.5 and 1
  // give r = 0.25 and c = 0.75. Swapped radii give the same shape.
  const double r = (hi - lo) / 2, c = lo + r;
  const int row = ring_segments + 1;
  for (int i = 0; i <= rings; ++i) {
    const double u = 2 * PI * i / rings;
    const double cu = std::cos(u), su = std::sin(u);
    // Both loops include their end value, repeating the first positions with texture coordinate 1
    // at the seams.
    for (int j = 0; j <= ring_segments; ++j) {
      const double v = 2 * PI * j / ring_segments;
      const double cv = std::cos(v), sv = std::sin(v);
      mesh.add_vertex(QVector3D(float(cu * (c + r * cv)), float(r * sv), float(su * (c + r * cv))),
                      QVector3D(float(cu * cv), float(sv), float(su * cv)),
                      QVector2D(float(i) / rings, float(j) / ring_segments));
    }
  }
  for (int i = 1; i <= rings; ++i) {
    const uint32_t prev = uint32_t((i - 1) * row), cur = uint32_t(i * row);
    for (int j = 1; j <= ring_segments; ++j) {
      mesh.add_triangle(prev + j - 1, prev + j, cur + j - 1);
      mesh.add_triangle(prev + j, cur + j, cur + j - 1);
    }
  }
  return mesh;
}

Mesh3D plane(const QVector2D& size, const QVector3D& center_offset) {
  Mesh3D mesh;
  // The size's second component runs along z, as the plane lies flat and faces +y. It encloses
  // nothing, so closed is not set.
  const float hx = size.x() / 2, hz = size.y() / 2;
  const QVector3D n(0, 1, 0);
  const uint32_t a = mesh.add_vertex(QVector3D(-hx, 0, -hz) + center_offset, n, QVector2D(0, 0));
  const uint32_t b = mesh.add_vertex(QVector3D(hx, 0, -hz) + center_offset, n, QVector2D(1, 0));
  const uint32_t c = mesh.add_vertex(QVector3D(hx, 0, hz) + center_offset, n, QVector2D(1, 1));
  const uint32_t d = mesh.add_vertex(QVector3D(-hx, 0, hz) + center_offset, n, QVector2D(0, 1));
  mesh.add_triangle(a, b, c);
  mesh.add_triangle(a, c, d);
  return mesh;
}

// --- Text ---

namespace {

using Contour = std::vector<QPointF>;

// The path's closed contours, curves flattened into segments of about `step` units.
std::vector<Contour> flatten(const QPainterPath& path, double step, qint64 max_points) {
  qint64 points = 0;
  std::vector<Contour> contours;
  Contour current;
  QPointF last;
  auto close = [&] {
    // Contours are closed implicitly, so a repeated end point would add an edge of no length.
    // Fewer than three points enclose no area and are dropped.
    if (current.size() > 1 && current.front() == current.back()) current.pop_back();
    if (current.size() >= 3) contours.push_back(std::move(current));
    current.clear();
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      close();
      last = QPointF(e.x, e.y);
      current.push_back(last);
    } else if (e.isLineTo()) {
      ++points;
      last = QPointF(e.x, e.y);
      current.push_back(last);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      // Gives up before the next curve once the budget is passed, so a huge text does not fill
      // memory; text() then returns an empty mesh.
      if (points > max_points) return {};
      const QPointF p0 = last, p1(e.x, e.y);
      const QPointF p2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
      const QPointF p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
      const double length = QLineF(p0, p1).length() + QLineF(p1, p2).length() + QLineF(p2, p3).length();
      // The control polygon is never shorter than the curve, so this errs towards more segments. A
      // length of 10 with step 3 gives 4.
      const int n = std::clamp(int(std::ceil(length / step)), 1, 256);
      points += n;
      // Starts at 1 because the curve's start point is already in the contour.
      for (int k = 1; k <= n; ++k) {
        const double t = double(k) / n, s = 1 - t;
        current.push_back(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
      }
      last = p3;
      // A cubic takes three path elements; the loop's own increment skips the third.
      i += 2;
    }
  }
  close();
  return contours;
}

struct TessState {
  std::vector<QPointF> out;  // triangles, three points each
  // Owns the vertices made by tess_combine. GLU keeps bare pointers to them, so they must live
  // until the polygon is finished; growing this list moves the owners, not the arrays.
  std::vector<std::unique_ptr<GLdouble[]>> extra;
  GLenum mode = GL_TRIANGLES;
  std::vector<QPointF> strip;
};

void GLAPIENTRY tess_begin(GLenum mode, void* data) {
  auto* s = static_cast<TessState*>(data);
  s->mode = mode;
  s->strip.clear();
}
void GLAPIENTRY tess_vertex(void* vertex, void* data) {
  auto* s = static_cast<TessState*>(data);
  const auto* v = static_cast<GLdouble*>(vertex);
  s->strip.emplace_back(v[0], v[1]);
  // Taking plain threes is right only while GLU sends separate triangles. Without the edge-flag
  // callback it could send fans and strips, which this would misread.
  if (s->strip.size() == 3) {
    for (const QPointF& p : s->strip) s->out.push_back(p);
    s->strip.clear();
  }
}
void GLAPIENTRY tess_end(void*) {}
// With an edge-flag callback the tessellator emits plain triangles only.
void GLAPIENTRY tess_edge(GLboolean, void*) {}
// GLU calls this where outlines cross or points merge and it needs a vertex that was not supplied.
// The blend weights are ignored because a vertex carries nothing but its position.
void GLAPIENTRY tess_combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
  auto* s = static_cast<TessState*>(data);
  auto v = std::make_unique<GLdouble[]>(3);
  v[0] = coords[0];
  v[1] = coords[1];
  v[2] = coords[2];
  *out = v.get();
  s->extra.push_back(std::move(v));
}

std::vector<QPointF> tessellate(const std::vector<Contour>& contours, bool odd_even) {
  TessState state;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return {};
  using Cb = void(GLAPIENTRY*)();
  // The _DATA variants pass the state given to gluTessBeginPolygon to each callback, so no global
  // is needed.
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Cb>(&tess_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Cb>(&tess_vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Cb>(&tess_end));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Cb>(&tess_edge));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Cb>(&tess_combine));
  // The rule must match the path's own fill rule, or the holes in letters such as "o" could be
  // filled in.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, odd_even ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  // The outline lies in the xy plane, so GLU need not work out a normal from the points.
  gluTessNormal(tess, 0, 0, 1);
  std::vector<std::vector<GLdouble>> coords;
  coords.reserve(contours.size());
  gluTessBeginPolygon(tess, &state);
  for (const Contour& c : contours) {
    // Sized in full before the first pointer is handed out: GLU refers to these numbers until
    // gluTessEndPolygon, and growing the array would move them.
    coords.emplace_back(c.size() * 3);
    std::vector<GLdouble>& xyz = coords.back();
    gluTessBeginContour(tess);
    for (size_t i = 0; i < c.size(); ++i) {
      xyz[i * 3] = c[i].x();
      xyz[i * 3 + 1] = c[i].y();
      xyz[i * 3 + 2] = 0;
      gluTessVertex(tess, &xyz[i * 3], &xyz[i * 3]);
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return std::move(state.out);
}

}  // namespace

Mesh3D text(const TextParams& params) {
  Mesh3D mesh;
  const QString shown = params.text.left(MAX_TEXT_LENGTH);
  if (shown.isEmpty()) return mesh;
  QFont font = params.font;
  font.setPixelSize(std::clamp(params.font_size, 1, MAX_FONT_SIZE));
  const QFontMetricsF metrics(font);
  const QStringList lines = shown.split(QLatin1Char('\n'));
  const double line_height = metrics.height() + params.line_spacing;
  double widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // Spacing belongs between lines only, so the last one is taken off: 3 lines of height 20 with
  // spacing 5 give 25 * 3 - 5 = 70.
  const double total_height = line_height * lines.size() - params.line_spacing;

  QPainterPath path;
  for (int i = 0; i < lines.size(); ++i) {
    const double width = metrics.horizontalAdvance(lines[i]);
    double x = 0;
    // Each line is aligned by its own width about x = 0: it starts there by default, is centred
    // for 1 and ends there for 2.
    if (params.horizontal_alignment == 1) x = -width / 2;
    if (params.horizontal_alignment == 2) x = -width;
    // addText places the baseline, so the ascent is added to put the line's top at i *
    // line_height.
    path.addText(QPointF(x, i * line_height + metrics.ascent()), font, lines[i]);
  }
  Q_UNUSED(widest);
  double top = 0;  // font pixels from the text's top edge to the origin
  if (params.vertical_alignment == 1) top = total_height / 2;
  if (params.vertical_alignment == 2) top = total_height;

  const double step = std::max(MIN_CURVE_STEP, params.curve_step);
  // Caps and sides make about four triangles per outline point.
  const std::vector<Contour> contours = flatten(path, step, params.max_triangles / 4);
  if (contours.empty()) return mesh;
  qint64 points = 0;
  for (const Contour& c : contours) points += qint64(c.size());
  // Checked again on the final count, since straight segments never stop flatten() early. A limit
  // of 1000 triangles allows 250 points; beyond it the mesh stays empty rather than partial.
  if (points * 4 > params.max_triangles) return mesh;
  const double px = params.pixel_size;
  const float half_depth = float(params.depth / 2);
  auto to_3d = [&](const QPointF& p, float z) {
    // Font y grows downwards and mesh y upwards, hence the subtraction. The offset is in font
    // pixels and is scaled with the text, while z is passed through unscaled.
    return QVector3D(float((p.x() + params.offset.x()) * px), float((top - p.y() - params.offset.y()) * px),
                     z);
  };

  const std::vector<QPointF> tris = tessellate(contours, path.fillRule() == Qt::OddEvenFill);
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    // With a positive depth each flat triangle is used twice: at the front facing +z and at the
    // back facing -z.
    for (const float z : {half_depth, -half_depth}) {
      const QVector3D n(0, 0, z >= 0 ? 1.0f : -1.0f);
      uint32_t v[3];
      for (int k = 0; k < 3; ++k) v[k] = mesh.add_vertex(to_3d(tris[i + k], z), n);
      mesh.add_triangle(v[0], v[1], v[2]);
    }
  }
  if (params.depth > 0) {
    for (const Contour& c : contours) {
      for (size_t i = 0; i < c.size(); ++i) {
        // The index wraps round so that the last point joins the first, the edge that flatten()
        // leaves implicit.
        const QVector3D a = to_3d(c[i], half_depth), b = to_3d(c[(i + 1) % c.size()], half_depth);
        const QVector3D off(0, 0, -2 * half_depth);
        QVector3D n = QVector3D::crossProduct(b - a, off);
        // Two equal neighbouring points give an edge without direction, so there is no wall to
        // build.
        if (n.lengthSquared() == 0) continue;
        n.normalize();
        // Each wall has four vertices of its own, so neighbouring walls keep separate normals and
        // the outline's corners stay sharp.
        const uint32_t ia = mesh.add_vertex(a, n), ib = mesh.add_vertex(b, n);
        const uint32_t ic = mesh.add_vertex(b + off, n), id = mesh.add_vertex(a + off, n);
        mesh.add_triangle(ia, ib, ic);
        mesh.add_triangle(ia, ic, id);
      }
    }
  }
  return mesh;
}

}  // namespace MeshPrimitives
