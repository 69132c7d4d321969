#pragma once

#include <QPointF>
#include <QString>

class QMouseEvent;

// A drag along a direction, read as a distance while its action is held (brush size, colour
// components). Each object keeps its own last position and fraction, so two copies of the same
// action accumulate apart.
class MouseMovementAction {
 public:
  explicit MouseMovementAction(const QString& action = {}, QPointF mouse_dir = QPointF(1, 0),
                               double sensitivity = 1.0);

  QString action;
  // The pointer direction that counts as positive; only its direction matters.
  QPointF mouse_dir;
  // Change per pixel of movement along mouse_dir.
  double sensitivity;

  // The distance moved along mouse_dir since the previous event, times the sensitivity; 0 while the
  // action is not held (the next held move starts counting from its own position).
  double get_action_distance(const QMouseEvent& event, bool action_held);
  // The whole part of the accumulated distance; the fraction is kept for the next events.
  int get_action_distance_int(const QMouseEvent& event, bool action_held);
  // Forgets the last position and the kept fraction.
  void reset();

 private:
  double _distance_for(QPointF position, bool action_held);

  bool _has_last = false;
  QPointF _last;
  double _fraction = 0.0;
};
