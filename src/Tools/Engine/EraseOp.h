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
    // Below one 8-bit step nothing visible is left, but the stored byte would round up to 1:
    // two half-strength strokes over an opaque pixel (1 -> 128/255 -> 0.002) must clear it.
    if (c.a < 1.0f / 255.0f) return Color(0, 0, 0, 0);
    return c;
  }
};
