#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <random>

#include "EngineTestUtil.h"
#include "Platform/Geometry.h"
#include "Platform/UndoRedo.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/IsoBoxRaster.h"
#include "Tools/Engine/Mirroring.h"
#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/ShapeStroke.h"
#include "Tools/Engine/ToolsState.h"

using namespace engine_test;
using Span = ShapeRaster::Span;

namespace {

QSet<QPoint> set_of(const QList<QPoint>& points) { return QSet<QPoint>(points.begin(), points.end()); }

QSet<QPoint> set_of(const QList<Span>& spans) {
  QSet<QPoint> out;
  for (const Span& s : spans)
    for (int x = s.x0; x <= s.x1; ++x) out.insert(QPoint(x, s.y));
  return out;
}

QList<QPoint> shifted(QList<QPoint> points, QPoint by) {
  for (QPoint& p : points) p += by;
  return points;
}

// '#' for a point, over the rectangle at the origin of size.
QStringList rows_of(const QSet<QPoint>& points, QSize size) {
  QStringList rows(size.height(), QString(size.width(), '.'));
  for (const QPoint& p : points)
    if (QRect(QPoint(0, 0), size).contains(p)) rows[p.y()][p.x()] = '#';
  return rows;
}

// The outline of a box as a tool draws it: placed at the box minus the thickness shift.
QSet<QPoint> placed_rectangle(QRect box, int thickness) {
  const int c = ShapeRaster::placement(thickness);
  return set_of(shifted(ShapeRaster::rectangle_outline(box.size(), thickness), box.topLeft() - QPoint(c, c)));
}

QSet<QPoint> block(QPoint a, QPoint b) {
  QSet<QPoint> out;
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x) out.insert(QPoint(x, y));
  return out;
}

QSet<QPoint> ring(QPoint a, QPoint b) { return block(a, b) - block(a + QPoint(1, 1), b - QPoint(1, 1)); }

}  // namespace

