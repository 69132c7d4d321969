/*
 * Computes repeatable 2D and 3D noise from nothing but a settings value and a position. The
 * samplers clean a copy of the settings, add the offset, optionally warp the position, then layer
 * octaves of the selected basis. The bases draw their randomness from one integer hash of seed and
 * cell, so there is no table to build and no state between calls. The object itself only holds a
 * settings copy, brings it back into range after a change and emits changed(); the samplers take
 * their settings as an argument and do not read that copy.
 */
#include "Platform/Noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Settings are clamped where a value would make sampling meaningless or unbounded.
Noise::Settings sanitized(Noise::Settings s) {
  // An out-of-range choice becomes the nearest end, so a negative type selects 0. Only choices and
  // octave counts are bounded here; frequencies, gains and amplitudes pass through unchanged.
  s.noise_type = std::clamp(s.noise_type, 0, int(Noise::TYPE_VALUE));
  s.fractal_type = std::clamp(s.fractal_type, 0, int(Noise::FRACTAL_PING_PONG));
  // At least one octave keeps the layering loops from returning nothing, and the upper limit
  // bounds the cost of a sample.
  s.fractal_octaves = std::clamp(s.fractal_octaves, 1, Noise::kMaxOctaves);
  s.domain_warp_type = std::clamp(s.domain_warp_type, 0, int(Noise::DOMAIN_WARP_BASIC_GRID));
  s.domain_warp_fractal_type =
      std::clamp(s.domain_warp_fractal_type, 0, int(Noise::DOMAIN_WARP_FRACTAL_INDEPENDENT));
  s.domain_warp_fractal_octaves = std::clamp(s.domain_warp_fractal_octaves, 1, Noise::kMaxOctaves);
  return s;
}

// Mixes in one coordinate at a time with a multiply and shift between them, so swapping x and y
// gives a different result. Unsigned arithmetic wraps, which keeps overflow and negative
// coordinates well defined. Changing a constant or a shift changes the pattern of every seed.
uint32_t hash(int seed, int x, int y, int z) {
  uint32_t h = uint32_t(seed) * 0x27d4eb2du;
  h ^= uint32_t(x) * 0x9e3779b1u;
  h = (h ^ (h >> 15)) * 0x85ebca6bu;
  h ^= uint32_t(y) * 0xc2b2ae35u;
  h = (h ^ (h >> 13)) * 0x27d4eb2fu;
  h ^= uint32_t(z) * 0x165667b1u;
  h = (h ^ (h >> 16)) * 0x7feb352du;
  // Folds high bits into the low ones, which callers use directly through % 12, & 7 and & 0xffff.
  h ^= h >> 15;
  return h;
}

// A lattice value in -1..1.
double lattice(int seed, int x, int y, int z) { return double(hash(seed, x, y, z)) / 2147483647.5 - 1.0; }

