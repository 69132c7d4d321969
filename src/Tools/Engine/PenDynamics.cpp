/*
 * Turns the raw pressure and speed of each pointer motion into two weights from 0 to 1, then uses
 * them to scale a strength or a brush size. on_motion has to run before the getters, which just
 * read the weights it stored.
 */
#include "Tools/Engine/PenDynamics.h"

#include <algorithm>
#include <cmath>

double PenDynamics::filter_pressure(double p) const {
  // After readings of 0.4 and then 0.5, a reading of 1 becomes 0.6. With a zero as the last
  // reading, 1 stays 1.
  if (p == 1.0 && pressure_buf[0] != 0.0) p = std::min(1.0, 2 * pressure_buf[0] - pressure_buf[1]);
  // Fed back through the buffer, an unclamped value could fall below zero and keep a pen at
  // full pressure at zero for good.
  return std::clamp(p, 0.0, 1.0);
}

double PenDynamics::remap(double value, double low, double high) {
  if (!std::isfinite(value)) return 0.0;
  if (high == low) return value >= low ? 1.0 : 0.0;
  return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

void PenDynamics::on_motion(double raw_pressure, double speed, bool stroke_active) {
  const double p = filter_pressure(raw_pressure);
  // The filter reads the two older values, so the buffer may move on only after it.
  pressure_buf = {p, pressure_buf[0]};
  pen_pressure = remap(p, pen_pressure_min, pen_pressure_max);
  mouse_velocity_max = std::max(1.0, mouse_velocity_max);
  mouse_velocity = remap(speed / mouse_velocity_max, mouse_velocity_min_thres, mouse_velocity_max_thres);
  if (dynamics_alpha != PRESSURE && dynamics_size != PRESSURE) pen_pressure = 1.0;
  if (dynamics_alpha != VELOCITY && dynamics_size != VELOCITY) mouse_velocity = 1.0;
  // Comes last so that it also overrides the 1 set for an unused velocity.
  if (!stroke_active) mouse_velocity = 0.0;
}

double PenDynamics::get_alpha_dynamic(double strength) const {
  switch (dynamics_alpha) {
    case PRESSURE:
      return strength * (alpha_min + (alpha_max - alpha_min) * pen_pressure);
    case VELOCITY:
      return strength * (alpha_min + (alpha_max - alpha_min) * mouse_velocity);
    default:
      return strength;
  }
}

int PenDynamics::get_size_dynamic(int brush_size) const {
  const int largest = std::max(1, brush_size + brush_size_max_increment);
  double weight;
  switch (dynamics_size) {
    case PRESSURE:
      weight = pen_pressure;
      break;
    case VELOCITY:
      weight = mouse_velocity;
      break;
    default:
      return brush_size;
  }
  // Brush size 4 with an increment of 4 and weight 0.5 gives 6.
  return int(std::lround(brush_size + (largest - brush_size) * weight));
}
