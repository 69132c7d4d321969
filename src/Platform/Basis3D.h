#pragma once

#include <QVector3D>

#include "Platform/VariantTypes.h"

// Rotation and scale of a 3D transform as a scene node edits them: Euler angles in radians,
// applied in Y, X, Z order (basis = Ry * Rx * Rz * scale), the scale on the basis columns.
namespace Basis3D {

QVector3D get_scale(const Transform3D& t);
QVector3D get_euler(const Transform3D& t);
// The basis made from Euler angles and a scale; the origin is kept.
void set_euler_scale(Transform3D& t, const QVector3D& euler, const QVector3D& scale);
// Column c of the basis: the node's own axis c, its length the scale.
QVector3D column(const Transform3D& t, int c);
// The basis turned by `angle` radians about the unit `axis` (in the parent's frame).
void rotate(Transform3D& t, const QVector3D& axis, double angle);

}  // namespace Basis3D
