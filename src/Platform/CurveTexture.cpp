/*
 * Samples a shared curve into floats or a one-row image, anew on each call, so edits to the curve
 * show up in the next result.
 */
#include "Platform/CurveTexture.h"

#include <algorithm>

#include "Platform/Color.h"

// A null curve becomes an empty one here and in set_curve(), so sampling needs no null check.
CurveTexture::CurveTexture(std::shared_ptr<Curve> curve, int width)
    : _curve(curve ? std::move(curve) : std::make_shared<Curve>()), _width(std::clamp(width, 1, 16384)) {}

void CurveTexture::set_curve(std::shared_ptr<Curve> curve) {
  _curve = curve ? std::move(curve) : std::make_shared<Curve>();
}

void CurveTexture::set_width(int width) { _width = std::clamp(width, 1, 16384); }

// Width 5 samples at 0, 0.25, 0.5, 0.75 and 1; width 1 samples at 0, avoiding a division by zero.
std::vector<float> CurveTexture::get_values() const {
  std::vector<float> out(static_cast<size_t>(_width));
  for (int x = 0; x < _width; ++x)
    out[size_t(x)] = float(_curve->sample(_width > 1 ? double(x) / (_width - 1) : 0.0));
  return out;
}

QImage CurveTexture::get_image() const {
  QImage img(_width, 1, QImage::Format_RGBA8888);
  uchar* row = img.scanLine(0);
  const std::vector<float> values = get_values();
  for (int x = 0; x < _width; ++x) {
    row[x * 4 + 0] = Color::to_8bit(values[size_t(x)]);
    row[x * 4 + 1] = 0;
    row[x * 4 + 2] = 0;
    row[x * 4 + 3] = 255;
  }
  return img;
}
