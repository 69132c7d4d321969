#include "Tools/Engine/IsoBoxRaster.h"

#include "Platform/Geometry.h"
#include "Tools/Engine/StrokeEngine.h"

const QStringList& IsoBoxRaster::edge_names() {
  static const QStringList names = {"edge_up",    "edge_down_left", "edge_down_right", "edge_left",
                                    "edge_right", "edge_0_1",       "edge_0_2",        "edge_1_2"};
  return names;
}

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
    if (n - 1 < 4) edges["edge_1_2"] = gap;
    if (n >= 4) edges["edge_0_2"] = line(p2, points[3]);
    // The back edges of the top face, one pixel above the front ones.
    const QPoint pb = n >= 4 ? points[3] : p2;
    const QPoint u = o + (pb - p2) + up;
    QList<QPoint> back = line(pb + up, u + (p2 - p1));
    back += line(u + (p2 - p1), u);
    back += line(u, o + up);
    edges["edge_up"] = back;
  }
  if (n >= 5) {
    const QPoint p2 = points[2], p3 = points[3];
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
