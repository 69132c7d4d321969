/*
 * Composites layer stacks on the CPU. The frame calls turn layers into slice images with a
 * SliceBlend beside them, and blend_slices_over mixes these row by row in a premultiplied
 * accumulator before laying the result over the target. Slice images come from _displayed_image,
 * which runs effects behind a per-cel cache, or from _blend_group, which recurses into nested
 * groups and caches one result per group. Both also return a DisplayKey that names the content, so
 * an outer cache key is built from inner keys without reading pixels. The effect cache has no
 * lock, hence the test in can_blend_frames_concurrently before frames run in parallel.
 */
#include <QDebug>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/Curve.h"
#include "Platform/GpuContext.h"
#include "Platform/Gradient.h"
#include "Services/Model/BlendModes.h"
#include "Services/Model/DrawingAlgos.h"

DrawingAlgos::DrawingAlgos() : _cache_guard(std::make_unique<QObject>()) {}
// Defined here, where ShaderImageEffect is a complete type, because the unique_ptr member has to
// delete it.
DrawingAlgos::~DrawingAlgos() = default;

namespace {

constexpr int kPassThrough = BaseLayer::PASS_THROUGH;
constexpr int kErase = BaseLayer::ERASE;

// 8-bit channel -> 0..1, exact for every value.
struct UnitTable {
  std::array<double, 256> v;
  UnitTable() {
    for (int i = 0; i < 256; ++i) v[size_t(i)] = i / 255.0;
  }
};
const UnitTable kUnit;

// Rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128. The negated test also sends NaN to 0,
// where a plain v <= 0.0 would let it through to the cast.
inline uchar to8(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return 255;
  return uchar(v * 255.0 + 0.5);
}

// One slice prepared for the rows: where its pixels are and how it is drawn.
struct Slice {
  const uchar* bits = nullptr;
  qsizetype bpl = 0;
  int w = 0, h = 0;
  // Output position of the slice's top-left pixel: output column x reads source column x - dx.
  int dx = 0, dy = 0;
  double opacity = 0.0;
  int mode = 0;
  bool clip = false;
  int base = -1;  // slice whose alpha clips this one
  // Settled once for the whole slice, so the row loop can skip it without testing image, opacity
  // and base again.
  bool drawn = false;
  // The source pixel row for output row y, or null when the slice has none there.
  const uchar* row(int y) const {
    const int sy = y - dy;
    if (!bits || sy < 0 || sy >= h) return nullptr;
    return bits + sy * bpl;
  }
};

// Blends one source row into the premultiplied accumulator over columns [x0, x1).
// MODE is fixed at compile time so that the mode's formula inlines into the loop.
template <int MODE>
void blend_row(double* acc, const uchar* src, int dx, const uchar* base_row, int base_dx, double base_opacity,
               double opacity, int x0, int x1) {
  const double* u = kUnit.v.data();
  // Nothing in the loop checks bounds: the caller has already cut [x0, x1) to the columns of the
  // slice and, when clipping, to those of its base.
  for (int x = x0; x < x1; ++x) {
    const uchar* p = src + 4 * (x - dx);
    if (p[3] == 0) continue;
    double as = u[p[3]] * opacity;
    if (base_row) {
      // Clipping multiplies by the base's own alpha and opacity, not by what the accumulator
      // holds, so slices drawn between the two don't widen the mask. An opaque pixel over base
      // alpha 128 at base opacity 0.5 gets 0.502 * 0.5 = 0.251.
      const uchar ba = base_row[4 * (x - base_dx) + 3];
      if (ba == 0) continue;
      as *= u[ba] * base_opacity;
    }
    double* d = acc + 4 * x;
    if constexpr (MODE == kErase) {
      // The accumulator is premultiplied, so scaling all four values lowers the coverage and
      // leaves the hue alone. The eraser's own colour plays no part: as = 0.25 keeps 75 percent of
      // what is there.
      const double keep = 1.0 - as;
      d[0] *= keep;
      d[1] *= keep;
      d[2] *= keep;
      d[3] *= keep;
    } else if constexpr (MODE == BaseLayer::NORMAL) {
      // B(b, s) = s, so the mixing terms collapse to source-over.
      if (as >= 1.0) {
        // Writing the table values and an alpha of exactly 1.0 lets later modes on this pixel take
        // the ab == 1.0 branch.
        d[0] = u[p[0]];
        d[1] = u[p[1]];
        d[2] = u[p[2]];
        d[3] = 1.0;
      } else {
        const double keep = 1.0 - as;
        // The source is straight alpha and is premultiplied by as here; the accumulator's share is
        // premultiplied already and needs only the factor keep.
        d[0] = u[p[0]] * as + d[0] * keep;
        d[1] = u[p[1]] * as + d[1] * keep;
        d[2] = u[p[2]] * as + d[2] * keep;
        d[3] = as + d[3] * keep;
      }
    } else {
      const double ab = d[3];
      const BlendModes::Rgb s{u[p[0]], u[p[1]], u[p[2]]};
      const double keep = 1.0 - as;
      // With no backdrop there is no colour to mix with, so the source is stored as it is. This
      // also keeps the division by ab below away from zero.
      if (ab <= 0.0) {
        d[0] = s[0] * as;
        d[1] = s[1] * as;
        d[2] = s[2] * as;
        d[3] = as;
        continue;
      }
      if (ab == 1.0) {
        // The common opaque backdrop, with the same arithmetic less what is exact by itself: a
        // division by one, the product by one, and the source-only term, +0.
        const BlendModes::Rgb m = BlendModes::mix(MODE, BlendModes::Rgb{d[0], d[1], d[2]}, s);
        d[0] = (0.0 + as * m[0]) + keep * d[0];
        d[1] = (0.0 + as * m[1]) + keep * d[1];
        d[2] = (0.0 + as * m[2]) + keep * d[2];
        d[3] = as + keep;
        continue;
      }
      // mix takes straight colours on both sides, so the backdrop is divided by its alpha first.
      const BlendModes::Rgb b{d[0] / ab, d[1] / ab, d[2] / ab};
      const BlendModes::Rgb m = BlendModes::mix(MODE, b, s);
      // The pixel splits into source alone, overlap and remaining backdrop, and the mode's formula
      // acts on the overlap alone. With as = ab = 0.5, source alone and overlap weigh 0.25 each,
      // the backdrop keeps half of its 0.5, and the alpha becomes 0.75.
      const double only_src = as * (1.0 - ab);
      const double both = as * ab;
      d[0] = only_src * s[0] + both * m[0] + keep * d[0];
      d[1] = only_src * s[1] + both * m[1] + keep * d[1];
      d[2] = only_src * s[2] + both * m[2] + keep * d[2];
      d[3] = as + ab * keep;
    }
  }
}

using RowFn = void (*)(double*, const uchar*, int, const uchar*, int, double, double, int, int);

template <int... M>
constexpr std::array<RowFn, sizeof...(M)> make_row_table(std::integer_sequence<int, M...>) {
  return {&blend_row<M>...};
}
// Entry i is blend_row<i>, so a mode number is also its index. The mode is looked up once per
// slice and row, not per pixel.
constexpr auto kRowTable = make_row_table(std::make_integer_sequence<int, BlendModes::COUNT>());

RowFn row_function(int mode) {
  if (mode < 0 || mode >= BlendModes::COUNT) return kRowTable[0];  // PASS_THROUGH and unknown: NORMAL
  return kRowTable[size_t(mode)];
}

// Runs body(first_row, end_row) over [0, rows) on the thread pool in bands; small jobs inline.
// On a pool thread (frames composited in parallel) the bands run inline too: waiting there for
// bands queued behind the other busy pool threads would deadlock the pool.
template <class Body>
void for_rows(int rows, qint64 work, const Body& body) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = std::max(1, pool->maxThreadCount());
  // Work is counted in pixels times drawn slices: a 256 x 256 area with one slice is 65536 and
  // goes to the pool, one row less stays inline.
  if (rows <= 1 || threads == 1 || work < (1 << 16) || pool->contains(QThread::currentThread())) {
    body(0, rows);
    return;
  }
  // Up to four bands per thread, so a thread that gets cheap rows can take another band instead of
  // idling.
  const int bands = std::min(rows, threads * 4);
  std::vector<std::pair<int, int>> ranges;
  ranges.reserve(size_t(bands));
  for (int i = 0; i < bands; ++i) {
    // Neighbouring bands use the same formula for their common edge, so no row is lost or done
    // twice. With 20 rows in 8 bands the edges are 0, 2, 5, 7, 10, 12, 15, 17, 20. The 64-bit
    // product can't overflow.
    const int a = int(qint64(rows) * i / bands);
    const int b = int(qint64(rows) * (i + 1) / bands);
    if (b > a) ranges.emplace_back(a, b);
  }
  // The call returns after the last band has finished, which is what allows body to capture the
  // caller's locals by reference.
  QtConcurrent::blockingMap(ranges, [&body](const std::pair<int, int>& r) { body(r.first, r.second); });
}

