/*
 * Reduces RGBA frames to one index byte per pixel plus a palette. quantize first asks
 * exact_palette whether the distinct opaque colours fit and, if so, lets map_exact look them up;
 * otherwise it sorts the colours into a histogram, cuts that into boxes with _median_cut and
 * matches pixels with _map_nearest. Colours travel between the steps as 24-bit keys without alpha,
 * since a pixel is either opaque or transparent by the threshold. A transparent slot, when needed,
 * is the last palette entry, and the matching steps rely on that position. No state outlives a
 * call.
 */
#include "Platform/GifQuantizer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// The loops below read four bytes per pixel as red, green, blue, alpha, which holds for this
// format whatever the machine's byte order.
QImage _rgba(const QImage& image) {
  return image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

// Packs to 0xRRGGBB, so bytes 255, 128, 0 give 0xff8000. This is the layout of the low 24 bits of
// a QRgb, so OR-ing in 0xff000000 yields an opaque palette colour.
inline quint32 _key(const uchar* p) { return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | quint32(p[2]); }

// Axis 0, 1, 2 shifts by 16, 8, 0 and so selects red, green, blue.
inline int _channel(quint32 key, int axis) { return int((key >> (16 - 8 * axis)) & 0xff); }

struct HistogramEntry {
  quint32 key;
  quint32 count;
};

// A half-open range [begin, end) of the histogram vector. The boxes together cover the vector
// without overlap, so splitting one only reorders entries inside its own range.
struct Box {
  int begin;
  int end;
  int axis = 0;
  double score = 0.0;
};

// The spread of a box along its widest channel (count-weighted squared deviation) decides which box splits
// next.
void _measure(Box& box, const std::vector<HistogramEntry>& entries) {
  double n = 0, sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
  for (int i = box.begin; i < box.end; ++i) {
    const double c = entries[size_t(i)].count;
    n += c;
    for (int a = 0; a < 3; ++a) {
      const double v = _channel(entries[size_t(i)].key, a);
      sum[a] += c * v;
      sq[a] += c * v * v;
    }
  }
  // A box with a single colour keeps this negative score, which tells _median_cut that it can't be
  // split.
  box.score = -1.0;
  if (box.end - box.begin < 2) return;
  for (int a = 0; a < 3; ++a) {
    // Equals the sum of count times squared distance from the mean, without a second pass. Value
    // 10 counted three times and 20 once give n = 4, sum = 50, sq = 700, so 700 - 2500 / 4 = 75.
    const double spread = sq[a] - sum[a] * sum[a] / n;
    if (spread > box.score) {
      box.score = spread;
      box.axis = a;
    }
  }
}

// Reorders the entries in place while splitting. The palette can be shorter than max_colors when
// no box is left to split, and is empty for an empty histogram.
QVector<QRgb> _median_cut(std::vector<HistogramEntry>& entries, int max_colors) {
  std::vector<Box> boxes;
  if (entries.empty()) return {};
  boxes.push_back(Box{0, int(entries.size())});
  _measure(boxes.back(), entries);
  while (int(boxes.size()) < max_colors) {
    size_t best = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].score > boxes[best].score) best = i;
    Box& box = boxes[best];
    // The best score is not positive only when no box has any spread left, so further splitting
    // would gain nothing.
    if (box.score <= 0.0) break;
    // Split at the count-weighted median of the widest channel, by a partition rather than a sort.
    const int axis = box.axis;
    quint64 counts[256] = {};
    quint64 total = 0;
    for (int i = box.begin; i < box.end; ++i) {
      counts[_channel(entries[size_t(i)].key, axis)] += entries[size_t(i)].count;
      total += entries[size_t(i)].count;
    }
    // Takes the lowest value at which at least half of the pixels are reached. With 10 counted
    // three times and 20 once, 3 * 2 >= 4 already holds at 10, so the median is 10 and 20 goes to
    // the upper part.
    int median = 0;
    for (quint64 running = 0; median < 255; ++median) {
      running += counts[median];
      if (running * 2 >= total) break;
    }
    const auto first = entries.begin() + box.begin, last = entries.begin() + box.end;
    // Values up to the median go below the pivot. With 10 counted once and 20 three times the
    // median is 20 and nothing would be left above, so the second partition moves 20 up. Both
    // parts must be non-empty, because the averages below divide by their counts.
    auto pivot =
        std::partition(first, last, [&](const HistogramEntry& e) { return _channel(e.key, axis) <= median; });
    // The median is the top value: take it alone as the upper part (the box spans two values at least).
    if (pivot == last)
      pivot = std::partition(first, last,
                             [&](const HistogramEntry& e) { return _channel(e.key, axis) < median; });
    const int split = int(pivot - entries.begin());
    // The upper part must copy the old end before the box is shortened. The push_back comes last,
    // since it may reallocate the vector and leave the reference to the split box dangling.
    Box upper{split, box.end};
    box.end = split;
    _measure(box, entries);
    _measure(upper, entries);
    boxes.push_back(upper);
  }
  QVector<QRgb> palette;
  palette.reserve(qsizetype(boxes.size()));
  for (const Box& box : boxes) {
    double n = 0, sum[3] = {0, 0, 0};
    for (int i = box.begin; i < box.end; ++i) {
      const double c = entries[size_t(i)].count;
      n += c;
      for (int a = 0; a < 3; ++a) sum[a] += c * _channel(entries[size_t(i)].key, a);
    }
    // Each palette colour is the count-weighted mean of its box, rounded to nearest by adding 0.5
    // before truncation.
    palette.append(qRgb(int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5)));
  }
  return palette;
}