TEST(ShapeRaster, ResultRectUnderTheModifiers) {
  struct Case {
    QPoint origin, dest;
    bool perfect, center;
    QRect box;
  } cases[] = {
      {{3, 3}, {3, 3}, false, false, QRect(3, 3, 1, 1)},
      {{2, 3}, {9, 7}, false, false, QRect(QPoint(2, 3), QPoint(9, 7))},
      {{9, 7}, {2, 3}, false, false, QRect(QPoint(2, 3), QPoint(9, 7))},
      {{0, 0}, {5, 2}, true, false, QRect(QPoint(0, 0), QPoint(2, 2))},
      // Perfect alone grows from the press corner towards the pointer, the smaller extent.
      {{5, 5}, {0, 3}, true, false, QRect(QPoint(3, 3), QPoint(5, 5))},
      // Centre and perfect: the larger extent, around the press point; the perfect case is not
      // applied on top.
      {{0, 0}, {5, 2}, true, true, QRect(QPoint(-5, -5), QPoint(5, 5))},
      {{10, 10}, {12, 13}, false, true, QRect(QPoint(8, 7), QPoint(12, 13))},
      {{10, 10}, {8, 11}, false, true, QRect(QPoint(8, 9), QPoint(12, 11))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShapeRaster::result_rect(c.origin, c.dest, c.perfect, c.center), c.box)
        << c.origin.x() << "," << c.origin.y() << " -> " << c.dest.x() << "," << c.dest.y();
}

TEST(ShapeRaster, RectangleRingsArePlacedAroundTheBox) {
  EXPECT_EQ(ShapeRaster::rectangle_outline({3, 2}, 1),
            QList<QPoint>({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 1}, {2, 1}}));
  struct Case {
    QRect box;
    int thickness;
    QSet<QPoint> drawn;
  } cases[] = {
      {QRect(4, 4, 1, 1), 1, {QPoint(4, 4)}},
      {QRect(4, 4, 1, 1), 2, block({3, 3}, {4, 4})},
      {QRect(4, 4, 1, 1), 3, block({3, 3}, {5, 5})},
      {QRect(QPoint(2, 2), QPoint(5, 5)), 1, ring({2, 2}, {5, 5})},
      {QRect(QPoint(2, 2), QPoint(5, 5)), 2, ring({1, 1}, {5, 5}) | ring({2, 2}, {4, 4})},
      {QRect(QPoint(2, 2), QPoint(5, 5)), 3,
       ring({1, 1}, {6, 6}) | ring({2, 2}, {5, 5}) | ring({3, 3}, {4, 4})},
      {QRect(QPoint(2, 2), QPoint(7, 4)), 2, ring({1, 1}, {7, 4}) | ring({2, 2}, {6, 3})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placed_rectangle(c.box, c.thickness), c.drawn)
        << c.box.width() << "x" << c.box.height() << " t" << c.thickness;
}

TEST(ShapeRaster, FilledShapesAreRowSpansOfThePointForm) {
  // The point forms: every point of size + t - 1 row by row, and the filled ellipse of the
  // drawing algorithms.
  const QSize sizes[] = {{1, 1}, {2, 2}, {1, 5}, {5, 1}, {3, 4}, {7, 7}, {8, 5}, {13, 6}, {16, 16}};
  for (const QSize& size : sizes) {
    for (int t = 1; t <= 4; ++t) {
      QSet<QPoint> rect;
      for (int y = 0; y < size.height() + t - 1; ++y)
        for (int x = 0; x < size.width() + t - 1; ++x) rect.insert(QPoint(x, y));
      const QList<Span> rect_spans = ShapeRaster::rectangle_filled(size, t);
      EXPECT_EQ(set_of(rect_spans), rect) << size.width() << "x" << size.height() << " t" << t;
      EXPECT_EQ(rect_spans.size(), size.height() + t - 1);
      const QList<Span> ellipse = ShapeRaster::ellipse_filled(size, t);
      EXPECT_EQ(set_of(ellipse), set_of(DrawingAlgos::get_ellipse_points_filled({0, 0}, size, t)))
          << size.width() << "x" << size.height() << " t" << t;
      QSet<int> rows;
      for (const Span& s : ellipse) rows.insert(s.y);
      EXPECT_EQ(rows.size(), ellipse.size()) << "one span per row";
    }
  }
}

TEST(ShapeRaster, EllipseRings) {
  // A click: the filled ellipse of thickness x thickness, a block up to 2.
  for (int t = 1; t <= 2; ++t)
    EXPECT_EQ(set_of(ShapeRaster::ellipse_outline({1, 1}, t)), block({0, 0}, {t - 1, t - 1})) << t;
  for (int t = 3; t <= 4; ++t)
    EXPECT_EQ(set_of(ShapeRaster::ellipse_outline({1, 1}, t)),
              set_of(DrawingAlgos::get_ellipse_points_filled({0, 0}, {1, 1}, t)));
  EXPECT_EQ(ShapeRaster::ellipse_outline({6, 4}, 1), DrawingAlgos::get_ellipse_points({0, 0}, {6, 4}));
  // Inner ellipse of 2 x 2 or less: the filled shape.
  EXPECT_EQ(set_of(ShapeRaster::ellipse_outline({4, 4}, 2)),
            set_of(DrawingAlgos::get_ellipse_points_filled({0, 0}, {4, 4}, 2)));

  const QSet<QPoint> wide = set_of(ShapeRaster::ellipse_outline({9, 5}, 2));
  EXPECT_EQ(rows_of(wide, {10, 6}), QStringList({
                                        "..######..",
                                        ".########.",
                                        "###....###",
                                        "###....###",
                                        ".########.",
                                        "..######..",
                                    }));
  // Tall and wide are the same ring turned.
  QSet<QPoint> turned;
  for (const QPoint& p : set_of(ShapeRaster::ellipse_outline({5, 9}, 2))) turned.insert(p.transposed());
  EXPECT_EQ(turned, wide);
  // A ring lies inside the filled ellipse, holds its outline and keeps the inside of the inner one free.
  for (const QSize size : {QSize(12, 12), QSize(15, 8), QSize(7, 20)}) {
    for (int t = 2; t <= 4; ++t) {
      const QSet<QPoint> r = set_of(ShapeRaster::ellipse_outline(size, t));
      const QSize n = size + QSize(t - 1, t - 1);
      EXPECT_TRUE(set_of(DrawingAlgos::get_ellipse_points_filled({0, 0}, size, t)).contains(r));
      EXPECT_TRUE(r.contains(set_of(DrawingAlgos::get_ellipse_points({0, 0}, n))));
      EXPECT_FALSE(r.contains(QPoint(n.width() / 2, n.height() / 2))) << size.width() << "x" << size.height();
    }
  }
}

TEST(ShapeRaster, LineAngleConstraint) {
  struct Case {
    QPoint start, end;
    bool perfect;
    QPoint position;
    const char* text;
  } cases[] = {
      {{0, 0}, {10, 4}, true, {9, 4}, "333.43°"},  {{0, 0}, {10, 9}, true, {10, 10}, "315°"},
      {{0, 0}, {4, -10}, true, {4, -9}, "63.43°"}, {{5, 5}, {-5, 6}, true, {-5, 5}, "180°"},
      {{0, 0}, {10, 4}, false, {10, 4}, "338.2°"}, {{0, 0}, {3, -3}, false, {3, -3}, "45°"},
      {{2, 2}, {2, 2}, true, {2, 2}, "0°"},
  };
  for (const Case& c : cases) {
    const ShapeRaster::LineConstraint r = ShapeRaster::line_angle_constraint(c.start, c.end, c.perfect);
    EXPECT_EQ(r.position, c.position) << c.text;
    EXPECT_EQ(r.text, QString::fromUtf8(c.text));
  }
}

TEST(ShapeRaster, BoundedPreviewEqualsTheCanvasSizedForm) {
  model_test::reset_global();
  auto project = model_test::make_project(1, "p", QSize(8, 8));
  Mirroring mirroring;
  mirroring.horizontal_mirror = true;
  mirroring.vertical_mirror = true;
  struct Case {
    QList<Span> spans;
    bool mirrored;
  } cases[] = {
      {ShapeRaster::translated(ShapeRaster::rectangle_filled({3, 2}, 1), {1, 2}), false},
      {ShapeRaster::translated(ShapeRaster::to_spans(ShapeRaster::rectangle_outline({5, 5}, 2)), {-2, -1}),
       false},
      {ShapeRaster::translated(ShapeRaster::ellipse_filled({4, 3}, 1), {0, 1}), true},
      {ShapeRaster::translated(ShapeRaster::rectangle_filled({3, 3}, 1), {20, 20}), false},
  };
  for (const Case& c : cases) {
    const QList<Span> spans =
        c.mirrored ? ShapeRaster::with_mirror_copies(c.spans, mirroring, *project) : c.spans;
    // The form of one canvas-sized image: every point, and every mirror copy from mirror_array.
    QList<QPoint> points;
    for (const Span& s : c.spans)
      for (int x = s.x0; x <= s.x1; ++x) points.append(QPoint(x, s.y));
    QSet<QPoint> expected;
    for (const QPoint& p : points)
      if (QRect(0, 0, 8, 8).contains(p)) expected.insert(p);
    if (c.mirrored)
      for (const QList<QPoint>& copy : mirroring.mirror_array(points, *project))
        for (const QPoint& p : copy)
          if (QRect(0, 0, 8, 8).contains(p)) expected.insert(p);
    QPoint at;
    const QImage image = ShapeRaster::preview_image(spans, QSize(8, 8), &at);
    QSet<QPoint> white;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        if (qAlpha(px) == 0) continue;
        EXPECT_EQ(px, 0xffffffffu);
        white.insert(QPoint(x, y) + at);
      }
    EXPECT_EQ(white, expected);
    QRect tight;
    for (const QPoint& p : expected) tight |= QRect(p, QSize(1, 1));
    EXPECT_EQ(QRect(at, image.size()), tight) << "only the shape's bounding rectangle";
  }
  model_test::reset_global();
}