// Keys are raw bytes in the machine's order, meant for comparison in memory. Each value takes
// eight bytes, so neighbouring fields can't run into each other.
void append_number(QByteArray& key, quint64 v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }
void append_real(QByteArray& key, double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

void append_blend(QByteArray& key, const DrawingAlgos::SliceBlend& b) {
  // Going through qint64 keeps the sign of a negative mode. append_blend covers the whole
  // SliceBlend: a field added there has to be added here too, or a group would keep showing its
  // cached image after that field changes.
  append_number(key, quint64(qint64(b.blend_mode)));
  append_real(key, b.opacity);
  append_number(key, quint64(qint64(b.offset.x())));
  append_number(key, quint64(qint64(b.offset.y())));
  append_number(key, (b.clipping_mask ? 1 : 0) | (b.blended_by_ancestor ? 2 : 0));
}

// Compares by address and gives -1 for a frame that doesn't belong to the project.
int frame_index_of(const Project& project, const Frame* frame) {
  for (int i = 0; i < project.frames.size(); ++i) {
    if (project.frames[i].get() == frame) return i;
  }
  return -1;
}

// Gives null for a frame or layer index out of range, so callers can pass -1 or a stale index. The
// shared pointer keeps the cel alive while the caller uses it.
std::shared_ptr<BaseCel> cel_of(const Project& project, int frame, int layer) {
  if (frame < 0 || frame >= project.frames.size()) return nullptr;
  const auto& cels = project.frames[frame]->cels;
  if (layer < 0 || layer >= cels.size()) return nullptr;
  return cels[layer];
}

}  // namespace

// ===== The kernel =====

