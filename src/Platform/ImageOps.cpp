/*
 * Works on the pixels of RGBA8888, Grayscale8 and Alpha8 images: masked and blended blits, fills,
 * bounds search, flips, rotations, resizing and format conversion. The public functions at the end
 * check their input and pass the work to helpers in the unnamed namespace: the blits meet in
 * _blit, the turning ones in _remap, and resize picks one of three samplers. Blits and fills edit
 * the caller's image and return false for unsupported input, while functions that produce an image
 * return a null one. Large jobs are cut into chunks of rows that write disjoint memory through a
 * pointer taken beforehand. No state is kept between calls.
 */
#include "Platform/ImageOps.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Below this many bytes of work a thread hand-off costs more than it saves.
constexpr qint64 _PARALLEL_MIN_WORK = 1 << 18;

// Whatever is not RGBA8888 counts as one byte per pixel, so a format must have passed is_supported
// before it gets here.
int _channels(QImage::Format format) { return format == QImage::Format_RGBA8888 ? 4 : 1; }

// Runs f(i) for i in [0, count); on the thread pool when the work is large. Each index writes its
// own rows only, so the result is the same whatever the number of threads.
template <class F>
void _for_each_chunk(int count, qint64 work, F&& f) {
  if (count <= 1 || work < _PARALLEL_MIN_WORK || QThreadPool::globalInstance()->maxThreadCount() <= 1) {
    for (int i = 0; i < count; ++i) f(i);
    return;
  }
  std::vector<int> ids(static_cast<size_t>(count));
  std::iota(ids.begin(), ids.end(), 0);
  // blockingMap returns only when every index is done, so f and whatever the callers' lambdas
  // capture by reference outlive the workers.
  QtConcurrent::blockingMap(ids, [&f](int& i) { f(i); });
}

// Rows split into fixed chunks (sized by the image, not by the machine).
template <class F>
void _for_rows(int rows, qint64 bytes_per_row, F&& f) {
  // About 64 KiB of rows per chunk, but at least one row. With 4000 bytes per row a chunk has
  // 65536 / 4000 = 16 rows, so 100 rows make 7 chunks and the last one holds 4.
  const int chunk = std::max(1, int(std::min<qint64>(rows, (1 << 16) / std::max<qint64>(1, bytes_per_row))));
  const int count = (rows + chunk - 1) / chunk;
  _for_each_chunk(count, bytes_per_row * rows, [&](int i) {
    const int y0 = i * chunk;
    f(y0, std::min(rows, y0 + chunk));
  });
}

