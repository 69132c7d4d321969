#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "Platform/Curve.h"

// One row of texels holding a curve's values across 0..1 in the red channel. Texel x samples
// the curve at x / (width - 1), so the first and last texels are the curve's two ends.
class CurveTexture {
 public:
  explicit CurveTexture(std::shared_ptr<Curve> curve = std::make_shared<Curve>(), int width = 256);

  std::shared_ptr<Curve> curve() const { return _curve; }
  void set_curve(std::shared_ptr<Curve> curve);
  int width() const { return _width; }
  // Clamped to 1..16384.
  void set_width(int width);

  // The sampled values, unclamped floats (what a float red texture holds).
  std::vector<float> get_values() const;
  // Format_RGBA8888, width x 1: red the value reduced to 8 bits, green and blue 0, alpha opaque.
  QImage get_image() const;

 private:
  std::shared_ptr<Curve> _curve;
  int _width;
};