void DrawingAlgos::blend_slices_over(QImage& target, QPoint origin, const QList<QImage>& slices,
                                     const QList<SliceBlend>& blends, QSize size) {
  if (target.isNull() || size.isEmpty()) return;
  // The kernel below handles RGBA8888 alone; other targets go through a converted copy, and the
  // second call takes the direct path.
  if (target.format() != QImage::Format_RGBA8888) {
    const QImage::Format format = target.format();
    QImage work = target.convertToFormat(QImage::Format_RGBA8888);
    blend_slices_over(work, origin, slices, blends, size);
    target = work.convertToFormat(format);
    return;
  }
  // The shorter list decides; surplus images or blends are ignored.
  const int count = int(std::min(slices.size(), blends.size()));
  // Slice stores bare pointers into pixel data, so the images, converted or merely shared, have to
  // stay referenced here until the rows are done.
  std::vector<QImage> held(static_cast<size_t>(count));
  std::vector<Slice> prepared(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    Slice& s = prepared[size_t(k)];
    const SliceBlend& b = blends[k];
    s.mode = b.blend_mode;
    // NaN would pass through std::clamp unchanged, so a non-finite opacity is turned into 0 first
    // and the slice isn't drawn.
    s.opacity = std::clamp(std::isfinite(b.opacity) ? b.opacity : 0.0, 0.0, 1.0);
    s.clip = b.clipping_mask;
    s.dx = b.offset.x();
    s.dy = b.offset.y();
    const QImage& img = slices[k];
    if (!img.isNull()) {
      held[size_t(k)] =
          img.format() == QImage::Format_RGBA8888 ? img : img.convertToFormat(QImage::Format_RGBA8888);
      const QImage& h = held[size_t(k)];
      s.bits = h.constBits();
      s.bpl = h.bytesPerLine();
      s.w = h.width();
      s.h = h.height();
    }
    if (s.clip) {
      // Clipping masks are stepped over, so in a stack of normal, clip, clip both masks get slice
      // 0 as their base. The nearest match is final even when it is hidden.
      for (int j = k - 1; j >= 0; --j) {
        if (blends[j].clipping_mask || blends[j].blend_mode == kPassThrough) continue;
        if (blends[j].blended_by_ancestor != b.blended_by_ancestor) continue;
        s.base = j;
        break;
      }
    }
  }
  for (Slice& s : prepared) {
    s.drawn = s.bits && s.opacity > 0.0;
    if (s.drawn && s.clip) {
      const Slice* base = s.base >= 0 ? &prepared[size_t(s.base)] : nullptr;
      // A base without pixels or with zero opacity takes its clipping masks out with it; they
      // don't move on to a lower slice.
      s.drawn = base && base->bits && base->opacity > 0.0;
    }
  }

  // Only the part of the composite that lands inside the target is computed.
  const int y_begin = std::max(0, -origin.y());
  const int y_end = std::min(size.height(), target.height() - origin.y());
  const int x_begin = std::max(0, -origin.x());
  const int x_end = std::min(size.width(), target.width() - origin.x());
  if (y_begin >= y_end || x_begin >= x_end) return;
  int drawn = 0;
  for (const Slice& s : prepared) drawn += s.drawn ? 1 : 0;
  // Leaving before bits() spares the target a needless deep copy when its data is shared.
  if (drawn == 0) return;

  // bits() detaches the target now, before the bands start writing. A slice that shared its data
  // with the target keeps the old pixels through held.
  uchar* out_bits = target.bits();
  const qsizetype out_bpl = target.bytesPerLine();
  const int width = size.width();
  const qint64 work = qint64(y_end - y_begin) * (x_end - x_begin) * drawn;
  for_rows(y_end - y_begin, work, [&](int first, int end) {
    // One accumulator per band, so threads share no writable buffer. It spans the full width so
    // that composite x indexes it directly, though only [x_begin, x_end) is cleared and used.
    std::vector<double> acc(size_t(width) * 4);
    for (int r = first; r < end; ++r) {
      const int y = y_begin + r;
      std::fill(acc.begin() + 4 * x_begin, acc.begin() + 4 * x_end, 0.0);
      // List order is drawing order: the accumulator holds everything below the current slice,
      // which the modes take as their backdrop.
      for (const Slice& s : prepared) {
        if (!s.drawn) continue;
        const uchar* src = s.row(y);
        if (!src) continue;
        int x0 = std::max(x_begin, s.dx);
        int x1 = std::min(x_end, s.dx + s.w);
        const uchar* base_row = nullptr;
        int base_dx = 0;
        double base_opacity = 1.0;
        if (s.clip) {
          const Slice& base = prepared[size_t(s.base)];
          base_row = base.row(y);
          // Where the base has no row, the mask shows nothing. A null base_row passed on to
          // blend_row would mean "not clipped" and draw it in full.
          if (!base_row) continue;
          base_dx = base.dx;
          base_opacity = base.opacity;
          // blend_row reads the base's alpha without a bounds check, so the columns are cut to the
          // base as well as to the slice.
          x0 = std::max(x0, base.dx);
          x1 = std::min(x1, base.dx + base.w);
        }
        if (x0 >= x1) continue;
        row_function(s.mode)(acc.data(), src, s.dx, base_row, base_dx, base_opacity, s.opacity, x0, x1);
      }
      // Straight-alpha "over" of the composite onto the target row.
      uchar* out = out_bits + (y + origin.y()) * out_bpl + 4 * origin.x();
      const double* u = kUnit.v.data();
      for (int x = x_begin; x < x_end; ++x) {
        const double* c = acc.data() + 4 * x;
        const double fa = c[3];
        if (fa <= 0.0) continue;
        uchar* t = out + 4 * x;
        // If the composite is opaque or the target pixel is empty, the result is the composite
        // alone, converted back to straight alpha. Colour left in a target pixel of alpha 0
        // doesn't bleed in.
        if (fa >= 1.0 || t[3] == 0) {
          t[0] = to8(c[0] / fa);
          t[1] = to8(c[1] / fa);
          t[2] = to8(c[2] / fa);
          t[3] = to8(fa);
          continue;
        }
        // below is the target's remaining share. Half coverage over an opaque pixel gives below =
        // 0.5 and ra = 1; over alpha 128 it gives 0.251 and 0.751. Dividing by ra turns the
        // premultiplied sum back into straight colour.
        const double below = u[t[3]] * (1.0 - fa);
        const double ra = fa + below;
        t[0] = to8((c[0] + u[t[0]] * below) / ra);
        t[1] = to8((c[1] + u[t[1]] * below) / ra);
        t[2] = to8((c[2] + u[t[2]] * below) / ra);
        t[3] = to8(ra);
      }
    }
  });
}

