/*
 * Recolours a pixel from its own colour in one of three modes chosen in process. In the hue
 * shifting mode the wanted shift first goes through the limit method of its direction; the result
 * is added to the hue when lightening, subtracted when darkening, and wrapped back into one turn.
 * The palette mode finds the pixel's text in the run and moves one entry along it.
 */
#include "Tools/Engine/LightenDarkenOp.h"

#include <algorithm>
#include <cmath>

namespace {

// fmod keeps the sign, so -0.25 needs the extra turn to become 0.75.
double wrap(double turns) {
  const double t = std::fmod(turns, 1.0);
  return t < 0 ? t + 1.0 : t;
}

}  // namespace

double LightenDarkenOp::_apply_lighten_limit(double hue, double shift) const {
  const double l = hue_lighten_limit;
  if (shift > 0) {
    // From beyond the darken limit the way up to the lighten limit passes the end of the turn:
    // with a limit of 1/6, hue 0.9 and shift 0.3 reach 1.2, past 1.167, so the result is -0.733,
    // which lands on the limit.
    if ((hue < hue_darken_limit && hue + shift >= l) || (hue >= hue_darken_limit && hue + shift >= l + 1.0))
      return l - hue;
  } else if (shift < 0 && hue + shift <= l) {
    return l - hue;
  }
  return shift;
}

double LightenDarkenOp::_apply_darken_limit(double hue, double shift) const {
  const double d = hue_darken_limit;
  if (shift > 0) {
    if ((hue < d && hue - shift <= d - 1.0) || (hue >= d && hue - shift <= d)) return hue - d;
  } else if (shift < 0 && hue - shift >= d) {
    return hue - d;
  }
  return shift;
}

Color LightenDarkenOp::process(const Color& src, const Color& dst) {
  Q_UNUSED(src);
  changed = true;
  if (dst.a == 0.0f && shading_mode != COLOR_REPLACE) return dst;
  const bool lighten = lighten_or_darken == LIGHTEN;
  if (shading_mode == SIMPLE) {
    const float k = float(strength);
    const auto move = [&](float c) { return lighten ? c + (1.0f - c) * k : c * (1.0f - k); };
    return Color(move(dst.r), move(dst.g), move(dst.b), dst.a);
  }
  if (shading_mode == HUE_SHIFTING) {
    double hue = dst.h(), sat = dst.s(), value = dst.v();
    double shift = hue_amount / 360.0;
    const double sat_shift = sat_amount / 100.0, value_shift = value_amount / 100.0;
    // Between the two limits lightening has to lower the hue and darkening to raise it, the
    // reverse of the other hues.
    if (hue > hue_lighten_limit && hue < hue_darken_limit) shift = -shift;
    if (lighten) {
      hue = wrap(hue + _apply_lighten_limit(hue, shift));
      if (sat > sat_lighten_limit) sat = std::max(sat - std::min(sat_shift, sat), sat_lighten_limit);
      value += value_shift;
    } else {
      hue = wrap(hue - _apply_darken_limit(hue, shift));
      sat += sat_shift;
      if (value > value_darken_limit)
        value = std::max(value - std::min(value_shift, value), value_darken_limit);
    }
    // Past 1 the conversion's channels leave 0..1 and the 8-bit clip would bend the hue.
    sat = std::min(sat, 1.0);
    value = std::min(value, 1.0);
    return Color::from_hsv(float(hue), float(sat), float(value), dst.a);
  }
  if (color_array.isEmpty()) return dst;
  // A colour that occurs twice in the run steps from its first place.
  const qsizetype i = color_array.indexOf(dst.to_html());
  if (i < 0) return dst;
  const qsizetype j = lighten ? i + 1 : i - 1;
  if (j < 0 || j >= color_array.size()) return dst;
  return Color::from_html(color_array[j]).value_or(dst);
}
