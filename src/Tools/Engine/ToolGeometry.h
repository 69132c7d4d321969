#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// The widget-free queries of the tool base: rectangle flips, mask outlines, point masks, the
// stabiliser and the spacing lattice.
class ToolGeometry {
 public:
  // Mirrors rect inside an area of `size` and normalises it to a non-negative size.
  static QRect flip_rect(const QRect& rect, QSize size, bool horizontal, bool vertical);

  // The outline of the set pixels of a mask (Grayscale8 or any format: non-zero alpha, or a
  // non-zero grey value, is set) as polylines through pixel corners. Segments are joined through
  // a map of the polylines' end points; the result equals joining each segment to the first
  // polyline in the list that it touches.
  static QList<QList<QPoint>> create_polylines(const QImage& bitmap);
  // One segment joined to the first polyline it touches (start or end at the front, then at the
  // back), else a new polyline. A scan of every polyline: kept for small callers and as the
  // definition that create_polylines keeps.
  static void add_polylines_segment(QList<QList<QPoint>>& lines, QPoint start, QPoint end);

  // A Grayscale8 mask of `size` with the points inside it set to 255.
  static QImage fill_bitmap_with_points(const QList<QPoint>& points, QSize size);

  // One stabiliser step: the centre moves by 1/value of the way to pos. A value below 1 counts
  // as 1 (no smoothing), so the step never divides by zero or overshoots.
  static QPointF stabilized_position(QPointF center, QPointF pos, double value);

  // The lattice offset fixed at a stroke's start, and a position's nearest lattice point.
  static QPoint get_spacing_offset(QPoint pos, QPoint stroke_dimensions, QPoint spacing);
  static QPoint get_spacing_position(QPointF pos, QPoint stroke_dimensions, QPoint spacing,
                                     QPoint spacing_offset);
};
