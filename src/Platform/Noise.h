/*
 * Holds the parameters of a noise field in one plain Settings value and wraps it in a QObject, so
 * that they can be read, written and watched as Qt properties. The getters read that value
 * directly, and the two instance samplers pass it to static functions that take their input as
 * arguments. Code on another thread copies settings() first and calls the static functions with
 * the copy, as NoiseTexture does for its worker. The changed signal ties the two classes together:
 * NoiseTexture answers it by asking for a regeneration.
 */
#pragma once

#include <QObject>
#include <QVector3D>

// A generator of coherent noise in two or three dimensions: six basis kinds, fractal layering,
// and domain warping of the sample position. Values lie in -1..1. Every setting is a property
// named as it is addressed from outside ("seed", "fractal_octaves", ...; the kinds are plain
// integers in the enumeration order below), and every change emits `changed`.
// Sampling reads only a Settings value, so a copy can be sampled on another thread.
class Noise : public QObject {
  Q_OBJECT
  Q_PROPERTY(int noise_type READ noise_type WRITE set_noise_type NOTIFY changed)
  Q_PROPERTY(int seed READ seed WRITE set_seed NOTIFY changed)
  Q_PROPERTY(double frequency READ frequency WRITE set_frequency NOTIFY changed)
  Q_PROPERTY(QVector3D offset READ offset WRITE set_offset NOTIFY changed)
  Q_PROPERTY(int fractal_type READ fractal_type WRITE set_fractal_type NOTIFY changed)
  Q_PROPERTY(int fractal_octaves READ fractal_octaves WRITE set_fractal_octaves NOTIFY changed)
  Q_PROPERTY(double fractal_lacunarity READ fractal_lacunarity WRITE set_fractal_lacunarity NOTIFY changed)
  Q_PROPERTY(double fractal_gain READ fractal_gain WRITE set_fractal_gain NOTIFY changed)
  Q_PROPERTY(double fractal_weighted_strength READ fractal_weighted_strength WRITE
                 set_fractal_weighted_strength NOTIFY changed)
  Q_PROPERTY(bool domain_warp_enabled READ domain_warp_enabled WRITE set_domain_warp_enabled NOTIFY changed)
  Q_PROPERTY(int domain_warp_type READ domain_warp_type WRITE set_domain_warp_type NOTIFY changed)
  Q_PROPERTY(
      double domain_warp_amplitude READ domain_warp_amplitude WRITE set_domain_warp_amplitude NOTIFY changed)
  Q_PROPERTY(
      double domain_warp_frequency READ domain_warp_frequency WRITE set_domain_warp_frequency NOTIFY changed)
  Q_PROPERTY(int domain_warp_fractal_type READ domain_warp_fractal_type WRITE set_domain_warp_fractal_type
                 NOTIFY changed)
  Q_PROPERTY(int domain_warp_fractal_octaves READ domain_warp_fractal_octaves WRITE
                 set_domain_warp_fractal_octaves NOTIFY changed)
  Q_PROPERTY(double domain_warp_fractal_lacunarity READ domain_warp_fractal_lacunarity WRITE
                 set_domain_warp_fractal_lacunarity NOTIFY changed)
  Q_PROPERTY(double domain_warp_fractal_gain READ domain_warp_fractal_gain WRITE set_domain_warp_fractal_gain
                 NOTIFY changed)

 public:
  // The position of a name is its outside value: TYPE_SIMPLEX is 0 and TYPE_VALUE is 5. Inserting
  // or reordering names changes what an integer kept elsewhere selects, so a new kind belongs at
  // the end.
  enum NoiseType {
    TYPE_SIMPLEX,
    TYPE_SIMPLEX_SMOOTH,
    TYPE_CELLULAR,
    TYPE_PERLIN,
    TYPE_VALUE_CUBIC,
    TYPE_VALUE
  };
  Q_ENUM(NoiseType)
  enum FractalType { FRACTAL_NONE, FRACTAL_FBM, FRACTAL_RIDGED, FRACTAL_PING_PONG };
  Q_ENUM(FractalType)
  enum DomainWarpType { DOMAIN_WARP_SIMPLEX, DOMAIN_WARP_SIMPLEX_REDUCED, DOMAIN_WARP_BASIC_GRID };
  Q_ENUM(DomainWarpType)
  enum DomainWarpFractalType {
    // Numbered independently of FractalType: 1 is the progressive warp here but FBM there, so a
    // value cannot be carried from one setting to the other.
    DOMAIN_WARP_FRACTAL_NONE,
    DOMAIN_WARP_FRACTAL_PROGRESSIVE,
    DOMAIN_WARP_FRACTAL_INDEPENDENT
  };
  Q_ENUM(DomainWarpFractalType)

