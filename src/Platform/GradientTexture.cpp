/*
 * Samples a gradient once per column and copies that row down an image. get_image keeps the last
 * result and draws again only when the summed revision counters or the gradient's address differ
 * from those stored with it, so the setters only have to bump a counter.
 */
#include "Platform/GradientTexture.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxSide = 16384;
}

GradientTexture::GradientTexture(std::shared_ptr<Gradient> gradient, int width, int height)
    : _gradient(gradient ? std::move(gradient) : std::make_shared<Gradient>()),
      _width(std::clamp(width, 1, kMaxSide)),
      _height(std::clamp(height, 1, kMaxSide)) {}

void GradientTexture::set_gradient(std::shared_ptr<Gradient> gradient) {
  // A null argument becomes a default gradient, so revision() and get_image() can dereference
  // _gradient unchecked.
  _gradient = gradient ? std::move(gradient) : std::make_shared<Gradient>();
  ++_own_revision;
}

void GradientTexture::set_width(int width) {
  _width = std::clamp(width, 1, kMaxSide);
  ++_own_revision;
}

void GradientTexture::set_height(int height) {
  _height = std::clamp(height, 1, kMaxSide);
  ++_own_revision;
}

quint64 GradientTexture::revision() const { return _own_revision + _gradient->revision(); }

QImage GradientTexture::get_image() const {
  const quint64 key = revision();
  // The address counts too, since sums can collide: own 0 + gradient 5 equals own 1 + another
  // gradient at 4.
  if (_cache.isNull() || key != _cache_key || _cache_gradient != _gradient.get()) {
    _cache = render(*_gradient, _width, _height);
    _cache_key = key;
    _cache_gradient = _gradient.get();
  }
  return _cache;
}

QImage GradientTexture::render(const Gradient& gradient, int width, int height) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  QImage img(width, height, QImage::Format_RGBA8888);
  uchar* first = img.scanLine(0);
  for (int x = 0; x < width; ++x) {
    const Color c = gradient.sample((x + 0.5) / width);
    first[x * 4 + 0] = c.r8();
    first[x * 4 + 1] = c.g8();
    first[x * 4 + 2] = c.b8();
    first[x * 4 + 3] = c.a8();
  }
  // Rows are identical, so the sampling cost depends on the width alone.
  for (int y = 1; y < height; ++y) std::memcpy(img.scanLine(y), first, size_t(width) * 4);
  return img;
}