// round(x / 255) for 0 <= x <= 65025 (any product of two bytes); exact, as x / 255 is never a half.
inline uint32_t _div255(uint32_t x) {
  // Adding 128 turns truncation into rounding. 382 becomes 510, then (510 + 1) >> 8 = 1; 383
  // becomes 511, then (511 + 1) >> 8 = 2, as 382 / 255 = 1.498 and 383 / 255 = 1.502.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Rec. 709 weights in ten-thousandths. They add up to 10000, so a pixel with three equal channels
// keeps its value exactly, and 5000 rounds to nearest. Pure green gives 1828760 / 10000 = 182.
inline uint8_t _gray8(uint32_t r, uint32_t g, uint32_t b) {
  return uint8_t((2126 * r + 7152 * g + 722 * b + 5000) / 10000);
}

// The clipped overlap of a blit: size and top-left corners in the source and the destination.
struct _Span {
  int w = 0, h = 0, sx = 0, sy = 0, dx = 0, dy = 0;
};

// Cuts the rectangle to the source first and then to the destination. Whatever is cut from the
// left or top on one side also moves the corner on the other side, so source and destination
// pixels stay paired. False means that nothing is left to draw and that out was not written.
bool _clip(const QSize& dst, const QSize& src, const QRect& src_rect, const QPoint& dst_pos, _Span& out) {
  if (src_rect.isEmpty()) return false;
  // 64-bit so that extreme rectangles and positions cannot overflow.
  const qint64 rx = src_rect.left(), ry = src_rect.top();
  // QRect's right() and bottom() are inclusive, hence the + 1.
  const qint64 rw = qint64(src_rect.right()) - rx + 1, rh = qint64(src_rect.bottom()) - ry + 1;
  qint64 sx0 = std::max<qint64>(rx, 0), sy0 = std::max<qint64>(ry, 0);
  const qint64 sx1 = std::min<qint64>(rx + rw, src.width()), sy1 = std::min<qint64>(ry + rh, src.height());
  qint64 dx0 = qint64(dst_pos.x()) + (sx0 - rx), dy0 = qint64(dst_pos.y()) + (sy0 - ry);
  // A destination start of -3 skips the first three source columns and draws from column 0.
  if (dx0 < 0) {
    sx0 -= dx0;
    dx0 = 0;
  }
  if (dy0 < 0) {
    sy0 -= dy0;
    dy0 = 0;
  }
  const qint64 w = std::min(sx1 - sx0, dst.width() - dx0), h = std::min(sy1 - sy0, dst.height() - dy0);
  if (w <= 0 || h <= 0) return false;
  out = {int(w), int(h), int(sx0), int(sy0), int(dx0), int(dy0)};
  return true;
}

// Shared checks of the blit family; `source` is src, or a copy of it when dst is the same pixels.
bool _prepare(QImage& dst, const QImage& src, const QImage* mask, QImage& source) {
  if (!ImageOps::is_supported(dst) || !ImageOps::is_supported(src) || dst.format() != src.format())
    return false;
  // The mask is read at source coordinates, so it must have the source's size; its format may
  // differ from the source's.
  if (mask && (!ImageOps::is_supported(*mask) || mask->size() != src.size())) return false;
  dst.bits();  // detach first, then see whether src still shares the pixels
  // Blitting an image onto itself reads from a real copy, otherwise overlapping areas would read
  // pixels that were already overwritten. In the other case the assignment only shares src's
  // pixels.
  source = dst.constBits() == src.constBits() ? src.copy() : src;
  return true;
}

// The last byte of a mask pixel decides: alpha for RGBA, the only byte for the one-channel
// formats. The mask is a switch, so 1 lets a pixel through just as fully as 255.
inline bool _mask_on(const uchar* mask_row, int mask_bpp, int x) {
  return mask_row[x * mask_bpp + (mask_bpp - 1)] != 0;
}

// Four bytes into the low bytes of four 16-bit lanes, and back.
inline uint64_t _spread(uint32_t p) {
  // 0xAABBCCDD becomes 0x00AA00BB00CC00DD, which leaves each byte eight free bits for a product
  // with an alpha.
  uint64_t x = p;
  x = (x | (x << 16)) & 0x0000ffff0000ffffull;
  return (x | (x << 8)) & 0x00ff00ff00ff00ffull;
}

inline uint32_t _pack(uint64_t x) {
  // The high byte of every lane must be zero on entry, or its bits would be merged into a
  // neighbouring byte; _blend_rgba masks them off before the call.
  x = (x | (x >> 8)) & 0x0000ffff0000ffffull;
  return uint32_t(x | (x >> 16));
}

// Straight-alpha over of one RGBA pixel, exact as documented in the header.
inline void _blend_rgba(uchar* d, const uchar* s) {
  const uint32_t sa = s[3];
  if (sa == 0) return;  // also when both are transparent: the destination keeps its bytes
  const uint32_t da = d[3];
  // An opaque source hides the destination, and a transparent destination contributes nothing, so
  // the source pixel is the exact result in both cases.
  if (sa == 255 || da == 0) {
    std::memcpy(d, s, 4);
    return;
  }
  const uint32_t inv = 255 - sa;
  if (da == 255) {
    // All four channels at once in 16-bit lanes; with the source alpha lane taken as 255 the
    // result alpha is 65025 / 255 = 255. No lane exceeds 65407, so nothing carries over.
    const uchar s_opaque[4] = {s[0], s[1], s[2], 255};
    uint32_t sp, dp;
    std::memcpy(&sp, s_opaque, 4);
    std::memcpy(&dp, d, 4);
    uint64_t x = _spread(sp) * sa + _spread(dp) * inv + 0x0080008000800080ull;
    // This is _div255 on four lanes at once. The inner mask removes the bits that the shift moved
    // in from the lane above.
    x = ((x + ((x >> 8) & 0x00ff00ff00ff00ffull)) >> 8) & 0x00ff00ff00ff00ffull;
    const uint32_t out = _pack(x);
    std::memcpy(d, &out, 4);
    return;
  }
  // a is the result alpha times 255, and it is never zero here because sa is at least 1. Colour
  // 200 at alpha 128 over colour 100 at alpha 128 gives a = 48896 and num = 8153600, so the colour
  // is 166.75, stored as 167, and the alpha is 191.75, stored as 192.
  const uint32_t a = sa * 255 + da * inv;
  for (int c = 0; c < 3; ++c) {
    const uint32_t num = s[c] * sa * 255 + d[c] * da * inv;
    d[c] = uint8_t((2 * num + a) / (2 * a));
  }
  d[3] = uint8_t(_div255(a));
}

// A row of over; four pixels at a time with SSE2 where the destination is opaque, which is the
// formula of _blend_rgba's opaque case in 16-bit lanes (bytes identical).
void _blend_row(uchar* d, const uchar* s, int w) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xff000000));
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  auto div255 = [&](__m128i v) {
    v = _mm_add_epi16(v, c128);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
  };
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "alpha is the top byte of each 32-bit lane");
  for (; x + 4 <= w; x += 4) {
    uchar* dp = d + x * 4;
    const uchar* sp = s + x * 4;
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
    // The vector formula holds only if all four destination pixels are opaque. A single
    // translucent one sends the whole group to _blend_rgba, which handles each case by itself.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(dv, alpha), alpha)) != 0xffff) {
      for (int k = 0; k < 4; ++k) _blend_rgba(dp + k * 4, sp + k * 4);
      continue;
    }
    // Puts each pixel's alpha into both halves of its 32-bit lane; the unpacking below doubles
    // that, so all four channels of a pixel are multiplied by its own alpha.
    __m128i a = _mm_srli_epi32(sv, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i a_lo = _mm_unpacklo_epi32(a, a), a_hi = _mm_unpackhi_epi32(a, a);
    const __m128i s1 = _mm_or_si128(sv, alpha);  // source alpha lane as 255 keeps the result opaque
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s1, zero), a_lo),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(c255, a_lo)));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s1, zero), a_hi),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(c255, a_hi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm_packus_epi16(div255(lo), div255(hi)));
  }