QImage DrawingAlgos::blend_slices(const QList<QImage>& slices, const QList<SliceBlend>& blends, QSize size) {
  // Negative sides become 0, which gives a null image; the fill and the blend then do nothing and
  // that null image is returned.
  QImage result(size.expandedTo(QSize(0, 0)), QImage::Format_RGBA8888);
  result.fill(Qt::transparent);
  blend_slices_over(result, QPoint(0, 0), slices, blends, size);
  return result;
}

QImage DrawingAlgos::blend_slices(const QList<QImage>& slices, const QImage& metadata, bool origin_x_positive,
                                  bool origin_y_positive) {
  // The first slice with pixels sets the output size and also scales the stored offsets, so the
  // metadata must have been written with that same size. Without such a slice the result is null.
  QSize size;
  for (const QImage& s : slices) {
    if (!s.isNull()) {
      size = s.size();
      break;
    }
  }
  if (size.isEmpty()) return QImage();
  return blend_slices(slices, read_layer_metadata_image(metadata, size, origin_x_positive, origin_y_positive),
                      size);
}

// ===== Metadata columns =====

DrawingAlgos::SliceBlend DrawingAlgos::layer_slice_blend(const BaseLayer& layer, const BaseCel& cel,
                                                         bool include) {
  SliceBlend b;
  b.blend_mode = layer.blend_mode;
  // A hidden or excluded layer gets opacity 0 rather than losing its entry: clipping masks above
  // still find it as their base and vanish with it.
  b.opacity = include && layer.is_visible_in_hierarchy() ? cel.get_final_opacity(layer) : 0.0;
  b.clipping_mask = layer.clipping_mask;
  b.blended_by_ancestor = layer.is_blended_by_ancestor();
  return b;
}

QImage DrawingAlgos::new_layer_metadata_image(int count, bool with_offsets) {
  QImage image(std::max(count, 0), 4, with_offsets ? QImage::Format_RGBA32FPx4 : QImage::Format_Grayscale8);
  image.fill(0);
  return image;
}

namespace {

// The levels 0, 0.2, 0.6 and 1.0 fall on the 8-bit values 0, 51, 153 and 255, so they survive a
// Grayscale8 image exactly.
double row3_value(bool clipping, bool ancestor) {
  if (clipping && ancestor) return DrawingAlgos::CLIPPING_AND_ANCESTOR_MARKER;
  if (ancestor) return DrawingAlgos::ANCESTOR_MARKER;
  return clipping ? DrawingAlgos::CLIPPING_MARKER : 0.0;
}

// Writes one value into red (and optionally green) of a metadata pixel.
void write_metadata(QImage& image, int x, int y, double red, double green = 0.0, bool set_green = false) {
  switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      // Byte formats clamp and round: an opacity of 0.5 is stored as 128 and read back as 0.502.
      // The float format below stores the value unclamped.
      image.scanLine(y)[x] = uchar(std::lround(std::clamp(red, 0.0, 1.0) * 255.0));
      break;
    case QImage::Format_RGBA32FPx4: {
      float* p = reinterpret_cast<float*>(image.scanLine(y)) + 4 * x;
      p[0] = float(red);
      if (set_green) p[1] = float(green);
      break;
    }
    case QImage::Format_RGBA8888: {
      uchar* p = image.scanLine(y) + 4 * x;
      p[0] = uchar(std::lround(std::clamp(red, 0.0, 1.0) * 255.0));
      if (set_green) p[1] = uchar(std::lround(std::clamp(green, 0.0, 1.0) * 255.0));
      break;
    }
    default:
      qWarning().noquote() << "Layer metadata image: unsupported pixel format" << image.format();
  }
}

std::pair<double, double> read_metadata(const QImage& image, int x, int y) {
  switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      return {image.constScanLine(y)[x] / 255.0, 0.0};
    case QImage::Format_RGBA32FPx4: {
      const float* p = reinterpret_cast<const float*>(image.constScanLine(y)) + 4 * x;
      return {p[0], p[1]};
    }
    case QImage::Format_RGBA8888: {
      const uchar* p = image.constScanLine(y) + 4 * x;
      return {p[0] / 255.0, p[1] / 255.0};
    }
    // An unsupported format reads as zeros, so the decoded opacity is 0 and nothing is drawn.
    default:
      return {0.0, 0.0};
  }
}

}  // namespace

void DrawingAlgos::set_layer_metadata_image(const BaseLayer& layer, const BaseCel& cel, QImage& image,
                                            int index, bool include) {
  if (index < 0 || index >= image.width() || image.height() < 4) return;
  const SliceBlend b = layer_slice_blend(layer, cel, include);
  // Dividing by 255 makes the byte in an 8-bit image equal to the mode number, and the reader
  // multiplies by 255 to get it back.
  write_metadata(image, index, 0, b.blend_mode / 255.0);
  write_metadata(image, index, 1, b.opacity);
  write_metadata(image, index, 3, row3_value(b.clipping_mask, b.blended_by_ancestor));
}