// Nearest palette colour by a direct-mapped cache over the full 24-bit colour; a miss searches the palette
// once and the cache only ever holds exact answers, so the result does not depend on the order of look-ups.
class NearestCache {
 public:
  explicit NearestCache(const QVector<QRgb>& palette) : _slots(kSlots, Slot{0, 0}) {
    for (int i = 0; i < palette.size(); ++i)
      _by_red.push_back(Entry{qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i]), i});
    std::sort(_by_red.begin(), _by_red.end(),
              [](const Entry& a, const Entry& b) { return a.r != b.r ? a.r < b.r : a.index < b.index; });
  }

  int nearest(quint32 key) {
    // Multiplying spreads similar colours over the 65536 slots. Two colours that share a slot
    // simply replace each other, which costs a new search but can't give a wrong index.
    Slot& slot = _slots[size_t(((key * 2654435761u) >> 16) & (kSlots - 1))];
    // Bit 24 lies above the colour and marks a filled slot; without it black, whose key is 0,
    // would match a slot that was never written.
    if (slot.key == (key | kValid)) return slot.index;
    slot = Slot{key | kValid, quint8(_search(_channel(key, 0), _channel(key, 1), _channel(key, 2)))};
    return slot.index;
  }

 private:
  struct Entry {
    int r, g, b, index;
  };

  // Walks outwards from the red channel and stops once red alone is farther than the best so far; ties go to
  // the lowest palette index, as a full search would give.
  int _search(int r, int g, int b) const {
    const int n = int(_by_red.size());
    // From here hi is the first entry whose red is at least r, and lo the last one below it, so
    // both walks move away from r.
    int hi = int(
        std::lower_bound(_by_red.begin(), _by_red.end(), r, [](const Entry& e, int v) { return e.r < v; }) -
        _by_red.begin());
    int lo = hi - 1;
    int best = 0, best_d = INT32_MAX;
    auto consider = [&](const Entry& e) {
      const int dr = e.r - r, dg = e.g - g, db = e.b - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < best_d || (d == best_d && e.index < best)) {
        best_d = d;
        best = e.index;
      }
    };
    while (lo >= 0 || hi < n) {
      if (hi < n) {
        const int dr = _by_red[size_t(hi)].r - r;
        // The comparison is strict because an entry at equal red distance can still tie. If the
        // best is 25 at index 7, an entry with red off by 5 and equal green and blue also scores
        // 25 and wins with index 3.
        if (dr * dr > best_d)
          hi = n;
        else
          consider(_by_red[size_t(hi++)]);
      }
      if (lo >= 0) {
        const int dr = r - _by_red[size_t(lo)].r;
        if (dr * dr > best_d)
          lo = -1;
        else
          consider(_by_red[size_t(lo--)]);
      }
    }
    return best;
  }

  static constexpr quint32 kValid = 1u << 24;
  static constexpr int kSlots = 1 << 16;
  struct Slot {
    quint32 key;
    quint8 index;
  };
  std::vector<Entry> _by_red;
  std::vector<Slot> _slots;
};