TEST(ShapeRaster, ShapeStrokeIsOneDrawShapeStepWithinTheSelection) {
  model_test::reset_global();
  auto project = model_test::make_project(1, "p", QSize(8, 8));
  kavlen_test::open_project(project);
  ToolsState tools;
  ShapeStroke stroke;
  stroke.tools = &tools;
  stroke.project = project.get();
  stroke.color = Color(0, 0, 1, 0.5);
  auto image = image_at(*project, 0, 0);
  image->set_pixelv_custom(QPoint(1, 1), Color(1, 0, 0, 1));
  const QImage before = image->image.copy();
  // The outline over a red pixel, its bottom corners twice: the plain colour replaces, never blends.
  const QList<Span> spans =
      ShapeRaster::translated(ShapeRaster::to_spans(ShapeRaster::rectangle_outline({3, 3}, 1)), {1, 1});
  ASSERT_TRUE(stroke.draw_spans(spans));
  EXPECT_EQ(drawn_pixels(*image), ring({1, 1}, {3, 3}));
  EXPECT_EQ(Drawer::read_pixel(*image, {1, 1}), Drawer::reduce_to_8bit(Color(0, 0, 1, 0.5)));
  EXPECT_EQ(Drawer::read_pixel(*image, {3, 3}), Drawer::reduce_to_8bit(Color(0, 0, 1, 0.5)));
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw Shape");
  const QImage after = image->image.copy();
  ASSERT_TRUE(project->undo_redo->redo() == false);
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(image->image, before);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(image->image, after);
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(image->image, before);
  EXPECT_FALSE(project->undo_redo->has_undo());
  model_test::reset_global();
}

