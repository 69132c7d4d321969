/*
 * Turns pointer, wheel, gesture, key and slider input into changes of one view's zoom, angle and
 * offset. set_zoom, set_camera_angle and set_offset carry these changes: each stores its value,
 * copies it into the current project for indexes 0 to 2, rebuilds the transform and only then
 * emits its signal, so listeners read a finished transform. Input enters through handle_input,
 * which passes steps to zoom_camera or sets the offset directly. Smooth zooming runs through one
 * reused animation whose steps call the same setters. A project switch has to stop that animation
 * first, because the setters write to whichever project is current.
 */
#include "UI/Canvas/CanvasCamera.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// A function-local static is built on first use, so the list exists before the first camera adds
// itself. It holds plain pointers, which stay valid because the destructor takes each camera out.
QList<CanvasCamera*>& registry() {
  static QList<CanvasCamera*> list;
  return list;
}

ShortcutManager*& manager_slot() {
  static ShortcutManager* manager = nullptr;
  return manager;
}

// Turns v by angle with the same sign convention as QTransform::rotateRadians. The view is drawn
// turned by minus the camera angle, so rotating a viewport vector by plus the camera angle gives
// its direction on the canvas.
QPointF rotated(QPointF v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

// The tolerance is 1e-5 for values up to 1 and grows with the larger one above that: at a zoom of
// 300 a difference of 0.003 still counts as equal.
bool approx(double a, double b) {
  return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

}  // namespace

// A new camera starts from its default zoom, angle and offset; the project's stored view is read
// only in _project_switched. The camera's own slots are connected here, ahead of any outside
// listener, so the slider and the checker are updated before others hear of a change.
CanvasCamera::CanvasCamera(int index_, QObject* parent) : QObject(parent), index(index_) {
  static const char* names[] = {"Camera2D", "Camera2D2", "CameraPreview"};
  if (index >= 0 && index < 3) setObjectName(QString::fromLatin1(names[index]));
  registry().append(this);
  connect(&Global::instance(), &Global::project_switched, this, &CanvasCamera::_project_switched);
  connect(&Global::instance(), &Global::integer_zoom_changed, this, [this](bool on) {
    if (index == MAIN && _zoom_slider) apply_integer_zoom(*_zoom_slider, on);
  });
  connect(this, &CanvasCamera::zoom_changed, this, &CanvasCamera::_on_zoom_changed);
  connect(this, &CanvasCamera::rotation_changed, this, &CanvasCamera::_on_rotation_changed);
  _update_viewport_transform();
}

CanvasCamera::~CanvasCamera() { registry().removeAll(this); }

// Returns a copy of the list, so a caller can go through it while cameras are created or
// destroyed.
QList<CanvasCamera*> CanvasCamera::cameras() { return registry(); }

// One manager serves all cameras. Only the pointer is kept and nothing here deletes it, so it must
// outlive its use or be reset to null.
void CanvasCamera::use_shortcut_manager(ShortcutManager* manager) { manager_slot() = manager; }

ShortcutManager* CanvasCamera::shortcut_manager() { return manager_slot(); }

Project* CanvasCamera::_project() const { return Global::instance().current_project(); }

void CanvasCamera::set_zoom(QPointF value) {
  _zoom = value;
  // The project keeps floats, while _zoom keeps the full doubles. A camera with an index outside 0
  // to 2 has no slot in the project and holds its state only in itself.
  if (Project* p = _project(); p && index >= 0 && index < 3) {
    p->cameras_zoom[index] = QVector2D(float(value.x()), float(value.y()));
  }
  _update_viewport_transform();
  emit zoom_changed();
}

void CanvasCamera::set_camera_angle(double radians) {
  // Wrapped into [-pi, pi).
  double a = std::fmod(radians + M_PI, 2 * M_PI);
  // fmod keeps the sign of its first argument, so negative sums need one more turn. For -3pi/2 the
  // sum is -pi/2, this makes it 3pi/2, and taking pi off again gives pi/2.
  if (a < 0) a += 2 * M_PI;
  _camera_angle = a - M_PI;
  _camera_angle_degrees = _camera_angle * 180.0 / M_PI;
  if (Project* p = _project(); p && index >= 0 && index < 3) p->cameras_rotation[index] = _camera_angle;
  _update_viewport_transform();
  emit rotation_changed();
}

void CanvasCamera::set_offset(QPointF value) {
  _offset = value;
  if (Project* p = _project(); p && index >= 0 && index < 3) {
    p->cameras_offset[index] = QVector2D(float(value.x()), float(value.y()));
  }
  _update_viewport_transform();
  emit offset_changed();
}

// Leaves offset and zoom alone, so the same canvas point stays in the middle after a resize. No
// signal is emitted; whoever depends on the size has to watch the resize itself.
void CanvasCamera::set_viewport_size(QSizeF size) {
  _viewport_size = size;
  _update_viewport_transform();
}

void CanvasCamera::_update_viewport_transform() {
  const QPointF h(_viewport_size.width() / 2.0, _viewport_size.height() / 2.0);
  // QTransform applies the last call to a point first: subtract the offset, scale, turn, then move
  // to the viewport centre. With offset (10, 10), zoom 2, no rotation and a 100 x 80 viewport,
  // canvas point (15, 10) becomes (5, 0), then (10, 0), then (60, 40).
  QTransform t;
  t.translate(h.x(), h.y());
  t.rotateRadians(-_camera_angle);
  t.scale(_zoom.x(), _zoom.y());
  t.translate(-_offset.x(), -_offset.y());
  _canvas_transform = t;
  // Must follow the assignment above, since screen_to_canvas reads _canvas_transform.
  _camera_screen_center = screen_to_canvas(h);
}

QPointF CanvasCamera::screen_to_canvas(QPointF viewport_pos) const {
  // QTransform::inverted returns the identity for a singular matrix, so a zoom of zero would give
  // viewport coordinates back unchanged.
  return _canvas_transform.inverted().map(viewport_pos);
}

void CanvasCamera::zoom_camera(double dir) { zoom_camera(dir, mouse_pos); }

// Zooms while keeping the canvas point under q in place. That point is offset + v / zoom, so the
// offset has to move by v * (1/old - 1/new). With smooth zoom, dir 1 takes zoom 1 to 1.2; a
// pointer 120 pixels right of the centre then shifts the offset by 120 * (1 - 1/1.2) = 20.
void CanvasCamera::zoom_camera(double dir, QPointF q) {
  const Global& prefs = Global::instance();
  const QPointF half(_viewport_size.width() / 2.0, _viewport_size.height() / 2.0);
  const QPointF v = rotated(q - half, _camera_angle);
  if (prefs.smooth_zoom) {
    QPointF target = _zoom + _zoom * dir / 5.0;
    if (prefs.integer_zoom) target = QPointF(std::floor(_zoom.x() + dir), std::floor(_zoom.y() + dir));
    // A step that would reach or pass a limit is dropped, not cut short.
    if (!(target.x() < zoom_in_max.x() && target.y() < zoom_in_max.y() && target.x() > zoom_out_max.x() &&
          target.y() > zoom_out_max.y())) {
      return;
    }
    const QPointF new_offset(_offset.x() + v.x() * (1.0 / _zoom.x() - 1.0 / target.x()),
                             _offset.y() + v.y() * (1.0 / _zoom.y() - 1.0 / target.y()));
    _tween_to(target, new_offset);
    return;
  }
  // set_zoom below overwrites _zoom, and the offset correction still needs the old value.
  const QPointF previous = _zoom;
  const QPointF margin = prefs.integer_zoom ? QPointF(std::floor(dir), std::floor(dir)) : _zoom * dir / 10.0;
  QPointF z = _zoom;
  // A step past the upper limit is skipped on both axes, which leaves z equal to previous and the
  // offset correction at zero. The lower limit clamps instead: with integer zoom, 1 minus 1 gives
  // 0, which is put back to 1.
  if (z.x() + margin.x() <= zoom_in_max.x() && z.y() + margin.y() <= zoom_in_max.y()) z += margin;
  if (z.x() < zoom_out_max.x() || z.y() < zoom_out_max.y())
    z = prefs.integer_zoom ? QPointF(1, 1) : zoom_out_max;
  set_zoom(z);
  set_offset(QPointF(_offset.x() + v.x() * (1.0 / previous.x() - 1.0 / z.x()),
                     _offset.y() + v.y() * (1.0 / previous.y() - 1.0 / z.y())));
}

// Starts from whatever is shown now, so a new step during a running tween carries on from the
// halfway state without a jump. The animation is created once and its lambda reads the four
// endpoint members, which is why they are filled in before start().
void CanvasCamera::_tween_to(QPointF zoom, QPointF offset) {
  if (_tween) _tween->stop();
  if (!_tween) {
    _tween = new QVariantAnimation(this);
    _tween->setStartValue(0.0);
    _tween->setEndValue(1.0);
    _tween->setEasingCurve(QEasingCurve::Linear);
    connect(_tween, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      const double t = value.toDouble();
      set_zoom(_tween_from_zoom + (_tween_to_zoom - _tween_from_zoom) * t);
      set_offset(_tween_from_offset + (_tween_to_offset - _tween_from_offset) * t);
    });
  }
  _tween_from_zoom = _zoom;
  _tween_from_offset = _offset;
  _tween_to_zoom = zoom;
  _tween_to_offset = offset;
  _tween->setDuration(int(TWEEN_SECONDS * 1000));
  _tween->start();
}

