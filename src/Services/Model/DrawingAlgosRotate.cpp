#include <QPoint>
#include <QVector2D>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Classes/ImageExtended.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/Model/DrawingAlgosKernels.h"

namespace k = drawing_algos_kernels;

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
// similar_colors' default tolerance, used by the rotations built on the Scale3x rules.
constexpr float ROTXEL_TOLERANCE = 0.392157f;

double _wrap_angle(double angle) {
  double a = std::fmod(angle, TAU);
  return a < 0 ? a + TAU : a;
}

bool _approx(double a, double b) {
  return std::fabs(a - b) <= std::max(1e-5, 1e-5 * std::max(std::fabs(a), std::fabs(b)));
}

enum class Special { NONE, IDENTITY, HALF_TURN, QUARTER_TURN };

Special _special_angle(double angle) {
  const double a = _wrap_angle(angle);
  if (_approx(a, 0.0) || _approx(a, TAU)) return Special::IDENTITY;
  if (_approx(a, std::numbers::pi)) return Special::HALF_TURN;
  if (_approx(a, std::numbers::pi / 2) || _approx(a, 3 * std::numbers::pi / 2)) return Special::QUARTER_TURN;
  return Special::NONE;
}

// Kernels below work on RGBA8888; other formats go there and back.
void _store(QImage& image, const QImage& rgba) {
  image = image.format() == QImage::Format_RGBA8888 ? rgba : rgba.convertToFormat(image.format());
}

// The half turn about the image's own centre.
void _rotate_180(QImage& image) { _store(image, ImageOps::rotate_180(k::to_rgba(image))); }

// The turns every pixel-art rotation takes exactly: none, a half turn (about the image's centre)
// and quarter turns (nearest neighbour is exact there). True when the angle was one of them.
bool _rotate_exact_case(QImage& sprite, double angle, const QPointF& pivot) {
  switch (_special_angle(angle)) {
    case Special::IDENTITY:
      return true;
    case Special::QUARTER_TURN:
      DrawingAlgos::nn_rotate(sprite, angle, pivot);
      return true;
    case Special::HALF_TURN:
      _rotate_180(sprite);
      return true;
    case Special::NONE:
      break;
  }
  return false;
}

// The pivot as callers pass it: Vector2 (QVector2D), Vector2i (QPoint) or QPointF.
QPointF _pivot_from(const QVariant& v, QPointF fallback) {
  QPointF p = fallback;
  switch (v.metaType().id()) {
    case QMetaType::QVector2D:
      p = v.value<QVector2D>().toPointF();
      break;
    case QMetaType::QPoint:
      p = QPointF(v.toPoint());
      break;
    case QMetaType::QPointF:
      p = v.toPointF();
      break;
    default:
      break;
  }
  // A pivot not computed yet (infinite) would send every sample to NaN coordinates.
  return std::isfinite(p.x()) && std::isfinite(p.y()) ? p : fallback;
}

}  // namespace

bool DrawingAlgos::type_is_shader(int algorithm) { return algorithm >= 0 && algorithm <= 3; }

QRectF DrawingAlgos::get_transformed_bounds(const QSizeF& image_size, const QTransform& transform) {
  const QPointF corners[4] = {transform.map(QPointF(0, 0)), transform.map(QPointF(image_size.width(), 0)),
                              transform.map(QPointF(0, image_size.height())),
                              transform.map(QPointF(image_size.width(), image_size.height()))};
  double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
  for (const QPointF& c : corners) {
    x0 = std::min(x0, c.x());
    x1 = std::max(x1, c.x());
    y0 = std::min(y0, c.y());
    y1 = std::max(y1, c.y());
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QTransform DrawingAlgos::transform_remove_scale(const QTransform& t) {
  auto unit = [](double x, double y) {
    const double len = std::hypot(x, y);
    return len > 0 ? std::pair(x / len, y / len) : std::pair(0.0, 0.0);
  };
  const auto [ax, ay] = unit(t.m11(), t.m12());
  const auto [bx, by] = unit(t.m21(), t.m22());
  return QTransform(ax, ay, bx, by, 0, 0);
}

void DrawingAlgos::nn_rotate(QImage& sprite, double angle, const QPointF& pivot) {
  if (sprite.isNull()) return;
  const Special special = _special_angle(angle);
  if (special == Special::IDENTITY) return;
  if (special == Special::HALF_TURN) {
    _rotate_180(sprite);
    return;
  }
  const QImage src = k::to_rgba(sprite);
  const int w = src.width(), h = src.height();
  QImage out(w, h, QImage::Format_RGBA8888);
  const double c = std::cos(angle), s = std::sin(angle), px = pivot.x(), py = pivot.y();
  // Pixel centres are turned, as in the shader ids: pixel (x, y) spans [x, x + 1) x [y, y + 1).
  k::for_rows(h, w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint32_t* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
      const double ry = y + 0.5 - py;
      for (int x = 0; x < w; ++x) {
        const double rx = x + 0.5 - px;
        const int ox = k::robust_floor(rx * c - ry * s + px), oy = k::robust_floor(rx * s + ry * c + py);
        o[x] = (ox >= 0 && ox < w && oy >= 0 && oy < h)
                   ? reinterpret_cast<const uint32_t*>(src.constScanLine(oy))[ox]
                   : 0u;
      }
    }
  });
  _store(sprite, out);
}

