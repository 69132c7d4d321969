#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class Mirroring;
class Project;

// The pixels of the drag-a-box shapes and of the straight line, without any widget: the box
// between two points under the held modifiers, rectangle and ellipse rings of any thickness,
// filled shapes as row spans, the snapped line end and the bounded preview image.
class ShapeRaster {
 public:
  // One row run, both ends inclusive.
  struct Span {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
    bool operator==(const Span&) const = default;
  };

  // The box between origin and dest, both corners inclusive.
  static QRect result_rect(QPoint origin, QPoint dest, bool perfect, bool center);
  // How far a shape point is moved up and left: an odd thickness straddles the box edge evenly,
  // an even one puts the extra pixel outside on the top and left.
  static int placement(int thickness) { return thickness > 1 ? thickness / 2 : 0; }

  // The one-pixel rectangle at pos of size: top and bottom rows, then the sides (the bottom
  // corners come twice). Appended to out.
  static void rectangle_points(QList<QPoint>& out, QPoint pos, QSize size);
  // thickness concentric rings, the outer one of size + thickness - 1.
  static QList<QPoint> rectangle_outline(QSize size, int thickness);
  // Every row of size + thickness - 1.
  static QList<Span> rectangle_filled(QSize size, int thickness);

  // A ring thickness pixels wide between the ellipse of size + thickness - 1 and the one inset
  // by thickness - 1; the filled shape when the inner one would be 2 pixels or less.
  static QList<QPoint> ellipse_outline(QSize size, int thickness);
  // The filled ellipse inscribed in size + thickness - 1, one span per row.
  static QList<Span> ellipse_filled(QSize size, int thickness);

  // Points as spans of one pixel, in order (repeats kept).
  static QList<Span> to_spans(const QList<QPoint>& points);
  static QRect bounds(const QList<Span>& spans);
  static QList<Span> translated(QList<Span> spans, QPoint by);

  struct LineConstraint {
    QPoint position;
    QString text;
  };
  // How a line end snaps: not at all; to multiples of 22.5 degrees, the odd ones in steps of
  // exactly two pixels along the longer axis; or to multiples of 15 degrees.
  enum class AngleSnap { NONE, PIXEL_STEPS, FIFTEEN_DEGREES };
  // The line end after the snap; the text is the angle counter-clockwise from the right, 0 to 360.
  static LineConstraint line_angle_constraint(QPoint start, QPoint end, AngleSnap snap);
  static LineConstraint line_angle_constraint(QPoint start, QPoint end, bool perfect) {
    return line_angle_constraint(start, end, perfect ? AngleSnap::PIXEL_STEPS : AngleSnap::NONE);
  }

  // --- Curves ---
  // A path point with its control offsets (relative to the point).
  struct CurvePoint {
    QPointF position;
    QPointF in;
    QPointF out;
  };
  // The path sampled into one polyline, segment after segment (each segment's first sample is
  // the previous one's last and is not repeated).
  static QList<QPointF> sample_curve(const QList<CurvePoint>& path, double interval = 2.0);
  // A thickness x thickness block per pixel of the integer line between consecutive samples
  // (coordinates cut to whole numbers), in order; fewer than two samples give none.
  static QList<QPoint> curve_pixels(const QList<QPointF>& samples, int thickness);
  // The pixels of `rect` (its last column and row excluded) inside the polygon, under the
  // even-odd rule, found by a scanline pass over the polygon's edges.
  static QList<Span> polygon_fill(const QList<QPointF>& polygon, const QRect& rect);
  // The same spans, in the same order, handed to `visit(y, x0, x1)` without a list between.
  static void polygon_fill_each(const QList<QPointF>& polygon, const QRect& rect,
                                const std::function<void(int, int, int)>& visit);

  // The spans followed by their horizontal and vertical mirror copies (both, horizontal, vertical),
  // as the mirror switches say.
  static QList<Span> with_mirror_copies(const QList<Span>& spans, const Mirroring& mirroring,
                                        const Project& project);

  // An image covering only the spans' bounding rectangle inside the canvas, opaque white where a
  // span lies and transparent elsewhere; `position` receives its top-left corner. Null when
  // nothing lies inside.
  static QImage preview_image(const QList<Span>& spans, QSize canvas, QPoint* position);
};
