#pragma once

#include <QImage>
#include <memory>

#include "Platform/Gradient.h"

// A 2D image of a gradient filled left to right (every row the same), drawn on demand and kept
// until the gradient or the size changes. The 1D kind is the same with a height of one texel.
class GradientTexture {
 public:
  explicit GradientTexture(std::shared_ptr<Gradient> gradient = std::make_shared<Gradient>(), int width = 64,
                           int height = 64);

  std::shared_ptr<Gradient> gradient() const { return _gradient; }
  void set_gradient(std::shared_ptr<Gradient> gradient);
  int width() const { return _width; }
  int height() const { return _height; }
  // Sides are clamped to 1..16384.
  void set_width(int width);
  void set_height(int height);

  // Format_RGBA8888; texel x samples the gradient at (x + 0.5) / width.
  QImage get_image() const;
  // Grows whenever the image would differ (the gradient's own edits included).
  quint64 revision() const;

  static QImage render(const Gradient& gradient, int width, int height);

 private:
  std::shared_ptr<Gradient> _gradient;
  int _width;
  int _height;
  quint64 _own_revision = 0;
  mutable QImage _cache;
  mutable quint64 _cache_key = ~quint64(0);
  mutable const Gradient* _cache_gradient = nullptr;
};