#endif
  // Finishes the up to three pixels left over by the vector loop, or does the whole row when SSE2
  // is not compiled in.
  for (; x < w; ++x) _blend_rgba(d + x * 4, s + x * 4);
}

enum class _Op { COPY, BLEND };

// The common path of the four public blits: check, clip, then choose a row loop by operation,
// pixel size and mask. False means unsupported or mismatched images.
bool _blit(QImage& dst, const QImage& src, const QImage* mask, const QRect& src_rect, const QPoint& dst_pos,
           _Op op) {
  QImage source;
  if (!_prepare(dst, src, mask, source)) return false;
  _Span s;
  // A blit that falls entirely outside is a success that changes no pixel.
  if (!_clip(dst.size(), source.size(), src_rect, dst_pos, s)) return true;
  const QImage::Format format = dst.format();
  const int bpp = _channels(format);
  if (format == QImage::Format_Grayscale8) op = _Op::COPY;  // no alpha to compose
  const int mask_bpp = mask ? _channels(mask->format()) : 0;
  // Taken once before the rows are shared out, so the workers do plain pointer arithmetic on the
  // destination and none of them can trigger a detach.
  uchar* dst_bits = dst.bits();
  const qsizetype dst_stride = dst.bytesPerLine();
  auto rows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uchar* d = dst_bits + (s.dy + y) * dst_stride + qsizetype(s.dx) * bpp;
      const uchar* p = source.constScanLine(s.sy + y) + qsizetype(s.sx) * bpp;
      const uchar* m = mask ? mask->constScanLine(s.sy + y) + qsizetype(s.sx) * mask_bpp : nullptr;
      if (op == _Op::COPY && !m) {
        std::memcpy(d, p, size_t(s.w) * bpp);
      } else if (op == _Op::COPY) {
        for (int x = 0; x < s.w; ++x)
          if (_mask_on(m, mask_bpp, x)) std::memcpy(d + x * bpp, p + x * bpp, size_t(bpp));
      } else if (bpp == 4 && !m) {
        _blend_row(d, p, s.w);
      } else if (bpp == 4) {
        for (int x = 0; x < s.w; ++x)
          if (_mask_on(m, mask_bpp, x)) _blend_rgba(d + x * 4, p + x * 4);
      } else {  // Alpha8
        // Coverage adds up as p + d * (255 - p) / 255: 128 over 128 gives 128 + 64 = 192. With d =
        // 255 the sum is exactly 255, so the byte cannot overflow.
        for (int x = 0; x < s.w; ++x)
          if (!m || _mask_on(m, mask_bpp, x)) d[x] = uint8_t(p[x] + _div255(d[x] * (255u - p[x])));
      }
    }
  };
  // A plain copy is memcpy per row, bound by memory; the per-pixel ones spread over the cores.
  if (op == _Op::BLEND || mask)
    _for_rows(s.h, qint64(s.w) * bpp, rows);
  else
    rows(0, s.h);
  return true;
}

// Packs the colour in memory order r, g, b, a, the byte order of RGBA8888. The number itself
// depends on the machine, so it should only be written back with memcpy.
uint32_t _pixel_bytes(const Color& color) {
  const uint8_t px[4] = {color.r8(), color.g8(), color.b8(), color.a8()};
  uint32_t v;
  std::memcpy(&v, px, 4);
  return v;
}

// For results whose every pixel is written: skips create()'s clearing. The size is checked first.
QImage _allocate(int width, int height, QImage::Format format) {
  if (!ImageOps::is_valid_size(width, height)) return QImage();
  return QImage(width, height, format);
}

// Walks each source pixel into its place: for every destination row, `locate(y)` gives the source
// row and the first column and the step along it, in pixels.
template <class Locate>
QImage _remap(const QImage& image, int out_w, int out_h, Locate&& locate) {
  QImage out = _allocate(out_w, out_h, image.format());
  if (out.isNull()) return out;
  const int bpp = _channels(image.format());
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  for (int y = 0; y < out_h; ++y) {
    qsizetype start, step;  // byte offsets in the source
    locate(y, stride, bpp, start, step);
    uchar* d = out.scanLine(y);
    // Flipping an RGBA row of 3 pixels has start at byte 8 of the row and step -4, so x = 0, 1, 2
    // read bytes 8, 4, 0. Both offsets are signed because the walk may go left or up.
    const uchar* s = bits + start;
    if (bpp == 4) {
      for (int x = 0; x < out_w; ++x) std::memcpy(d + x * 4, s + x * step, 4);
    } else {
      for (int x = 0; x < out_w; ++x) d[x] = s[x * step];
    }
  }
  return out;
}

// ---- resize -----------------------------------------------------------------------------------

// The source taps of each destination coordinate along one axis: `count` clamped indices and
// normalised weights per coordinate.
struct _Taps {
  int count = 0;
  // Both arrays are flat: tap k of coordinate x is at x * count + k.
  std::vector<int> index;
  std::vector<float> weight;
};

// Zero is handled apart because sin(0) / 0 would be NaN and would spoil the sum of the weights.
double _sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= M_PI;
  return std::sin(x) / x;
}

