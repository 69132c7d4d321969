/*
 * Checks easing curves by their end points, known middle values, direction, overshoot and handling
 * of odd times. Most tests go through a helper that fixes start 0, change 1 and duration 1, so the
 * raw shape of a curve is compared. Direct calls with other arguments then show that the shape is
 * scaled as start + change * shape(time / duration).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Easing.h"

using T = Easing::TransitionType;
using E = Easing::EaseType;

namespace {

double ease(T t, E e, double x) { return Easing::interpolate(t, e, x, 0.0, 1.0, 1.0); }

}  // namespace

TEST(Easing, EveryPairStartsAtZeroAndEndsAtOne) {
  // Casting the loop counters to the enums relies on their values running from 0 without gaps up
  // to the two counts.
  for (int ti = 0; ti < Easing::kTransitionCount; ++ti) {
    for (int ei = 0; ei < Easing::kEaseCount; ++ei) {
      const T t = T(ti);
      const E e = E(ei);
      EXPECT_NEAR(ease(t, e, 0.0), 0.0, 1e-12) << ti << "/" << ei;
      EXPECT_NEAR(ease(t, e, 1.0), 1.0, 1e-12) << ti << "/" << ei;
      // The same through from, delta and duration.
      EXPECT_NEAR(Easing::interpolate(t, e, 0.0, 10.0, -4.0, 2.5), 10.0, 1e-11) << ti << "/" << ei;
      // The end value is start plus delta, here 10 + -4 = 6, so the third value is a change and
      // not a target.
      EXPECT_NEAR(Easing::interpolate(t, e, 2.5, 10.0, -4.0, 2.5), 6.0, 1e-11) << ti << "/" << ei;
      // The two halves of IN_OUT and OUT_IN meet in the middle.
      if (e == E::IN_OUT || e == E::OUT_IN) {
        EXPECT_NEAR(ease(t, e, 0.5), 0.5, 1e-9) << ti << "/" << ei;
      }
    }
  }
}

TEST(Easing, MidValues) {
  struct Case {
    T t;
    E e;
    double x;
    double y;
  } cases[] = {
      {T::LINEAR, E::OUT_IN, 0.3, 0.3},
      {T::SINE, E::IN, 0.5, 1 - std::sqrt(0.5)},
      {T::SINE, E::OUT, 0.5, std::sqrt(0.5)},
      {T::QUINT, E::IN, 0.5, 0.03125},
      {T::QUINT, E::OUT_IN, 0.25, 0.484375},
      {T::QUART, E::OUT, 0.5, 0.9375},
      {T::QUAD, E::IN, 0.5, 0.25},
      {T::QUAD, E::OUT, 0.5, 0.75},
      {T::QUAD, E::IN_OUT, 0.25, 0.125},
      {T::EXPO, E::IN, 0.5, 0.03125},
      {T::EXPO, E::OUT, 0.5, 0.96875},
      {T::ELASTIC, E::OUT, 0.5, 1.015625},
      {T::ELASTIC, E::IN, 0.25, -0.005524271728019903},
      {T::CUBIC, E::IN_OUT, 0.25, 0.0625},
      {T::CUBIC, E::OUT, 0.5, 0.875},
      {T::CIRC, E::OUT, 0.5, std::sqrt(0.75)},
      {T::CIRC, E::IN, 0.5, 1 - std::sqrt(0.75)},
      {T::BOUNCE, E::OUT, 0.5, 0.765625},
      {T::BOUNCE, E::IN, 0.5, 0.234375},
      {T::BACK, E::IN, 0.5, -0.0876975},
      {T::BACK, E::OUT, 0.5, 1.0876975},
      {T::SPRING, E::OUT, 0.5, 1.0510158018655051},
      {T::SPRING, E::IN, 0.5, 1 - 1.0510158018655051},
  };
  // The combined eases use half of the time for each part. QUINT OUT_IN at 0.25 is halfway through
  // its OUT part: (1 - 0.5^5) / 2 = 0.484375. QUAD IN_OUT at 0.25 is 0.5^2 / 2 = 0.125.
  for (const Case& c : cases)
    EXPECT_NEAR(ease(c.t, c.e, c.x), c.y, 1e-12) << int(c.t) << "/" << int(c.e) << " at " << c.x;
  // from, delta and duration scale both axes.
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::QUAD, E::IN, 1.0, 10.0, 20.0, 2.0), 15.0);
  // Three quarters of the time gives -2 + 8 * 0.75 = 4.
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::LINEAR, E::IN, 3.0, -2.0, 8.0, 4.0), 4.0);
}

TEST(Easing, MonotonicTransitionsNeverStepBack) {
  const T monotonic[] = {T::LINEAR, T::SINE, T::QUINT, T::QUART, T::QUAD, T::EXPO, T::CUBIC, T::CIRC};
  for (T t : monotonic) {
    for (int ei = 0; ei < Easing::kEaseCount; ++ei) {
      double last = ease(t, E(ei), 0.0);
      for (int i = 1; i <= 200; ++i) {
        const double v = ease(t, E(ei), i / 200.0);
        // Neighbouring samples are compared with a small allowance, because rounding alone can
        // make a flat stretch fall by a few units in the last place.
        ASSERT_GE(v, last - 1e-12) << int(t) << "/" << ei << " at " << i;
        ASSERT_LE(v, 1.0 + 1e-12);
        last = v;
      }
    }
  }
}

TEST(Easing, OvershootingTransitionsSettle) {
  // BACK and ELASTIC leave [0, 1] on the way; BOUNCE stays inside; SPRING overshoots and
  // comes back to 1.
  double back_min = 0, elastic_max = 0, spring_max = 0, bounce_min = 1, bounce_max = 0;
  // The extremes are gathered over 401 samples, both ends included. A single middle value would
  // not show how far a curve leaves the range.
  for (int i = 0; i <= 400; ++i) {
    const double x = i / 400.0;
    back_min = std::min(back_min, ease(T::BACK, E::IN, x));
    elastic_max = std::max(elastic_max, ease(T::ELASTIC, E::OUT, x));
    spring_max = std::max(spring_max, ease(T::SPRING, E::OUT, x));
    bounce_min = std::min(bounce_min, ease(T::BOUNCE, E::OUT, x));
    bounce_max = std::max(bounce_max, ease(T::BOUNCE, E::OUT, x));
  }
  EXPECT_NEAR(back_min, -0.1, 0.001);
  EXPECT_GT(elastic_max, 1.3);
  EXPECT_GT(spring_max, 1.05);
  EXPECT_GE(bounce_min, 0.0);
  EXPECT_LE(bounce_max, 1.0 + 1e-12);
  EXPECT_NEAR(ease(T::SPRING, E::OUT, 0.99), 1.0, 0.01);
}

TEST(Easing, TimeOutsideTheDurationIsClamped) {
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::CIRC, E::IN, -1.0, 2.0, 3.0, 1.0), 2.0);
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::CIRC, E::OUT, 5.0, 2.0, 3.0, 1.0), 5.0);
  // A duration of zero counts as already finished, so the result is 2 + 3 = 5 whatever the time.
  // The negative duration below is treated the same way.
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::ELASTIC, E::IN_OUT, 0.5, 2.0, 3.0, 0.0), 5.0);
  EXPECT_DOUBLE_EQ(Easing::interpolate(T::QUAD, E::IN, 0.5, 2.0, 3.0, -1.0), 5.0);
}
