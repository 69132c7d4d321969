#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

// The formulas of the layer blend modes, all in this one place. Channels are straight (not
// premultiplied) reals in 0..1; `b` is the backdrop (what lies below), `s` the source (the layer).
//
// A mode only gives the mixed colour B(b, s). The compositor then uses the usual compositing of
// straight colours: with source alpha as (opacity and clipping applied) and backdrop alpha ab,
//   colour' = as (1 - ab) s + as ab B(b, s) + (1 - as) ab b     (premultiplied)
//   alpha'  = as + ab (1 - as)
// so where the backdrop is transparent the layer shows as it is. ERASE alone does not mix: it
// removes the source's alpha from the backdrop (alpha' = ab (1 - as), colour kept).
//
// Mode numbers are those of BaseLayer::BlendModes (NORMAL 0 to LUMINOSITY 20).
// The compositor's row loops call these per pixel with the mode fixed: inlined there, the mode's
// branches fold away and nothing passes through memory.
#if defined(__GNUC__)
#define KAVLEN_BLEND_INLINE [[gnu::always_inline]]
#else
#define KAVLEN_BLEND_INLINE
#endif

class BlendModes {
 public:
  using Rgb = std::array<double, 3>;

  static constexpr int COUNT = 21;
  // Modes that mix each channel on its own (all but HUE, SATURATION, COLOR, LUMINOSITY).
  static constexpr bool is_separable(int mode) { return mode < 17; }
  // The English name of a mode ("NORMAL", ...), for messages and tests.
  static QString name(int mode);

  // A backdrop channel within this of 0 or 1 is that end. Colours reached through the
  // non-separable modes carry rounding noise (1e-16) where the exact value is an end, and the
  // ends are where burn, dodge and divide branch: without the tolerance a channel that shows as
  // 0 would divide like a dark grey, and merging the layers below would change the picture.
  // Only those branches take it, so the other modes pay nothing.
  static constexpr double END_TOLERANCE = 1e-9;

  // One channel of a separable mode.
  KAVLEN_BLEND_INLINE static double channel(int mode, double b, double s) {
    switch (mode) {
      case 2:  // DARKEN: the smaller value
        return std::min(b, s);
      case 3:  // MULTIPLY: always darker, white is neutral
        return b * s;
      case 4:  // COLOR_BURN: darkens the backdrop by the source's darkness
        if (b >= 1.0 - END_TOLERANCE) return 1.0;
        if (s <= 0.0) return 0.0;
        return 1.0 - std::min(1.0, (1.0 - b) / s);
      case 5:  // LINEAR_BURN: sum minus one, floored at black
        return std::max(0.0, b + s - 1.0);
      case 6:  // LIGHTEN: the larger value
        return std::max(b, s);
      case 7:  // SCREEN: inverted multiply of the inverses, black is neutral
        return b + s - b * s;
      case 8:  // COLOR_DODGE: brightens the backdrop by the source's brightness
        if (b <= END_TOLERANCE) return 0.0;
        if (s >= 1.0) return 1.0;
        return std::min(1.0, b / (1.0 - s));
      case 9:  // ADD (linear dodge): sum, capped at white
        return std::min(1.0, b + s);
      case 10:  // OVERLAY: HARD_LIGHT with backdrop and source swapped
        return hard_light(s, b);
      case 11:  // SOFT_LIGHT: the smooth W3C curve (darkens below 0.5, lightens above)
        if (s <= 0.5) return b - (1.0 - 2.0 * s) * b * (1.0 - b);
        return b + (2.0 * s - 1.0) * ((b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : std::sqrt(b)) - b);
      case 12:  // HARD_LIGHT: multiply below 0.5 of the source, screen above
        return hard_light(b, s);
      case 13:  // DIFFERENCE: distance of the two values
        return std::abs(b - s);
      case 14:  // EXCLUSION: a softer difference
        return b + s - 2.0 * b * s;
      case 15:  // SUBTRACT: backdrop minus source, floored at black
        return std::max(0.0, b - s);
      case 16:  // DIVIDE: backdrop divided by source; black stays black, a black source gives white
        if (b <= END_TOLERANCE) return 0.0;
        if (s <= 0.0) return 1.0;
        return std::min(1.0, b / s);
      default:  // NORMAL (and anything unknown): the source as it is
        return s;
    }
  }