// Floors instead of casting, because a cast would put -0.3 in cell 0 and make the cell around zero
// twice as wide. The floored value must fit an int.
int fast_floor(double v) { return int(std::floor(v)); }
// Fade curve from 0 to 1 with zero first and second derivatives at both ends, so neighbouring
// cells join without creases; 0.5 stays 0.5.
double quintic(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Runs from b at t = 0 to c at t = 1; a and d only shape the slopes, which are c - a at b and d -
// b at c. The next cell computes the same slope at the shared point, so the curve stays smooth
// there.
double cubic(double a, double b, double c, double d, double t) {
  const double p = (d - c) - (a - b);
  return t * t * t * p + t * t * ((a - b) - p) + t * (c - a) + b;
}

// The twelve edge directions of a cube; 2D uses their x and y.
constexpr std::array<std::array<double, 3>, 12> kGrad = {{{1, 1, 0},
                                                          {-1, 1, 0},
                                                          {1, -1, 0},
                                                          {-1, -1, 0},
                                                          {1, 0, 1},
                                                          {-1, 0, 1},
                                                          {1, 0, -1},
                                                          {-1, 0, -1},
                                                          {0, 1, 1},
                                                          {0, -1, 1},
                                                          {0, 1, -1},
                                                          {0, -1, -1}}};

// Returns a reference into the constant table, so it stays valid after the call.
const std::array<double, 3>& grad3(int seed, int x, int y, int z) { return kGrad[hash(seed, x, y, z) % 12]; }

// 2D gradients: eight evenly spread unit directions.
void grad2(int seed, int x, int y, double& gx, double& gy) {
  // Three hash bits choose a multiple of 45 degrees; the extra 22.5 keeps the directions off the
  // axes, giving 22.5, 67.5 and so on up to 337.5.
  const double a = double(hash(seed, x, y, 0) & 7u) * (M_PI / 4.0) + M_PI / 8.0;
  gx = std::cos(a);
  gy = std::sin(a);
}

// Blends the four corner values of the cell, along x and then y. The result is a weighted mean, so
// it stays within the lattice range.
double value_2d(int seed, double x, double y) {
  const int x0 = fast_floor(x), y0 = fast_floor(y);
  const double tx = quintic(x - x0), ty = quintic(y - y0);
  return lerp(lerp(lattice(seed, x0, y0, 0), lattice(seed, x0 + 1, y0, 0), tx),
              lerp(lattice(seed, x0, y0 + 1, 0), lattice(seed, x0 + 1, y0 + 1, 0), tx), ty);
}

double value_3d(int seed, double x, double y, double z) {
  const int x0 = fast_floor(x), y0 = fast_floor(y), z0 = fast_floor(z);
  const double tx = quintic(x - x0), ty = quintic(y - y0), tz = quintic(z - z0);
  // Blends one z slice of the cell; the two slices are then mixed along z.
  auto plane = [&](int zz) {
    return lerp(lerp(lattice(seed, x0, y0, zz), lattice(seed, x0 + 1, y0, zz), tx),
                lerp(lattice(seed, x0, y0 + 1, zz), lattice(seed, x0 + 1, y0 + 1, zz), tx), ty);
  };
  return lerp(plane(z0), plane(z0 + 1), tz);
}

double value_cubic_2d(int seed, double x, double y) {
  const int x1 = fast_floor(x), y1 = fast_floor(y);
  // The fractions go in without the fade curve, since cubic() already matches slopes between
  // cells.
  const double tx = x - x1, ty = y - y1;
  double rows[4];
  for (int j = 0; j < 4; ++j) {
    // Four rows are needed, from one before the cell to two after its start: for y = 5.3 they are
    // 4, 5, 6 and 7.
    const int yy = y1 - 1 + j;
    rows[j] = cubic(lattice(seed, x1 - 1, yy, 0), lattice(seed, x1, yy, 0), lattice(seed, x1 + 1, yy, 0),
                    lattice(seed, x1 + 2, yy, 0), tx);
  }
  // Catmull-Rom style interpolation overshoots a little; the usual bound of this form is 1.5^2.
  return cubic(rows[0], rows[1], rows[2], rows[3], ty) / 2.25;
}

double value_cubic_3d(int seed, double x, double y, double z) {
  const int x1 = fast_floor(x), y1 = fast_floor(y), z1 = fast_floor(z);
  const double tx = x - x1, ty = y - y1, tz = z - z1;
  double planes[4];
  for (int k = 0; k < 4; ++k) {
    const int zz = z1 - 1 + k;
    double rows[4];
    for (int j = 0; j < 4; ++j) {
      const int yy = y1 - 1 + j;
      rows[j] = cubic(lattice(seed, x1 - 1, yy, zz), lattice(seed, x1, yy, zz), lattice(seed, x1 + 1, yy, zz),
                      lattice(seed, x1 + 2, yy, zz), tx);
    }
    planes[k] = cubic(rows[0], rows[1], rows[2], rows[3], ty);
  }
  // The divisor is 1.5^3, one factor of 1.5 per axis, where the 2D form has two.
  return cubic(planes[0], planes[1], planes[2], planes[3], tz) / 3.375;
}

// Each corner contributes its gradient dotted with the offset from that corner. At a lattice point
// the own offset is zero and the other corners have no weight, so the result there is 0.
double perlin_2d(int seed, double x, double y) {
  const int x0 = fast_floor(x), y0 = fast_floor(y);
  const double fx = x - x0, fy = y - y0;
  auto dot = [&](int ix, int iy, double dx, double dy) {
    double gx, gy;
    grad2(seed, ix, iy, gx, gy);
    return gx * dx + gy * dy;
  };
  const double tx = quintic(fx), ty = quintic(fy);
  const double v = lerp(lerp(dot(x0, y0, fx, fy), dot(x0 + 1, y0, fx - 1, fy), tx),
                        lerp(dot(x0, y0 + 1, fx, fy - 1), dot(x0 + 1, y0 + 1, fx - 1, fy - 1), tx), ty);
  // At the cell centre each corner offset is about 0.707 long, which caps the blend of unit
  // gradients there; the factor stretches that cap to 1.
  return v * M_SQRT2;
}

double perlin_3d(int seed, double x, double y, double z) {
  const int x0 = fast_floor(x), y0 = fast_floor(y), z0 = fast_floor(z);
  const double fx = x - x0, fy = y - y0, fz = z - z0;
  auto dot = [&](int ix, int iy, int iz, double dx, double dy, double dz) {
    const auto& g = grad3(seed, ix, iy, iz);
    return g[0] * dx + g[1] * dy + g[2] * dz;
  };
  const double tx = quintic(fx), ty = quintic(fy), tz = quintic(fz);
  // dz is the offset from this slice, so the upper slice is called with fz - 1.
  auto plane = [&](int iz, double dz) {
    return lerp(lerp(dot(x0, y0, iz, fx, fy, dz), dot(x0 + 1, y0, iz, fx - 1, fy, dz), tx),
                lerp(dot(x0, y0 + 1, iz, fx, fy - 1, dz), dot(x0 + 1, y0 + 1, iz, fx - 1, fy - 1, dz), tx),
                ty);
  };
  return lerp(plane(z0, fz), plane(z0 + 1, fz - 1), tz);
}

// Simplex noise; `radius2` is the squared reach of each corner's kernel (larger is smoother).
double simplex_2d(int seed, double x, double y, double radius2, double scale) {
  // F2 skews the plane so that its triangles become halves of square cells, and G2 takes cell
  // corners back to the original space.
  const double F2 = 0.5 * (std::sqrt(3.0) - 1.0), G2 = (3.0 - std::sqrt(3.0)) / 6.0;
  const double s = (x + y) * F2;
  const int i = fast_floor(x + s), j = fast_floor(y + s);
  const double t = (i + j) * G2;
  const double x0 = x - (i - t), y0 = y - (j - t);
  // Picks the half of the cell that holds the point. For (0.5, 0.2) the cell is (0, 0) and x0 >
  // y0, so the middle corner is (1, 0), with offset about (-0.289, 0.411).
  const int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
  const double corners[3][2] = {{x0, y0}, {x0 - i1 + G2, y0 - j1 + G2}, {x0 - 1 + 2 * G2, y0 - 1 + 2 * G2}};
  const int cells[3][2] = {{i, j}, {i + i1, j + j1}, {i + 1, j + 1}};
  double n = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double dx = corners[c][0], dy = corners[c][1];
    double k = radius2 - dx * dx - dy * dy;
    // A corner out of reach must be skipped before the squaring below, which would turn its
    // negative weight into a positive one.
    if (k <= 0.0) continue;
    k *= k;
    double gx, gy;
    grad2(seed, cells[c][0], cells[c][1], gx, gy);
    n += k * k * (gx * dx + gy * dy);
  }
  // The scale belongs to the radius chosen by the caller: changing one calls for a new value of
  // the other.
  return std::clamp(n * scale, -1.0, 1.0);
}

