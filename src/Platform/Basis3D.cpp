/*
 * Splits a Transform3D basis into Euler angles and scale, builds it from them, and turns it about
 * an axis. The matrix work is done in double and written back as floats through from_m, which
 * leaves the origin alone. get_euler divides the columns by what get_scale returns, so its angles
 * only fit together with that scale, sign included.
 */
#include "Platform/Basis3D.h"

#include <cmath>

namespace {

using M3 = double[3][3];

void to_m(const Transform3D& t, M3 m) {
  for (int r = 0; r < 3; ++r) {
    m[r][0] = t.basis[size_t(r)].x();
    m[r][1] = t.basis[size_t(r)].y();
    m[r][2] = t.basis[size_t(r)].z();
  }
}

void from_m(Transform3D& t, const M3 m) {
  for (int r = 0; r < 3; ++r) t.basis[size_t(r)] = QVector3D(float(m[r][0]), float(m[r][1]), float(m[r][2]));
}

// out must not be a or b, as it is written while they are still being read.
void mul(const M3 a, const M3 b, M3 out) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

double det(const M3 m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

namespace Basis3D {

QVector3D column(const Transform3D& t, int c) {
  return QVector3D(t.basis[0][c], t.basis[1][c], t.basis[2][c]);
}

QVector3D get_scale(const Transform3D& t) {
  M3 m;
  to_m(t, m);
  // Column lengths cannot show which axis was mirrored, so a negative determinant makes all three
  // scales negative: a scale of (-1, 1, 1) reads back as (-1, -1, -1) with a half turn about X.
  const double sign = det(m) < 0 ? -1.0 : 1.0;
  return QVector3D(float(sign * column(t, 0).length()), float(sign * column(t, 1).length()),
                   float(sign * column(t, 2).length()));
}

QVector3D get_euler(const Transform3D& t) {
  M3 m;
  to_m(t, m);
  const QVector3D s = get_scale(t);
  const double sc[3] = {s.x(), s.y(), s.z()};
  for (int c = 0; c < 3; ++c) {
    if (sc[c] == 0) continue;
    for (int r = 0; r < 3; ++r) m[r][c] /= sc[c];
  }
  constexpr double eps = 1e-7;
  double x, y, z;
  // In Ry * Rx * Rz this element is -sin(x). Near 1 or -1, cos(x) vanishes and Y and Z turn about
  // the same axis.
  const double m12 = m[1][2];
  if (m12 < 1 - eps) {
    if (m12 > -(1 - eps)) {
      if (m[1][0] == 0 && m[0][1] == 0 && m[0][2] == 0 && m[2][0] == 0 && m[0][0] == 1) {
        // A pure X turn keeps its full range this way: 120 degrees gives atan2(0.87, -0.5) = 120,
        // where asin would give 60 and need half turns in Y and Z.
        x = std::atan2(-m12, m[1][1]);
        y = 0;
        z = 0;
      } else {
        x = std::asin(-m12);
        y = std::atan2(m[0][2], m[2][2]);
        z = std::atan2(m[1][0], m[1][1]);
      }
    } else {
      x = M_PI / 2;
      // Only the difference y - z can be recovered here (the sum y + z in the last branch), so Y
      // takes it all and Z is zero.
      y = std::atan2(m[0][1], m[0][0]);
      z = 0;
    }
  } else {
    x = -M_PI / 2;
    y = -std::atan2(m[0][1], m[0][0]);
    z = 0;
  }
  return QVector3D(float(x), float(y), float(z));
}

void set_euler_scale(Transform3D& t, const QVector3D& e, const QVector3D& s) {
  const double cx = std::cos(e.x()), sx = std::sin(e.x()), cy = std::cos(e.y()), sy = std::sin(e.y());
  const double cz = std::cos(e.z()), sz = std::sin(e.z());
  const M3 rx = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const M3 ry = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const M3 rz = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  M3 yx, m;
  mul(ry, rx, yx);
  mul(yx, rz, m);
  const double sc[3] = {s.x(), s.y(), s.z()};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] *= sc[c];
  from_m(t, m);
}

void rotate(Transform3D& t, const QVector3D& axis, double angle) {
  const double x = axis.x(), y = axis.y(), z = axis.z();
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  const M3 r = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
  M3 m, out;
  to_m(t, m);
  // With r on the left each column is turned as a whole, so the scale is kept as long as the axis
  // has unit length.
  mul(r, m, out);
  from_m(t, out);
}

}  // namespace Basis3D