  static constexpr int kMaxOctaves = 10;

  // Holds numbers, flags and a vector but no pointer, so a copy shares nothing with its source and
  // later setter calls do not reach it.
  struct Settings {
    int noise_type = TYPE_SIMPLEX_SMOOTH;
    int seed = 0;
    double frequency = 0.01;
    // Starts as the zero vector. QVector3D stores floats, so an offset keeps about seven
    // significant digits although sample positions are doubles.
    QVector3D offset;
    int fractal_type = FRACTAL_FBM;
    int fractal_octaves = 5;
    // In fractal noise the lacunarity multiplies the frequency from one octave to the next and the
    // gain multiplies the amplitude. Five octaves at 2.0 and 0.5 thus have relative frequencies 1,
    // 2, 4, 8, 16 and amplitudes 1, 0.5, 0.25, 0.125, 0.0625.
    double fractal_lacunarity = 2.0;
    double fractal_gain = 0.5;
    double fractal_weighted_strength = 0.0;
    bool domain_warp_enabled = false;
    int domain_warp_type = DOMAIN_WARP_SIMPLEX;
    double domain_warp_amplitude = 30.0;
    double domain_warp_frequency = 0.05;
    int domain_warp_fractal_type = DOMAIN_WARP_FRACTAL_PROGRESSIVE;
    int domain_warp_fractal_octaves = 5;
    double domain_warp_fractal_lacunarity = 6.0;
    double domain_warp_fractal_gain = 0.5;
  };

  explicit Noise(QObject* parent = nullptr);

  // Returns a reference to the live value, not a snapshot: a later change shows through it. Copy
  // it on the object's own thread before giving it to a worker.
  const Settings& settings() const { return _s; }
  void set_settings(const Settings& settings);

  // Positions are in pixels: offset added, then scaled by the frequency.
  float get_noise_2d(double x, double y) const { return sample_2d(_s, x, y); }
  float get_noise_3d(double x, double y, double z) const { return sample_3d(_s, x, y, z); }
  // NoiseTexture::generate() calls these from several threads at once with one shared const
  // Settings, so they must not write to unguarded shared state.
  static float sample_2d(const Settings& s, double x, double y);
  static float sample_3d(const Settings& s, double x, double y, double z);

  int noise_type() const { return _s.noise_type; }
  void set_noise_type(int v);
  int seed() const { return _s.seed; }
  void set_seed(int v);
  double frequency() const { return _s.frequency; }
  void set_frequency(double v);
  QVector3D offset() const { return _s.offset; }
  void set_offset(const QVector3D& v);
  int fractal_type() const { return _s.fractal_type; }
  void set_fractal_type(int v);
  int fractal_octaves() const { return _s.fractal_octaves; }
  void set_fractal_octaves(int v);
  double fractal_lacunarity() const { return _s.fractal_lacunarity; }
  void set_fractal_lacunarity(double v);
  double fractal_gain() const { return _s.fractal_gain; }
  void set_fractal_gain(double v);
  double fractal_weighted_strength() const { return _s.fractal_weighted_strength; }
  void set_fractal_weighted_strength(double v);
  bool domain_warp_enabled() const { return _s.domain_warp_enabled; }
  void set_domain_warp_enabled(bool v);
  int domain_warp_type() const { return _s.domain_warp_type; }
  void set_domain_warp_type(int v);
  double domain_warp_amplitude() const { return _s.domain_warp_amplitude; }
  void set_domain_warp_amplitude(double v);
  double domain_warp_frequency() const { return _s.domain_warp_frequency; }
  void set_domain_warp_frequency(double v);
  int domain_warp_fractal_type() const { return _s.domain_warp_fractal_type; }
  void set_domain_warp_fractal_type(int v);
  int domain_warp_fractal_octaves() const { return _s.domain_warp_fractal_octaves; }
  void set_domain_warp_fractal_octaves(int v);
  double domain_warp_fractal_lacunarity() const { return _s.domain_warp_fractal_lacunarity; }
  void set_domain_warp_fractal_lacunarity(double v);
  double domain_warp_fractal_gain() const { return _s.domain_warp_fractal_gain; }
  void set_domain_warp_fractal_gain(double v);

 signals:
  // Carries no argument, so a receiver reads the new values from the object.
  void changed();

 private:
  // Has no body here, so it can be instantiated only in a source file that sees the definition.
  template <typename T>
  void _set(T& field, const T& value);

  Settings _s;
};
