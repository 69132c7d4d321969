#pragma once

#include <QPointF>
#include <QSize>
#include <QVector3D>
#include <optional>

#include "Platform/Renderer3D.h"

// Rays and projections of a Renderer3D camera over a render target of `size` pixels, in the
// target's pixel coordinates (x right, y down), matching the rasteriser's mapping exactly.
namespace CameraRays3D {

// Where the ray through `pixel` starts: the eye for a perspective camera, the point on the
// camera plane for an orthogonal one.
QVector3D project_ray_origin(const Renderer3D::Camera& camera, QSize size, QPointF pixel);
// The unit direction of that ray.
QVector3D project_ray_normal(const Renderer3D::Camera& camera, QSize size, QPointF pixel);
// The point on the ray through `pixel` whose distance along the view direction is `depth`.
QVector3D project_position(const Renderer3D::Camera& camera, QSize size, QPointF pixel, double depth);
// The pixel position of a world point; meaningless when is_position_behind says so.
QPointF unproject_position(const Renderer3D::Camera& camera, QSize size, const QVector3D& point);
// Whether the point lies on or behind the camera's plane, where it has no canvas position.
bool is_position_behind(const Renderer3D::Camera& camera, const QVector3D& point);
// The camera's unit view direction (its own -z axis).
QVector3D forward(const Renderer3D::Camera& camera);

// Slab test of the segment from `from` along `dir` (length |dir|) against the box of
// half-extents `half` centred on the origin of `box`'s frame. Answers the fraction of the
// segment at the first hit (0 when it starts inside), or nullopt; a transform that cannot be
// inverted is never hit.
std::optional<double> segment_box_hit(const Transform3D& box, const QVector3D& from, const QVector3D& dir,
                                      const QVector3D& half = QVector3D(0.5f, 0.5f, 0.5f));
// The inverse of `t`, or nullopt when its basis is singular or not finite.
std::optional<Transform3D> inverse(const Transform3D& t);

}  // namespace CameraRays3D
