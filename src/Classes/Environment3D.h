/*
 * Stores an ambient light colour and energy as Qt properties and emits changed after each accepted
 * write, even when the value is the same as before.
 */
#pragma once

#include <QObject>

#include "Platform/Color.h"

// A 3D world's environment: its ambient light always comes from a fixed colour.
class Environment3D : public QObject {
  Q_OBJECT
  Q_PROPERTY(Color ambient_light_color READ ambient_light_color WRITE set_ambient_light_color NOTIFY changed)
  Q_PROPERTY(
      double ambient_light_energy READ ambient_light_energy WRITE set_ambient_light_energy NOTIFY changed)
 public:
  using QObject::QObject;

  Color ambient_light_color() const { return _color; }
  void set_ambient_light_color(const Color& c) {
    _color = c;
    emit changed();
  }
  double ambient_light_energy() const { return _energy; }
  void set_ambient_light_energy(double e) {
    // NaN fails the first test; infinity passes it, but infinity minus itself is NaN, which
    // differs from 0. The old energy then stays and no signal is sent.
    if (!(e == e) || e - e != 0) return;  // not finite
    _energy = e;
    emit changed();
  }

 signals:
  void changed();

 private:
  Color _color = Color(0, 0, 0, 1);
  double _energy = 1.0;
};
