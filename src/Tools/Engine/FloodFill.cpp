#include "Tools/Engine/FloodFill.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

FloodFill::Similarity::Similarity(const uint8_t source[4], float tolerance) {
  std::memcpy(&_source, source, 4);
  const bool any = tolerance != 0.0f;
  for (int c = 0; c < 4; ++c) {
    const float s = float(source[c]) / 255.0f;
    for (int v = 0; v < 256; ++v) {
      const float d = std::fabs(float(v) / 255.0f - s);
      _table[c][v] = (v == source[c] || (any && d <= tolerance)) ? 1 : 0;
    }
  }
  // With tolerance 0 only equal colours match; the exact compare in matches() covers them and
  // a single equal channel must not pass the table on its own.
  if (!any) {
    for (auto& t : _table) t.fill(0);
  }
}

namespace {

#if defined(__SSE2__)
// Bit i set where word i of the 16 bytes at p equals the source word, four bits per word.
inline int equal_mask(const uint32_t* p, __m128i source) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), source));
}
#endif

// The first index in [x, end) whose pixel is not exactly `source`, or end. Sixteen words a step:
// a uniform region (or a wall, when `source` is a pixel that fails) is the common case and is
// then read at memory speed.
int skip_equal_right(const uint32_t* row, int x, int end, uint32_t source) {
#if defined(__SSE2__)
  const __m128i s = _mm_set1_epi32(int(source));
  while (x + 16 <= end) {
    const __m128i* p = reinterpret_cast<const __m128i*>(row + x);
    const __m128i all = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), s), _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), s)),
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), s), _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), s)));
    if (_mm_movemask_epi8(all) != 0xffff) break;
    x += 16;
  }
  while (x + 4 <= end) {
    const int m = equal_mask(row + x, s);
    if (m != 0xffff) return x + std::countr_one(unsigned(m)) / 4;
    x += 4;
  }
#endif
  while (x < end && row[x] == source) ++x;
  return x;
}

// The last index in (begin, x] going left whose left neighbour is not exactly `source`.
int skip_equal_left(const uint32_t* row, int x, int begin, uint32_t source) {
#if defined(__SSE2__)
  const __m128i s = _mm_set1_epi32(int(source));
  while (x - 16 >= begin) {
    const __m128i* p = reinterpret_cast<const __m128i*>(row + x - 16);
    const __m128i all = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), s), _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), s)),
        _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), s), _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), s)));
    if (_mm_movemask_epi8(all) != 0xffff) break;
    x -= 16;
  }
  while (x - 4 >= begin) {
    const int m = equal_mask(row + x - 4, s);
    if (m != 0xffff) return x - std::countl_one(unsigned(m) << 16) / 4;
    x -= 4;
  }
#endif
  while (x > begin && row[x - 1] == source) --x;
  return x;
}

// One bit per pixel of a row: set once the pixel belongs to a recorded run.
struct DoneRow {
  uint64_t* words;
  bool test(int x) const { return (words[x >> 6] >> (x & 63)) & 1u; }
  void set(int left, int right) {
    int lw = left >> 6;
    const int rw = right >> 6;
    const uint64_t first = ~uint64_t(0) << (left & 63);
    const uint64_t last = ~uint64_t(0) >> (63 - (right & 63));
    if (lw == rw) {
      words[lw] |= first & last;
      return;
    }
    words[lw++] |= first;
    while (lw < rw) words[lw++] = ~uint64_t(0);
    words[rw] |= last;
  }
  // The first index in [x, end) whose bit is clear, or end.
  int first_clear(int x, int end) const {
    while (x < end) {
      const uint64_t open = ~words[x >> 6] >> (x & 63);
      if (open) return std::min(end, x + std::countr_zero(open));
      x = (x | 63) + 1;
    }
    return end;
  }
};

}  // namespace

