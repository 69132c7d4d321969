#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>

class Curve;
class CurveEditTangentPoint;

// The handle of one curve point inside the curve editor's drawing area. Its top-left plus
// OFFSET is the point's centre on screen; positions are kept as reals (the widget itself sits
// on the rounded position) so that values read back from a handle are those put there.
class CurveEditControlPoint : public QWidget {
  Q_OBJECT

 public:
  static constexpr QPointF OFFSET{3, 3};

  explicit CurveEditControlPoint(QWidget* area);
  ~CurveEditControlPoint() override;

  // Places the handle on point `index` of the curve and its tangent handles along the slopes.
  void initialize(const std::shared_ptr<Curve>& curve, int index);
  void set_control_point_visibility(bool left, bool visible);
  void set_constraint(double min_x, double max_x, double min_y, double max_y);
  // Redraws and reports the point as moved.
  void update_tangents();

  int index() const { return _index; }
  bool moving() const { return _moving; }
  double min_x() const { return _min_x; }
  double max_x() const { return _max_x; }
  double min_y() const { return _min_y; }
  double max_y() const { return _max_y; }
  CurveEditTangentPoint* left_slope() const { return _left_slope; }
  CurveEditTangentPoint* right_slope() const { return _right_slope; }
  CurveEditTangentPoint* slope(bool left) const { return left ? _left_slope : _right_slope; }

  QPointF position() const { return _position; }
  void set_position(const QPointF& top_left);
  QPointF centre() const { return _position + OFFSET; }
  QColor foreground_color() const;

  // Called by a tangent handle being dragged: `vector` runs from this handle's top-left to the pointer.
  void drag_tangent(CurveEditTangentPoint* tangent, QPointF vector, bool mirror);

 signals:
  void moved(int index);
  void removed(int index);
  void released(int index);
  void tangent_double_clicked(int index, bool left, bool mirror);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QSizeF _area_size() const;

  int _index = 0;
  bool _moving = false;
  double _min_x = -1e9, _max_x = 1e9, _min_y = -1e9, _max_y = 1e9;
  QPointF _position;
  QPointF _last_global;
  QPointer<CurveEditTangentPoint> _left_slope;
  QPointer<CurveEditTangentPoint> _right_slope;
};