void DrawingAlgos::set_layer_metadata_offset(QImage& image, int index, QPoint offset, QSize image_size) {
  if (index < 0 || index >= image.width() || image.height() < 4 || image_size.isEmpty()) return;
  // Only the magnitude is stored, as a fraction of the image size; the direction has to reach the
  // reader through its two flags.
  write_metadata(image, index, 2, std::abs(offset.x()) / double(image_size.width()),
                 std::abs(offset.y()) / double(image_size.height()), true);
}

QList<DrawingAlgos::SliceBlend> DrawingAlgos::read_layer_metadata_image(const QImage& metadata,
                                                                        QSize image_size,
                                                                        bool origin_x_positive,
                                                                        bool origin_y_positive) {
  QList<SliceBlend> blends;
  // A metadata image with too few rows decodes to no columns, and the kernel then draws nothing.
  if (metadata.height() < 4) return blends;
  blends.reserve(metadata.width());
  for (int k = 0; k < metadata.width(); ++k) {
    SliceBlend b;
    b.blend_mode = int(std::lround(read_metadata(metadata, k, 0).first * 255.0));
    b.opacity = read_metadata(metadata, k, 1).first;
    const auto [ox, oy] = read_metadata(metadata, k, 2);
    // For width 64 a shift of -12 is stored as 0.1875; times 64 that is 12, and a false flag makes
    // it -12. The flags apply to all columns alike, so shifts within one image share their
    // direction.
    b.offset = QPoint(int(std::lround(ox * image_size.width())) * (origin_x_positive ? 1 : -1),
                      int(std::lround(oy * image_size.height())) * (origin_y_positive ? 1 : -1));
    const double marker = read_metadata(metadata, k, 3).first;
    // The limits lie between the stored levels: 0.2 means ancestor alone, 0.6 both, 1.0 clipping
    // alone, which the upper limit of 0.8 keeps from counting as ancestor.
    b.clipping_mask = marker > 0.4;
    b.blended_by_ancestor = marker > 0.1 && marker < 0.8;
    blends.append(b);
  }
  return blends;
}

// ===== Frames =====

void DrawingAlgos::blend_layers(QImage& image, const Frame* frame, QPoint origin, Project* project,
                                bool only_selected_cels, bool only_selected_layers) {
  if (!project || !frame || image.isNull()) return;
  const int frame_index = frame_index_of(*project, frame);
  if (frame_index < 0) return;
  QSet<int> selected_layers;
  // The pairs are (frame, layer). Only the layer is kept, so only_selected_layers accepts a layer
  // that is selected in some other frame, while only_selected_cels needs the exact pair.
  for (const QPoint& pair : project->selected_cels) selected_layers.insert(pair.y());
  const auto wanted = [&](int l) {
    bool include = project->layers[l]->is_visible_in_hierarchy();
    if (only_selected_cels) include = include && project->selected_cels.contains(QPoint(frame_index, l));
    if (only_selected_layers) include = include && selected_layers.contains(l);
    return include;
  };
  _blend_layers_where(image, frame_index, origin, project, wanted, only_selected_cels || only_selected_layers,
                      false);
}

QImage DrawingAlgos::blend_layer_list(Project* project, int frame_index, const QList<int>& layers,
                                      bool hidden_as_shown) {
  if (!project || frame_index < 0 || frame_index >= project->frames.size()) return {};
  QImage image(project->size(), QImage::Format_RGBA8888);
  image.fill(0);
  // Only membership counts: duplicates collapse, and the drawing order comes from the project, not
  // from the order of the list.
  const QSet<int> listed(layers.begin(), layers.end());
  const auto wanted = [&](int l) {
    return listed.contains(l) && (hidden_as_shown || project->layers[l]->is_visible_in_hierarchy());
  };
  _blend_layers_where(image, frame_index, QPoint(0, 0), project, wanted, true, hidden_as_shown);
  return image;
}

void DrawingAlgos::_blend_layers_where(QImage& image, int frame_index, QPoint origin, Project* project,
                                       const std::function<bool(int)>& wanted_layer, bool subset,
                                       bool hidden_as_shown) {
  // The order is this frame's own: the project's ordered_layers belongs to its other readers.
  const QList<int> order = project->layer_order(frame_index);

  const int count = int(project->layers.size());
  std::vector<char> wanted(static_cast<size_t>(count), 0);
  for (int l = 0; l < count; ++l) wanted[size_t(l)] = wanted_layer(l);
  // wanted stays as it was asked while included is narrowed. With an outer blending group, an
  // inner one and a child all wanted in a subset, only the outer group stays included and draws
  // the other two.
  std::vector<char> included = wanted;
  for (int l = 0; l < count; ++l) {
    BaseLayer* layer = project->layers[l].get();
    if (!included[size_t(l)] || !layer->is_blended_by_ancestor()) continue;
    if (!subset) {
      included[size_t(l)] = false;  // it reaches the frame through its group
      continue;
    }
    // Drawn once only: through a blending ancestor that is drawn too, else by itself.
    for (BaseLayer* a : layer->get_ancestors()) {
      // The ancestor's index is checked to lead back to the same layer before it is used to look
      // up wanted.
      if (a->blend_mode != BaseLayer::PASS_THROUGH && a->index >= 0 && a->index < count &&
          project->layers[a->index].get() == a && wanted[size_t(a->index)]) {
        included[size_t(l)] = false;
        break;
      }
    }
  }

  DrawingAlgos& algos = instance();
  QList<QImage> slices;
  QList<SliceBlend> blends;
  for (int l : order) {
    if (l < 0 || l >= count) continue;
    BaseLayer* layer = project->layers[l].get();
    const auto cel = cel_of(*project, frame_index, l);
    if (!cel) {
      // A layer without a cel here still gets an entry with opacity 0, so clipping masks above it
      // keep it as their base instead of attaching to a lower layer.
      slices.append(QImage());
      blends.append(SliceBlend{layer->blend_mode, 0.0, QPoint(), layer->clipping_mask,
                               layer->is_blended_by_ancestor()});
      continue;
    }
    const bool include = included[size_t(l)];
    blends.append(layer_slice_blend(*layer, *cel, include));
    // Flattening everything counts hidden layers as shown.
    if (include && hidden_as_shown) blends.last().opacity = cel->get_final_opacity(*layer);
    QImage slice;
    // Excluded layers keep a null slice, which spares their effects and group blends.
    if (include) {
      DisplayKey key;
      // A blending group supplies the composite of its children. A PASS_THROUGH group takes the
      // other path, where it yields an image only if effects draw one.
      if (auto* group = qobject_cast<GroupLayer*>(layer); group && group->is_blender()) {
        slice = algos._blend_group(*group, frame_index, QPoint(0, 0), true, key, hidden_as_shown);
      } else {
        slice = algos._displayed_image(*layer, cel.get(), project, frame_index, true, key);
      }
    }
    slices.append(slice);
  }
  blend_slices_over(image, origin, slices, blends, project->size());
}