TEST(ShapeRaster, CurvePixelsAndTheirFill) {
  using CP = ShapeRaster::CurvePoint;
  // Straight segments: thick lines through the points.
  const QList<CP> open_path = {{{1, 1}, {}, {}}, {{9, 1}, {}, {}}, {{9, 6}, {}, {}}};
  const QList<QPointF> samples = ShapeRaster::sample_curve(open_path);
  EXPECT_EQ(samples.first(), QPointF(1, 1));
  EXPECT_EQ(samples.last(), QPointF(9, 6));
  EXPECT_EQ(set_of(ShapeRaster::curve_pixels(samples, 2)), block({0, 0}, {9, 1}) | block({8, 0}, {9, 6}));
  EXPECT_TRUE(ShapeRaster::curve_pixels({QPointF(3, 3)}, 2).isEmpty());

  // A bent segment stays within the hull of its control points and passes through its ends.
  const QList<QPointF> bent = ShapeRaster::sample_curve({{{0, 10}, {}, {0, -10}}, {{10, 10}, {0, -10}, {}}});
  const QSet<QPoint> bent_pixels = set_of(ShapeRaster::curve_pixels(bent, 1));
  EXPECT_TRUE(bent_pixels.contains(QPoint(0, 10)));
  EXPECT_TRUE(bent_pixels.contains(QPoint(10, 10)));
  for (const QPoint& p : bent_pixels) EXPECT_TRUE(QRect(0, 0, 11, 11).contains(p));
  EXPECT_TRUE(std::any_of(bent_pixels.begin(), bent_pixels.end(), [](QPoint p) { return p.y() <= 3; }));

  // Closed on its first point at thickness 3, filled: the fill takes the centre line as its
  // polygon and leaves no hole between it and the thick outline.
  const QList<CP> square = {
      {{2, 2}, {}, {}}, {{12, 2}, {}, {}}, {{12, 12}, {}, {}}, {{2, 12}, {}, {}}, {{2, 2}, {}, {}}};
  const QList<QPointF> line = ShapeRaster::sample_curve(square);
  const QList<QPoint> outline = ShapeRaster::curve_pixels(line, 3);
  QRect rect;
  for (const QPoint& p : outline) rect |= QRect(p, QSize(1, 1));
  const QList<Span> fill = ShapeRaster::polygon_fill(line, rect);
  EXPECT_EQ(rows_of(set_of(outline) | set_of(fill), {15, 15}).join("\n").toStdString(),
            rows_of(block({1, 1}, {13, 13}), {15, 15}).join("\n").toStdString());

  // The scanline pass equals the pixel-by-pixel polygon test, on a concave polygon too.
  const QList<QPointF> shapes[] = {
      line,
      {{1, 1}, {14, 3}, {6, 6}, {13, 12}, {2, 13}},
      {{0.5, 0.5}, {10.2, 0.5}, {10.2, 9.7}, {5.1, 3.3}, {0.5, 9.7}},
  };
  for (const QList<QPointF>& polygon : shapes) {
    const QRect area(0, 0, 16, 16);
    QSet<QPoint> expected;
    for (int y = area.top(); y < area.bottom(); ++y)
      for (int x = area.left(); x < area.right(); ++x)
        if (Geometry::is_point_in_polygon(QPointF(x, y), polygon)) expected.insert(QPoint(x, y));
    EXPECT_EQ(set_of(ShapeRaster::polygon_fill(polygon, area)), expected);
  }
}

