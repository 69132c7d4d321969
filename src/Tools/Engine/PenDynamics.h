#pragma once

#include <array>

// Pen pressure and pointer speed as the tools read them: the raw readings of each pointer
// motion filtered, remapped between their thresholds and clamped to 0..1.
class PenDynamics {
 public:
  enum Dynamics { NONE = 0, PRESSURE = 1, VELOCITY = 2 };

  Dynamics dynamics_alpha = NONE;
  Dynamics dynamics_size = NONE;
  double pen_pressure = 1.0;
  double pen_pressure_min = 0.2;
  double pen_pressure_max = 0.8;
  // The last two filtered raw pressures, newest first.
  std::array<double, 2> pressure_buf{0.0, 0.0};
  double mouse_velocity = 0.0;
  double mouse_velocity_min_thres = 0.2;
  double mouse_velocity_max_thres = 0.8;
  // Speed (screen pixels per second) that counts as 1; kept at 1 or more.
  double mouse_velocity_max = 1000.0;
  double alpha_min = 0.1;
  double alpha_max = 1.0;
  int brush_size_max_increment = 4;

  // One pointer motion: the raw pressure, the pointer speed and whether a stroke runs.
  void on_motion(double raw_pressure, double speed, bool stroke_active);
  // A reading of exactly 1 after a non-zero one is extrapolated from the last two readings
  // (pens report a spike of full pressure); the result stays in 0..1.
  double filter_pressure(double raw_pressure) const;
  // value from [low, high] to [0, 1], clamped; an empty range is a step at low.
  static double remap(double value, double low, double high);

  double get_alpha_dynamic(double strength = 1.0) const;
  int get_size_dynamic(int brush_size) const;
};