// Weight of a source pixel at distance t. Each curve is zero from its radius on (3, 2 or 1), and
// _make_taps repeats these radii, so the two must change together. At t = 0.5 the triangle gives
// 0.5 and Catmull-Rom 0.5625; at t = 1.5 Catmull-Rom gives -0.0625, so results can overshoot the
// byte range.
double _kernel(ImageOps::Interpolation f, double t) {
  t = std::fabs(t);
  switch (f) {
    case ImageOps::Interpolation::CUBIC:  // Catmull-Rom
      if (t < 1.0) return 1.5 * t * t * t - 2.5 * t * t + 1.0;
      if (t < 2.0) return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
      return 0.0;
    case ImageOps::Interpolation::LANCZOS:
      return t < 3.0 ? _sinc(t) * _sinc(t / 3.0) : 0.0;
    default:  // triangle
      return t < 1.0 ? 1.0 - t : 0.0;
  }
}

// Going from 2 pixels to 4 with the triangle, x = 0 has its centre at 0.5 * 0.5 - 0.5 = -0.25. The
// taps are -1 and 0 with weights 0.25 and 0.75, and both indices clamp to pixel 0.
_Taps _make_taps(int src_n, int dst_n, ImageOps::Interpolation f) {
  const double ratio = double(src_n) / dst_n;
  const double radius = f == ImageOps::Interpolation::LANCZOS ? 3.0
                        : f == ImageOps::Interpolation::CUBIC ? 2.0
                                                              : 1.0;
  // Only Lanczos widens when shrinking: at 4 to 1 its support is 12 source pixels and it takes 24
  // taps. The other filters keep their radius whatever the ratio.
  const double scale = f == ImageOps::Interpolation::LANCZOS ? std::max(1.0, ratio) : 1.0;
  const double support = radius * scale;
  _Taps t;
  // floor(c + s) - floor(c - s) never exceeds ceil(2 s) taps.
  t.count = int(std::ceil(2.0 * support));
  t.index.resize(size_t(dst_n) * t.count);
  t.weight.resize(t.index.size());
  std::vector<double> w(size_t(t.count));
  for (int x = 0; x < dst_n; ++x) {
    const double center = (x + 0.5) * ratio - 0.5;
    const int first = int(std::floor(center - support)) + 1;
    double sum = 0.0;
    for (int k = 0; k < t.count; ++k) {
      w[k] = _kernel(f, (first + k - center) / scale);
      sum += w[k];
    }
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its value. Clamping
    // repeats the border pixel, so several taps of one coordinate may name the same index.
    for (int k = 0; k < t.count; ++k) {
      t.index[size_t(x) * t.count + k] = std::clamp(first + k, 0, src_n - 1);
      t.weight[size_t(x) * t.count + k] = float(sum != 0.0 ? w[k] / sum : 0.0);
    }
  }
  return t;
}

// Clamped and rounded half up (values are never NaN here).
inline uint8_t _to_byte(float v) { return uint8_t(int(std::clamp(v, 0.0f, 255.0f) + 0.5f)); }

// A row of floats back to bytes; RGBA rows are premultiplied and are divided back by alpha.
template <int CH>
void _store_row(const float* in, uchar* out, int w) {
  if constexpr (CH == 1) {
    for (int x = 0; x < w; ++x) out[x] = _to_byte(in[x]);
  } else {
    for (int x = 0; x < w; ++x, in += 4, out += 4) {
      const uint8_t a = _to_byte(in[3]);
      // An alpha that rounds to 0 clears the colour as well. Past this point in[3] is at least
      // 0.5, so the division below cannot be by zero.
      if (a == 0) {
        std::memset(out, 0, 4);
        continue;
      }
      // Divides by the unrounded alpha: a premultiplied 60 at alpha 120 gives 60 * 2.125 = 127.5,
      // stored as 128. _to_byte clamps the values that a filter's overshoot pushed above their
      // alpha.
      const float k = 255.0f / in[3];
      for (int c = 0; c < 3; ++c) out[c] = _to_byte(in[c] * k);
      out[3] = a;
    }
  }
}

// RGBA colours are scaled by their alpha while alpha itself stays in 0..255: colour 200 at alpha
// 51 becomes 40. That way the hidden colour of transparent pixels has no weight when neighbours
// are averaged.
template <int CH>
void _load_row(const uchar* in, float* out, int w) {
  if constexpr (CH == 1) {
    for (int x = 0; x < w; ++x) out[x] = in[x];
  } else {
    for (int x = 0; x < w; ++x, in += 4, out += 4) {
      const float a = in[3];
      const float k = a / 255.0f;
      out[0] = in[0] * k;
      out[1] = in[1] * k;
      out[2] = in[2] * k;
      out[3] = a;
    }
  }
}

