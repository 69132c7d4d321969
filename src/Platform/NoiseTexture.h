#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>

#include "Platform/Gradient.h"
#include "Platform/Noise.h"

// A 2D image of generated noise: a noise generator sampled per pixel, optionally in 3D space at
// z = 0, made seamless by blending the four tile-shifted copies, normalised to the image's own
// range, inverted, turned into a normal map or coloured through a colour ramp.
//
// The image regenerates asynchronously: every change of a setting (its own or its generator's)
// queues one regeneration on a worker, with a copy of the settings; changes made meanwhile are
// gathered into the next run. `changed` is emitted on the main thread after each regeneration.
// The image is Format_RGBA8888; grey noise has equal red, green and blue and opaque alpha.
class NoiseTexture : public QObject {
  Q_OBJECT
  Q_PROPERTY(int width READ width WRITE set_width NOTIFY settings_changed)
  Q_PROPERTY(int height READ height WRITE set_height NOTIFY settings_changed)
  Q_PROPERTY(bool invert READ invert WRITE set_invert NOTIFY settings_changed)
  Q_PROPERTY(bool in_3d_space READ in_3d_space WRITE set_in_3d_space NOTIFY settings_changed)
  Q_PROPERTY(bool seamless READ seamless WRITE set_seamless NOTIFY settings_changed)
  Q_PROPERTY(bool as_normal_map READ as_normal_map WRITE set_as_normal_map NOTIFY settings_changed)
  Q_PROPERTY(bool normalize READ normalize WRITE set_normalize NOTIFY settings_changed)
  Q_PROPERTY(double bump_strength READ bump_strength WRITE set_bump_strength NOTIFY settings_changed)
  // A std::shared_ptr<Gradient>; an invalid QVariant when there is no colour ramp.
  Q_PROPERTY(QVariant color_ramp READ color_ramp_variant WRITE set_color_ramp_variant NOTIFY settings_changed)

 public:
  static constexpr int kMaxSide = 16384;

  struct Params {
    int width = 512;
    int height = 512;
    bool invert = false;
    bool in_3d_space = false;
    bool seamless = false;
    bool as_normal_map = false;
    bool normalize = true;
    double bump_strength = 8.0;
    std::shared_ptr<const Gradient> color_ramp;  // a private copy, safe to read on a worker
    bool has_noise = false;
    Noise::Settings noise;
  };

  explicit NoiseTexture(QObject* parent = nullptr);
  ~NoiseTexture() override;

  // The generator; null until one is given. The texture takes ownership.
  Noise* noise() const { return _noise; }
  void set_noise(Noise* noise);

  int width() const { return _width; }
  void set_width(int width);
  int height() const { return _height; }
  void set_height(int height);
  bool invert() const { return _invert; }
  void set_invert(bool v);
  bool in_3d_space() const { return _in_3d_space; }
  void set_in_3d_space(bool v);
  bool seamless() const { return _seamless; }
  void set_seamless(bool v);
  bool as_normal_map() const { return _as_normal_map; }
  void set_as_normal_map(bool v);
  bool normalize() const { return _normalize; }
  void set_normalize(bool v);
  double bump_strength() const { return _bump_strength; }
  void set_bump_strength(double v);
  std::shared_ptr<Gradient> color_ramp() const { return _color_ramp; }
  // The ramp is shared, not copied: edits of it take effect at the next regeneration, which
  // setting it again (or update()) asks for.
  void set_color_ramp(std::shared_ptr<Gradient> ramp);
  QVariant color_ramp_variant() const;
  void set_color_ramp_variant(const QVariant& ramp);

  // The last regenerated image (null before the first regeneration).
  QImage get_image() const { return _image; }
  quint64 revision() const { return _revision; }
  bool is_updating() const { return _running || _queued; }
  // Asks for a regeneration with the current settings.
  void update();
  // Regenerations asked for so far, and how many of them the shown image covers: a change made
  // when requested_updates() was n is in the image once completed_updates() >= n.
  quint64 requested_updates() const { return _requested; }
  quint64 completed_updates() const { return _completed; }

  Params params() const;
  // The image for a set of settings, on the calling thread.
  static QImage generate(const Params& params);

 signals:
  void changed();
  void settings_changed();

 private:
  template <typename T>
  void _set(T& field, const T& value);
  void _start();
  void _on_finished();

  QPointer<Noise> _noise;
  int _width = 512;
  int _height = 512;
  bool _invert = false;
  bool _in_3d_space = false;
  bool _seamless = false;
  bool _as_normal_map = false;
  bool _normalize = true;
  double _bump_strength = 8.0;
  std::shared_ptr<Gradient> _color_ramp;

  QImage _image;
  quint64 _revision = 0;
  bool _queued = false;
  bool _running = false;
  bool _dirty = false;
  quint64 _requested = 0;
  quint64 _started = 0;
  quint64 _completed = 0;
  QFutureWatcher<QImage> _watcher;
};