namespace {

// The plain form of the scanline fill: every edge tested on every row. The edge-table pass must
// give exactly its spans.
QList<Span> polygon_fill_every_edge(const QList<QPointF>& polygon, const QRect& rect) {
  QList<Span> out;
  const qsizetype n = polygon.size();
  if (n < 3 || rect.width() < 2 || rect.height() < 2) return out;
  QList<double> crossings;
  for (int y = rect.top(); y < rect.bottom(); ++y) {
    crossings.clear();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
      const QPointF& pi = polygon[i];
      const QPointF& pj = polygon[j];
      if ((pi.y() > y) != (pj.y() > y))
        crossings.append(pj.x() + (y - pj.y()) * (pi.x() - pj.x()) / (pi.y() - pj.y()));
    }
    std::sort(crossings.begin(), crossings.end());
    for (qsizetype k = 0; k + 1 < crossings.size(); k += 2) {
      const int x0 = int(std::max(std::ceil(crossings[k]), double(rect.left())));
      const int x1 = int(std::min(std::ceil(crossings[k + 1]) - 1, double(rect.right() - 1)));
      if (x0 <= x1) out.append({y, x0, x1});
    }
  }
  return out;
}

}  // namespace

TEST(ShapeRaster, PolygonFillEqualsTheEveryEdgeForm) {
  struct Case {
    const char* name;
    int vertices;
    double spread;    // how far past the rectangle vertices may land, as a share of its side
    bool fractional;  // vertices off the pixel grid
    QRect rect;
  };
  const Case cases[] = {
      {"few whole vertices", 5, 0.0, false, QRect(0, 0, 24, 24)},
      {"many whole vertices", 200, 0.0, false, QRect(0, 0, 64, 48)},
      {"fractional vertices", 40, 0.0, true, QRect(0, 0, 40, 40)},
      {"reaching far past the area", 30, 3.0, true, QRect(-10, 5, 30, 20)},
      {"thin area", 60, 0.5, false, QRect(3, 3, 2, 50)},
      {"lasso-like zigzag", 400, 0.2, false, QRect(0, 0, 128, 128)},
  };
  std::mt19937 random(29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 25; ++round) {
      std::uniform_real_distribution<double> xs(c.rect.left() - c.spread * c.rect.width(),
                                                c.rect.right() + c.spread * c.rect.width());
      std::uniform_real_distribution<double> ys(c.rect.top() - c.spread * c.rect.height(),
                                                c.rect.bottom() + c.spread * c.rect.height());
      QList<QPointF> polygon;
      for (int i = 0; i < c.vertices; ++i) {
        QPointF p(xs(random), ys(random));
        if (!c.fractional) p = QPointF(std::round(p.x()), std::round(p.y()));
        polygon.append(p);
      }
      // Horizontal edges and repeated vertices now and then.
      if (c.vertices > 3) {
        polygon[2].setY(polygon[1].y());
        polygon[3] = polygon[2];
      }
      EXPECT_EQ(ShapeRaster::polygon_fill(polygon, c.rect), polygon_fill_every_edge(polygon, c.rect));
    }
  }
  // Fewer than three vertices or an area without a full pixel give nothing.
  EXPECT_TRUE(ShapeRaster::polygon_fill({{0, 0}, {9, 9}}, QRect(0, 0, 10, 10)).isEmpty());
  EXPECT_TRUE(ShapeRaster::polygon_fill({{0, 0}, {9, 0}, {0, 9}}, QRect(0, 0, 1, 10)).isEmpty());
}