// Separable filter: each chunk of destination rows streams the source rows it needs through the
// horizontal taps and scatters them into its rows, so memory stays at a few rows per chunk.
template <int CH>
QImage _resize_separable(const QImage& image, int w, int h, ImageOps::Interpolation f) {
  QImage out = _allocate(w, h, image.format());
  if (out.isNull()) return out;
  // Rows are written through one pointer: scanLine() is not safe to call from several threads.
  uchar* const out_bits = out.bits();
  const qsizetype out_stride = out.bytesPerLine();
  const int sw = image.width(), sh = image.height();
  const _Taps tx = _make_taps(sw, w, f), ty = _make_taps(sh, h, f);
  const qint64 row_floats = qint64(w) * CH;
  // Limits the accumulator of one chunk to about 2^20 floats and 64 rows. 4000 floats per row
  // would allow 262 rows and is cut to 64; 65536 floats per row allow 16.
  const int chunk = int(std::clamp<qint64>((1 << 20) / row_floats, 1, 64));
  const int chunks = (h + chunk - 1) / chunk;
  const qint64 work = qint64(w) * h * CH * (tx.count + ty.count);
  _for_each_chunk(chunks, work, [&](int c) {
    const int y0 = c * chunk, y1 = std::min(h, y0 + chunk);
    // One contribution: a source row, the destination row counted from the start of the chunk, and
    // the weight between them.
    struct Use {
      int row, local;
      float weight;
    };
    std::vector<Use> uses;
    uses.reserve(size_t(y1 - y0) * ty.count);
    for (int y = y0; y < y1; ++y)
      for (int k = 0; k < ty.count; ++k) {
        const size_t i = size_t(y) * ty.count + k;
        if (ty.weight[i] != 0.0f) uses.push_back({ty.index[i], y - y0, ty.weight[i]});
      }
    // Grouping by source row means each source row is loaded and filtered horizontally once per
    // chunk, however many destination rows use it. The stable sort also fixes the order of the
    // float additions, and with it the rounding.
    std::stable_sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.row < b.row; });
    std::vector<float> acc(size_t(y1 - y0) * row_floats, 0.0f), src_row(size_t(sw) * CH), h_row(row_floats);
    // Tap indices are clamped to 0 or more, so -1 matches no row and the first contribution loads
    // its row.
    int loaded = -1;
    for (const Use& u : uses) {
      if (u.row != loaded) {
        _load_row<CH>(image.constScanLine(u.row), src_row.data(), sw);
        const int n = tx.count;
        for (int x = 0; x < w; ++x) {
          const int* idx = &tx.index[size_t(x) * n];
          const float* wt = &tx.weight[size_t(x) * n];
          float sum[CH] = {};
          for (int k = 0; k < n; ++k) {
            const float* p = &src_row[size_t(idx[k]) * CH];
            for (int q = 0; q < CH; ++q) sum[q] += wt[k] * p[q];
          }
          for (int q = 0; q < CH; ++q) h_row[size_t(x) * CH + q] = sum[q];
        }
        loaded = u.row;
      }
      float* a = &acc[size_t(u.local) * row_floats];
      const float* hr = h_row.data();
      const float weight = u.weight;
      // Pixel by pixel so that the channel loop becomes one vector operation.
      for (int x = 0; x < w; ++x)
        for (int q = 0; q < CH; ++q) a[x * CH + q] += weight * hr[x * CH + q];
    }
    // Rows are stored only after all contributions are in, because the loop above runs in source
    // order and may add to any row of the chunk up to its end.
    for (int y = y0; y < y1; ++y)
      _store_row<CH>(&acc[size_t(y - y0) * row_floats], out_bits + y * out_stride, w);
  });
  return out;
}

QImage _resize_separable(const QImage& image, int w, int h, ImageOps::Interpolation f) {
  return _channels(image.format()) == 4 ? _resize_separable<4>(image, w, h, f)
                                        : _resize_separable<1>(image, w, h, f);
}

QImage _resize_nearest(const QImage& image, int w, int h) {
  QImage out = _allocate(w, h, image.format());
  if (out.isNull()) return out;
  // Rows are written through one pointer: scanLine() is not safe to call from several threads.
  uchar* const out_bits = out.bits();
  const qsizetype out_stride = out.bytesPerLine();
  const int sw = image.width(), sh = image.height(), bpp = _channels(image.format());
  std::vector<int> xs(static_cast<size_t>(w));
  // The source pixel under the centre of destination pixel x, in integers. From 5 pixels to 2 this
  // picks 5 / 4 = 1 and 15 / 4 = 3. Since 2 * x + 1 is less than 2 * w, the result stays below sw.
  for (int x = 0; x < w; ++x) xs[x] = int((qint64(2 * x + 1) * sw) / (qint64(2) * w));
  _for_rows(h, qint64(w) * bpp, [&](int y0, int y1) {
    // Starts afresh in each chunk, so a chunk's first row is computed and never copied from the
    // row above, which another thread may still be writing.
    int previous = -1;
    for (int y = y0; y < y1; ++y) {
      const int sy = int((qint64(2 * y + 1) * sh) / (qint64(2) * h));
      uchar* d = out_bits + y * out_stride;
      if (sy == previous) {  // enlarging: the row above is the same
        std::memcpy(d, d - out_stride, size_t(w) * bpp);
        continue;
      }
      previous = sy;
      const uchar* s = image.constScanLine(sy);
      if (bpp == 4) {
        for (int x = 0; x < w; ++x) std::memcpy(d + x * 4, s + xs[x] * 4, 4);
      } else {
        for (int x = 0; x < w; ++x) d[x] = s[xs[x]];
      }
    }
  });
  return out;
}

// A mipmap level: level 0 reads the image's bytes (premultiplied on the fly), the others are
// premultiplied floats, so no float copy of the full-size image is made.
struct _Level {
  int w = 0, h = 0;
  // Set for level 0 only; the pixels are borrowed, so the image must outlive the level, and px
  // stays empty. When null, px holds w * h * CH floats, and _fetch chooses by this pointer.
  const QImage* image = nullptr;
  std::vector<float> px;
};

