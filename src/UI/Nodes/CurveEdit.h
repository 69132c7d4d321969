#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

#include "Platform/Curve.h"
#include "Platform/CurveTexture.h"

class CurveEditControlPoint;
class QMenu;
class QPushButton;
class QToolButton;

// Edits a curve over 0..1 with draggable points and tangent handles, seven presets and an
// invert command. Builds its children itself: the drawing area (all spare height) and a row
// with the menu button "Presets" and the button "Invert". The edited curve is shared, edited in
// place, and reported by value_changed after every change.
class CurveEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool show_axes READ show_axes WRITE set_show_axes)

 public:
  struct CurvePoint {
    QPointF pos;
    double left_tangent = 0.0;
    double right_tangent = 0.0;
  };
  struct Preset {
    const char* name;
    QList<CurvePoint> points;
  };
  // The built-in presets in menu order.
  static const QList<Preset>& presets();

  explicit CurveEdit(QWidget* parent = nullptr);
  ~CurveEdit() override;

  // One row of `width` texels holding the curve's values as red.
  static std::shared_ptr<CurveTexture> to_texture(const std::shared_ptr<Curve>& curve, int width = 256);
  // Clears the curve and adds the preset's points; an unknown index does nothing.
  static void set_curve_preset(const std::shared_ptr<Curve>& curve, int preset_index);

  std::shared_ptr<Curve> curve() const { return _curve; }
  // Assigning redraws and rebuilds the handles (a null curve becomes an empty one).
  void set_curve(std::shared_ptr<Curve> curve);
  bool show_axes() const { return _show_axes; }
  void set_show_axes(bool show);

  void set_default_curve();
  void update_controls();
  QSizeF available_size() const;
  QPointF transform_point(const QPointF& curve_point) const;
  QPointF reverse_transform_point(const QPointF& screen_position) const;

  QWidget* drawing_area() const { return _area; }
  QToolButton* presets_button() const { return _presets_button; }
  QMenu* presets_menu() const { return _presets_menu; }
  QPushButton* invert_button() const { return _invert_button; }
  QList<CurveEditControlPoint*> control_points() const { return _points; }

  void choose_preset(int index);
  void invert();

 signals:
  void value_changed(const std::shared_ptr<Curve>& curve);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _on_point_moved(int index);
  void _on_point_removed(int index);
  void _on_point_released(int index);
  void _on_tangent_double_clicked(int index, bool left, bool mirror);
  void _schedule_rebuild();
  QColor _background() const;
  QColor _foreground() const;

  std::shared_ptr<Curve> _curve;
  bool _show_axes = true;
  QWidget* _area = nullptr;
  QToolButton* _presets_button = nullptr;
  QMenu* _presets_menu = nullptr;
  QPushButton* _invert_button = nullptr;
  QList<CurveEditControlPoint*> _points;
};