// Rotxel samples a virtual Scale3x enlargement without building it: each destination pixel is
// mapped to the enlarged source, where the sub-pixel it lands on (of the 3 x 3 block of a source
// pixel) is the Scale3x output of that source pixel's neighbourhood. The first of nine candidate
// positions around the pixel that falls inside is taken, which keeps border pixels from vanishing.
void DrawingAlgos::rotxel(QImage& sprite, double angle, const QPointF& pivot) {
  if (sprite.isNull()) return;
  if (_rotate_exact_case(sprite, angle, pivot)) return;
  const QImage src = k::to_rgba(sprite);
  const int w = src.width(), h = src.height();
  QImage out(w, h, QImage::Format_RGBA8888);
  const double c = std::cos(angle), s = std::sin(angle);
  // Pixel centres are turned about the pivot, as in nn_rotate, on the enlarged grid. The first
  // candidate is the turned centre itself (so a tiny angle keeps every pixel), the others lie a
  // third of a pixel further right and down.
  const double cx = 3 * pivot.x() + 1, cy = 3 * pivot.y() + 1;
  const int levels = k::tolerance_levels(ROTXEL_TOLERANCE);
  k::for_rows(h, qint64(w) * 4, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* o = out.scanLine(y);
      const double dy = 3 * (y + 0.5 - pivot.y());
      for (int x = 0; x < w; ++x) {
        const double dx = 3 * (x + 0.5 - pivot.x());
        long ox = 0, oy = 0;
        bool found = false;
        for (int kk = 0; kk < 9 && !found; ++kk) {
          const double vx = dx + (kk % 3 - 1), vy = dy + (kk / 3 - 1);
          ox = k::robust_floor(cx + vx * c - vy * s);
          oy = k::robust_floor(cy + vx * s + vy * c);
          found = ox >= 0 && ox < 3L * w && oy >= 0 && oy < 3L * h;
        }
        uint8_t* dst = o + 4 * x;
        if (!found) {
          std::memset(dst, 0, 4);
          continue;
        }
        const int sub = int(ox % 3) + 3 * int(oy % 3);
        const int sx = int(ox / 3), sy = int(oy / 3);
        if (sx <= 0 || sy <= 0 || sx >= w - 1 || sy >= h - 1) {
          std::memcpy(dst, k::px_clamped(src, sx, sy), 4);
          continue;
        }
        const uint8_t* v = k::scale3x_sub(
            sub, k::px(src, sx - 1, sy - 1), k::px(src, sx, sy - 1), k::px(src, sx + 1, sy - 1),
            k::px(src, sx - 1, sy), k::px(src, sx, sy), k::px(src, sx + 1, sy), k::px(src, sx - 1, sy + 1),
            k::px(src, sx, sy + 1), k::px(src, sx + 1, sy + 1), levels);
        std::memcpy(dst, v, 4);
      }
    }
  });
  _store(sprite, out);
}

void DrawingAlgos::fake_rotsprite(QImage& sprite, double angle, const QPointF& pivot) {
  if (sprite.isNull()) return;
  if (_rotate_exact_case(sprite, angle, pivot)) return;
  // Upscale, rotate and downscale without the enlarged images: the reduction to a third keeps the
  // middle pixel (3x + 1, 3y + 1) of every block, so only those are rotated, and the Scale3x
  // sub-pixel each lands on is worked out from the source. Same pixels, a ninth of the work, and
  // no limit from the size of the enlargement.
  const QImage src = k::to_rgba(sprite);
  const int w = src.width(), h = src.height();
  QImage out(w, h, QImage::Format_RGBA8888);
  const double c = std::cos(angle), s = std::sin(angle), px = 3 * pivot.x(), py = 3 * pivot.y();
  const int levels = k::tolerance_levels(0.196078f);
  k::for_rows(h, qint64(w) * 4, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* o = out.scanLine(y);
      const double ry = 3 * y + 1.5 - py;
      for (int x = 0; x < w; ++x) {
        const double rx = 3 * x + 1.5 - px;
        const int ox = k::robust_floor(rx * c - ry * s + px), oy = k::robust_floor(rx * s + ry * c + py);
        uint8_t* dst = o + 4 * x;
        if (ox < 0 || oy < 0 || ox >= 3 * w || oy >= 3 * h) {
          std::memset(dst, 0, 4);
          continue;
        }
        const int sx = ox / 3, sy = oy / 3;
        const uint8_t* v = k::scale3x_sub(
            ox % 3 + 3 * (oy % 3), k::px_clamped(src, sx - 1, sy - 1), k::px_clamped(src, sx, sy - 1),
            k::px_clamped(src, sx + 1, sy - 1), k::px_clamped(src, sx - 1, sy), k::px(src, sx, sy),
            k::px_clamped(src, sx + 1, sy), k::px_clamped(src, sx - 1, sy + 1),
            k::px_clamped(src, sx, sy + 1), k::px_clamped(src, sx + 1, sy + 1), levels);
        std::memcpy(dst, v, 4);
      }
    }
  });
  _store(sprite, out);
}

