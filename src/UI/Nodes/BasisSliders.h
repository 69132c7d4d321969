#pragma once

#include <QVector3D>
#include <QWidget>
#include <array>

class ValueSliderV3;

// A 3 x 3 basis edited as three ValueSliderV3 rows "XSlider", "YSlider" and "ZSlider", one per
// axis vector (matrix parameters of shaders).
class BasisSliders : public QWidget {
  Q_OBJECT

 public:
  // The x, y and z axis vectors, in this order.
  using Basis = std::array<QVector3D, 3>;
  static Basis identity() { return {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)}; }

  explicit BasisSliders(QWidget* parent = nullptr);

  Basis value() const { return _value; }
  // Shows the axes in the rows; emits nothing, neither from the rows nor from here.
  void set_value(const Basis& value);
  QVector3D min_value() const { return _min; }
  // Given whole to every row; each row re-assigns its value, so the basis is reported once per row.
  void set_min_value(const QVector3D& min_value);
  QVector3D max_value() const { return _max; }
  void set_max_value(const QVector3D& max_value);
  double step() const { return _step; }
  void set_step(double step);
  bool allow_greater() const { return _allow_greater; }
  void set_allow_greater(bool allow);
  bool allow_lesser() const { return _allow_lesser; }
  void set_allow_lesser(bool allow);

  // The rows in order x, y, z.
  std::array<ValueSliderV3*, 3> get_sliders() const { return _rows; }

 signals:
  void value_changed(const BasisSliders::Basis& value);

 private slots:
  void _on_x_slider_value_changed(const QVector3D& value);
  void _on_y_slider_value_changed(const QVector3D& value);
  void _on_z_slider_value_changed(const QVector3D& value);

 private:
  void _on_row_changed(int axis, const QVector3D& value);

  Basis _value = identity();
  QVector3D _min{0, 0, 0};
  QVector3D _max{100, 100, 100};
  double _step = 1.0;
  bool _allow_greater = false;
  bool _allow_lesser = false;
  bool _can_emit = true;
  std::array<ValueSliderV3*, 3> _rows{};
};