TEST(IsoBoxRaster, EdgesGrowWithTheBasisPoints) {
  const auto line = [](QPoint a, QPoint b, QPoint by = QPoint(0, 0)) {
    return set_of(shifted(Geometry::get_line_points(a, b), by));
  };
  const QPoint o(2, 10), a(6, 12), g(6, 12), b(10, 10), h(10, 6);
  // Only the origin: nothing yet.
  for (const QList<QPoint>& edge : IsoBoxRaster::outline({o}, 1)) EXPECT_TRUE(edge.isEmpty());

  auto e = IsoBoxRaster::outline({o, a}, 1);
  EXPECT_EQ(set_of(e["edge_0_1"]), line(o, a));
  EXPECT_TRUE(e["edge_up"].isEmpty());

  // Up to B: the base and the back edges of the top face, one pixel higher.
  e = IsoBoxRaster::outline({o, a, g, b}, 1);
  EXPECT_EQ(set_of(e["edge_0_2"]), line(g, b));
  EXPECT_EQ(set_of(e["edge_1_2"]), QSet<QPoint>({a}));
  const QPoint u = o + (b - g) + QPoint(0, -1);
  EXPECT_EQ(set_of(e["edge_up"]), line(b + QPoint(0, -1), u) | line(u, u) | line(u, o + QPoint(0, -1)));

  // The height: top edges raised by 4, the sides and the base below, a zero gap is the band above A.
  e = IsoBoxRaster::outline({o, a, g, b, h}, 1);
  const QPoint v(0, -4);
  EXPECT_EQ(set_of(e["edge_0_1"]), line(o, a, v));
  EXPECT_EQ(set_of(e["edge_0_2"]), line(g, b, v));
  EXPECT_EQ(set_of(e["edge_down_left"]), line(o, a));
  EXPECT_EQ(set_of(e["edge_down_right"]), line(g, b));
  EXPECT_EQ(set_of(e["edge_left"]), line(o, o + v));
  EXPECT_EQ(set_of(e["edge_right"]), line(b, b + v));
  EXPECT_EQ(set_of(e["edge_1_2"]), line(a, a + v));

  // Thickness 2: every pixel a 2 x 2 block starting one up and left.
  e = IsoBoxRaster::outline({o, a, QPoint(8, 13), b, h}, 2);
  QSet<QPoint> thick;
  for (const QPoint& p : Geometry::get_line_points(o, o + v)) thick |= block(p - QPoint(1, 1), p);
  EXPECT_EQ(set_of(e["edge_left"]), thick);
  QSet<QPoint> front;
  for (const QPoint& q : StrokeEngine::bresenham_line_thickness(a, QPoint(8, 13), 2)) front |= line(q, q + v);
  EXPECT_EQ(set_of(e["edge_1_2"]), front) << "the front face is solid";
}