template <int CH>
inline void _fetch(const _Level& l, int x, int y, float* out) {
  if (!l.image) {
    std::memcpy(out, &l.px[(size_t(y) * l.w + x) * CH], sizeof(float) * CH);
    return;
  }
  _load_row<CH>(l.image->constScanLine(y) + size_t(x) * CH, out, 1);
}

// The next level: sides halved (at least 1), each pixel the mean of its 2x2 block.
template <int CH>
_Level _half(const _Level& in) {
  // A width of 5 becomes 2 and reads columns 0 to 3. A side of 1 stays 1, and the clamping below
  // reads its single pixel twice, so the mean still has four terms.
  _Level o{std::max(1, in.w / 2), std::max(1, in.h / 2), nullptr, {}};
  o.px.resize(size_t(o.w) * o.h * CH);
  _for_rows(o.h, qint64(o.w) * CH * 16, [&](int r0, int r1) {
    for (int y = r0; y < r1; ++y) {
      const int y0 = std::min(2 * y, in.h - 1), y1 = std::min(2 * y + 1, in.h - 1);
      for (int x = 0; x < o.w; ++x) {
        const int x0 = std::min(2 * x, in.w - 1), x1 = std::min(2 * x + 1, in.w - 1);
        float q[4][CH];
        _fetch<CH>(in, x0, y0, q[0]);
        _fetch<CH>(in, x1, y0, q[1]);
        _fetch<CH>(in, x0, y1, q[2]);
        _fetch<CH>(in, x1, y1, q[3]);
        float* d = &o.px[(size_t(y) * o.w + x) * CH];
        for (int c = 0; c < CH; ++c) d[c] = 0.25f * (q[0][c] + q[1][c] + q[2][c] + q[3][c]);
      }
    }
  });
  return o;
}

// Shrinks by mixing the two mipmap levels around log2 of the stronger reduction of both axes. From
// 1000 pixels to 300 the reduction is 3.33 and its log2 1.74, so about 26% comes from the level of
// 500 pixels and 74% from the level of 250. Without any reduction it is plain bilinear.
template <int CH>
QImage _resize_trilinear(const QImage& image, int w, int h) {
  const double shrink = std::max(double(image.width()) / w, double(image.height()) / h);
  if (shrink <= 1.0) return _resize_separable<CH>(image, w, h, ImageOps::Interpolation::BILINEAR);
  QImage out = _allocate(w, h, image.format());
  if (out.isNull()) return out;
  uchar* const out_bits = out.bits();
  const qsizetype out_stride = out.bytesPerLine();
  const double lod = std::log2(shrink);
  int level = int(std::floor(lod));
  float frac = float(lod - level);
  const int needed = level + (frac > 0.0f ? 1 : 0);
  std::vector<_Level> levels;
  levels.push_back({image.width(), image.height(), &image, {}});
  while (int(levels.size()) <= needed && (levels.back().w > 1 || levels.back().h > 1)) {
    levels.push_back(_half<CH>(levels.back()));
    // A level is dropped as soon as the next one has been built from it, unless it is sampled
    // later. Level 0 owns no floats and is left alone.
    if (levels.size() > 2 && int(levels.size()) - 2 < level)
      levels[levels.size() - 2].px = {};  // not sampled
  }
  const int last = int(levels.size()) - 1;
  // Halving rounds down, so the chain can reach 1x1 early: a width of 5 shrunk to 1 asks for
  // levels 2 and 3, but the sides go 5, 2, 1 and end at level 2. The last level is then used
  // alone, so level + 1 is not read.
  if (level >= last) {
    level = last;
    frac = 0.0f;
  }
  const int used = frac > 0.0f ? 2 : 1;
  _Taps tx[2], ty[2];
  // The taps use each level's real size, so an axis that shrinks less than the other is
  // interpolated up again. From 800x100 to 100x100, level 3 is 100x12 and its height is enlarged.
  for (int i = 0; i < used; ++i) {
    tx[i] = _make_taps(levels[level + i].w, w, ImageOps::Interpolation::BILINEAR);
    ty[i] = _make_taps(levels[level + i].h, h, ImageOps::Interpolation::BILINEAR);
  }
  const float mix[2] = {1.0f - frac, frac};
  _for_rows(h, qint64(w) * CH * 8 * used, [&](int y0, int y1) {
    std::vector<float> row(size_t(w) * CH);
    for (int y = y0; y < y1; ++y) {
      std::fill(row.begin(), row.end(), 0.0f);
      for (int i = 0; i < used; ++i) {
        const _Level& l = levels[level + i];
        for (int x = 0; x < w; ++x) {
          float* acc = &row[size_t(x) * CH];
          for (int ky = 0; ky < ty[i].count; ++ky) {
            const size_t iy = size_t(y) * ty[i].count + ky;
            for (int kx = 0; kx < tx[i].count; ++kx) {
              const size_t ix = size_t(x) * tx[i].count + kx;
              // The two mix factors add up to 1, as do the weights along each axis, so a flat area
              // keeps its value.
              const float wt = mix[i] * ty[i].weight[iy] * tx[i].weight[ix];
              float p[CH];
              _fetch<CH>(l, tx[i].index[ix], ty[i].index[iy], p);
              for (int c = 0; c < CH; ++c) acc[c] += wt * p[c];
            }
          }
        }
      }
      _store_row<CH>(row.data(), out_bits + y * out_stride, w);
    }
  });
  return out;
}