QImage DrawingAlgos::nearest_neighbour(const QImage& src_in, int out_w, int out_h,
                                       const QTransform& inverse) {
  if (src_in.isNull()) return QImage();
  const QImage src = k::to_rgba(src_in);
  const int w = src.width(), h = src.height();
  return k::render_affine(out_w, out_h, inverse, 1, [&](double sx, double sy, uint8_t* dst) {
    const int x = k::robust_floor(sx), y = k::robust_floor(sy);
    if (x >= 0 && y >= 0 && x < w && y < h) {
      std::memcpy(dst, k::px(src, x, y), 4);
    } else {
      std::memset(dst, 0, 4);
    }
  });
}

// SmearRotxel: Rotxel for any transform. The destination pixel centre is mapped into the source at
// three times its resolution, and the Scale3x sub-pixel it lands on gives the colour. When the
// centre falls just outside the source, the nearest of the eight positions a third of a
// destination pixel around it that falls inside is used instead: the border is smeared outwards by
// up to a third of a pixel, so thin edges of the sprite survive the rotation.
QImage DrawingAlgos::smear_rotxel(const QImage& src_in, int out_w, int out_h, const QTransform& inverse) {
  if (src_in.isNull()) return QImage();
  const QImage src = k::to_rgba(src_in);
  const int w = src.width(), h = src.height();
  const int levels = k::tolerance_levels(ROTXEL_TOLERANCE);
  // Centre first, then the sides, then the corners.
  static constexpr int ORDER[9][2] = {{0, 0},   {0, -1}, {-1, 0}, {1, 0}, {0, 1},
                                      {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  return k::render_affine(out_w, out_h, inverse, 4, [&](double sx, double sy, uint8_t* dst) {
    long vx = 0, vy = 0;
    bool found = false;
    for (const auto& m : ORDER) {
      const double ox = m[0] / 3.0, oy = m[1] / 3.0;
      vx = long(std::floor(3 * (sx + inverse.m11() * ox + inverse.m21() * oy) + 1e-9));
      vy = long(std::floor(3 * (sy + inverse.m12() * ox + inverse.m22() * oy) + 1e-9));
      if (vx >= 0 && vy >= 0 && vx < 3L * w && vy < 3L * h) {
        found = true;
        break;
      }
    }
    if (!found) {
      std::memset(dst, 0, 4);
      return;
    }
    const int x = int(vx / 3), y = int(vy / 3), sub = int(vx % 3) + 3 * int(vy % 3);
    const uint8_t* v =
        k::scale3x_sub(sub, k::px_clamped(src, x - 1, y - 1), k::px_clamped(src, x, y - 1),
                       k::px_clamped(src, x + 1, y - 1), k::px_clamped(src, x - 1, y), k::px(src, x, y),
                       k::px_clamped(src, x + 1, y), k::px_clamped(src, x - 1, y + 1),
                       k::px_clamped(src, x, y + 1), k::px_clamped(src, x + 1, y + 1), levels);
    std::memcpy(dst, v, 4);
  });
}

void DrawingAlgos::transform_image_with_algorithm(QImage& image, QVariantMap& params, int algorithm,
                                                  const QRect& used_rect) {
  if (image.isNull() || algorithm < 0 || algorithm > RotationAlgorithm::URD) return;
  const QVariant mv = params.value("transformation_matrix");
  const QTransform m = mv.canConvert<QTransform>() ? mv.value<QTransform>() : QTransform();
  const QSize size = image.size();
  const QSize out_size = used_rect.size().isEmpty() ? size : used_rect.size();
  // The centre of the image, so that quarter turns map it onto itself for odd and even sides.
  const QPointF pivot = _pivot_from(params.value("pivot"), QPointF(size.width() / 2.0, size.height() / 2.0));
  if (!type_is_shader(algorithm)) {
    const double angle = std::atan2(m.m12(), m.m11());
    if (algorithm == RotationAlgorithm::ROTXEL) {
      rotxel(image, angle, pivot);
    } else if (algorithm == RotationAlgorithm::NN) {
      nn_rotate(image, angle, pivot);
    } else {
      fake_rotsprite(image, angle, pivot);
    }
    return;
  }
  const QTransform rotation = transform_remove_scale(m);
  params["transformation_matrix"] = QVariant::fromValue(rotation);
  params["pivot"] = QVector2D(float(pivot.x() / size.width()), float(pivot.y() / size.height()));
  if (!k::valid_size(out_size.width(), out_size.height())) return;
  // Output pixel centres are laid over the source (a different output size stretches), then turned
  // about the pivot.
  const QTransform inverse = QTransform::fromScale(double(size.width()) / out_size.width(),
                                                   double(size.height()) / out_size.height()) *
                             QTransform::fromTranslate(-pivot.x(), -pivot.y()) * rotation *
                             QTransform::fromTranslate(pivot.x(), pivot.y());
  const QImage src = k::to_rgba(image);
  QImage out;
  switch (algorithm) {
    case RotationAlgorithm::CLEANEDGE:
      out = clean_edge(src, out_size.width(), out_size.height(), inverse);
      break;
    case RotationAlgorithm::OMNISCALE:
      out = omniscale(src, out_size.width(), out_size.height(), inverse);
      break;
    case RotationAlgorithm::NNS:
      out = nearest_neighbour(src, out_size.width(), out_size.height(), inverse);
      break;
    default:
      out = smear_rotxel(src, out_size.width(), out_size.height(), inverse);
      break;
  }
  if (!out.isNull()) _store(image, out);
}

void DrawingAlgos::transform_image_with_viewport(QImage& image, const QTransform& transform_matrix,
                                                 const QPointF& pivot, int algorithm,
                                                 const QRect& used_rect) {
  if (image.isNull()) return;
  const QTransform full = QTransform::fromTranslate(-pivot.x(), -pivot.y()) * transform_matrix *
                          QTransform::fromTranslate(pivot.x(), pivot.y());
  const QRectF bounds = get_transformed_bounds(QSizeF(image.size()), full);
  if (bounds.width() < 1e-9 || bounds.height() < 1e-9) return;
  const auto side = [](double v) { return std::max(2, int(std::ceil(v - 1e-6))); };
  const int rw = side(bounds.width()), rh = side(bounds.height());
  if (!k::valid_size(rw, rh)) return;
  bool invertible = false;
  const QTransform back = full.inverted(&invertible);
  const QImage src = k::to_rgba(image);
  QImage render;
  if (!invertible) {
    // A flattened image covers no pixel.
    render = QImage(rw, rh, QImage::Format_RGBA8888);
    render.fill(Qt::transparent);
  } else {
    const QTransform inverse = QTransform::fromTranslate(bounds.x(), bounds.y()) * back;
    switch (algorithm) {
      case RotationAlgorithm::CLEANEDGE:
        render = clean_edge(src, rw, rh, inverse);
        break;
      case RotationAlgorithm::OMNISCALE:
        render = omniscale(src, rw, rh, inverse);
        break;
      default:
        // The plain pass-through samples by nearest neighbour, as does the NearestNeighbour program.
        render = nearest_neighbour(src, rw, rh, inverse);
        break;
    }
  }
  if (render.isNull()) return;
  QRect region = used_rect;
  if (region.isEmpty()) {
    region = ImageOps::get_used_rect(render);
    if (region.isEmpty()) {
      image = QImage();
      return;
    }
  }
  if (!k::valid_size(region.width(), region.height())) return;
  // The usual case, a region that is the render itself, needs no copy.
  if (region == render.rect()) {
    _store(image, render);
    return;
  }
  // Parts of the region outside the render come out transparent.
  QImage cut = ImageOps::create(region.width(), region.height());
  ImageOps::blit_rect(cut, render, region, QPoint(0, 0));
  _store(image, cut);
}

void DrawingAlgos::transform_image_with_algorithm(ImageExtended& image, QVariantMap& params, int algorithm,
                                                  const QRect& used_rect) {
  transform_image_with_algorithm(image.image, params, algorithm, used_rect);
  image.mark_changed();
  image.on_size_changed();
}

void DrawingAlgos::transform_image_with_viewport(ImageExtended& image, const QTransform& transform_matrix,
                                                 const QPointF& pivot, int algorithm,
                                                 const QRect& used_rect) {
  transform_image_with_viewport(image.image, transform_matrix, pivot, algorithm, used_rect);
  image.mark_changed();
  image.on_size_changed();
}