double simplex_3d(int seed, double x, double y, double z, double radius2, double scale) {
  const double F3 = 1.0 / 3.0, G3 = 1.0 / 6.0;
  const double s = (x + y + z) * F3;
  const int i = fast_floor(x + s), j = fast_floor(y + s), k = fast_floor(z + s);
  const double t = (i + j + k) * G3;
  const double x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t);
  int i1, j1, k1, i2, j2, k2;
  // The order of the three offsets picks one of six tetrahedra: the path from the first corner to
  // the last steps along the largest offset first, then the middle one. For (0.5, 0.1, 0.3) the
  // corners between are (1, 0, 0) and (1, 0, 1).
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
    } else {
      i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    } else if (x0 < z0) {
      i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    } else {
      i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
  }
  // Each step along that path adds one G3 to all three offsets, so the last corner has 3 * G3.
  const double c[4][3] = {{x0, y0, z0},
                          {x0 - i1 + G3, y0 - j1 + G3, z0 - k1 + G3},
                          {x0 - i2 + 2 * G3, y0 - j2 + 2 * G3, z0 - k2 + 2 * G3},
                          {x0 - 1 + 3 * G3, y0 - 1 + 3 * G3, z0 - 1 + 3 * G3}};
  const int cell[4][3] = {
      {i, j, k}, {i + i1, j + j1, k + k1}, {i + i2, j + j2, k + k2}, {i + 1, j + 1, k + 1}};
  double n = 0.0;
  for (int q = 0; q < 4; ++q) {
    double w = radius2 - c[q][0] * c[q][0] - c[q][1] * c[q][1] - c[q][2] * c[q][2];
    if (w <= 0.0) continue;
    w *= w;
    const auto& g = grad3(seed, cell[q][0], cell[q][1], cell[q][2]);
    n += w * w * (g[0] * c[q][0] + g[1] * c[q][1] + g[2] * c[q][2]);
  }
  return std::clamp(n * scale, -1.0, 1.0);
}