void CanvasCamera::finish_tween() {
  if (!is_tweening()) return;
  // Stopping leaves the view at its last intermediate step, so the end values are set by hand.
  _tween->stop();
  set_zoom(_tween_to_zoom);
  set_offset(_tween_to_offset);
}

bool CanvasCamera::is_tweening() const { return _tween && _tween->state() == QAbstractAnimation::Running; }

void CanvasCamera::rotate_camera(double degrees) { set_camera_angle(_camera_angle + degrees * M_PI / 180.0); }

void CanvasCamera::zoom_100() {
  set_zoom(QPointF(1, 1));
  if (Project* p = _project()) set_offset(QPointF(p->size().width() / 2, p->size().height() / 2));
}

bool CanvasCamera::fit_to_frame(QSizeF size) {
  if (!viewport_visible || size.width() <= 0 || size.height() <= 0) return false;
  const double w_ratio = _viewport_size.width() / size.width();
  const double h_ratio = _viewport_size.height() / size.height();
  // Catches a viewport with no area, which would otherwise give a useless ratio.
  if (std::min(w_ratio, h_ratio) <= 0) return false;
  Global& prefs = Global::instance();
  const bool integer_zoom = prefs.integer_zoom;
  prefs.set_integer_zoom(false);
  set_offset(QPointF(size.width() / 2.0, size.height() / 2.0));
  double w = size.width(), h = size.height();
  if (_camera_angle != 0.0) {
    const QPointF b = rotated(QPointF(size.width(), 0), _camera_angle);
    const QPointF c = rotated(QPointF(0, size.height()), _camera_angle);
    const QPointF d = rotated(QPointF(size.width(), size.height()), _camera_angle);
    // The turned frame's bounding box spans the longer reach of its two diagonals on each axis. A
    // 200 x 100 frame at 90 degrees has b = (0, 200), c = (-100, 0) and d = (-100, 200), which
    // gives w = 100 and h = 200.
    w = std::max(std::abs(d.x()), std::abs(b.x() - c.x()));
    h = std::max(std::abs(d.y()), std::abs(b.y() - c.y()));
  }
  double ratio = std::min(_viewport_size.width() / w, _viewport_size.height() / h);
  // The fit never goes below zoom 0.1. A 16000-pixel-wide frame in an 800-pixel view would need
  // 0.05, so it is shown at 0.1 and extends past the edges.
  ratio = std::max(ratio, 0.1);
  set_zoom(QPointF(ratio, ratio));
  // Switching it back on re-applies the zoom slider's integer steps.
  prefs.set_integer_zoom(integer_zoom);
  return true;
}

