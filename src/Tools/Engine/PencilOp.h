#pragma once

#include "Tools/Engine/Drawer.h"

// The pencil's colour operation: the colour, its alpha scaled by the strength, over the pixel,
// or in place of it with overwrite.
class PencilOp : public Drawer::ColorOp {
 public:
  bool changed = false;
  bool overwrite = false;

  Color process(const Color& src, const Color& dst) override {
    changed = true;
    Color c = src;
    c.a = float(c.a * strength);
    return overwrite ? c : dst.blend(c);
  }
  bool* overwrite_field() override { return &overwrite; }
};
