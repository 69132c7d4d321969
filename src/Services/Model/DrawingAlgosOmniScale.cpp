#include <cmath>

#include "Services/Model/DrawingAlgos.h"
#include "Services/Model/DrawingAlgosKernels.h"

namespace k = drawing_algos_kernels;

// OmniScale: the slope edges of cleanEdge, rendered with coverage instead of a single sample. Each
// output pixel averages 4 x 4 samples spread over a footprint in the source, so the cut slopes and
// rotated edges come out anti-aliased at any factor, fractional ones included. The footprint is
// the output pixel's square under the inverse transform when enlarging by 3 or more; between that
// and no scaling (rotations) it is held at a third of a source pixel, which keeps rotations crisp
// and leaves an unscaled or quarter-turned image exact (a third of a pixel around a pixel centre
// never reaches a cut); reductions widen it again until it covers what the output pixel covers,
// and from a footprint of one source pixel the cuts are dropped for a plain area average.
// Averages are taken in premultiplied alpha, so transparent samples add no colour and edges against
// the transparent background never darken. Pixels whose footprint lies inside one uncut source
// pixel take its colour unchanged, so integer enlargements keep axis-aligned edges crisp.

namespace {

constexpr int GRID = 4;

}  // namespace

QImage DrawingAlgos::omniscale(const QImage& src_in, int out_w, int out_h, const QTransform& inverse) {
  if (src_in.isNull() || !k::valid_size(out_w, out_h)) return QImage();
  const k::EdgeMap map = k::build_edge_map(k::to_rgba(src_in), k::tolerance_levels(0.196078f));
  // Footprint axes along the output x and y, in source units.
  const double linear = std::sqrt(std::fabs(inverse.m11() * inverse.m22() - inverse.m12() * inverse.m21()));
  const double footprint = linear < 1.0 / 3 ? linear : (linear <= 1.0 ? 1.0 / 3 : linear - 2.0 / 3);
  const double k_fp = linear > 0 ? footprint / linear : 0.0;
  const double ax = inverse.m11() * k_fp, ay = inverse.m12() * k_fp, bx = inverse.m21() * k_fp,
               by = inverse.m22() * k_fp;
  const bool cuts = footprint < 1.0 - 1e-9;
  return k::render_affine(out_w, out_h, inverse, 40, [&](double sx, double sy, uint8_t* dst) {
    // Corners of the footprint; one uncut pixel under all four needs no sampling.
    const double cx0 = sx - 0.5 * (ax + bx), cy0 = sy - 0.5 * (ay + by);
    const double fx = std::floor(cx0), fy = std::floor(cy0);
    bool single =
        fx >= 0 && fy >= 0 && fx < map.w && fy < map.h && map.cuts[size_t(fy) * map.w + size_t(fx)] == 0;
    for (int c = 1; single && c < 4; ++c) {
      const double qx = cx0 + ((c & 1) ? ax : 0) + ((c & 2) ? bx : 0);
      const double qy = cy0 + ((c & 1) ? ay : 0) + ((c & 2) ? by : 0);
      // The far edges of the footprint belong to the next pixel, so they are nudged inside.
      single = std::floor(qx - ((c & 1) ? 1e-9 : 0)) == fx && std::floor(qy - ((c & 2) ? 1e-9 : 0)) == fy;
    }
    if (single) {
      std::memcpy(dst, k::px(map.src, int(fx), int(fy)), 4);
      return;
    }
    quint32 sa = 0, sr = 0, sg = 0, sb = 0;
    for (int j = 0; j < GRID; ++j) {
      const double tj = (j + 0.5) / GRID;
      for (int i = 0; i < GRID; ++i) {
        const double ti = (i + 0.5) / GRID;
        const uint8_t* p = k::edge_sample(map, cx0 + ti * ax + tj * bx, cy0 + ti * ay + tj * by, cuts);
        if (!p || p[3] == 0) continue;
        sa += p[3];
        sr += quint32(p[0]) * p[3];
        sg += quint32(p[1]) * p[3];
        sb += quint32(p[2]) * p[3];
      }
    }
    if (sa == 0) {
      std::memset(dst, 0, 4);
      return;
    }
    constexpr quint32 n = GRID * GRID;
    dst[0] = uint8_t((sr + sa / 2) / sa);
    dst[1] = uint8_t((sg + sa / 2) / sa);
    dst[2] = uint8_t((sb + sa / 2) / sa);
    dst[3] = uint8_t((sa + n / 2) / n);
  });
}