void CanvasCamera::update_transparent_checker_offset() {
  if (!transparent_checker) return;
  // The checker is given the viewport position of the canvas origin together with the zoom.
  const QPointF origin = _canvas_transform.map(QPointF(0, 0));
  transparent_checker->update_offset(origin, _zoom);
}

// Turns the offset about the point by the same angle as the camera, so with equal zoom on both
// axes the point keeps its place in the viewport.
void CanvasCamera::_rotate_camera_around_point(double degrees, QPointF point) {
  const double radians = degrees * M_PI / 180.0;
  set_offset(point + rotated(_offset - point, radians));
  set_camera_angle(_camera_angle + radians);
}

void CanvasCamera::connect_sliders(ValueSlider* zoom_slider, ValueSlider* rotation_slider) {
  _zoom_slider = zoom_slider;
  _rotation_slider = rotation_slider;
  if (zoom_slider) {
    connect(zoom_slider, &ValueSlider::value_changed, this, &CanvasCamera::_on_zoom_slider_value_changed);
    // Comes after the connect above, so that a value snapped to the integer steps reaches the
    // camera through value_changed.
    if (index == MAIN && Global::instance().integer_zoom) apply_integer_zoom(*zoom_slider, true);
  }
  if (rotation_slider) {
    connect(rotation_slider, &ValueSlider::value_changed, this,
            &CanvasCamera::_on_rotation_slider_value_changed);
  }
}