void DrawingAlgos::blend_layers_headless(QImage& image, Project* project, BaseLayer* layer, BaseCel* cel,
                                         QPoint origin) {
  if (!project || !layer || !cel || image.isNull()) return;
  int frame_index = -1;
  // The frame gives the effects their time values and tells a group which children's cels to
  // composite. For a cel found in no frame, a blending group contributes nothing.
  for (int f = 0; f < project->frames.size() && frame_index < 0; ++f) {
    for (const auto& c : project->frames[f]->cels) {
      if (c.get() == cel) {
        frame_index = f;
        break;
      }
    }
  }
  DrawingAlgos& algos = instance();
  DisplayKey key;
  QImage slice;
  if (auto* group = qobject_cast<GroupLayer*>(layer); group && group->is_blender()) {
    if (frame_index >= 0) slice = algos._blend_group(*group, frame_index, QPoint(0, 0), true, key);
  } else {
    slice = algos._displayed_image(*layer, cel, project, frame_index, true, key);
  }
  SliceBlend b = layer_slice_blend(*layer, *cel, true);
  // Replaces the opacity from layer_slice_blend, which is 0 for a hidden layer: here the caller
  // has already decided that the layer is shown.
  b.opacity = cel->get_final_opacity(*layer);
  b.clipping_mask = false;  // alone, there is nothing to clip to
  // The pixels already in `image` are the backdrop the layer's mode mixes with: they go into the
  // compositor as the bottom slice, so the result is that of blend_layers over a merged stack.
  const QSize size = project->size();
  const QImage rgba =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  // QImage::copy fills what lies outside the image with transparent pixels, so the backdrop has
  // the full project size and lines up with the slice at (0, 0).
  const QImage backdrop = rgba.copy(QRect(origin, size));
  SliceBlend below;
  below.opacity = 1.0;
  QImage result = blend_slices({backdrop, slice}, {below, b}, size);
  // Copied, not laid over: the result already holds the backdrop.
  QImage out = rgba;
  const QRect area = QRect(origin, size).intersected(out.rect());
  // Only the overlap is written back. If project and image don't meet, the area is empty, its
  // bottom lies above its top, and the loop doesn't run.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::memcpy(out.scanLine(y) + 4 * area.left(),
                result.constScanLine(y - origin.y()) + 4 * (area.left() - origin.x()),
                size_t(area.width()) * 4);
  }
  image = image.format() == QImage::Format_RGBA8888 ? out : out.convertToFormat(image.format());
}

