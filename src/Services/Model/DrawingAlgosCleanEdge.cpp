#include <cmath>

#include "Services/Model/DrawingAlgos.h"
#include "Services/Model/DrawingAlgosKernels.h"

namespace k = drawing_algos_kernels;

// cleanEdge: nearest-neighbour sampling of a source whose pixels may have cut corners. A corner of
// pixel e is cut when its two neighbours across that corner (f beside it, h above or below) are
// alike, differ from e, and the run of each continues on the other side (f differs from the pixel
// opposite h, h from the pixel opposite f): that is a staircase edge, not a one-pixel line or a
// lone pixel, which the rule leaves square. The cut follows the slope: a 1:1 step is cut through
// the two edge midpoints, a step that continues flat beside e (2:1) or upright (1:2) is cut along a
// line twice as long, so both pixels of the step join in one straight edge. No colour is mixed:
// edges stay hard and every output pixel is a source colour, so one-pixel lines keep their width.

namespace drawing_algos_kernels {

EdgeMap build_edge_map(const QImage& rgba, int levels) {
  EdgeMap map;
  map.src = rgba;
  map.w = rgba.width();
  map.h = rgba.height();
  map.cuts.assign(size_t(map.w) * map.h, 0);
  for_rows(map.h, qint64(map.w) * 24, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < map.w; ++x) {
        const uint8_t* e = px(rgba, x, y);
        uint8_t bits = 0;
        for (int corner = 0; corner < 4; ++corner) {
          const int sx = (corner & 1) ? 1 : -1, sy = (corner & 2) ? 1 : -1;
          const uint8_t* f = px_clamped(rgba, x + sx, y);
          const uint8_t* hh = px_clamped(rgba, x, y + sy);
          if (!alike(f, hh, levels) || alike(e, f, levels)) continue;
          const uint8_t* d = px_clamped(rgba, x - sx, y);
          const uint8_t* b = px_clamped(rgba, x, y - sy);
          if (alike(f, b, levels) || alike(hh, d, levels)) continue;
          const bool shallow = alike(d, e, levels) && alike(px_clamped(rgba, x - sx, y + sy), hh, levels);
          const bool steep = alike(b, e, levels) && alike(px_clamped(rgba, x + sx, y - sy), f, levels);
          const uint8_t cut = (shallow == steep) ? CUT_DIAGONAL : (shallow ? CUT_SHALLOW : CUT_STEEP);
          bits |= uint8_t(cut << (2 * corner));
        }
        map.cuts[size_t(y) * map.w + x] = bits;
      }
    }
  });
  return map;
}

const uint8_t* edge_sample(const EdgeMap& map, double sx, double sy, bool cuts) {
  const double fx = std::floor(sx), fy = std::floor(sy);
  if (fx < 0 || fy < 0 || fx >= map.w || fy >= map.h) return nullptr;
  const int x = int(fx), y = int(fy);
  const uint8_t bits = map.cuts[size_t(y) * map.w + x];
  if (bits && cuts) {
    const double u = sx - fx, v = sy - fy;
    for (int corner = 0; corner < 4; ++corner) {
      const int cut = (bits >> (2 * corner)) & 3;
      if (cut == CUT_NONE) continue;
      const bool right = corner & 1, down = corner & 2;
      // Distances from the corner along x and y.
      const double ux = right ? 1.0 - u : u, uy = down ? 1.0 - v : v;
      const bool inside = cut == CUT_DIAGONAL  ? ux + uy < 0.5
                          : cut == CUT_SHALLOW ? ux + 2.0 * uy < 1.0
                                               : 2.0 * ux + uy < 1.0;
      if (inside) return px_clamped(map.src, x + (right ? 1 : -1), y);
    }
  }
  return px(map.src, x, y);
}

}  // namespace drawing_algos_kernels

QImage DrawingAlgos::clean_edge(const QImage& src_in, int out_w, int out_h, const QTransform& inverse) {
  if (src_in.isNull() || !k::valid_size(out_w, out_h)) return QImage();
  const k::EdgeMap map = k::build_edge_map(k::to_rgba(src_in), k::tolerance_levels(0.196078f));
  return k::render_affine(out_w, out_h, inverse, 8, [&map](double sx, double sy, uint8_t* dst) {
    const uint8_t* c = k::edge_sample(map, sx, sy);
    if (c) {
      std::memcpy(dst, c, 4);
    } else {
      std::memset(dst, 0, 4);
    }
  });
}