// Distance to the nearest jittered feature point, mapped to -1..1.
double cellular_2d(int seed, double x, double y) {
  // Each cell owns one feature point, placed by the two halves of its hash. The neighbouring cells
  // are searched too, because a point near a cell's edge often has its nearest feature point
  // across it.
  const int xi = fast_floor(x), yi = fast_floor(y);
  double best = 1e9;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const uint32_t h = hash(seed, xi + i, yi + j, 0);
      const double px = xi + i + double(h & 0xffffu) / 65535.0;
      const double py = yi + j + double(h >> 16) / 65535.0;
      best = std::min(best, (px - x) * (px - x) + (py - y) * (py - y));
    }
  }
  // Squared distances suffice for the comparison, so the root is taken once. Distance 0 gives -1,
  // 0.5 gives 0, and 1 or more gives 1.
  return std::clamp(std::sqrt(best) * 2.0 - 1.0, -1.0, 1.0);
}

double cellular_3d(int seed, double x, double y, double z) {
  const int xi = fast_floor(x), yi = fast_floor(y), zi = fast_floor(z);
  double best = 1e9;
  for (int k = -1; k <= 1; ++k) {
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        const uint32_t h = hash(seed, xi + i, yi + j, zi + k);
        // Three separate ten-bit fields of one hash place the point on the three axes; 1023 maps
        // to the far side of the cell.
        const double px = xi + i + double(h & 0x3ffu) / 1023.0;
        const double py = yi + j + double((h >> 10) & 0x3ffu) / 1023.0;
        const double pz = zi + k + double((h >> 20) & 0x3ffu) / 1023.0;
        best = std::min(best, (px - x) * (px - x) + (py - y) * (py - y) + (pz - z) * (pz - z));
      }
    }
  }
  return std::clamp(std::sqrt(best) * 2.0 - 1.0, -1.0, 1.0);
}

// The simplex scales bring very small kernel sums up to a useful range: with a squared radius of
// 0.5 the fourth-power weight is at most 0.0625. The default branch handles TYPE_VALUE.
double basis_2d(int type, int seed, double x, double y) {
  switch (type) {
    case Noise::TYPE_SIMPLEX:
      return simplex_2d(seed, x, y, 0.5, 70.0);
    case Noise::TYPE_SIMPLEX_SMOOTH:
      return simplex_2d(seed, x, y, 2.0 / 3.0, 20.0);
    case Noise::TYPE_CELLULAR:
      return cellular_2d(seed, x, y);
    case Noise::TYPE_PERLIN:
      return perlin_2d(seed, x, y);
    case Noise::TYPE_VALUE_CUBIC:
      return value_cubic_2d(seed, x, y);
    default:
      return value_2d(seed, x, y);
  }
}

// The simplex radii and scales differ from the 2D pairs and are not interchangeable with them.
double basis_3d(int type, int seed, double x, double y, double z) {
  switch (type) {
    case Noise::TYPE_SIMPLEX:
      return simplex_3d(seed, x, y, z, 0.6, 32.0);
    case Noise::TYPE_SIMPLEX_SMOOTH:
      return simplex_3d(seed, x, y, z, 0.75, 14.0);
    case Noise::TYPE_CELLULAR:
      return cellular_3d(seed, x, y, z);
    case Noise::TYPE_PERLIN:
      return perlin_3d(seed, x, y, z);
    case Noise::TYPE_VALUE_CUBIC:
      return value_cubic_3d(seed, x, y, z);
    default:
      return value_3d(seed, x, y, z);
  }
}

// Folds t into a triangle wave of period 2: 0.5 stays 0.5, 1.5 gives 0.5 and 3.2 gives 0.8. It
// expects t >= 0, as a negative value such as -0.5 comes back unfolded.
double ping_pong(double t) {
  t -= std::trunc(t * 0.5) * 2.0;
  return t < 1.0 ? t : 2.0 - t;
}