QImage DrawingAlgos::_displayed_image(BaseLayer& layer, BaseCel* cel, Project* project, int frame,
                                      bool apply_effects, DisplayKey& key, const QImage* override_image,
                                      const DisplayKey* override_key, bool override_indexed) {
  // The source: the override, else the cel's own image.
  QImage source;
  bool indexed = override_indexed;
  if (override_image) {
    source = *override_image;
    key = override_key ? *override_key : DisplayKey{override_image, quint64(override_image->cacheKey()), 0};
  } else {
    // A group or audio cel has no pixels of its own.
    const auto img = cel && !qobject_cast<GroupLayer*>(&layer) ? cel->get_image() : nullptr;
    if (img) {
      source = img->image;
      indexed = img->is_indexed;
      // The key joins the image's identity, its revision and the QImage's cache key, so it changes
      // on a counted edit as well as when the pixel data is swapped.
      key = DisplayKey{img.get(), img->revision(), quint64(img->image.cacheKey())};
    } else {
      key = DisplayKey{&layer, 0, 0};
    }
  }
  // Switching effects off on a layer also shuts out those it would take from its PASS_THROUGH
  // ancestors. The key still names the plain source here.
  if (!apply_effects || !layer.effects_enabled) return source;

  // The passes: the layer's own enabled effects, then those of its PASS_THROUGH ancestors.
  QList<LayerEffect*> own, chain;
  for (const auto& e : layer.effects) {
    if (e && e->enabled && e->shader) own.append(e.get());
  }
  chain = own;
  for (BaseLayer* a : layer.get_ancestors()) {
    // The climb ends at the first blending ancestor, because _blend_group applies that group's
    // effects to its finished composite; adding them here would run them twice.
    if (a->blend_mode != BaseLayer::PASS_THROUGH) break;
    if (!a->effects_enabled) continue;
    for (const auto& e : a->effects) {
      if (e && e->enabled && e->shader) chain.append(e.get());
    }
  }
  if (chain.isEmpty()) return source;

  if (project && cel && frame >= 0 && frame < project->frames.size()) {
    const double time = project->frames[frame]->position_in_seconds(*project);
    // These values are written into the effect itself and compared later as part of params, so a
    // cel shown at another time is rendered anew. The ancestors' effects don't receive them.
    for (LayerEffect* e : own) {
      e->params["KVL_time"] = time;
      e->params["KVL_frame_index"] = qint64(frame);
      e->params["KVL_layer_index"] = qint64(layer.index);
    }
  }
  if (source.isNull()) {
    // A cel without pixels of its own (a PASS_THROUGH group's) lets its effects draw on empty.
    const QSize size = project ? project->size() : QSize();
    if (size.isEmpty()) return source;
    source = QImage(size, QImage::Format_RGBA8888);
    source.fill(Qt::transparent);
  }

  QByteArray effect_key;
  append_number(effect_key, quint64(reinterpret_cast<quintptr>(key.id)));
  append_number(effect_key, key.a);
  append_number(effect_key, key.b);
  append_number(effect_key, indexed ? 1 : 0);
  QList<QVariantMap> params;
  for (LayerEffect* e : chain) {
    append_number(effect_key, quint64(reinterpret_cast<quintptr>(e)));
    append_number(effect_key, quint64(reinterpret_cast<quintptr>(e->shader.get())));
    // Shared curves and gradients are edited in place: their revisions tell the change.
    for (const QVariant& v : e->params) {
      if (v.metaType() == QMetaType::fromType<std::shared_ptr<Curve>>()) {
        if (const auto c = v.value<std::shared_ptr<Curve>>()) append_number(effect_key, c->revision());
      } else if (v.metaType() == QMetaType::fromType<std::shared_ptr<Gradient>>()) {
        if (const auto g = v.value<std::shared_ptr<Gradient>>()) append_number(effect_key, g->revision());
      }
    }
  }
  // Parameter values are compared as values, after the key bytes.
  for (LayerEffect* e : chain) params.append(e->params);

  auto it = cel ? _effect_cache.find(cel) : _effect_cache.end();
  if (it != _effect_cache.end() && it->key == effect_key && it->params == params &&
      it->image.size() == source.size()) {
    // A hit returns the token of the stored render. An unchanged cel thus keeps its identity, and
    // the cached groups above it stay valid. The last field tells the kinds of result apart.
    key = DisplayKey{cel, it->token, 1};
    return it->image;
  }

  // Nothing is cached here and key still describes the source, so the effects will be rendered
  // once a context is available.
  if (!_effects_available()) return source;
  ImageExtended work;
  work.copy_from_custom(source, indexed);
  // The passes run on a copy, each on the output of the one before. A pass that fails leaves the
  // image alone and the chain goes on.
  for (LayerEffect* e : chain) _run_effect(work, *e);
  const QImage result = work.image;
  if (cel) {
    // Connected once per cel. Forgetting a destroyed cel also prevents a new one at the same
    // address from inheriting its entry.
    if (!_watched_cels.contains(cel)) {
      _watched_cels.insert(cel);
      QObject::connect(cel, &QObject::destroyed, _cache_guard.get(), [this, cel] {
        _effect_cache.remove(cel);
        _watched_cels.remove(cel);
      });
    }
    // Trimming comes before the entry is looked up, since removing entries from the hash would
    // invalidate a reference into it.
    _trim_effect_cache(cel, result.sizeInBytes());
    EffectCacheEntry& entry = _effect_cache[cel];
    entry.key = effect_key;
    entry.image = result;
    entry.params = params;
    entry.token = ++_token_counter;
    key = DisplayKey{cel, entry.token, 1};
  } else {
    // Without a cel there is nothing to store the result under. The fresh token makes an enclosing
    // group's key differ each time, so that group is blended again.
    key = DisplayKey{nullptr, ++_token_counter, 2};
  }
  return result;
}

std::shared_ptr<ImageExtended> DrawingAlgos::display_effects(
    BaseLayer& layer, BaseCel* cel, const std::shared_ptr<ImageExtended>& image_override) {
  Project* project = layer.project.data();
  std::shared_ptr<ImageExtended> source =
      image_override ? image_override : (cel ? cel->get_image() : nullptr);
  auto copy = std::make_shared<ImageExtended>();
  if (source) copy->has_mipmaps = source->has_mipmaps;
  int frame = -1;
  if (project && cel) {
    for (int f = 0; f < project->frames.size() && frame < 0; ++f) {
      for (const auto& c : project->frames[f]->cels) {
        if (c.get() == cel) {
          frame = f;
          break;
        }
      }
    }
  }
  DisplayKey key;
  QImage shown;
  if (image_override) {
    // The override is keyed by its own identity, so it can't be mistaken for a render of the cel's
    // image, although both use the cel's single cache entry.
    const DisplayKey source_key{image_override.get(), image_override->revision(),
                                quint64(image_override->image.cacheKey())};
    shown = _displayed_image(layer, cel, project, frame, true, key, &image_override->image, &source_key,
                             image_override->is_indexed);
  } else {
    shown = _displayed_image(layer, cel, project, frame, true, key);
  }
  // A group or audio cel shows its own (transparent) image when nothing draws into it.
  if (shown.isNull() && source) shown = source->image;
  copy->copy_from_custom(shown, source && source->is_indexed);
  return copy;
}

// ===== Group blending =====