QImage _index_image(int w, int h) {
  QImage out(w, h, QImage::Format_Grayscale8);
  out.fill(0);
  return out;
}

// Matches each opaque pixel to its nearest colour and, with dithering, spreads the error over
// pixels not yet visited.
GifPalettedFrame _map_nearest(const QImage& image, const QVector<QRgb>& palette, int transparent_index,
                              bool dither) {
  const int w = image.width(), h = image.height();
  GifPalettedFrame out{_index_image(w, h), palette, transparent_index};
  // Opaque colours are only matched against the colour entries, never the transparent slot.
  QVector<QRgb> colours = palette;
  // Cutting the list here works because the transparent slot is the last entry; the remaining
  // indices stay valid for the full palette.
  if (transparent_index >= 0) colours.resize(transparent_index);
  NearestCache cache(colours);
  // Errors in sixteenths, two rows with a guard cell at either end.
  std::vector<std::array<int, 3>> cur(size_t(w) + 2, {0, 0, 0}), next(size_t(w) + 2, {0, 0, 0});
  for (int y = 0; y < h; ++y) {
    const uchar* src = image.constScanLine(y);
    uchar* dst = out.indices.scanLine(y);
    const bool forward = (y % 2) == 0;
    // After the swap this buffer still holds the errors of the row just finished, so it is cleared
    // before new ones are added.
    std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      const uchar* p = src + x * 4;
      // A transparent pixel passes nothing on, and the error that had reached it is dropped, so
      // colour doesn't bleed across a transparent gap.
      if (p[3] < GifQuantizer::kAlphaThreshold) {
        dst[x] = uchar(transparent_index);
        continue;
      }
      int v[3];
      // Clamping keeps each channel within eight bits, as the key packing needs. A stored error of
      // 40 sixteenths adds 40 / 16 = 2.
      for (int a = 0; a < 3; ++a)
        v[a] = std::clamp(int(p[a]) + (dither ? cur[size_t(x) + 1][size_t(a)] / 16 : 0), 0, 255);
      const int index = cache.nearest((quint32(v[0]) << 16) | (quint32(v[1]) << 8) | quint32(v[2]));
      dst[x] = uchar(index);
      if (!dither) continue;
      const QRgb c = colours[index];
      const int e[3] = {v[0] - qRed(c), v[1] - qGreen(c), v[2] - qBlue(c)};
      // On odd rows the walk runs right to left and the pattern is mirrored. size_t(-1) wraps
      // around, so adding it to cx gives cx - 1 and subtracting it gives cx + 1. Column x is cell
      // x + 1, so neighbours beyond the edges land in the guard cells.
      const int ahead = forward ? 1 : -1;
      const size_t cx = size_t(x) + 1;
      // The weights 7, 3, 5 and 1 add up to 16, so an error of 4 is stored as 28 + 12 + 20 + 4 =
      // 64 sixteenths and none is lost here.
      for (int a = 0; a < 3; ++a) {
        cur[cx + size_t(ahead)][size_t(a)] += e[a] * 7;
        next[cx - size_t(ahead)][size_t(a)] += e[a] * 3;
        next[cx][size_t(a)] += e[a] * 5;
        next[cx + size_t(ahead)][size_t(a)] += e[a];
      }
    }
    std::swap(cur, next);
  }
  return out;
}

}  // namespace

