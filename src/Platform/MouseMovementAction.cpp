/*
 * Projects pointer movement between successive events onto a configured direction; both public
 * readers share one stored position, so a second read of the same event finds no movement.
 */
#include "Platform/MouseMovementAction.h"

#include <QMouseEvent>
#include <cmath>

MouseMovementAction::MouseMovementAction(const QString& action_name, QPointF dir, double sens)
    : action(action_name), mouse_dir(dir), sensitivity(sens) {}

double MouseMovementAction::_distance_for(QPointF position, bool action_held) {
  if (!action_held) {
    reset();
    return 0.0;
  }
  if (!_has_last) {
    _has_last = true;
    _last = position;
    return 0.0;
  }
  const QPointF delta = position - _last;
  _last = position;
  const double length = std::hypot(mouse_dir.x(), mouse_dir.y());
  if (length == 0.0) return 0.0;
  return (delta.x() * mouse_dir.x() + delta.y() * mouse_dir.y()) / length * sensitivity;
}

double MouseMovementAction::get_action_distance(const QMouseEvent& event, bool action_held) {
  return _distance_for(event.globalPosition(), action_held);
}

int MouseMovementAction::get_action_distance_int(const QMouseEvent& event, bool action_held) {
  // The call runs before _fraction is read, so on release reset() clears the remainder first and
  // the result is 0.
  _fraction += _distance_for(event.globalPosition(), action_held);
  // Truncation keeps a signed remainder: 1.2 returns 1 and keeps 0.2, -1.2 returns -1 and keeps
  // -0.2.
  const double whole = std::trunc(_fraction);
  _fraction -= whole;
  return static_cast<int>(whole);
}

void MouseMovementAction::reset() {
  _has_last = false;
  _fraction = 0.0;
}
