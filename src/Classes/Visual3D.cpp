/*
 * Makes a light or a mesh instance from the type code and guards the light values, signalling each
 * accepted write. Changes of the mesh are passed on through the same signal.
 */
#include "Classes/Visual3D.h"

#include <cmath>

namespace {
constexpr int FIRST_LIGHT = 8, LAST_LIGHT = 10;
}

Visual3D::Visual3D(int type_, QObject* parent)
    : QObject(parent),
      type(type_),
      mesh(type_ >= FIRST_LIGHT && type_ <= LAST_LIGHT ? nullptr : new PrimitiveMesh3D(type_, this)) {
  if (mesh) connect(mesh, &PrimitiveMesh3D::changed, this, &Visual3D::changed);
}

void Visual3D::set_light_color(const Color& c) {
  _light_color = c;
  emit changed();
}

void Visual3D::set_light_negative(bool v) {
  _light_negative = v;
  emit changed();
}

void Visual3D::set_shadow_enabled(bool v) {
  _shadow_enabled = v;
  emit changed();
}

void Visual3D::_set(double& field, double v, double minimum) {
  // NaN has to stop here, since std::max would return it as it is.
  if (!std::isfinite(v)) return;
  field = std::max(v, minimum);
  emit changed();
}

void Visual3D::set_spot_angle(double v) {
  if (!std::isfinite(v)) return;
  _spot_angle = std::clamp(v, 0.0, 180.0);
  emit changed();
}
