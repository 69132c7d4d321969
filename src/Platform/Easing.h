#pragma once

// Robert Penner's easing equations as tweens use them: the value at time t of a change from
// `from` by `delta` over `duration`.
class Easing {
 public:
  enum class TransitionType {
    LINEAR,
    SINE,
    QUINT,
    QUART,
    QUAD,
    EXPO,
    ELASTIC,
    CUBIC,
    CIRC,
    BOUNCE,
    BACK,
    SPRING
  };
  enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

  static constexpr int kTransitionCount = 12;
  static constexpr int kEaseCount = 4;

  // t is clamped to [0, duration]; a duration that is not positive gives the end value.
  // Every pair gives `from` at t = 0 and `from + delta` at t = duration (within rounding).
  // ELASTIC, BACK and SPRING overshoot; BOUNCE touches the ends several times.
  static double interpolate(TransitionType transition, EaseType ease, double t, double from, double delta,
                            double duration);
};
