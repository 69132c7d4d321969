#include "Classes/SelectionMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uchar SELECTED = 255;

// Runs body(begin, end) over [0, count) in contiguous chunks on several threads once the work is
// large enough to pay for them.
template <class Body>
void _parallel(int count, int64_t work, Body&& body) {
  const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = work < (int64_t(1) << 18) ? 1 : std::min({hardware, count, 16});
  if (threads <= 1) {
    if (count > 0) body(0, count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(size_t(threads - 1));
  const int chunk = (count + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const int begin = t * chunk;
    const int end = std::min(count, begin + chunk);
    if (begin < end) pool.emplace_back([&body, begin, end] { body(begin, end); });
  }
  body(0, std::min(count, chunk));
  for (std::thread& thread : pool) thread.join();
}

QImage _blank(QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return QImage();
  QImage image(size, QImage::Format_Grayscale8);
  if (!image.isNull()) image.fill(0);
  return image;
}

// Copies `src_rect` of `src` to `dst` at `dst_pos`, clipped to both images.
void _blit(QImage& dst, const QImage& src, QRect src_rect, QPoint dst_pos) {
  src_rect = src_rect.intersected(src.rect());
  if (src_rect.isEmpty()) return;
  // Source and target stay aligned while the target is clipped.
  const QPoint shift = dst_pos - src_rect.topLeft();
  const QRect target = src_rect.translated(shift).intersected(dst.rect());
  if (target.isEmpty()) return;
  for (int y = target.top(); y <= target.bottom(); ++y)
    std::memcpy(dst.scanLine(y) + target.left(),
                src.constScanLine(y - shift.y()) + (target.left() - shift.x()), size_t(target.width()));
}

}  // namespace

SelectionMap::SelectionMap(QSize size) : _image(_blank(size)) {}

SelectionMap::SelectionMap(const QImage& image) { set_image(image); }

void SelectionMap::set_image(const QImage& image) {
  _image =
      image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

bool SelectionMap::is_empty() const {
  for (int y = 0; y < _image.height(); ++y) {
    const uchar* row = _image.constScanLine(y);
    for (int x = 0; x < _image.width(); ++x)
      if (row[x]) return false;
  }
  return true;
}

QRect SelectionMap::get_used_rect() const {
  const int w = _image.width();
  const int h = _image.height();
  int top = -1, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y) {
    const uchar* row = _image.constScanLine(y);
    int first = 0;
    while (first < w && !row[first]) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (!row[last]) --last;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool SelectionMap::is_pixel_selected(QPoint pixel, bool calculate_offset, QPoint selection_offset) const {
  // The offset is the canvas position of the mask's top-left pixel, so it maps canvas to mask even
  // when the selected region does not touch the mask's top or left edge.
  if (calculate_offset) pixel -= QPoint(std::min(selection_offset.x(), 0), std::min(selection_offset.y(), 0));
  if (!_image.rect().contains(pixel)) return false;
  return _image.constScanLine(pixel.y())[pixel.x()] != 0;
}

QPoint SelectionMap::get_nearest_position(QPoint pixel, bool wrap_strokes, QSize canvas_size) const {
  if (!wrap_strokes) return QPoint(0, 0);
  const QRect used = get_used_rect();
  if (used.isEmpty()) return QPoint(0, 0);
  if (!QRect(QPoint(0, 0), canvas_size).contains(pixel)) return QPoint(0, 0);
  // Each repetition is the used rectangle's content placed at (x, y); test the one mask pixel that
  // would land on `pixel` instead of building the repetition.
  for (const int x : {used.x() - used.width(), used.x(), used.x() + used.width()}) {
    for (const int y : {used.y() - used.height(), used.y(), used.y() + used.height()}) {
      const QPoint inside = pixel - QPoint(x, y);
      if (inside.x() < 0 || inside.y() < 0 || inside.x() >= used.width() || inside.y() >= used.height())
        continue;
      if (_image.constScanLine(used.y() + inside.y())[used.x() + inside.x()])
        return QPoint(x, y) - used.topLeft();
    }
  }
  return QPoint(0, 0);
}

QList<QPoint> SelectionMap::get_point_in_tile_mode(QPoint pixel, bool wrap_strokes) const {
  if (!wrap_strokes) return {pixel};
  const QSize used = get_used_rect().size();
  QList<QPoint> points;
  points.reserve(9);
  for (const int dx : {-used.width(), 0, used.width()})
    for (const int dy : {-used.height(), 0, used.height()}) points.append(pixel + QPoint(dx, dy));
  return points;
}

QPoint SelectionMap::get_canon_position(QPoint position, bool wrap_strokes, QSize canvas_size) const {
  if (!wrap_strokes) return position;
  return position - get_nearest_position(position, true, canvas_size);
}

void SelectionMap::select_pixel(QPoint pixel, bool select) {
  if (!_image.rect().contains(pixel)) return;
  _image.scanLine(pixel.y())[pixel.x()] = select ? SELECTED : 0;
}

void SelectionMap::select_rect(const QRect& rect, bool select) {
  const QRect r = rect.intersected(_image.rect());
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memset(_image.scanLine(y) + r.left(), select ? SELECTED : 0, size_t(r.width()));
}

void SelectionMap::select_all() {
  if (!_image.isNull()) _image.fill(SELECTED);
}

void SelectionMap::clear() {
  if (!_image.isNull()) _image.fill(0);
}

void SelectionMap::invert() {
  const int w = _image.width();
  const int h = _image.height();
  if (w <= 0 || h <= 0) return;
  const qsizetype stride = _image.bytesPerLine();
  uchar* bits = _image.bits();
  _parallel(h, int64_t(w) * h, [=](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      uchar* row = bits + y * stride;
      for (int x = 0; x < w; ++x) row[x] = uchar(255 - row[x]);
    }
  });
}

void SelectionMap::lock_selection_rect(QPoint selection_offset, bool locked) {
  _selection_rect_cache = locked ? get_selection_rect(selection_offset) : QRect();
}

QRect SelectionMap::get_selection_rect(QPoint selection_offset) const {
  if (!_selection_rect_cache.isEmpty()) return _selection_rect_cache;
  const QRect used = get_used_rect();
  return used.isEmpty() ? used : used.translated(selection_offset);
}

SelectionMap SelectionMap::return_cropped_copy(QPoint selection_offset, QSize size) const {
  SelectionMap copy(size);
  if (copy._image.isNull() || _image.isNull()) return copy;
  const QPoint shift(std::min(selection_offset.x(), 0), std::min(selection_offset.y(), 0));
  _blit(copy._image, _image, _image.rect(), shift);
  return copy;
}

void SelectionMap::blit_rect_custom(const SelectionMap& new_map, const QRect& rect, QPoint origin) {
  clear();
  if (_image.isNull() || new_map._image.isNull()) return;
  // The rectangle keeps its place relative to origin even where it is clipped to the source.
  const QRect src = rect.intersected(new_map._image.rect());
  _blit(_image, new_map._image, src, origin + (src.topLeft() - rect.topLeft()));
}

QPoint SelectionMap::ensure_selection_fits(const QRect& rect) {
  const QSize own = _image.size();
  if (rect.x() >= 0 && rect.y() >= 0 && rect.x() + rect.width() <= own.width() &&
      rect.y() + rect.height() <= own.height())
    return QPoint(0, 0);
  const int left = std::min(0, rect.x());
  const int top = std::min(0, rect.y());
  const int right = std::max(own.width(), rect.x() + rect.width());
  const int bottom = std::max(own.height(), rect.y() + rect.height());
  crop_or_extend(QSize(right - left, bottom - top));
  return QPoint(left, top);
}

QPoint SelectionMap::move_bitmap_values(QSize canvas_size, QPoint selection_offset, bool move_offset) {
  const QRect selection = get_selection_rect(selection_offset);
  const QRect used = get_used_rect();
  QImage region;
  if (!used.isEmpty()) region = _image.copy(used);
  int width = std::max(canvas_size.width(), selection.x() + selection.width());
  int height = std::max(canvas_size.height(), selection.y() + selection.height());
  QPoint destination = selection.topLeft();
  QPoint offset = selection_offset;
  if (selection.x() < 0) {
    width -= selection.x();
    destination.setX(0);
    if (move_offset) offset.setX(selection.x());
  } else if (move_offset) {
    offset.setX(0);
  }
  if (selection.y() < 0) {
    height -= selection.y();
    destination.setY(0);
    if (move_offset) offset.setY(selection.y());
  } else if (move_offset) {
    offset.setY(0);
  }
  width = std::max(width, canvas_size.width());
  height = std::max(height, canvas_size.height());
  _image = _blank(QSize(width, height));
  if (!region.isNull() && !_image.isNull()) _blit(_image, region, region.rect(), destination);
  return offset;
}

void SelectionMap::crop_or_extend(QSize size) {
  if (size == _image.size()) return;
  QImage resized = _blank(size);
  if (!resized.isNull() && !_image.isNull()) _blit(resized, _image, _image.rect(), QPoint(0, 0));
  _image = resized;
}

void SelectionMap::center() {
  const QRect used = get_used_rect();
  if (used.isEmpty()) return;
  const QImage region = _image.copy(used);
  clear();
  const QPoint destination((_image.width() - used.width()) / 2, (_image.height() - used.height()) / 2);
  _blit(_image, region, region.rect(), destination);
}

void SelectionMap::expand(int width, BrushShape brush) { _outline(width, brush, _Outline::EXPAND); }

void SelectionMap::shrink(int width, BrushShape brush) { _outline(width, brush, _Outline::SHRINK); }

void SelectionMap::border(int width, BrushShape brush) { _outline(width, brush, _Outline::BORDER); }

// Distance kernels, exact for each brush and linear in the area whatever the width:
// 1. per row, the horizontal distance to the nearest feature pixel (selected ones for expand,
//    unselected ones for shrink and border), capped just above the width;
// 2. per column, the brush's distance from that: min over rows of |dy| + dx (diamond), of the
//    separable square test, or the squared Euclidean distance by lower envelope of parabolas (circle).
// A pixel is "near" when that distance is within the width (circle: d^2 <= w^2 + w, a disc of
// radius w + 1/2 so that small circles are round). Expand selects near pixels, shrink unselects
// them, border keeps only them.
void SelectionMap::_outline(int width, BrushShape brush, _Outline kind) {
  const int w = _image.width();
  const int h = _image.height();
  if (width <= 0 || w <= 0 || h <= 0) return;
  const int reach = std::min<int64_t>({int64_t(width), int64_t(w) + h, 65533});
  const uint16_t cap = uint16_t(reach + 1);
  const bool feature_value = kind == _Outline::EXPAND;
  const qsizetype stride = _image.bytesPerLine();
  uchar* bits = _image.bits();
  // Every entry is written by the row pass before it is read, so the buffer is left uninitialised.
  const std::unique_ptr<uint16_t[]> horizontal(new uint16_t[size_t(w) * size_t(h)]);
  uint16_t* hd = horizontal.get();

  _parallel(h, int64_t(w) * h, [=](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uchar* row = bits + y * stride;
      uint16_t* out = hd + size_t(y) * w;
      uint16_t d = cap;
      for (int x = 0; x < w; ++x) {
        d = ((row[x] != 0) == feature_value) ? 0 : uint16_t(std::min<int>(d + 1, cap));
        out[x] = d;
      }
      d = cap;
      for (int x = w - 1; x >= 0; --x) {
        d = out[x] == 0 ? 0 : uint16_t(std::min<int>(d + 1, cap));
        out[x] = std::min(out[x], d);
      }
    }
  });

  auto apply = [=](int x, int y, bool near) {
    uchar& value = bits[y * stride + x];
    switch (kind) {
      case _Outline::EXPAND:
        if (near) value = SELECTED;
        break;
      case _Outline::SHRINK:
        if (near) value = 0;
        break;
      case _Outline::BORDER:
        if (!near) value = 0;
        break;
    }
  };

  if (brush == CIRCLE) {
    const int64_t limit = int64_t(reach) * reach + reach;
    _parallel(w, int64_t(w) * h, [=](int begin, int end) {
      std::vector<int64_t> f(static_cast<size_t>(h));
      std::vector<int> v(static_cast<size_t>(h));
      std::vector<double> z(static_cast<size_t>(h) + 1);
      for (int x = begin; x < end; ++x) {
        for (int y = 0; y < h; ++y) {
          const int64_t d = hd[size_t(y) * w + x];
          f[size_t(y)] = d * d;
        }
        // Lower envelope of the parabolas (y - q)^2 + f(q).
        int k = 0;
        v[0] = 0;
        z[0] = -std::numeric_limits<double>::infinity();
        z[1] = std::numeric_limits<double>::infinity();
        for (int q = 1; q < h; ++q) {
          double s;
          // z[0] is minus infinity, so k never drops below 0.
          for (;;) {
            const int p = v[size_t(k)];
            s = (double(f[size_t(q)] + int64_t(q) * q) - double(f[size_t(p)] + int64_t(p) * p)) /
                (2.0 * (q - p));
            if (s > z[size_t(k)]) break;
            --k;
          }
          ++k;
          v[size_t(k)] = q;
          z[size_t(k)] = s;
          z[size_t(k) + 1] = std::numeric_limits<double>::infinity();
        }
        k = 0;
        for (int y = 0; y < h; ++y) {
          while (z[size_t(k) + 1] < y) ++k;
          const int p = v[size_t(k)];
          const int64_t d2 = int64_t(y - p) * (y - p) + f[size_t(p)];
          apply(x, y, d2 <= limit);
        }
      }
    });
    return;
  }

  // Diamond: vertical min-plus sweeps of |dy| + dx. Square: the rows dilated by the width, then a
  // vertical distance to the nearest dilated pixel. Each thread owns a slice of columns and sweeps
  // it row by row, in place: the downward pass leaves d(y) = min(source(y), d(y - 1) + 1), and the
  // upward pass min(d(y), final(y + 1) + 1) is then the exact two-sided result.
  const bool square = brush == SQUARE;
  _parallel(w, int64_t(w) * h, [=](int begin, int end) {
    const int n = end - begin;
    std::vector<uint16_t> run(size_t(n), cap);
    for (int y = 0; y < h; ++y) {
      uint16_t* row = hd + size_t(y) * w + begin;
      for (int i = 0; i < n; ++i) {
        const uint16_t source = square ? (row[i] <= reach ? 0 : cap) : row[i];
        const uint16_t d = uint16_t(std::min<int>(source, std::min<int>(run[size_t(i)] + 1, cap)));
        run[size_t(i)] = d;
        row[i] = d;
      }
    }
    std::fill(run.begin(), run.end(), cap);
    for (int y = h - 1; y >= 0; --y) {
      const uint16_t* row = hd + size_t(y) * w + begin;
      for (int i = 0; i < n; ++i) {
        const uint16_t d = uint16_t(std::min<int>(row[i], run[size_t(i)] + 1));
        run[size_t(i)] = d;
        apply(begin + i, y, d <= reach);
      }
    }
  });
}