  // The mixed colour of any mode but ERASE.
  KAVLEN_BLEND_INLINE static Rgb mix(int mode, const Rgb& b, const Rgb& s) {
    switch (mode) {
      case 17:  // HUE: the source's hue with the backdrop's saturation and luminosity
        return set_lum(set_sat(s, sat(b)), lum(b));
      case 18:  // SATURATION: the source's saturation, the backdrop's hue and luminosity
        return set_lum(set_sat(b, sat(s)), lum(b));
      case 19:  // COLOR: the source's hue and saturation, the backdrop's luminosity
        return set_lum(s, lum(b));
      case 20:  // LUMINOSITY: the source's luminosity, the backdrop's hue and saturation
        return set_lum(b, lum(s));
      default:
        return {channel(mode, b[0], s[0]), channel(mode, b[1], s[1]), channel(mode, b[2], s[2])};
    }
  }

  // Helpers of the non-separable modes (the usual luma weights 0.3, 0.59, 0.11).
  KAVLEN_BLEND_INLINE static double lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
  KAVLEN_BLEND_INLINE static double sat(const Rgb& c) {
    return std::max(std::max(c[0], c[1]), c[2]) - std::min(std::min(c[0], c[1]), c[2]);
  }
  // Brings a colour whose luminosity was shifted back into 0..1 without changing that luminosity.
  // Written channel by channel: the compositor calls it per pixel, and the three values then stay
  // in registers.
  KAVLEN_BLEND_INLINE static Rgb clip_color(const Rgb& c) {
    double r = c[0], g = c[1], b = c[2];
    const double l = 0.3 * r + 0.59 * g + 0.11 * b;
    const double n = std::min(std::min(r, g), b);
    const double x = std::max(std::max(r, g), b);
    if (n < 0.0) {
      r = l + (r - l) * l / (l - n);
      g = l + (g - l) * l / (l - n);
      b = l + (b - l) * l / (l - n);
    }
    if (x > 1.0) {
      r = l + (r - l) * (1.0 - l) / (x - l);
      g = l + (g - l) * (1.0 - l) / (x - l);
      b = l + (b - l) * (1.0 - l) / (x - l);
    }
    return {r, g, b};
  }
  KAVLEN_BLEND_INLINE static Rgb set_lum(const Rgb& c, double l) {
    const double d = l - lum(c);
    return clip_color({c[0] + d, c[1] + d, c[2] + d});
  }
  // Scales the colour so that max - min becomes s, keeping the hue; grey stays black.
  KAVLEN_BLEND_INLINE static Rgb set_sat(const Rgb& c, double s) {
    int hi = 0, lo = 0;
    for (int i = 1; i < 3; ++i) {
      if (c[i] > c[hi]) hi = i;
      if (c[i] < c[lo]) lo = i;
    }
    if (hi == lo) return {0.0, 0.0, 0.0};  // all three equal
    const int mid = 3 - hi - lo;
    const double m = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
    // Chosen per channel rather than stored by index, so that the result stays in registers.
    return {hi == 0 ? s : mid == 0 ? m : 0.0, hi == 1 ? s : mid == 1 ? m : 0.0, hi == 2 ? s : mid == 2 ? m : 0.0};
  }

 private:
  KAVLEN_BLEND_INLINE static double hard_light(double b, double s) {
    if (s <= 0.5) return b * (2.0 * s);  // multiply with 2s
    const double t = 2.0 * s - 1.0;      // screen with 2s - 1, as channel(7, b, t)
    return b + t - b * t;
  }
};
