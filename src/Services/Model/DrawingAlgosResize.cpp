/*
 * Resizes images, either with the filters of ImageOps or with the pixel-art methods Scale3x,
 * cleanEdge and OmniScale. resize_image converts to RGBA8888, picks the method by the
 * interpolation number and converts back to the source format; a null image reports null input, a
 * bad size, an unknown method or a failed step. The ImageExtended overload wraps that result and
 * turns a null image into a null pointer, on which scale_project relies to stop.
 */
#include <cmath>

#include "Classes/ImageExtended.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/Model/DrawingAlgosKernels.h"

namespace k = drawing_algos_kernels;

// A tolerance of 0 still accepts colours equal up to float rounding, by the first test. Alpha
// counts like the other channels.
bool DrawingAlgos::similar_colors(const Color& c1, const Color& c2, float tol) {
  if (c1.is_equal_approx(c2)) return true;
  if (tol == 0.0f) return false;
  return std::fabs(c1.r - c2.r) <= tol && std::fabs(c1.g - c2.g) <= tol && std::fabs(c1.b - c2.b) <= tol &&
         std::fabs(c1.a - c2.a) <= tol;
}

QImage DrawingAlgos::scale_3x(const QImage& sprite_in, float tol) {
  if (sprite_in.isNull()) return QImage();
  const int w = sprite_in.width(), h = sprite_in.height();
  // The tripled sides are compared in 64 bits first; one over the limit is passed as 0, which
  // valid_size rejects, so 3 * w is not computed in int where it could overflow.
  if (!k::valid_size(3 * qint64(w) > k::MAX_SIDE ? 0 : 3 * w, 3 * qint64(h) > k::MAX_SIDE ? 0 : 3 * h)) {
    return QImage();
  }
  const QImage sprite = k::to_rgba(sprite_in);
  QImage out(3 * w, 3 * h, QImage::Format_RGBA8888);
  if (out.isNull()) return out;
  const int levels = k::tolerance_levels(tol);
  k::for_rows(h, qint64(w) * 9, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // Source row y owns output rows 3y to 3y + 2, so bands of source rows never write to the
      // same line.
      uint8_t* rows[3] = {out.scanLine(3 * y), out.scanLine(3 * y + 1), out.scanLine(3 * y + 2)};
      for (int x = 0; x < w; ++x) {
        // Outside the image the nearest border pixel is used, so at x = 0 the left neighbour d is
        // e itself.
        const uint8_t* a = k::px_clamped(sprite, x - 1, y - 1);
        const uint8_t* b = k::px_clamped(sprite, x, y - 1);
        const uint8_t* c = k::px_clamped(sprite, x + 1, y - 1);
        const uint8_t* d = k::px_clamped(sprite, x - 1, y);
        const uint8_t* e = k::px(sprite, x, y);
        const uint8_t* f = k::px_clamped(sprite, x + 1, y);
        const uint8_t* g = k::px_clamped(sprite, x - 1, y + 1);
        const uint8_t* hh = k::px_clamped(sprite, x, y + 1);
        const uint8_t* i = k::px_clamped(sprite, x + 1, y + 1);
        for (int n = 0; n < 9; ++n) {
          const uint8_t* v = k::scale3x_sub(n, a, b, c, d, e, f, g, hh, i, levels);
          // n runs row by row through the block: n = 5 goes to its row 1, column 2, counted from
          // 0.
          std::memcpy(rows[n / 3] + 4 * (3 * x + n % 3), v, 4);
        }
      }
    }
  });
  if (sprite_in.format() == QImage::Format_RGBA8888) return out;
  return out.convertToFormat(sprite_in.format());
}

namespace {

// Passes of Scale3x for an enlargement: the fewest n with 3^n at least the factor, as long as the
// intermediate image stays within the image size limit.
int _scale3x_passes(QSize from, int width, int height) {
  const double factor = std::max(double(width) / from.width(), double(height) / from.height());
  int n = 0;
  double reach = 1.0;
  qint64 w = from.width(), h = from.height();
  // The small margin stops rounding from adding a pass. From 16 to 100 pixels the factor is 6.25,
  // so two passes reach 9; a reduction takes none.
  while (reach < factor - 1e-9 && 3 * w <= k::MAX_SIDE && 3 * h <= k::MAX_SIDE) {
    reach *= 3.0;
    w *= 3;
    h *= 3;
    ++n;
  }
  return n;
}

// The scaling of the pixel-art programs: the source laid over the whole target.
QTransform _stretch(QSize from, int width, int height) {
  // Maps target to source, the direction render_affine samples in: 16 to 64 pixels gives a scale
  // of 0.25.
  return QTransform::fromScale(double(from.width()) / width, double(from.height()) / height);
}

}  // namespace

QImage DrawingAlgos::resize_image(const QImage& image, int width, int height, int interpolation) {
  if (image.isNull() || !k::valid_size(width, height)) return QImage();
  const QImage src = k::to_rgba(image);
  QImage out;
  switch (interpolation) {
    case Interpolation::NEAREST:
    case Interpolation::BILINEAR:
    case Interpolation::CUBIC:
    case Interpolation::TRILINEAR:
    case Interpolation::LANCZOS:
      // The image container's own filters keep its numbering.
      out = ImageOps::resize(src, width, height, ImageOps::Interpolation(interpolation));
      break;
    case Interpolation::SCALE3X: {
      out = src;
      for (int n = _scale3x_passes(src.size(), width, height); n > 0; --n) out = scale_3x(out);
      // The passes enlarge by a power of three, so this brings the result to the requested size,
      // such as 144 down to 100 for a source of 16.
      out = ImageOps::resize(out, width, height, ImageOps::Interpolation::NEAREST);
      break;
    }
    case Interpolation::CLEANEDGE:
      out = clean_edge(src, width, height, _stretch(src.size(), width, height));
      break;
    case Interpolation::OMNISCALE:
      out = omniscale(src, width, height, _stretch(src.size(), width, height));
      break;
    default:
      return QImage();
  }
  if (out.isNull() || image.format() == QImage::Format_RGBA8888) return out;
  return out.convertToFormat(image.format());
}

std::shared_ptr<ImageExtended> DrawingAlgos::resize_image(const ImageExtended& image, int width, int height,
                                                          int interpolation) {
  QImage pixels = resize_image(image.image, width, height, interpolation);
  if (pixels.isNull()) return nullptr;
  auto result = std::make_shared<ImageExtended>();
  result->is_indexed = image.is_indexed;
  result->has_mipmaps = image.has_mipmaps;
  result->select_palette(QString(), false);
  result->image = pixels;
  // Called once the new pixels are in place, so that this and the size notification see the new
  // image.
  result->mark_changed();
  result->on_size_changed();
  return result;
}