QList<FloodFill::Run> FloodFill::flood(const QImage& image, QPoint start, const Similarity& similar,
                                       int first_row, int last_row, const QImage* drawable) {
  QList<Run> runs;
  const int w = image.width();
  const int h = image.height();
  if (image.format() != QImage::Format_RGBA8888 || w <= 0 || h <= 0) return runs;
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, h - 1);
  if (drawable && (drawable->size() != image.size() || drawable->format() != QImage::Format_Grayscale8))
    return runs;
  if (start.x() < 0 || start.x() >= w || start.y() < first_row || start.y() > last_row) return runs;

  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  const uchar* mask_bits = drawable ? drawable->constBits() : nullptr;
  const qsizetype mask_stride = drawable ? drawable->bytesPerLine() : 0;
  // One row's test, with the row pointers fetched once.
  struct Row {
    const uchar* pixels;
    const uchar* mask;
  };
  const auto row_at = [&](int y) {
    return Row{bits + y * stride, mask_bits ? mask_bits + y * mask_stride : nullptr};
  };
  const auto ok = [&similar](const Row& r, int x) {
    return (!r.mask || r.mask[x] != 0) && similar.matches(r.pixels + 4 * x);
  };
  const uint32_t source = similar.source();
  // The last qualifying index from x going right, below `end`; x itself qualifies.
  const auto extend_right = [&](const Row& r, int x, int end) {
    if (r.mask) {
      while (x + 1 < end && ok(r, x + 1)) ++x;
      return x;
    }
    const auto* words = reinterpret_cast<const uint32_t*>(r.pixels);
    while (true) {
      x = skip_equal_right(words, x + 1, end, source) - 1;
      if (x + 1 < end && similar.matches(r.pixels + 4 * (x + 1)))
        ++x;
      else
        return x;
    }
  };
  const auto extend_left = [&](const Row& r, int x) {
    if (r.mask) {
      while (x > 0 && ok(r, x - 1)) --x;
      return x;
    }
    const auto* words = reinterpret_cast<const uint32_t*>(r.pixels);
    while (true) {
      x = skip_equal_left(words, x, 0, source);
      if (x > 0 && similar.matches(r.pixels + 4 * (x - 1)))
        --x;
      else
        return x;
    }
  };
  if (!ok(row_at(start.y()), start.x())) return runs;

  const int rows = last_row - first_row + 1;
  const size_t row_words = (size_t(w) + 63) / 64;
  std::vector<uint64_t> done(row_words * size_t(rows), 0);
  const auto done_row = [&](int y) { return DoneRow{done.data() + size_t(y - first_row) * row_words}; };
  // A work item is a stretch of a row known to qualify; its run reaches past it only at the ends.
  struct Item {
    int y, x0, x1;
  };
  std::vector<Item> work{{start.y(), start.x(), start.x()}};
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    const int y = item.y;
    DoneRow row_done = done_row(y);
    // Runs are maximal, so a stretch that touches one lies inside it.
    if (row_done.test(item.x0)) continue;
    const Row r = row_at(y);
    const int left = extend_left(r, item.x0);
    const int right = extend_right(r, item.x1, w);
    row_done.set(left, right);
    runs.append({y, left, right});
    for (const int ny : {y - 1, y + 1}) {
      if (ny < first_row || ny > last_row) continue;
      DoneRow next_done = done_row(ny);
      const Row nr = row_at(ny);
      int x = left;
      while (x <= right) {
        if (next_done.test(x)) {
          // Stretches already flooded are skipped 64 pixels a step.
          x = next_done.first_clear(x, right + 1);
          if (x > right) break;
        }
        if (!ok(nr, x)) {
          // Without a mask the test depends on the pixel alone: the pixels equal to one that fails
          // fail too, and a wall is passed over eight words a step.
          if (nr.mask) {
            ++x;
          } else {
            // Marked as done, as they can never join a run: the scan from the row's other side
            // then passes over them 64 at a time without reading the pixels again.
            const auto* words = reinterpret_cast<const uint32_t*>(nr.pixels);
            const int failed = x;
            x = skip_equal_right(words, x + 1, right + 1, words[x]);
            next_done.set(failed, x - 1);
          }
          continue;
        }
        // A qualifying pixel beside a flooded run would belong to it, so no stretch meets one.
        const int x0 = x;
        x = extend_right(nr, x, right + 1);
        work.push_back({ny, x0, x});
        x += 2;
      }
    }
  }
  return runs;
}

void FloodFill::paint_color(QImage& image, const QList<Run>& runs, const Color& color) {
  if (image.format() != QImage::Format_RGBA8888) return;
  const uint8_t c[4] = {color.r8(), color.g8(), color.b8(), color.a8()};
  uint32_t v;
  std::memcpy(&v, c, 4);
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(int(v));
#endif
  for (const Run& run : runs) {
    if (run.y < 0 || run.y >= image.height()) continue;
    int l = std::max(run.left, 0);
    const int r = std::min(run.right, image.width() - 1);
    auto* row = reinterpret_cast<uint32_t*>(bits + run.y * stride);
#if defined(__SSE2__)
    // Four pixels a store: long runs are the rule.
    for (; l + 4 <= r + 1; l += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + l), four);
#endif
    std::fill(row + l, row + r + 1, v);
  }
}

const uint8_t* FloodFill::pattern_pixel(const QImage& pattern, int x, int y, QPoint offset) {
  const int pw = pattern.width();
  const int ph = pattern.height();
  int px = (x + offset.x()) % pw;
  int py = (y + offset.y()) % ph;
  if (px < 0) px += pw;
  if (py < 0) py += ph;
  return pattern.constScanLine(py) + 4 * px;
}

void FloodFill::paint_pattern(QImage& image, const QList<Run>& runs, const QImage& pattern_in,
                              QPoint offset) {
  if (image.format() != QImage::Format_RGBA8888 || pattern_in.isNull() || pattern_in.width() <= 0 ||
      pattern_in.height() <= 0)
    return;
  const QImage pattern = pattern_in.convertToFormat(QImage::Format_RGBA8888);
  for (const Run& run : runs) {
    if (run.y < 0 || run.y >= image.height()) continue;
    uint8_t* row = image.scanLine(run.y);
    const int r = std::min(run.right, image.width() - 1);
    for (int x = std::max(run.left, 0); x <= r; ++x)
      std::memcpy(row + 4 * x, pattern_pixel(pattern, x, run.y, offset), 4);
  }
}
