#pragma once

#include "Tools/Engine/Drawer.h"

// The eraser's colour operation: lowers the pixel's alpha by the strength; the colour to draw
// is ignored.
class EraseOp : public Drawer::ColorOp {
 public:
  bool changed = false;

  Color process(const Color& src, const Color& dst) override {
    Q_UNUSED(src);
    changed = true;
    Color c = dst;
    c.a = float(c.a - strength);
    if (c.a <= 0.0f) return Color(0, 0, 0, 0);
    return c;
  }
};
