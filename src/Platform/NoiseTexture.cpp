/*
 * Turns noise settings into an image on a worker thread and keeps that image up to date. Setters
 * store a value and call update(), which posts _start() to the event loop; _start() copies the
 * settings and runs generate() on the copy, and _on_finished() takes the result back. The _queued,
 * _running and _dirty flags ensure that at most one run is active and that changes made during it
 * lead to one further run. The generation itself is static and works on its Params alone.
 */
#include "Platform/NoiseTexture.h"

#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

// Connected before any future is set, so the end of a run cannot be missed.
NoiseTexture::NoiseTexture(QObject* parent) : QObject(parent) {
  connect(&_watcher, &QFutureWatcher<QImage>::finished, this, &NoiseTexture::_on_finished);
}

// Blocks until a running generate() has returned, which can take a while for a large image.
NoiseTexture::~NoiseTexture() { _watcher.waitForFinished(); }

// Setting the current generator again does nothing; null removes it. The old one is disconnected
// first and deleted only if this texture is still its parent.
void NoiseTexture::set_noise(Noise* noise) {
  if (noise == _noise) return;
  if (_noise) {
    disconnect(_noise, nullptr, this, nullptr);
    if (_noise->parent() == this) delete _noise.data();
  }
  _noise = noise;
  if (_noise) {
    _noise->setParent(this);
    connect(_noise, &Noise::changed, this, &NoiseTexture::update);
  }
  emit settings_changed();
  update();
}

// Setters clamp before calling this, so the comparison sees the stored form: at width 16384,
// asking for 20000 changes nothing and starts no run.
template <typename T>
void NoiseTexture::_set(T& field, const T& value) {
  if (field == value) return;
  field = value;
  emit settings_changed();
  update();
}

void NoiseTexture::set_width(int width) { _set(_width, std::clamp(width, 1, kMaxSide)); }
void NoiseTexture::set_height(int height) { _set(_height, std::clamp(height, 1, kMaxSide)); }
void NoiseTexture::set_invert(bool v) { _set(_invert, v); }
void NoiseTexture::set_in_3d_space(bool v) { _set(_in_3d_space, v); }
void NoiseTexture::set_seamless(bool v) { _set(_seamless, v); }
void NoiseTexture::set_as_normal_map(bool v) { _set(_as_normal_map, v); }
void NoiseTexture::set_normalize(bool v) { _set(_normalize, v); }
// A NaN never equals itself and would get past the equality test on every call, so non-finite
// values become the default.
void NoiseTexture::set_bump_strength(double v) { _set(_bump_strength, std::isfinite(v) ? v : 8.0); }

// Has no equality test, since the same pointer may now hold an edited ramp.
void NoiseTexture::set_color_ramp(std::shared_ptr<Gradient> ramp) {
  _color_ramp = std::move(ramp);
  emit settings_changed();
  update();
}

QVariant NoiseTexture::color_ramp_variant() const {
  return _color_ramp ? QVariant::fromValue(_color_ramp) : QVariant();
}

// A variant that holds no gradient pointer clears the ramp.
void NoiseTexture::set_color_ramp_variant(const QVariant& ramp) {
  set_color_ramp(ramp.canConvert<std::shared_ptr<Gradient>>() ? ramp.value<std::shared_ptr<Gradient>>()
                                                              : nullptr);
}

NoiseTexture::Params NoiseTexture::params() const {
  Params p;
  p.width = _width;
  p.height = _height;
  p.invert = _invert;
  p.in_3d_space = _in_3d_space;
  p.seamless = _seamless;
  p.as_normal_map = _as_normal_map;
  p.normalize = _normalize;
  p.bump_strength = _bump_strength;
  // Later edits of the shared ramp must not reach a worker that is reading it, hence the deep
  // copy.
  if (_color_ramp) p.color_ramp = std::make_shared<const Gradient>(*_color_ramp);
  p.has_noise = _noise != nullptr;
  if (_noise) p.noise = _noise->settings();
  return p;
}

// While a run is queued, further calls only raise the counter, because _start() reads the settings
// when it executes.
void NoiseTexture::update() {
  ++_requested;
  if (_running) {
    _dirty = true;
    return;
  }
  if (_queued) return;
  _queued = true;
  QMetaObject::invokeMethod(this, &NoiseTexture::_start, Qt::QueuedConnection);
}