void CanvasCamera::apply_integer_zoom(ValueSlider& zoom_slider, bool on) {
  const double step = on ? 100.0 : 1.0;
  zoom_slider.set_min_value(step);
  zoom_slider.set_step(step);
  zoom_slider.set_snap_step(step);
  zoom_slider.set_value(zoom_slider.value());
}

void CanvasCamera::_on_zoom_changed() {
  update_transparent_checker_offset();
  if (index == MAIN && _zoom_slider) {
    // While the slider is brought in line, any value it reported back would set the zoom directly
    // and not start a tween.
    should_tween = false;
    _zoom_slider->set_value_no_signal_update_display(_zoom.x() * 100.0);
    should_tween = true;
  }
}

void CanvasCamera::_on_rotation_changed() {
  if (index == MAIN && _rotation_slider) {
    // The slider shows the turn of the picture, which is opposite to the camera's: a camera angle
    // of -90 degrees reads as 90.
    _rotation_slider->set_value_no_signal_update_display(-_camera_angle_degrees);
  }
}

void CanvasCamera::_on_zoom_slider_value_changed(double value) {
  // Keeps the zoom at 0.01 or more for zero and negative values, since the zoom is divided by
  // elsewhere.
  if (value <= 0) value = 1;
  const QPointF target(value / 100.0, value / 100.0);
  if (approx(target.x(), _zoom.x())) return;
  if (Global::instance().smooth_zoom && should_tween) {
    // The offset stays as it is, so zooming by slider is centred on the middle of the view, not on
    // the pointer.
    _tween_to(target, _offset);
  } else {
    set_zoom(target);
  }
}

void CanvasCamera::_on_rotation_slider_value_changed(double value) {
  const double new_angle = -value * M_PI / 180.0;
  QPointF center;
  if (Project* p = _project()) center = QPointF(p->size().width() / 2, p->size().height() / 2);
  // Has to run before set_camera_angle, because the turn is measured from the old _camera_angle.
  // The project's centre stays where it is on screen; without a project the canvas origin takes
  // its place.
  set_offset(center + rotated(_offset - center, new_angle - _camera_angle));
  set_camera_angle(new_angle);
}

void CanvasCamera::_project_switched() {
  Project* p = _project();
  if (!p || index < 0 || index >= 3) return;
  // A tween left running would write the previous project's view into the new one at its next
  // step.
  if (_tween) _tween->stop();
  set_offset(p->cameras_offset[index].toPointF());
  set_camera_angle(p->cameras_rotation[index]);
  set_zoom(p->cameras_zoom[index].toPointF());
}