TEST(IsoBoxRaster, BoxImageFacesEdgesAndLimits) {
  const Color top(0.8f, 0.2f, 0.2f, 1), left(0.4f, 0.1f, 0.1f, 1), right(0.9f, 0.6f, 0.6f, 1),
      tool(0, 0, 1, 1);
  const auto rgba = [](const Color& c) { return c.to_qcolor().rgba(); };
  const QPoint a(4, 2), gap(0, 0), b(4, -2);
  // Left face (2, 6), right face (6, 6), top face (4, 2); (0, 5) lies on the left vertical edge.
  QImage box =
      IsoBoxRaster::generate_isometric_box(a, gap, b, 4, top, left, right, IsoBoxRaster::TOOL_COLOR, 1, tool);
  ASSERT_EQ(box.size(), QSize(9, 10));
  EXPECT_EQ(box.pixel(2, 6), rgba(left));
  EXPECT_EQ(box.pixel(6, 6), rgba(right));
  EXPECT_EQ(box.pixel(4, 2), rgba(top));
  EXPECT_EQ(box.pixel(0, 5), rgba(tool));
  box = IsoBoxRaster::generate_isometric_box(a, gap, b, 4, top, left, right, IsoBoxRaster::BLEND_INTERFACE, 1,
                                             tool);
  EXPECT_EQ(box.pixel(0, 5), rgba(left));
  EXPECT_EQ(box.pixel(2, 4), rgba(Color(0.6f, 0.15f, 0.15f, 1))) << "top-left edge: top and left blended";

  // Height 0: every edge takes the top colour.
  box =
      IsoBoxRaster::generate_isometric_box(a, gap, b, 0, top, left, right, IsoBoxRaster::TOOL_COLOR, 1, tool);
  ASSERT_FALSE(box.isNull());
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      if (qAlpha(box.pixel(x, y)) > 0) {
        EXPECT_EQ(box.pixel(x, y), rgba(top)) << x << "," << y;
      }

  // Adjusted average on faces of one colour: darkened edges, lightened for black.
  const Color grey(0.6f, 0.6f, 0.6f, 1), black(0, 0, 0, 1);
  box = IsoBoxRaster::generate_isometric_box(a, gap, b, 4, grey, grey, grey, IsoBoxRaster::ADJUSTED_AVERAGE,
                                             1, tool);
  EXPECT_EQ(box.pixel(0, 5), rgba(Color(0.3f, 0.3f, 0.3f, 1)));
  EXPECT_EQ(box.pixel(2, 6), rgba(grey));
  box = IsoBoxRaster::generate_isometric_box(a, gap, b, 4, black, black, black,
                                             IsoBoxRaster::ADJUSTED_AVERAGE, 1, tool);
  EXPECT_EQ(box.pixel(0, 5), rgba(Color(0.5f, 0.5f, 0.5f, 1)));

  // Points clicked far outside the canvas: abandoned before anything is allocated.
  EXPECT_TRUE(
      IsoBoxRaster::generate_isometric_box({20000, 0}, {}, {4, 0}, 4, top, left, right, 0, 1, tool).isNull());
  EXPECT_TRUE(IsoBoxRaster::generate_isometric_box(a, gap, b, 20000, top, left, right, 0, 1, tool).isNull());
  EXPECT_FALSE(
      IsoBoxRaster::generate_isometric_box({16000, 0}, {}, {}, 4, top, left, right, 0, 1, tool).isNull());
}

// The box image filled row by row (with each column's state kept apart) gives the bytes of the
// column-by-column rule; pinned on boxes with a gap, thick edges and every edge mode.
TEST(IsoBoxRaster, FilledBoxBytesStayThoseOfTheColumnRule) {
  const Color top(0.8f, 0.2f, 0.1f, 1), left(0.4f, 0.1f, 0.05f, 1), right(0.9f, 0.6f, 0.5f, 1),
      tool(0.1f, 0.9f, 0.3f, 1);
  struct Case {
    QPoint a, gap, b;
    int height, mode, thickness;
    const char* md5;
  };
  const Case cases[] = {
      {{12, 6}, {4, 0}, {12, -6}, 12, IsoBoxRaster::TOOL_COLOR, 1, "a35b9bedd02c9781ac840900416bbba9"},
      {{12, 6}, {4, 0}, {12, -6}, 12, IsoBoxRaster::ADJUSTED_AVERAGE, 1, "c545db2603189e9590fd67b1d6073daa"},
      {{12, 6}, {4, 0}, {12, -6}, 12, IsoBoxRaster::BLEND_INTERFACE, 3, "bf18343ff164b74a4d8ce2c67d3c5b30"},
      {{12, 6}, {4, 0}, {12, -6}, 12, IsoBoxRaster::NONE, 2, "5b560b9f7649f8a3022774640bdb0293"},
      {{9, 3}, {0, 0}, {7, -5}, 0, IsoBoxRaster::NONE, 1, "3003951d98d8798395a9d7cea74bd22c"},
      {{20, 10}, {6, 2}, {14, -7}, 25, IsoBoxRaster::NONE, 4, "a5013382b4bcfbc13f79c5b0df2f2b1b"},
  };
  for (const Case& c : cases) {
    const QImage box = IsoBoxRaster::generate_isometric_box(c.a, c.gap, c.b, c.height, top, left, right,
                                                            c.mode, c.thickness, tool);
    ASSERT_FALSE(box.isNull());
    const QByteArray bytes(reinterpret_cast<const char*>(box.constBits()), box.sizeInBytes());
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    EXPECT_EQ(md5.toStdString(), std::string(c.md5)) << c.mode << " " << c.thickness;
  }
}
