/*
 * Declares an object that is either a light or the holder of a mesh, decided once at construction.
 * Its values are Qt properties, so they can be read and written by name, and they all report
 * through one signal. The light values exist on mesh instances too.
 */
#pragma once

#include <QObject>

#include "Classes/PrimitiveMesh3D.h"
#include "Platform/Color.h"

// What a 3D object shows ("node3d_type"): a mesh instance holding its mesh, or a light with
// the light properties the shape-edit tool's paths name.
class Visual3D : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* mesh READ mesh_object CONSTANT)
  Q_PROPERTY(Color light_color READ light_color WRITE set_light_color NOTIFY changed)
  Q_PROPERTY(double light_energy READ light_energy WRITE set_light_energy NOTIFY changed)
  Q_PROPERTY(bool light_negative READ light_negative WRITE set_light_negative NOTIFY changed)
  Q_PROPERTY(bool shadow_enabled READ shadow_enabled WRITE set_shadow_enabled NOTIFY changed)
  Q_PROPERTY(double omni_range READ omni_range WRITE set_omni_range NOTIFY changed)
  Q_PROPERTY(double spot_range READ spot_range WRITE set_spot_range NOTIFY changed)
  Q_PROPERTY(double spot_angle READ spot_angle WRITE set_spot_angle NOTIFY changed)
 public:
  // `type` is a Cel3DObject::Type code; light types make a light, the others a mesh instance.
  explicit Visual3D(int type, QObject* parent = nullptr);

  const int type;
  bool is_light() const { return mesh == nullptr; }
  // Null for the light types, so test is_light() before using it. The pointer never changes, which
  // is why the property can be CONSTANT.
  PrimitiveMesh3D* const mesh;
  QObject* mesh_object() const { return mesh; }

  Color light_color() const { return _light_color; }
  void set_light_color(const Color& c);
  double light_energy() const { return _light_energy; }
  // The bound leaves negative energies usable: -2 stays -2 here, while a range of -2 becomes 0.
  void set_light_energy(double v) { _set(_light_energy, v, -1e30); }
  bool light_negative() const { return _light_negative; }
  void set_light_negative(bool v);
  bool shadow_enabled() const { return _shadow_enabled; }
  void set_shadow_enabled(bool v);
  double omni_range() const { return _omni_range; }
  void set_omni_range(double v) { _set(_omni_range, v, 0.0); }
  double spot_range() const { return _spot_range; }
  void set_spot_range(double v) { _set(_spot_range, v, 0.0); }
  double spot_angle() const { return _spot_angle; }
  // Degrees, 0 to 180.
  void set_spot_angle(double v);

 signals:
  // Carries no value, so a receiver has to read the properties again. It is also sent when a
  // setter is given the value already held.
  void changed();

 private:
  // Raises `v` to `minimum`, with no upper limit. An infinite or NaN value leaves the field alone
  // and sends no signal.
  void _set(double& field, double v, double minimum);

  Color _light_color = Color(1, 1, 1, 1);
  double _light_energy = 1.0;
  bool _light_negative = false;
  bool _shadow_enabled = false;
  double _omni_range = 5.0;
  double _spot_range = 5.0;
  double _spot_angle = 45.0;
};