void NoiseTexture::_start() {
  _queued = false;
  _running = true;
  _dirty = false;
  // Taken together with params(), so it counts exactly the requests this run covers. If it is 3
  // and two more arrive during the run, completion reports 3 and the follow-up run covers the
  // rest.
  _started = _requested;
  _watcher.setFuture(QtConcurrent::run(&NoiseTexture::generate, params()));
}

void NoiseTexture::_on_finished() {
  _image = _watcher.result();
  ++_revision;
  _completed = _started;
  _running = false;
  // The state is settled before changed is emitted, so a slot may call update() itself; the call
  // below then finds _queued set and posts nothing more.
  const bool again = _dirty;
  _dirty = false;
  emit changed();
  if (again) update();
}

QImage NoiseTexture::generate(const Params& in) {
  const int w = std::clamp(in.width, 1, kMaxSide);
  const int h = std::clamp(in.height, 1, kMaxSide);
  QImage img(w, h, QImage::Format_RGBA8888);
  if (img.isNull()) return img;
  std::vector<float> v(size_t(w) * size_t(h), 0.0f);
  if (in.has_noise) {
    const Noise::Settings& s = in.noise;
    auto at = [&](double x, double y) {
      return in.in_3d_space ? Noise::sample_3d(s, x, y, 0.0) : Noise::sample_2d(s, x, y);
    };
    auto rows = [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < w; ++x) {
          float n;
          if (in.seamless) {
            // Bilinear blend of the four tile-shifted samples: each edge meets the opposite one.
            const double fx = double(x) / w, fy = double(y) / h;
            n = float(at(x, y) * (1 - fx) * (1 - fy) + at(x - w, y) * fx * (1 - fy) +
                      at(x, y - h) * (1 - fx) * fy + at(x - w, y - h) * fx * fy);
          } else {
            n = at(x, y);
          }
          v[size_t(y) * w + x] = n;
        }
      }
    };
    // Rows are independent; bands of them run on their own threads.
    const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, h));
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b) threads.emplace_back(rows, h * b / bands, h * (b + 1) / bands);
    rows(0, h / bands);
    for (std::thread& t : threads) t.join();
  }
  if (in.normalize) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // The iterators point into v, which the loop overwrites, so the extremes are copied first. A
    // flat field has no range to divide by and becomes 0.
    const float mn = *lo, mx = *hi;
    for (float& f : v) f = mx > mn ? (f - mn) / (mx - mn) : 0.0f;
  } else {
    // Maps -1 to 0, 0 to 0.5 and 1 to 1. Without a generator the field is all 0, giving mid grey
    // here but black when normalised.
    for (float& f : v) f = std::clamp((f + 1.0f) * 0.5f, 0.0f, 1.0f);
  }
  // Comes before colouring, so it also reverses the slopes of a normal map and the direction in
  // which the ramp is read.
  if (in.invert) {
    for (float& f : v) f = 1.0f - f;
  }
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const float f = v[size_t(y) * w + x];
      Color c;
      if (in.as_normal_map) {
        auto value = [&](int xx, int yy) {
          if (in.seamless) {
            xx = (xx % w + w) % w;
            yy = (yy % h + h) % h;
          } else {
            xx = std::clamp(xx, 0, w - 1);
            yy = std::clamp(yy, 0, h - 1);
          }
          return v[size_t(yy) * w + xx];
        };
        // Forward differences: a rise of 0.125 at strength 8 gives dx = 1, and with dy = 0 red is
        // about 0.15 and blue 0.85. Flat ground gives (0.5, 0.5, 1).
        const double dx = (value(x + 1, y) - f) * in.bump_strength;
        const double dy = (value(x, y + 1) - f) * in.bump_strength;
        const double len = std::sqrt(dx * dx + dy * dy + 1.0);
        c = Color(float((-dx / len) * 0.5 + 0.5), float((-dy / len) * 0.5 + 0.5),
                  float((1.0 / len) * 0.5 + 0.5), 1.0f);
      } else if (in.color_ramp) {
        c = in.color_ramp->sample(f);
      } else {
        c = Color(f, f, f, 1.0f);
      }
      row[x * 4 + 0] = c.r8();
      row[x * 4 + 1] = c.g8();
      row[x * 4 + 2] = c.b8();
      row[x * 4 + 3] = c.a8();
    }
  }
  return img;
}
