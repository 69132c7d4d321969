#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QtGlobal>
#include <memory>

// A curve over 0..1: points sorted by x offset, each with a value and a left and a right tangent
// (slopes; infinite slopes allowed). Between two points the curve is the cubic Hermite segment
// of their slopes, written as a Bezier in y with control values y0 + d * right0 and y1 - d * left1
// where d is a third of the span. Offsets and values are clamped to 0..1. Shared by
// std::shared_ptr between editors and textures; revision() grows with every change.
class Curve {
 public:
  struct Point {
    QPointF pos;
    double left_tangent = 0.0;
    double right_tangent = 0.0;
  };

  int get_point_count() const { return int(_points.size()); }
  QPointF get_point_position(int index) const;
  double get_point_left_tangent(int index) const;
  double get_point_right_tangent(int index) const;
  // Inserts keeping the x order (after points of equal x) and returns the new point's index.
  int add_point(const QPointF& pos, double left_tangent = 0.0, double right_tangent = 0.0);
  void remove_point(int index);
  void clear_points();
  // Moves a point along x; the list is re-sorted and the point's new index returned.
  int set_point_offset(int index, double offset);
  void set_point_value(int index, double value);
  void set_point_left_tangent(int index, double tangent);
  void set_point_right_tangent(int index, double tangent);
  const QList<Point>& points() const { return _points; }

  // The value at x; before the first point its value, after the last one its value; 0 when empty.
  double sample(double x) const;

  std::shared_ptr<Curve> duplicate() const { return std::make_shared<Curve>(*this); }
  quint64 revision() const { return _revision; }

 private:
  bool _valid(int index) const { return index >= 0 && index < _points.size(); }
  static double _clamp01(double v);

  QList<Point> _points;
  quint64 _revision = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<Curve>)