// The order of the tests decides who gets an event: pan start and end, wheel, zoom and rotate
// actions, gestures, pointer drag, and last the held direction keys. mouse_pos is refreshed before
// all of them, as wheel and key zooming use it as the fixed point.
bool CanvasCamera::handle_input(QEvent* event) {
  if (!process_input) return false;
  if (auto_release_gui_focus) {
    if (QWidget* focused = QApplication::focusWidget()) {
      // Interface controls lose the keyboard focus; the canvas view itself may keep it.
      if (!focused->property("kavlen_canvas_view").toBool()) focused->clearFocus();
    }
  }
  Global& g = Global::instance();
  if (!g.can_draw) {
    // Ends the pan, so that it doesn't resume from an old pointer position once drawing is allowed
    // again.
    drag = false;
    return false;
  }
  ShortcutManager* manager = shortcut_manager();
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
    mouse_pos = static_cast<QMouseEvent*>(event)->position();
  } else if (type == QEvent::Wheel) {
    mouse_pos = static_cast<QWheelEvent*>(event)->position();
  }
  const bool press = type == QEvent::MouseButtonPress;
  const bool release = type == QEvent::MouseButtonRelease;
  if ((manager && manager->is_action_pressed(QStringLiteral("pan"), event)) ||
      (press && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)) {
    drag = true;
    _last_drag_pos = mouse_pos;
    return true;
  }
  if ((manager && manager->is_action_released(QStringLiteral("pan"), event)) ||
      (release && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)) {
    drag = false;
    return true;
  }
  if (type == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    if (delta.y() == 0) return false;
    // Only the sign of the vertical delta counts, so each wheel event is one step however large
    // its delta is.
    zoom_camera(delta.y() > 0 ? 1.0 : -1.0);
    return true;
  }
  if (manager && manager->is_action_pressed(QStringLiteral("zoom_in"), event)) {
    zoom_camera(1);
    return true;
  }
  if (manager && manager->is_action_pressed(QStringLiteral("zoom_out"), event)) {
    zoom_camera(-1);
    return true;
  }
  if (manager && manager->is_action_pressed(QStringLiteral("rotate_right"), event)) {
    rotate_camera(1);
    return true;
  }
  if (manager && manager->is_action_pressed(QStringLiteral("rotate_left"), event)) {
    rotate_camera(-1);
    return true;
  }
  if (type == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      zoom_camera(std::log(1.0 + gesture->value()) * 8.0, gesture->position());
      return true;
    }
    if (gesture->gestureType() == Qt::PanNativeGesture) {
      set_offset(_offset + rotated(gesture->delta(), _camera_angle) * 2.0 / _zoom.x());
      return true;
    }
  }
  if (type == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    bool used = false;
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      // The logarithm needs a positive factor. It turns a factor of 1 into a step of 0, and
      // factors above and below 1 into steps in and out.
      if (pinch->scaleFactor() > 0) {
        QPointF centre = pinch->centerPoint();
        if (QWidget* widget = qobject_cast<QWidget*>(parent())) centre = widget->mapFromGlobal(centre);
        zoom_camera(std::log(pinch->scaleFactor()) * 8.0, centre);
      }
      used = true;
    }
    // One gesture event may carry both a pinch and a pan, so both are handled before returning.
    if (auto* pan = static_cast<QPanGesture*>(gestures->gesture(Qt::PanGesture))) {
      set_offset(_offset + rotated(pan->delta(), _camera_angle) * 2.0 / _zoom.x());
      used = true;
    }
    if (used) return true;
  }
  if (type == QEvent::MouseMove && drag) {
    const QPointF pos = static_cast<QMouseEvent*>(event)->position();
    const QPointF motion = pos - _last_drag_pos;
    _last_drag_pos = pos;
    // The motion is turned into canvas directions, divided by the zoom and subtracted, so the
    // canvas follows the pointer. At zoom 4 without rotation, 20 pixels to the right lowers the
    // offset by 5.
    set_offset(_offset - rotated(motion, _camera_angle) / _zoom.x());
    update_transparent_checker_offset();
    return true;
  }
  if (manager) {
    QPointF dir;
    if (manager->is_action_held(QStringLiteral("camera_left"))) dir.rx() -= 1;
    if (manager->is_action_held(QStringLiteral("camera_right"))) dir.rx() += 1;
    if (manager->is_action_held(QStringLiteral("camera_up"))) dir.ry() -= 1;
    if (manager->is_action_held(QStringLiteral("camera_down"))) dir.ry() += 1;
    const Project* project = _project();
    // The arrows move a selection that takes them (a live transform, a selection tool).
    const SelectionInterface* selection = Global::instance().selection;
    // An empty std::function throws when called, so selection_tool_in_slot is tested before it is
    // used.
    const bool blocked =
        (project && project->has_selection && selection_tool_in_slot && selection_tool_in_slot()) ||
        (selection && selection->arrow_keys_move_selection());
    if (!dir.isNull() && !blocked) {
      // Scaling to length 1 makes diagonal panning as fast as straight panning. Each event moves
      // the view 15 viewport pixels, which is 5 canvas pixels at zoom 3. Opposite keys cancel out
      // and leave dir null.
      const double len = std::hypot(dir.x(), dir.y());
      dir /= len;
      set_offset(_offset + rotated(dir, _camera_angle) / _zoom.x() * CAMERA_SPEED_RATE);
      return true;
    }
  }
  return false;
}