QImage _resize_trilinear(const QImage& image, int w, int h) {
  return _channels(image.format()) == 4 ? _resize_trilinear<4>(image, w, h)
                                        : _resize_trilinear<1>(image, w, h);
}

}  // namespace

namespace ImageOps {

bool is_valid_size(int width, int height) {
  return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE;
}

bool is_single_channel(QImage::Format format) {
  return format == QImage::Format_Grayscale8 || format == QImage::Format_Alpha8;
}

bool is_supported(const QImage& image) {
  return !image.isNull() && (image.format() == QImage::Format_RGBA8888 || is_single_channel(image.format()));
}

// QImage leaves new pixels uninitialised, so they are cleared here: transparent for RGBA8888 and
// Alpha8, black for Grayscale8.
QImage create(int width, int height, QImage::Format format) {
  if (!is_valid_size(width, height) || (format != QImage::Format_RGBA8888 && !is_single_channel(format)))
    return QImage();
  QImage image(width, height, format);
  if (!image.isNull()) image.fill(0);
  return image;
}

bool blit_rect(QImage& dst, const QImage& src, const QRect& src_rect, const QPoint& dst_pos) {
  return _blit(dst, src, nullptr, src_rect, dst_pos, _Op::COPY);
}

bool blit_rect_mask(QImage& dst, const QImage& src, const QImage& mask, const QRect& src_rect,
                    const QPoint& dst_pos) {
  return _blit(dst, src, &mask, src_rect, dst_pos, _Op::COPY);
}

// On Grayscale8 images this acts exactly like blit_rect, because _blit turns the operation into a
// copy.
bool blend_rect(QImage& dst, const QImage& src, const QRect& src_rect, const QPoint& dst_pos) {
  return _blit(dst, src, nullptr, src_rect, dst_pos, _Op::BLEND);
}

bool blend_rect_mask(QImage& dst, const QImage& src, const QImage& mask, const QRect& src_rect,
                     const QPoint& dst_pos) {
  return _blit(dst, src, &mask, src_rect, dst_pos, _Op::BLEND);
}

bool fill(QImage& image, const Color& color) { return fill_rect(image, image.rect(), color); }

bool fill_rect(QImage& image, const QRect& rect, const Color& color) {
  if (!is_supported(image)) return false;
  // An empty rectangle is replaced first because QRect's intersection treats a negative size as
  // the mirrored rectangle, which could then fill an area.
  const QRect r = rect.isEmpty() ? QRect() : rect.intersected(image.rect());
  if (r.isEmpty()) return true;
  const QImage::Format format = image.format();
  const uint32_t px = _pixel_bytes(color);
  // Alpha8 takes only the colour's alpha, and Grayscale8 only its brightness, ignoring alpha.
  const uint8_t byte =
      format == QImage::Format_Alpha8 ? color.a8() : _gray8(color.r8(), color.g8(), color.b8());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    uchar* d = image.scanLine(y);
    if (format == QImage::Format_RGBA8888) {
      for (int x = r.left(); x <= r.right(); ++x) std::memcpy(d + x * 4, &px, 4);
    } else {
      std::memset(d + r.left(), byte, size_t(r.width()));
    }
  }
  return true;
}

QRect get_used_rect(const QImage& image) { return get_used_rect(image, image.rect()); }

