#pragma once

#include <QPointF>
#include <QWidget>

class CurveEditControlPoint;

// One tangent handle of a curve point. It belongs to its point handle but is a widget of the
// drawing area (a child widget would be clipped to the small point handle), placed at its
// point's top-left plus `relative_position`. The left handle has a negative distance, so that
// scaling any rightward vector to `distance` puts it on the point's left.
class CurveEditTangentPoint : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int distance READ distance WRITE set_distance)

 public:
  static constexpr QPointF OFFSET{0, 0};

  CurveEditTangentPoint(CurveEditControlPoint* point, bool is_left, QWidget* area);

  CurveEditControlPoint* point() const { return _point; }
  bool is_left() const { return _is_left; }
  int distance() const { return _distance; }
  void set_distance(int distance) { _distance = distance; }
  bool moving() const { return _moving; }

  // Position relative to the point handle's top-left; moves the widget with it.
  QPointF relative_position() const { return _relative; }
  void set_relative_position(const QPointF& relative);
  // Follows the point handle after it moved.
  void follow_point();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CurveEditControlPoint* _point;
  bool _is_left;
  int _distance = 30;
  bool _moving = false;
  QPointF _relative;
};
