/*
 * Looks up a tween curve in a table and evaluates it: interpolate clamps the time, picks a row of
 * function pointers by the transition's integer value and calls the entry for the ease. The curves
 * take elapsed time t, start value b, total change c and duration d. They check nothing themselves
 * and rely on interpolate to pass 0 <= t <= d with d > 0. No state is kept between calls.
 */
#include "Platform/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Each family gives in, out and in-out of (t, b, c, d); out-in is built from in and out.
using Fn = double (*)(double t, double b, double c, double d);

// One row of kFamilies. The rows are filled by position, so the order in, out, in_out must stay as
// it is.
struct Family {
  Fn in;
  Fn out;
  Fn in_out;
};

namespace linear {
double ease(double t, double b, double c, double d) { return c * t / d + b; }
}  // namespace linear

namespace sine {
// At t = d the cosine is only nearly zero, so the end value is exact only within rounding.
double in(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double out(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }
double in_out(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }
}  // namespace sine

namespace quint {
double in(double t, double b, double c, double d) { return c * std::pow(t / d, 5) + b; }
double out(double t, double b, double c, double d) { return c * (std::pow(t / d - 1, 5) + 1) + b; }
// t is rescaled to 0..2 so that each half of the curve covers one unit. At the middle, t = 1, the
// second formula gives c / 2 * (-1 + 2), which meets the first one at b + c / 2.
double in_out(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * std::pow(t, 5) + b;
  return c / 2 * (std::pow(t - 2, 5) + 2) + b;
}
}  // namespace quint

namespace quart {
double in(double t, double b, double c, double d) { return c * std::pow(t / d, 4) + b; }
// An even power loses the sign of t / d - 1, so the whole term is negated, unlike in quint. At t =
// 0 this gives -c * (1 - 1) = 0.
double out(double t, double b, double c, double d) { return -c * (std::pow(t / d - 1, 4) - 1) + b; }
double in_out(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * std::pow(t, 4) + b;
  return -c / 2 * (std::pow(t - 2, 4) - 2) + b;
}
}  // namespace quart

namespace quad {
double in(double t, double b, double c, double d) { return c * std::pow(t / d, 2) + b; }
double out(double t, double b, double c, double d) {
  t /= d;
  return -c * t * (t - 2) + b;
}
double in_out(double t, double b, double c, double d) {
  t = t / d * 2;
  if (t < 1) return c / 2 * t * t + b;
  // Runs from t = 1, where the bracket is -1 and the change is c / 2, to t = 2, where it is -2 and
  // the change is c.
  return -c / 2 * ((t - 1) * (t - 3) - 1) + b;
}
}  // namespace quad

namespace expo {
// The pure exponential never reaches 0 or 1, so the ends are pinned.
double in(double t, double b, double c, double d) {
  if (t == 0) return b;
  return c * std::pow(2, 10 * (t / d - 1)) + b;
}
double out(double t, double b, double c, double d) {
  // The exact comparison works because interpolate clamps t to d itself. Without it the curve
  // would end at c * (1 - 1/1024), just short of the target.
  if (t == d) return b + c;
  return c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double in_out(double t, double b, double c, double d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  t = t / d * 2;
  if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
  return c / 2 * (-std::pow(2, -10 * (t - 1)) + 2) + b;
}
}  // namespace expo

namespace elastic {
// With t shifted to -1..0, the quarter-period offset s makes the sine -1 at the end, so the value
// arrives at b + c. At the start the sine is not zero, hence the early return there.
double in(double t, double b, double c, double d) {
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  t -= 1;
  const double p = d * 0.3;
  const double s = p / 4;
  return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double out(double t, double b, double c, double d) {
  if (t == 0) return b;
  t /= d;
  if (t == 1) return b + c;
  const double p = d * 0.3;
  const double s = p / 4;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
// t covers 0..2 and is then shifted to -1..1, growing before the middle and decaying after it. At
// the middle the sine is -1, which gives -c / 2 + c, so the halves meet at b + c / 2.
double in_out(double t, double b, double c, double d) {
  if (t == 0) return b;
  t /= d / 2;
  if (t == 2) return b + c;
  const double p = d * (0.3 * 1.5);
  const double s = p / 4;
  t -= 1;
  if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}
}  // namespace elastic

namespace cubic {
double in(double t, double b, double c, double d) { return c * std::pow(t / d, 3) + b; }
double out(double t, double b, double c, double d) { return c * (std::pow(t / d - 1, 3) + 1) + b; }
double in_out(double t, double b, double c, double d) {
  t /= d / 2;
  if (t < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}
}  // namespace cubic

namespace circ {
// max(0, ...) keeps rounding at the ends out of the square root.
double in(double t, double b, double c, double d) {
  t /= d;
  return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
// t runs from -1 to 0 here, so the root grows from 0 to 1.
double out(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double in_out(double t, double b, double c, double d) {
  t /= d / 2;
  if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
  t -= 2;
  return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}
}  // namespace circ

namespace bounce {
// Four parabolas share the factor 7.5625 = 2.75 * 2.75, and each reaches 1 where the next begins.
// The second, for example, is lowest at 0.75 and ends at 7.5625 * (0.5 / 2.75)^2 + 0.75 = 1.
double out(double t, double b, double c, double d) {
  t /= d;
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}
// Plays out backwards in time and value. out gets a start of 0 and b is added afterwards, because
// otherwise b would be subtracted along with the result.
double in(double t, double b, double c, double d) { return c - out(d - t, 0, c, d) + b; }
double in_out(double t, double b, double c, double d) {
  if (t < d / 2) return in(t * 2, b, c / 2, d);
  return out(t * 2 - d, b + c / 2, c / 2, d);
}
}  // namespace bounce

namespace back {
constexpr double kS = 1.70158;
// The bracket is negative while t is below kS / (kS + 1), about 0.63, so the value first moves
// away from the target. A larger kS deepens that dip.
double in(double t, double b, double c, double d) {
  t /= d;
  return c * t * t * ((kS + 1) * t - kS) + b;
}
double out(double t, double b, double c, double d) {
  t = t / d - 1;
  return c * (t * t * ((kS + 1) * t + kS) + 1) + b;
}
double in_out(double t, double b, double c, double d) {
  // The in-out form uses its own, larger overshoot. The halves still meet, because s cancels out
  // at t = 1 in both formulas and leaves c / 2.
  const double s = kS * 1.525;
  t /= d / 2;
  if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
}  // namespace back

namespace spring {
// A sine whose frequency rises while its amplitude decays, scaled so that it settles at 1.
double out(double t, double b, double c, double d) {
  t /= d;
  // s must not be negative, since a fractional power of a negative number is NaN; the clamped time
  // guarantees that. At t = 1, s is 0, so both the sine term and the extra scale vanish and the
  // result is exactly 1.
  const double s = 1 - t;
  t = (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(s, 2.2) + t) * (1 + 1.2 * s);
  return c * t + b;
}
double in(double t, double b, double c, double d) { return c - out(d - t, 0, c, d) + b; }
double in_out(double t, double b, double c, double d) {
  if (t < d / 2) return in(t * 2, b, c / 2, d);
  return out(t * 2 - d, b + c / 2, c / 2, d);
}
}  // namespace spring

// The rows must follow the order of TransitionType, which is used directly as the index: QUAD is 4
// and so takes the fifth row. A missing row would leave null function pointers that interpolate
// would call.
const Family kFamilies[Easing::kTransitionCount] = {
    {linear::ease, linear::ease, linear::ease},   {sine::in, sine::out, sine::in_out},
    {quint::in, quint::out, quint::in_out},       {quart::in, quart::out, quart::in_out},
    {quad::in, quad::out, quad::in_out},          {expo::in, expo::out, expo::in_out},
    {elastic::in, elastic::out, elastic::in_out}, {cubic::in, cubic::out, cubic::in_out},
    {circ::in, circ::out, circ::in_out},          {bounce::in, bounce::out, bounce::in_out},
    {back::in, back::out, back::in_out},          {spring::in, spring::out, spring::in_out},
};

}  // namespace

double Easing::interpolate(TransitionType transition, EaseType ease, double t, double from, double delta,
                           double duration) {
  const int index = int(transition);
  // Written as !(duration > 0) so that NaN is caught too. It has to come before the clamp, which
  // needs an upper bound not below the lower one, and before the curves divide by the duration.
  if (index < 0 || index >= kTransitionCount || !(duration > 0)) return from + delta;
  t = std::clamp(t, 0.0, duration);
  const Family& f = kFamilies[index];
  switch (ease) {
    case EaseType::IN:
      return f.in(t, from, delta, duration);
    case EaseType::OUT:
      return f.out(t, from, delta, duration);
    case EaseType::IN_OUT:
      return f.in_out(t, from, delta, duration);
    case EaseType::OUT_IN:
      // Each half runs a full curve at double speed over half the change. From 0 by 10 over 2, t =
      // 0.5 calls out(1, 0, 5, 2), and t = 1 calls in(0, 5, 5, 2), which gives 5.
      if (t < duration / 2) return f.out(t * 2, from, delta / 2, duration);
      return f.in(t * 2 - duration, from + delta / 2, delta / 2, duration);
  }
  return from + delta;
}