QImage DrawingAlgos::_blend_group(GroupLayer& group, int frame, QPoint origin, bool apply_effects,
                                  DisplayKey& key, bool hidden_as_shown) {
  Project* project = group.project;
  if (!project) return QImage();
  const QSize size = project->size();
  const bool indexed = project->is_indexed();
  QImage transparent(size, QImage::Format_RGBA8888);
  transparent.fill(Qt::transparent);
  // Stands for the empty result and remains in force when the walk below finds nothing to draw.
  key = DisplayKey{&group, 0, 3};
  if (!group.has_children()) return transparent;

  QList<QImage> slices;
  QList<SliceBlend> blends;
  QByteArray blend_key;
  // Width in the upper half, height in the lower: 64 x 32 becomes 64 * 2^32 + 32.
  append_number(blend_key, quint64(size.width()) << 32 | quint64(size.height()));
  append_number(blend_key, (indexed ? 1 : 0) | (apply_effects ? 2 : 0) | (origin.x() > 0 ? 4 : 0) |
                               (origin.y() > 0 ? 8 : 0));
  std::function<void(BaseLayer*)> walk = [&](BaseLayer* parent) {
    for (BaseLayer* child : parent->get_children(false)) {
      auto* child_group = qobject_cast<GroupLayer*>(child);
      // Children of a PASS_THROUGH group join this group's list as if they were its own, so their
      // modes mix with the slices below them here. Effects of the skipped group reach them through
      // the ancestor chain in _displayed_image.
      if (child_group && !child_group->is_blender()) {
        walk(child_group);
        continue;
      }
      const auto cel = cel_of(*project, frame, child->index);
      if (!cel) continue;
      DisplayKey child_key;
      QImage image;
      SliceBlend b = layer_slice_blend(*child, *cel, true);
      // Undoes the 0 that layer_slice_blend gives a hidden child.
      if (hidden_as_shown) b.opacity = cel->get_final_opacity(*child);
      if (child_group) {
        image = _blend_group(*child_group, frame, origin, apply_effects, child_key, hidden_as_shown);
      } else {
        image = _displayed_image(*child, cel.get(), project, frame, apply_effects, child_key);
        // The move preview shifts selected cels only. Nested groups aren't shifted themselves;
        // origin is handed down to them instead.
        if (origin != QPoint(0, 0) && project->selected_cels.contains(QPoint(frame, child->index))) {
          b.offset = origin;
        }
      }
      slices.append(image);
      blends.append(b);
      // The child's key stands in for its pixels. For a nested group it carries that group's
      // token, so a change deep inside alters the keys of all blending groups around it.
      append_number(blend_key, quint64(reinterpret_cast<quintptr>(child_key.id)));
      append_number(blend_key, child_key.a);
      append_number(blend_key, child_key.b);
      append_blend(blend_key, b);
    }
  };
  walk(&group);
  if (slices.isEmpty()) return transparent;

  // The lock covers the cache only: frames blended at the same time compute their own results
  // and the last one stays cached. The result and its token are taken under the lock, since
  // another frame may replace the entry right after.
  QImage blended;
  // Zero means no hit: the counter is incremented before use, so real tokens begin at 1.
  quint64 token = 0;
  if (!hidden_as_shown) {
    std::lock_guard<std::mutex> lock(_group_cache_mutex);
    const GroupBlendCache& cache = group.blend_cache;
    if (cache.key == blend_key && cache.image.size() == size) {
      blended = cache.image;
      token = cache.token;
    }
  }
  if (!token) {
    blended = blend_slices(slices, blends, size);
    // Mapping comes before storing, so a cache hit returns the mapped image and the work isn't
    // repeated.
    if (indexed) {
      ImageExtended mapped;
      mapped.copy_from_custom(blended, true);
      blended = mapped.image;
    }
    token = ++_token_counter;
    if (!hidden_as_shown) {
      std::lock_guard<std::mutex> lock(_group_cache_mutex);
      GroupBlendCache& cache = group.blend_cache;
      cache.key = blend_key;
      cache.image = blended;
      cache.token = token;
      ++cache.render_count;
    }
  }
  key = DisplayKey{&group, token, 4};
  if (!apply_effects) return blended;
  const auto group_cel = cel_of(*project, frame, group.index);
  const DisplayKey blended_key = key;
  // The group's effects run on the composite and are cached under the group's cel, with the blend
  // token as the source's identity. While the token holds, neither step is repeated. If the group
  // has no cel in this frame, the effect result isn't cached.
  return _displayed_image(group, group_cel.get(), project, frame, true, key, &blended, &blended_key, indexed);
}

bool DrawingAlgos::can_blend_frames_concurrently(const Project& project) {
  // 3D cels render from a snapshot of their scene that only the main thread can make.
  for (const auto& frame : project.frames) {
    for (const auto& cel : frame->cels) {
      // This test has a side effect: it has each 3D cel prepare its snapshot, so it must run on
      // the main thread before any worker starts.
      if (auto* scene = dynamic_cast<Cel3D*>(cel.get()); scene && !scene->prepare_snapshot()) return false;
    }
  }
  // Groups are in this list too, so effects inherited from an ancestor are covered. Visibility
  // isn't considered: an enabled effect on a hidden layer also gives false.
  for (const auto& layer : project.layers) {
    if (!layer || !layer->effects_enabled) continue;
    for (const auto& e : layer->effects) {
      if (e && e->enabled && e->shader) return false;
    }
  }
  return true;
}

std::shared_ptr<ImageExtended> DrawingAlgos::blend_children(GroupLayer& group, int frame, QPoint origin,
                                                            bool apply_effects) {
  // The key matters only to enclosing blends and is dropped here. A group without a project gives
  // a null image, which is passed on as not indexed.
  DisplayKey key;
  const QImage image = _blend_group(group, frame, origin, apply_effects, key);
  auto result = std::make_shared<ImageExtended>();
  Project* project = group.project;
  result->copy_from_custom(image, project && project->is_indexed());
  return result;
}