// Layers octaves of the basis; `basis` takes (seed, frequency scale) and returns -1..1.
template <typename Basis>
double fractal(const Noise::Settings& s, Basis basis) {
  // Without layering the basis runs once at the plain seed, and the octave count, gain and
  // lacunarity have no effect.
  if (s.fractal_type == Noise::FRACTAL_NONE) return basis(s.seed, 1.0);
  double sum = 0.0, amp = 1.0, total = 0.0, freq = 1.0;
  // Adds up the octave weights first so the sum can be normalised. With a gain of 0.5 and three
  // octaves the total is 1.75, and the weights become about 0.571, 0.286 and 0.143.
  for (int o = 0; o < s.fractal_octaves; ++o) {
    total += amp;
    amp *= s.fractal_gain;
  }
  // A negative gain can bring the total to zero, for example -1 with two octaves; the fallback
  // avoids dividing by it.
  const double bounding = total > 0.0 ? 1.0 / total : 1.0;
  amp = bounding;
  for (int o = 0; o < s.fractal_octaves; ++o) {
    // Each octave gets its own seed, so the layers do not repeat one pattern at different sizes.
    const double n = basis(s.seed + o, freq);
    double v;
    if (s.fractal_type == Noise::FRACTAL_RIDGED) {
      // Zero crossings of the basis become crests: n = 0 gives 1, while n = 1 and n = -1 both give
      // -1.
      v = 1.0 - std::abs(n) * 2.0;
      sum += v * amp;
      // Strength 0 leaves the weight alone; strength 1 multiplies it by 1 - |n|, so later octaves
      // fade away from the crests.
      amp *= lerp(1.0, 1.0 - std::abs(n), s.fractal_weighted_strength);
    } else if (s.fractal_type == Noise::FRACTAL_PING_PONG) {
      // Stretches -1..1 to 0..4, which is two full folds: n = 0 gives -1, while n = 0.5 and n =
      // -0.5 both give 1.
      v = ping_pong((n + 1.0) * 2.0) * 2.0 - 1.0;
      sum += v * amp;
      amp *= lerp(1.0, (v + 1.0) * 0.5, s.fractal_weighted_strength);
    } else {
      v = n;
      sum += v * amp;
      // Low values damp the later octaves. The min stops a basis value above 1 from raising the
      // weight.
      amp *= lerp(1.0, std::min(v + 1.0, 2.0) * 0.5, s.fractal_weighted_strength);
    }
    freq *= s.fractal_lacunarity;
    amp *= s.fractal_gain;
  }
  return std::clamp(sum, -1.0, 1.0);
}

int warp_basis(int warp_type) {
  // Both simplex warp types share one basis and differ only in warp_scale().
  return warp_type == Noise::DOMAIN_WARP_BASIC_GRID ? int(Noise::TYPE_VALUE) : int(Noise::TYPE_SIMPLEX);
}

double warp_scale(int warp_type) { return warp_type == Noise::DOMAIN_WARP_SIMPLEX_REDUCED ? 0.5 : 1.0; }

// Moves a position (already in pixels, offset applied) by the warp field.
template <int N>
void warp(const Noise::Settings& s, std::array<double, N>& p) {
  const int type = warp_basis(s.domain_warp_type);
  const int octaves =
      s.domain_warp_fractal_type == Noise::DOMAIN_WARP_FRACTAL_NONE ? 1 : s.domain_warp_fractal_octaves;
  double amp = s.domain_warp_amplitude * warp_scale(s.domain_warp_type);
  double freq = s.domain_warp_frequency;
  // The unmoved position is kept because only the progressive type samples each octave where the
  // previous one left the point; the others sample at the start.
  const std::array<double, N> origin = p;
  for (int o = 0; o < octaves; ++o) {
    const std::array<double, N>& from =
        s.domain_warp_fractal_type == Noise::DOMAIN_WARP_FRACTAL_PROGRESSIVE ? p : origin;
    std::array<double, N> shift{};
    for (int axis = 0; axis < N; ++axis) {
      // The axis term gives each axis its own field; with a shared seed, x and y would move by
      // equal amounts, along a diagonal only.
      const int seed = s.seed + 1013 * (axis + 1) + o;
      if constexpr (N == 2) {
        shift[axis] = basis_2d(type, seed, from[0] * freq, from[1] * freq);
      } else {
        shift[axis] = basis_3d(type, seed, from[0] * freq, from[1] * freq, from[2] * freq);
      }
    }
    // Applied only once all axes are sampled: `from` may refer to p itself, and moving x early
    // would change the sample for y.
    for (int axis = 0; axis < N; ++axis) p[axis] += shift[axis] * amp;
    amp *= s.domain_warp_fractal_gain;
    freq *= s.domain_warp_fractal_lacunarity;
  }
}

}  // namespace

