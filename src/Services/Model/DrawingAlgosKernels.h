#pragma once

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Platform/ImageOps.h"

// Shared pieces of the CPU pixel kernels of DrawingAlgos (resizing, rotation, the pixel-art
// programs). Internal to the DrawingAlgos*.cpp files.
namespace drawing_algos_kernels {

constexpr int MAX_SIDE = ImageOps::MAX_SIDE;

inline bool valid_size(int w, int h) { return w > 0 && h > 0 && w <= MAX_SIDE && h <= MAX_SIDE; }

// RGBA8888 view of any image (a shallow copy when it already is).
QImage to_rgba(const QImage& image);

// Runs fn(y0, y1) over [0, rows) in bands on the global thread pool when the work is large enough
// (`pixels_per_row` * rows); the bands never overlap, so kernels write their own rows only.
void for_rows(int rows, qint64 pixels_per_row, const std::function<void(int, int)>& fn);

inline const uint8_t* px(const QImage& img, int x, int y) { return img.constScanLine(y) + 4 * x; }

inline const uint8_t* px_clamped(const QImage& img, int x, int y) {
  x = x < 0 ? 0 : (x >= img.width() ? img.width() - 1 : x);
  y = y < 0 ? 0 : (y >= img.height() ? img.height() - 1 : y);
  return img.constScanLine(y) + 4 * x;
}

// Largest difference in 8-bit levels that similar_colors(tol) admits.
int tolerance_levels(float tol);

// similar_colors on 8-bit pixels with the threshold of tolerance_levels.
inline bool similar8(const uint8_t* p, const uint8_t* q, int levels) {
  for (int i = 0; i < 4; ++i) {
    int d = int(p[i]) - int(q[i]);
    if (d > levels || -d > levels) return false;
  }
  return true;
}

// The Scale3x output E0..E8 (row-major in the 3 x 3 block) for the neighbourhood a..i.
const uint8_t* scale3x_sub(int index, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                           const uint8_t* e, const uint8_t* f, const uint8_t* g, const uint8_t* h,
                           const uint8_t* i, int levels);

// Renders out_w x out_h: pixel (x, y) gets sample(sx, sy, dst) with (sx, sy) = inverse.map of the
// pixel centre; dst points at the 4 bytes to write.
using Sampler = std::function<void(double, double, uint8_t*)>;
QImage render_affine(int out_w, int out_h, const QTransform& inverse, qint64 cost, const Sampler& sample);

// Floor that forgives the rounding error of trigonometric round trips (cos(pi / 2) is not 0).
inline int robust_floor(double v) {
  double r = v + 1e-9;
  int i = int(r);
  return (r < 0 && double(i) != r) ? i - 1 : i;
}

// Pixel-art similarity: two fully transparent pixels are alike whatever colour they hide.
inline bool alike(const uint8_t* p, const uint8_t* q, int levels) {
  return (p[3] == 0 && q[3] == 0) || similar8(p, q, levels);
}

// The slope edges of pixel art found by the cleanEdge rules: for every pixel and each of its four
// corners (bit pair 2 * corner; corner = (x side) + 2 * (y side), side 1 meaning +1) whether the
// corner is cut along a 1:1 slope, a shallow 2:1 slope or a steep 1:2 slope, and so painted with
// the colour of the horizontal neighbour on that side.
enum CornerCut : uint8_t { CUT_NONE = 0, CUT_DIAGONAL = 1, CUT_SHALLOW = 2, CUT_STEEP = 3 };
struct EdgeMap {
  QImage src;  // RGBA8888
  int w = 0;
  int h = 0;
  std::vector<uint8_t> cuts;  // w * h
};
EdgeMap build_edge_map(const QImage& rgba, int levels);
// The colour at the source point (sx, sy) under the cut corners, or of the plain pixel when cuts
// is false (nullptr outside the image).
const uint8_t* edge_sample(const EdgeMap& map, double sx, double sy, bool cuts = true);

}  // namespace drawing_algos_kernels
