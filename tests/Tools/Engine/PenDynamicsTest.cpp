/*
 * Feeds PenDynamics hand-made pressure and velocity readings and checks the filtered values, their
 * defaults when no dynamic is selected, and the alpha and size derived from them.
 */
#include <gtest/gtest.h>

#include "Tools/Engine/PenDynamics.h"

TEST(PenDynamicsTest, PressureFilterAndRemaps) {
  struct Case {
    const char* what;
    std::vector<double> readings;
    // A reading of 1.0 after a nonzero value is replaced by continuing the last change: 0.4, 0.5
    // gives 0.5 + 0.1 = 0.6, and 0.9, 0.3 gives -0.3, held at 0.
    double want_raw;  // the newest buffered value after the readings
  };
  const Case cases[] = {
      {"full after 0.4 then 0.5 is extrapolated", {0.4, 0.5, 1.0}, 0.6},
      {"full after 0 stays full", {0.5, 0.0, 1.0}, 1.0},
      {"extrapolation is capped at 1", {0.5, 0.9, 1.0}, 1.0},
      {"below 1 is taken as read", {0.9, 0.2, 0.7}, 0.7},
      {"ten full readings after falling ones end full", {0.5, 0.3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1.0},
      {"a falling extrapolation stops at 0", {0.9, 0.3, 1.0}, 0.0},
  };
  for (const Case& c : cases) {
    PenDynamics d;
    // Without a pressure dynamic pen_pressure just reads 1, as the next test shows.
    d.dynamics_alpha = PenDynamics::PRESSURE;
    for (double r : c.readings) d.on_motion(r, 0, true);
    EXPECT_NEAR(d.pressure_buf[0], c.want_raw, 1e-9) << c.what;
    EXPECT_GE(d.pen_pressure, 0.0);
    EXPECT_LE(d.pen_pressure, 1.0);
  }

  struct Remap {
    double value, low, high, want;
  };
  // Between the thresholds the value is scaled linearly, (0.5 - 0.2) / (0.8 - 0.2) = 0.5, and
  // outside them it is clamped to 0 or 1.
  const Remap remaps[] = {{0.5, 0.2, 0.8, 0.5},
                          {0.1, 0.2, 0.8, 0.0},
                          {0.9, 0.2, 0.8, 1.0},
                          // Equal thresholds: a step at the threshold, never a division by zero.
                          {0.5, 0.5, 0.5, 1.0},
                          {0.49, 0.5, 0.5, 0.0},
                          {0.0, 0.0, 0.0, 1.0}};
  for (const Remap& r : remaps) EXPECT_DOUBLE_EQ(PenDynamics::remap(r.value, r.low, r.high), r.want);
}

TEST(PenDynamicsTest, VelocityAndTheNoneDefaults) {
  // One object runs through all the steps, so each relies on the settings left by those before it.
  PenDynamics d;
  d.on_motion(0.3, 500, true);
  EXPECT_EQ(d.pen_pressure, 1.0) << "no pressure dynamic";
  EXPECT_EQ(d.mouse_velocity, 1.0) << "no velocity dynamic, in a stroke";
  d.on_motion(0.3, 500, false);
  EXPECT_EQ(d.mouse_velocity, 0.0) << "between strokes";

  d.dynamics_size = PenDynamics::VELOCITY;
  d.on_motion(1, 500, true);
  EXPECT_DOUBLE_EQ(d.mouse_velocity, 0.5);
  d.mouse_velocity_max = 0;  // kept positive: a still pointer reads 0, not NaN
  d.on_motion(1, 0, true);
  EXPECT_EQ(d.mouse_velocity, 0.0);
  EXPECT_GE(d.mouse_velocity_max, 1.0);
  d.on_motion(1, 5000, true);
  EXPECT_EQ(d.mouse_velocity, 1.0);

  // Dynamic values drive alpha and size between their limits.
  d.dynamics_alpha = PenDynamics::VELOCITY;
  // Set directly, so the results below do not depend on how on_motion scales a speed.
  d.mouse_velocity = 0.5;
  EXPECT_DOUBLE_EQ(d.get_alpha_dynamic(1.0), 0.55);
  EXPECT_EQ(d.get_size_dynamic(2), 4);
  d.brush_size_max_increment = -10;
  // Half of -10 would take size 3 below zero. The shrink is limited to the distance to 1, so half
  // velocity lands midway between 3 and 1.
  EXPECT_EQ(d.get_size_dynamic(3), 2) << "a negative increment shrinks toward 1";
}