// Fills only the palette and the transparent index; the index image stays null, because one
// palette may serve several frames.
std::optional<GifPalettedFrame> GifQuantizer::exact_palette(const QList<QImage>& frames) {
  QSet<quint32> colours;
  bool transparent = false;
  for (const QImage& frame : frames) {
    const QImage image = _rgba(frame);
    for (int y = 0; y < image.height(); ++y) {
      const uchar* p = image.constScanLine(y);
      // No 24-bit key can equal this value, so the first opaque pixel of a row is always looked
      // at. Runs of one colour then skip the set.
      quint32 last = 0xffffffffu;
      for (int x = 0; x < image.width(); ++x, p += 4) {
        if (p[3] < kAlphaThreshold) {
          transparent = true;
          continue;
        }
        const quint32 key = _key(p);
        if (key == last) continue;
        last = key;
        colours.insert(key);
        if (colours.size() + (transparent ? 1 : 0) > kMaxColors) return std::nullopt;
      }
    }
    // Tested again after the row, since transparency may turn up after the last new colour: 256
    // colours followed by a transparent pixel need 257 entries.
    if (colours.size() + (transparent ? 1 : 0) > kMaxColors) return std::nullopt;
  }
  // The iteration order of a hash set isn't fixed, so sorting is what makes the palette
  // repeatable.
  std::vector<quint32> sorted(colours.begin(), colours.end());
  std::sort(sorted.begin(), sorted.end());
  GifPalettedFrame out;
  for (quint32 key : sorted) out.palette.append(0xff000000u | key);
  if (transparent) {
    out.transparent_index = int(out.palette.size());
    out.palette.append(qRgba(0, 0, 0, 0));
  }
  return out;
}

GifPalettedFrame GifQuantizer::map_exact(const QImage& frame, const QVector<QRgb>& palette,
                                         int transparent_index) {
  const QImage image = _rgba(frame);
  QHash<quint32, uchar> lookup;
  // The transparent slot has colour bits 0, the same as black, and is left out so that black
  // pixels can't be mapped to it.
  for (int i = 0; i < palette.size(); ++i)
    if (i != transparent_index) lookup.insert(palette[i] & 0xffffffu, uchar(i));
  GifPalettedFrame out{_index_image(image.width(), image.height()), palette, transparent_index};
  for (int y = 0; y < image.height(); ++y) {
    const uchar* p = image.constScanLine(y);
    uchar* dst = out.indices.scanLine(y);
    quint32 last = 0xffffffffu;
    uchar last_index = 0;
    for (int x = 0; x < image.width(); ++x, p += 4) {
      if (p[3] < kAlphaThreshold) {
        // An index of -1 would turn into 255 as a byte, possibly beyond the palette, so it becomes
        // 0.
        dst[x] = uchar(std::max(transparent_index, 0));
        continue;
      }
      const quint32 key = _key(p);
      if (key != last) {
        last = key;
        last_index = lookup.value(key, 0);
      }
      dst[x] = last_index;
    }
  }
  return out;
}

GifPalettedFrame GifQuantizer::quantize(const QImage& frame, bool dither) {
  const QImage image = _rgba(frame);
  if (const auto exact = exact_palette({image}))
    return map_exact(image, exact->palette, exact->transparent_index);
  std::vector<quint32> keys;
  keys.reserve(size_t(image.width()) * size_t(image.height()));
  bool transparent = false;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* p = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x, p += 4) {
      if (p[3] < kAlphaThreshold)
        transparent = true;
      else
        keys.push_back(_key(p));
    }
  }
  std::sort(keys.begin(), keys.end());
  std::vector<HistogramEntry> entries;
  // Equal keys are adjacent after the sort, so each run becomes one entry: 5, 5, 9 gives (5, 2)
  // and (9, 1).
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    entries.push_back(HistogramEntry{keys[i], quint32(j - i)});
    i = j;
  }
  // One entry is held back for transparency, leaving 255 colours in that case.
  QVector<QRgb> palette = _median_cut(entries, kMaxColors - (transparent ? 1 : 0));
  int transparent_index = -1;
  if (transparent) {
    transparent_index = int(palette.size());
    palette.append(qRgba(0, 0, 0, 0));
  }
  return _map_nearest(image, palette, transparent_index, dither);
}