// A pixel is used when its last byte is not zero: alpha for RGBA, the value itself otherwise, so
// black counts as unused in Grayscale8. The result is in image coordinates, not relative to area,
// and is a null rectangle when nothing is used.
QRect get_used_rect(const QImage& image, const QRect& area) {
  if (!is_supported(image)) return QRect();
  const QRect a = area & image.rect();
  if (a.isEmpty()) return QRect();
  const int x0 = a.left(), x1 = a.right(), bpp = _channels(image.format()), off = bpp - 1;
  auto row_bounds = [&](int y, int& first, int& last) {
    last = -1;
    const uchar* p = image.constScanLine(y) + off;
    first = -1;
    for (int x = x0; x <= x1; ++x)
      if (p[x * bpp]) {
        first = x;
        break;
      }
    if (first < 0) return false;
    for (int x = x1; x >= first; --x)
      if (p[x * bpp]) {
        last = x;
        break;
      }
    return true;
  };
  // With used pixels at (3, 1), (1, 2) and (7, 4), the scan from the top sets left = right = 3,
  // the scan from the bottom moves right to 7, and row 2 then moves left to 1. The result spans
  // columns 1 to 7 and rows 1 to 4.
  int top = -1, left = x1 + 1, right = -1;
  for (int y = a.top(); y <= a.bottom() && top < 0; ++y) {
    int f = 0, l = 0;
    if (row_bounds(y, f, l)) {
      top = y;
      left = f;
      right = l;
    }
  }
  if (top < 0) return QRect();
  int bottom = top;
  // Stops short of top, which is already counted; if no lower row is used, the result is one row
  // high.
  for (int y = a.bottom(); y > top; --y) {
    int f = 0, l = 0;
    if (row_bounds(y, f, l)) {
      bottom = y;
      left = std::min(left, f);
      right = std::max(right, l);
      break;
    }
  }
  // Rows in between only need looking at outside the columns already known to be used.
  for (int y = top + 1; y < bottom; ++y) {
    const uchar* p = image.constScanLine(y) + off;
    for (int x = x0; x < left; ++x)
      if (p[x * bpp]) {
        left = x;
        break;
      }
    for (int x = x1; x > right; --x)
      if (p[x * bpp]) {
        right = x;
        break;
      }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Images that are null or in an unsupported format count as invisible too. Otherwise the scan ends
// at the first nonzero last byte.
bool is_invisible(const QImage& image) {
  if (!is_supported(image)) return true;
  const int w = image.width(), bpp = _channels(image.format()), off = bpp - 1;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* p = image.constScanLine(y) + off;
    for (int x = 0; x < w; ++x)
      if (p[x * bpp]) return false;
  }
  return true;
}

// Keeps the top-left corner. A size larger than the image is allowed, and the added area keeps the
// zeros from create().
QImage crop(const QImage& image, int width, int height) {
  if (!is_supported(image)) return QImage();
  QImage out = create(width, height, image.format());
  if (out.isNull()) return out;
  blit_rect(out, image, image.rect(), QPoint(0, 0));
  return out;
}

QImage flip_x(const QImage& image) {
  if (!is_supported(image)) return QImage();
  const int w = image.width();
  return _remap(image, w, image.height(),
                [w](int y, qsizetype stride, int bpp, qsizetype& start, qsizetype& step) {
                  start = y * stride + qsizetype(w - 1) * bpp;
                  step = -bpp;
                });
}

QImage flip_y(const QImage& image) {
  if (!is_supported(image)) return QImage();
  QImage out = _allocate(image.width(), image.height(), image.format());
  if (out.isNull()) return out;
  // Only the pixel bytes are copied, not the padding that QImage may add to align its rows.
  const size_t bytes = size_t(image.width()) * _channels(image.format());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(out.scanLine(y), image.constScanLine(image.height() - 1 - y), bytes);
  return out;
}

// The output has the sides swapped. Clockwise, a 3x2 source gives a 2x3 result whose first pixel
// is the source's bottom-left one, (0, 1); each output row walks one source column upwards.
QImage rotate_90(const QImage& image, bool clockwise) {
  if (!is_supported(image)) return QImage();
  const int w = image.width(), h = image.height();
  return _remap(image, h, w, [=](int y, qsizetype stride, int bpp, qsizetype& start, qsizetype& step) {
    if (clockwise) {  // dst(x, y) = src(y, h - 1 - x)
      start = qsizetype(h - 1) * stride + qsizetype(y) * bpp;
      step = -stride;
    } else {  // dst(x, y) = src(w - 1 - y, x)
      start = qsizetype(w - 1 - y) * bpp;
      step = stride;
    }
  });
}

QImage rotate_180(const QImage& image) {
  if (!is_supported(image)) return QImage();
  const int w = image.width(), h = image.height();
  return _remap(image, w, h, [=](int y, qsizetype stride, int bpp, qsizetype& start, qsizetype& step) {
    start = qsizetype(h - 1 - y) * stride + qsizetype(w - 1) * bpp;
    step = -bpp;
  });
}

QImage resize(const QImage& image, int width, int height, Interpolation interpolation) {
  if (!is_supported(image) || !is_valid_size(width, height)) return QImage();
  // A deep copy at equal size avoids the rounding of a trip through premultiplied floats and keeps
  // the colour of transparent pixels.
  if (width == image.width() && height == image.height()) return image.copy();
  switch (interpolation) {
    case Interpolation::NEAREST:
      return _resize_nearest(image, width, height);
    case Interpolation::TRILINEAR:
      return _resize_trilinear(image, width, height);
    // BILINEAR, CUBIC and LANCZOS share the separable path; _kernel tells them apart.
    default:
      return _resize_separable(image, width, height, interpolation);
  }
}

QImage convert(const QImage& image, QImage::Format format) {
  if (image.isNull() || (format != QImage::Format_RGBA8888 && !is_single_channel(format))) return QImage();
  if (!is_valid_size(image.width(), image.height())) return QImage();
  if (!is_supported(image)) {
    // Other formats go through RGBA8888 first. The inner call then finds a supported format, so
    // the recursion is one level deep.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return rgba.isNull() ? QImage() : convert(rgba, format);
  }
  const QImage::Format from = image.format();
  if (from == format) return image.copy();
  QImage out = _allocate(image.width(), image.height(), format);
  if (out.isNull()) return out;
  const int w = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const uchar* s = image.constScanLine(y);
    uchar* d = out.scanLine(y);
    // Between the one-channel formats the bytes are kept and only their meaning changes:
    // brightness 80 becomes alpha 80, and the reverse.
    if (is_single_channel(from) && is_single_channel(format)) {
      std::memcpy(d, s, size_t(w));
    } else if (from == QImage::Format_RGBA8888) {
      for (int x = 0; x < w; ++x, s += 4)
        d[x] = format == QImage::Format_Alpha8 ? s[3] : _gray8(s[0], s[1], s[2]);
    } else {
      const bool gray = from == QImage::Format_Grayscale8;
      for (int x = 0; x < w; ++x, d += 4) {
        // Gray becomes an opaque pixel with three equal channels; alpha becomes white with that
        // alpha.
        const uint8_t v = gray ? s[x] : 255;
        d[0] = d[1] = d[2] = v;
        d[3] = gray ? 255 : s[x];
      }
    }
  }
  return out;
}

}  // namespace ImageOps
