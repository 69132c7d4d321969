/*
 * Guards the camera's values and emits changed after each accepted write, even when the value
 * stays the same; position and rotation live in the transform, not in fields of their own.
 */
#include "Classes/Camera3D.h"

#include <QDebug>
#include <cmath>

void Camera3D::set_transform(const Transform3D& t) {
  _transform = t;
  emit changed();
}

void Camera3D::set_projection(int value) {
  if (value != PERSPECTIVE && value != ORTHOGONAL) {
    qWarning().noquote() << QString("3D camera: unknown projection %1; perspective is used.").arg(value);
    value = PERSPECTIVE;
  }
  _projection = value;
  emit changed();
}

void Camera3D::set_fov(double value) {
  if (!std::isfinite(value)) return;
  _fov = std::clamp(value, MIN_FOV, MAX_FOV);
  emit changed();
}

void Camera3D::set_size(double value) {
  if (!std::isfinite(value)) return;
  _size = std::max(value, MIN_SIZE);
  emit changed();
}

void Camera3D::set_position(const QVector3D& p) {
  _transform.origin = p;
  emit changed();
}

QVector3D Camera3D::rotation_degrees() const { return Basis3D::get_euler(_transform) * float(180.0 / M_PI); }

void Camera3D::set_rotation_degrees(const QVector3D& degrees) {
  // The basis holds rotation and scale together, so the present scale is read back and passed in
  // to survive the turn.
  Basis3D::set_euler_scale(_transform, degrees * float(M_PI / 180.0), Basis3D::get_scale(_transform));
  emit changed();
}
