/*
 * Maps between pixels and world space for a camera, and tests segments against oriented boxes. A
 * pixel becomes normalised device coordinates, then a view-space point or direction, and the
 * camera's transform takes that to the world; unproject_position runs the same steps backwards
 * through inverse(). Both ways share aspect() and fy_of(), so a change to the mapping must be made
 * in both to keep them inverse to each other. Directions go through basis_xform, which leaves the
 * origin out.
 */
#include "Platform/CameraRays3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CameraRays3D {

namespace {

constexpr double PI = 3.14159265358979323846;

// Basis times a vector (the rows of Transform3D are the matrix rows).
QVector3D basis_xform(const Transform3D& t, const QVector3D& v) {
  return QVector3D(QVector3D::dotProduct(t.basis[0], v), QVector3D::dotProduct(t.basis[1], v),
                   QVector3D::dotProduct(t.basis[2], v));
}

// An empty height counts as square, which avoids a division by zero.
double aspect(QSize size) { return size.height() > 0 ? double(size.width()) / size.height() : 1.0; }

// Normalised device coordinates of a pixel position.
void ndc(QSize size, QPointF pixel, double& nx, double& ny) {
  const double w = std::max(1, size.width()), h = std::max(1, size.height());
  // Pixel y runs down and device y runs up, hence the flip: in a 200 x 100 target, pixel (0, 0)
  // gives (-1, 1) and (100, 50) gives (0, 0).
  nx = 2.0 * pixel.x() / w - 1.0;
  ny = 1.0 - 2.0 * pixel.y() / h;
}

double fy_of(const Renderer3D::Camera& c) {
  // fov is the full vertical angle in degrees, so PI / 360 yields half of it in radians: 90 gives
  // 1 / tan(45 degrees) = 1. The clamp keeps the tangent away from zero and infinity.
  return 1.0 / std::tan(std::clamp(c.fov, 1.0, 179.0) * PI / 360.0);
}

}  // namespace

std::optional<Transform3D> inverse(const Transform3D& t) {
  const double a = t.basis[0].x(), b = t.basis[0].y(), c = t.basis[0].z();
  const double d = t.basis[1].x(), e = t.basis[1].y(), f = t.basis[1].z();
  const double g = t.basis[2].x(), h = t.basis[2].y(), i = t.basis[2].z();
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // The limit is on the determinant, so very small scales count as singular too: a uniform scale
  // of 0.00005 has determinant 1.25e-13.
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  const double k = 1.0 / det;
  Transform3D r;
  r.basis[0] = QVector3D(float((e * i - f * h) * k), float((c * h - b * i) * k), float((b * f - c * e) * k));
  r.basis[1] = QVector3D(float((f * g - d * i) * k), float((a * i - c * g) * k), float((c * d - a * f) * k));
  r.basis[2] = QVector3D(float((d * h - e * g) * k), float((b * g - a * h) * k), float((a * e - b * d) * k));
  // Undoing p = B * q + o gives q = B^-1 * p - B^-1 * o, so the new origin needs the basis already
  // inverted above.
  r.origin = -basis_xform(r, t.origin);
  return r;
}

QVector3D forward(const Renderer3D::Camera& camera) {
  return basis_xform(camera.transform, QVector3D(0, 0, -1)).normalized();
}

QVector3D project_ray_origin(const Renderer3D::Camera& camera, QSize size, QPointF pixel) {
  if (camera.projection != Renderer3D::ORTHOGONAL) return camera.transform.origin;
  double nx, ny;
  ndc(size, pixel, nx, ny);
  // camera.size is the full visible height in world units; the width follows from the aspect.
  const double h = camera.size / 2;
  return camera.transform.xform(QVector3D(float(nx * h * aspect(size)), float(ny * h), 0));
}

QVector3D project_ray_normal(const Renderer3D::Camera& camera, QSize size, QPointF pixel) {
  if (camera.projection == Renderer3D::ORTHOGONAL) return forward(camera);
  double nx, ny;
  ndc(size, pixel, nx, ny);
  const double fy = fy_of(camera), fx = fy / aspect(size);
  return basis_xform(camera.transform, QVector3D(float(nx / fx), float(ny / fy), -1)).normalized();
}

QVector3D project_position(const Renderer3D::Camera& camera, QSize size, QPointF pixel, double depth) {
  const QVector3D origin = project_ray_origin(camera, size, pixel);
  const QVector3D dir = project_ray_normal(camera, size, pixel);
  const double along = QVector3D::dotProduct(dir, forward(camera));
  if (std::abs(along) < 1e-12) return origin;
  // Depth is measured along the view direction, so a slanted ray must go further: at 60 degrees
  // off axis along is 0.5, and depth 10 lies 20 units down the ray.
  return origin + dir * float(depth / along);
}

bool is_position_behind(const Renderer3D::Camera& camera, const QVector3D& point) {
  return QVector3D::dotProduct(point - camera.transform.origin, forward(camera)) <= 0;
}

QPointF unproject_position(const Renderer3D::Camera& camera, QSize size, const QVector3D& point) {
  const std::optional<Transform3D> to_view = inverse(camera.transform);
  if (!to_view) return QPointF();
  const QVector3D v = to_view->xform(point);
  double nx, ny;
  if (camera.projection == Renderer3D::ORTHOGONAL) {
    const double h = camera.size / 2;
    nx = v.x() / (h * aspect(size));
    ny = v.y() / h;
  } else {
    // The camera looks down its -z axis, so w is the distance in front of it.
    const double w = -double(v.z());
    if (std::abs(w) < 1e-12) return QPointF();
    const double fy = fy_of(camera), fx = fy / aspect(size);
    nx = fx * v.x() / w;
    ny = fy * v.y() / w;
  }
  return QPointF((nx + 1) * 0.5 * size.width(), (1 - ny) * 0.5 * size.height());
}

std::optional<double> segment_box_hit(const Transform3D& box, const QVector3D& from, const QVector3D& dir,
                                      const QVector3D& half) {
  const std::optional<Transform3D> inv = inverse(box);
  if (!inv) return std::nullopt;
  const QVector3D o = inv->xform(from);
  // The direction is not normalised: the transform keeps fractions along the segment, so a t found
  // in the box's frame also holds in the world, even for a scaled box.
  const QVector3D d = basis_xform(*inv, dir);
  double t0 = 0.0, t1 = 1.0;
  for (int a = 0; a < 3; ++a) {
    const double oa = o[a], da = d[a], ha = half[a];
    // Parallel to this pair of faces: the segment either misses the box or is not limited by this
    // axis.
    if (std::abs(da) < 1e-12) {
      if (oa < -ha || oa > ha) return std::nullopt;
      continue;
    }
    // With o = -2, d = 4 and half 0.5 the axis is entered at 1.5 / 4 = 0.375 and left at 2.5 / 4 =
    // 0.625.
    double near = (-ha - oa) / da, far = (ha - oa) / da;
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    // The hit must lie within all three intervals at once, and within 0 to 1, so an empty overlap
    // is a miss.
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

}  // namespace CameraRays3D
