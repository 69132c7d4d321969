#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <functional>

class QEvent;
class QVariantAnimation;
class Project;
class ShortcutManager;
class TransparentChecker;
class ValueSlider;

// What one viewport shows of the canvas: the canvas point at its centre, the zoom and the
// rotation. Its state lives in the current project (one entry per camera index), so each tab
// comes back with its own views. It is not a widget: the view that owns it tells it the
// viewport size and forwards input; it hands back the canvas-to-viewport transform.
class CanvasCamera : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool process_input MEMBER process_input)
  Q_PROPERTY(bool drag MEMBER drag)
 public:
  enum Cameras { MAIN = 0, SECOND = 1, SMALL = 2 };
  Q_ENUM(Cameras)
  static constexpr double CAMERA_SPEED_RATE = 15.0;
  static constexpr double TWEEN_SECONDS = 0.05;

  // Object names "Camera2D", "Camera2D2" and "CameraPreview" by index, as the viewport
  // containers look them up.
  explicit CanvasCamera(int index = MAIN, QObject* parent = nullptr);
  ~CanvasCamera() override;

  // The node group "CanvasCameras": every live camera.
  static QList<CanvasCamera*> cameras();
  // The input map the cameras and the canvas read actions from (null: built-in bindings only).
  static void use_shortcut_manager(ShortcutManager* manager);
  static ShortcutManager* shortcut_manager();

  int index = MAIN;
  QPointF zoom_in_max{500, 500};
  QPointF zoom_out_max{0.01, 0.01};
  QPointF mouse_pos;
  bool drag = false;
  bool should_tween = true;
  bool auto_release_gui_focus = true;
  bool process_input = false;

  QPointF zoom() const { return _zoom; }
  void set_zoom(QPointF value);
  double camera_angle() const { return _camera_angle; }
  void set_camera_angle(double radians);
  double camera_angle_degrees() const { return _camera_angle_degrees; }
  QPointF offset() const { return _offset; }
  void set_offset(QPointF value);
  QPointF camera_screen_center() const { return _camera_screen_center; }

  // The size of the viewport container; an empty size or a hidden viewport stops fitting.
  QSizeF viewport_size() const { return _viewport_size; }
  void set_viewport_size(QSizeF size);
  bool viewport_visible = true;

  // Canvas pixel coordinates to viewport coordinates, and back.
  QTransform canvas_transform() const { return _canvas_transform; }
  QPointF screen_to_canvas(QPointF viewport_pos) const;

  void zoom_camera(double dir);
  void zoom_camera(double dir, QPointF event_pos);
  void rotate_camera(double degrees);
  void zoom_100();
  // False when no view could take the fit (hidden or not laid out yet).
  bool fit_to_frame(QSizeF size);
  void update_transparent_checker_offset();
  void _rotate_camera_around_point(double degrees, QPointF point);

  // Input from the view; true when the camera used the event.
  bool handle_input(QEvent* event);

  // The checker of this camera's viewport.
  QPointer<TransparentChecker> transparent_checker;
  // MAIN only: the two top-bar sliders (zoom in per cent, rotation in degrees).
  void connect_sliders(ValueSlider* zoom_slider, ValueSlider* rotation_slider);
  // The zoom slider under integer zoom: minimum, step and snap step 100 when on and 1 when off;
  // its value is assigned again, so that it snaps (and the camera follows it).
  static void apply_integer_zoom(ValueSlider& zoom_slider, bool on);
  void _on_zoom_slider_value_changed(double value);
  void _on_rotation_slider_value_changed(double value);
  // Whether either tool slot holds a selection tool (installed by the tool manager): then
  // key panning is off while the project has a selection, since the keys move the selection.
  std::function<bool()> selection_tool_in_slot;
  // Ends a running zoom tween at its target at once.
  void finish_tween();
  bool is_tweening() const;

  // Reloads offset, angle and zoom (in this order) from the current project.
  void _project_switched();

 signals:
  void zoom_changed();
  void rotation_changed();
  void offset_changed();

 private:
  Project* _project() const;
  void _update_viewport_transform();
  void _tween_to(QPointF zoom, QPointF offset);
  void _on_zoom_changed();
  void _on_rotation_changed();
  QPointF _zoom{0.15, 0.15};
  double _camera_angle = 0.0;
  double _camera_angle_degrees = 0.0;
  QPointF _offset;
  QPointF _camera_screen_center;
  QSizeF _viewport_size;
  QTransform _canvas_transform;
  QVariantAnimation* _tween = nullptr;
  QPointF _last_drag_pos;
  QPointF _tween_from_zoom, _tween_from_offset, _tween_to_zoom, _tween_to_offset;
  QPointer<ValueSlider> _zoom_slider;
  QPointer<ValueSlider> _rotation_slider;
  bool _updating_sliders = false;
};
