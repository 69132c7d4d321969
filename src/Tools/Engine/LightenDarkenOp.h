#pragma once

#include <QStringList>

#include "Tools/Engine/Drawer.h"

// The shading tool's colour operation: lightens or darkens the pixel's own colour (the colour
// to draw is ignored) by a plain amount, by a hue shift towards yellow or blue, or by stepping
// along a run of palette colours.
class LightenDarkenOp : public Drawer::ColorOp {
 public:
  enum ShadingMode { SIMPLE = 0, HUE_SHIFTING = 1, COLOR_REPLACE = 2 };
  enum LightenDarken { LIGHTEN = 0, DARKEN = 1 };

  bool changed = false;
  int shading_mode = SIMPLE;
  int lighten_or_darken = LIGHTEN;
  double hue_amount = 10.0;
  double sat_amount = 10.0;
  double value_amount = 10.0;
  double hue_lighten_limit = 60.0 / 360.0;
  double hue_darken_limit = 240.0 / 360.0;
  double sat_lighten_limit = 0.1;
  double value_darken_limit = 0.1;
  // "rrggbbaa" texts of the swatch run.
  QStringList color_array;

  Color process(const Color& src, const Color& dst) override;

  // The hue shift (in turns) limited so that lightening stops at the yellow limit and
  // darkening at the blue one.
  double _apply_lighten_limit(double hue, double shift) const;
  double _apply_darken_limit(double hue, double shift) const;
};