Noise::Noise(QObject* parent) : QObject(parent) {}

// Replaces all settings with a single signal, which is sent even if nothing differs; the single
// setters stay silent in that case.
void Noise::set_settings(const Settings& settings) {
  _s = sanitized(settings);
  emit changed();
}

float Noise::sample_2d(const Settings& raw, double x, double y) {
  // The argument need not have passed through set_settings(), so it is cleaned here as well.
  const Settings s = sanitized(raw);
  // Offset and warp come before the frequency, so both are in position units: an offset of 10 at
  // frequency 0.01 moves the noise coordinate by 0.1.
  std::array<double, 2> p{x + s.offset.x(), y + s.offset.y()};
  if (s.domain_warp_enabled) warp<2>(s, p);
  const double f = s.frequency;
  return float(fractal(
      s, [&](int seed, double fs) { return basis_2d(s.noise_type, seed, p[0] * f * fs, p[1] * f * fs); }));
}

float Noise::sample_3d(const Settings& raw, double x, double y, double z) {
  const Settings s = sanitized(raw);
  std::array<double, 3> p{x + s.offset.x(), y + s.offset.y(), z + s.offset.z()};
  if (s.domain_warp_enabled) warp<3>(s, p);
  const double f = s.frequency;
  // The warped point is shared by all octaves; only the seed and the frequency scale change
  // between calls.
  return float(fractal(s, [&](int seed, double fs) {
    return basis_3d(s.noise_type, seed, p[0] * f * fs, p[1] * f * fs, p[2] * f * fs);
  }));
}

// `field` must be a member of _s, because the clamping after the write works on the whole of _s.
// An equal value returns early without a signal, so binding a control both ways does not loop.
template <typename T>
void Noise::_set(T& field, const T& value) {
  if (field == value) return;
  field = value;
  _s = sanitized(_s);
  emit changed();
}

// The choice setters take plain integers and rely on the clamping in _set().
void Noise::set_noise_type(int v) { _set(_s.noise_type, v); }
void Noise::set_seed(int v) { _set(_s.seed, v); }
void Noise::set_frequency(double v) { _set(_s.frequency, v); }
// sample_2d() uses only x and y of the offset.
void Noise::set_offset(const QVector3D& v) { _set(_s.offset, v); }
void Noise::set_fractal_type(int v) { _set(_s.fractal_type, v); }
void Noise::set_fractal_octaves(int v) { _set(_s.fractal_octaves, v); }
void Noise::set_fractal_lacunarity(double v) { _set(_s.fractal_lacunarity, v); }
void Noise::set_fractal_gain(double v) { _set(_s.fractal_gain, v); }
void Noise::set_fractal_weighted_strength(double v) { _set(_s.fractal_weighted_strength, v); }
// While this is off the samplers skip the warp, and the other warp settings are kept without
// effect.
void Noise::set_domain_warp_enabled(bool v) { _set(_s.domain_warp_enabled, v); }
void Noise::set_domain_warp_type(int v) { _set(_s.domain_warp_type, v); }
void Noise::set_domain_warp_amplitude(double v) { _set(_s.domain_warp_amplitude, v); }
void Noise::set_domain_warp_frequency(double v) { _set(_s.domain_warp_frequency, v); }
// With DOMAIN_WARP_FRACTAL_NONE a single octave runs, so the three settings below change nothing.
void Noise::set_domain_warp_fractal_type(int v) { _set(_s.domain_warp_fractal_type, v); }
void Noise::set_domain_warp_fractal_octaves(int v) { _set(_s.domain_warp_fractal_octaves, v); }
void Noise::set_domain_warp_fractal_lacunarity(double v) { _set(_s.domain_warp_fractal_lacunarity, v); }
void Noise::set_domain_warp_fractal_gain(double v) { _set(_s.domain_warp_fractal_gain, v); }
