#pragma once

#include <QList>
#include <QSize>
#include <QWidget>
#include <array>

class QGridLayout;
class QToolButton;
class RatioGuides;
class ValueSlider;

// What the two- and three-axis sliders share: one ValueSlider per component in a grid named
// "GridContainer" (sliders "X", "Y", "Z"), and the ratio area "Ratio" with "RatioGuides" and the
// toggle "RatioButton". With the ratio locked, editing one component moves the others in
// proportion. The vector holds exactly what was assigned or computed; each component slider
// shows its component rounded and clamped by its own range.
class ValueSliderVectorBase : public QWidget {
  Q_OBJECT

 public:
  int axis_count() const { return _axes; }
  // The component sliders in axis order.
  QList<ValueSlider*> get_sliders() const;
  QToolButton* ratio_button() const { return _ratio_button; }
  RatioGuides* ratio_guides() const { return _ratio_guides; }

  bool editable() const { return _editable; }
  void set_editable(bool editable);
  double step() const { return _step; }
  void set_step(double step);
  bool allow_greater() const { return _allow_greater; }
  void set_allow_greater(bool allow);
  bool allow_lesser() const { return _allow_lesser; }
  void set_allow_lesser(bool allow);
  bool show_ratio() const { return _show_ratio; }
  void set_show_ratio(bool show);
  int grid_columns() const { return _grid_columns; }
  void set_grid_columns(int columns);
  QSize slider_min_size() const { return _slider_min_size; }
  void set_slider_min_size(const QSize& size);
  double snap_step() const { return _snap_step; }
  void set_snap_step(double snap_step);
  bool snap_by_default() const { return _snap_by_default; }
  void set_snap_by_default(bool snap);
  QString prefix(int axis) const;
  void set_prefix(int axis, const QString& prefix);
  QString suffix(int axis) const;
  void set_suffix(int axis, const QString& suffix);

  bool ratio_locked() const { return _ratio_locked; }
  // Sets the toggle; a change runs the toggle handler as a click would.
  void press_ratio_button(bool pressed);

 signals:
  void ratio_toggled(bool button_pressed);
  void drag_started();
  void drag_ended(bool value_changed);

 protected:
  using Components = std::array<double, 3>;
  ValueSliderVectorBase(int axes, QWidget* parent);

  // Shows the vector in the sliders, then emits unless emission is suppressed.
  void _assign_value(const Components& value);
  void _assign_value_no_signal(const Components& value);
  void _assign_min(const Components& min_value);
  void _assign_max(const Components& max_value);
  virtual void _emit_value_changed() = 0;

  Components _value{0, 0, 0};
  Components _min{0, 0, 0};
  Components _max{100, 100, 100};
  Components _ratio{1, 1, 1};

 private slots:
  void _on_X_value_changed(double value);
  void _on_Y_value_changed(double value);
  void _on_Z_value_changed(double value);
  void _on_RatioButton_toggled(bool button_pressed);

 private:
  void _on_component_changed(int axis, double value);
  void _relayout_grid();
  void _update_ratio_icons();
  static qint64 _gcd(qint64 a, qint64 b);

  int _axes;
  bool _editable = true;
  double _step = 1.0;
  bool _allow_greater = false;
  bool _allow_lesser = false;
  bool _show_ratio = false;
  int _grid_columns = 1;
  QSize _slider_min_size{32, 24};
  double _snap_step = 1.0;
  bool _snap_by_default = false;
  bool _ratio_locked = false;
  bool _can_emit = true;
  bool _mirroring = false;  // sliders are being given a range; their own changes are not edits

  QList<ValueSlider*> _sliders;
  QWidget* _grid = nullptr;
  QGridLayout* _grid_layout = nullptr;
  QWidget* _ratio_area = nullptr;
  RatioGuides* _ratio_guides = nullptr;
  QToolButton* _ratio_button = nullptr;
};
