/*
 * Keeps an RGBA image and, in indexed mode, a second image with one byte per pixel that says which
 * palette slot the pixel uses: 0 is transparent and v stands for slot v - 1. New pixels are
 * matched to the nearest slots and then recoloured from them, so that the two agree; a palette
 * change rebuilds the colour tables first and the pixels after. Pixel edits report to
 * mark_changed, which numbers the changes and lets changed_since tell a reader what area to look
 * at again.
 */
#include "Classes/ImageExtended.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/SessionContext.h"
#include "Classes/UndoSnapshot.h"

namespace {

using Palette8 = std::vector<std::array<uint8_t, 4>>;

// Rows split into bands so that large images convert on every core.
template <typename F>
void _for_row_bands(int height, qsizetype pixels, F&& body) {
  constexpr qsizetype parallel_threshold = 128 * 1024;
  if (pixels < parallel_threshold || height < 2) {
    body(0, height);
    return;
  }
  const int bands = qMin(height, 32);
  QList<std::pair<int, int>> ranges;
  // Each band ends where the next begins: 100 rows in 32 bands give 0-3, 3-6, 6-9 and so on up to
  // 100, end excluded. The body must write only to rows of its own band.
  for (int b = 0; b < bands; ++b) {
    ranges.append({height * b / bands, height * (b + 1) / bands});
  }
  QtConcurrent::blockingMap(ranges, [&body](const std::pair<int, int>& r) { body(r.first, r.second); });
}

// The number depends on the machine's byte order, so compare it only with four pixel bytes read by
// the same kind of copy.
uint32_t _pack(const std::array<uint8_t, 4>& c) {
  uint32_t v;
  std::memcpy(&v, c.data(), 4);
  return v;
}

std::array<uint8_t, 4> _to8(const Color& c) { return {c.r8(), c.g8(), c.b8(), c.a8()}; }

}  // namespace

ImageExtended::ImageExtended()
    : image(1, 1, QImage::Format_RGBA8888), indices_image(1, 1, QImage::Format_Grayscale8) {
  image.fill(Qt::transparent);
  indices_image.fill(0);
}

ImageExtended::ImageExtended(const QImage& pixels) : ImageExtended() {
  image = pixels.convertToFormat(QImage::Format_RGBA8888);
}

std::shared_ptr<ImageExtended> ImageExtended::create_custom(int width, int height, bool mipmaps,
                                                            QImage::Format format, bool indexed) {
  auto img = std::make_shared<ImageExtended>();
  // Negative sides count as 0. A new QImage holds undefined pixels, so the fill below is needed.
  img->image = QImage(qMax(width, 0), qMax(height, 0), QImage::Format_RGBA8888).convertToFormat(format);
  img->image.fill(Qt::transparent);
  img->has_mipmaps = mipmaps;
  if (indexed) {
    img->is_indexed = true;
    img->resize_indices();
    img->indices_image.fill(0);
    img->select_palette(QString(), false);
  }
  return img;
}

void ImageExtended::copy_from_custom(const ImageExtended& other) { copy_from_custom(other, is_indexed); }

void ImageExtended::copy_from_custom(const ImageExtended& other, bool indexed) {
  has_mipmaps = other.has_mipmaps;
  copy_from_custom(other.image, indexed);
}

void ImageExtended::copy_from_custom(const QImage& other, bool indexed) {
  is_indexed = indexed;
  image = other.copy();
  if (is_indexed) {
    resize_indices();
    // The palette must be loaded before the match. With true here, the old indices would be
    // painted over the pixels just copied.
    select_palette(QString(), false);
    convert_rgb_to_indexed();
  }
  mark_changed();
}

void ImageExtended::select_palette(const QString&, bool convert_to_rgb) {
  // The name is ignored; the palette current in Palettes is taken. An image that is not indexed
  // stores it but neither builds the tables nor listens to it.
  current_palette = Palettes::instance().current_palette;
  if (!current_palette || !is_indexed) return;
  update_palette();
  _connect_palette();
  if (convert_to_rgb) convert_indexed_to_rgb();
}

void ImageExtended::_connect_palette() {
  if (_connected_palette == current_palette.get()) return;
  if (_connected_palette) disconnect(_connected_palette, nullptr, this, nullptr);
  _connected_palette = current_palette.get();
  // Order matters: the colours are rebuilt before the pixels are recoloured from them.
  connect(_connected_palette, &Palette::data_changed, this, &ImageExtended::update_palette);
  connect(_connected_palette, &Palette::data_changed, this, &ImageExtended::convert_indexed_to_rgb);
  // Clears the raw pointer so that a later switch does not call disconnect on a destroyed palette.
  connect(_connected_palette, &QObject::destroyed, this, [this] { _connected_palette = nullptr; });
}

void ImageExtended::update_palette() {
  if (!current_palette) return;
  // Slots without a colour stay transparent, and entries outside the range are skipped: with
  // colors_max 8, slot 9 is dropped.
  const int n = qMax(current_palette->colors_max, 0);
  if (palette.size() != n) palette.resize(n);
  palette.fill(TRANSPARENT);
  for (const auto& [slot, entry] : current_palette->colors) {
    if (slot < 0 || slot >= n) continue;
    // Through the 8-bit text form, so the stored colour is exactly what the index image shows.
    palette[slot] = Color::from_html(entry.color.to_html(true)).value_or(TRANSPARENT);
  }
  // Must stay in step with palette, slot for slot: the whole-image conversions read this table,
  // while single pixels use both.
  _palette8.resize(size_t(n));
  for (int i = 0; i < n; ++i) _palette8[size_t(i)] = _to8(palette[i]);
}

void ImageExtended::_ensure_rgba() {
  if (image.format() != QImage::Format_RGBA8888) image = image.convertToFormat(QImage::Format_RGBA8888);
}

void ImageExtended::convert_indexed_to_rgb() {
  if (!is_indexed || !current_palette) return;
  _ensure_rgba();
  if (indices_image.size() != image.size()) resize_indices();
  indices_to_rgba(indices_image, _palette8, image);
  mark_changed();
  SessionContext::get().canvas_redraw_requested();
}

void ImageExtended::convert_rgb_to_indexed() {
  if (!is_indexed || !current_palette) return;
  _ensure_rgba();
  if (indices_image.size() != image.size()) resize_indices();
  rgba_to_indices(image, _palette8, indices_image);
  // Recolours the pixels from the slots just found, so a colour that is not in the palette is
  // replaced by the one matched to it.
  convert_indexed_to_rgb();
}

void ImageExtended::set_image(const QImage& pixels) {
  image = pixels.convertToFormat(QImage::Format_RGBA8888);
  mark_changed();
  on_size_changed();
}

void ImageExtended::on_size_changed() {
  if (!is_indexed) return;
  resize_indices();
  convert_rgb_to_indexed();
}

// Keeps the top left part the two sizes share; new area is 0. Copied row by row, since scan lines
// can be padded and differ in length.
void ImageExtended::resize_indices() {
  if (indices_image.size() == image.size() && indices_image.format() == QImage::Format_Grayscale8) return;
  QImage resized(image.width(), image.height(), QImage::Format_Grayscale8);
  resized.fill(0);
  const QImage old = indices_image.convertToFormat(QImage::Format_Grayscale8);
  const int w = qMin(old.width(), resized.width());
  const int h = qMin(old.height(), resized.height());
  for (int y = 0; y < h; ++y) std::memcpy(resized.scanLine(y), old.constScanLine(y), size_t(w));
  indices_image = resized;
}

void ImageExtended::mark_changed(const QRect& rect) {
  ++_revision;
  // Until somebody asks, changes join the newest entry: a stroke writes pixel by pixel, and
  // readers only tell apart what came between their reads.
  if (!_newest_seen && _recent_count > 0) {
    Change& newest = _recent[size_t(_recent_count - 1)];
    newest.rect |= rect;
    newest.revision = _revision;
    return;
  }
  _newest_seen = false;
  _recent[size_t(_recent_count++)] = {_revision, rect, 1};
  // Three neighbours of one span: the two older become one of twice the span.
  int j = _recent_count - 1;
  // With a read after every change the counts run 1; 1,1; 2,1; 2,1,1; 2,2,1; 2,2,1,1; 4,2,1:
  // recent changes stay fine-grained and old ones get coarser.
  while (j >= 2 && _recent[size_t(j - 2)].count == _recent[size_t(j)].count &&
         _recent[size_t(j - 1)].count == _recent[size_t(j)].count) {
    _join_recent(j - 2);
    j -= 2;
  }
  // The entry was appended before this test, so _recent needs room for RECENT + 1 entries.
  if (_recent_count > RECENT) _join_recent(0);
}

// The joined entry takes the later revision and both areas, so a reader may be told too much but
// not too little. b refers to a slot that the move overwrites, so it is read first.
void ImageExtended::_join_recent(int i) {
  Change& a = _recent[size_t(i)];
  const Change& b = _recent[size_t(i + 1)];
  a.rect |= b.rect;
  a.revision = b.revision;
  a.count += b.count;
  std::move(_recent.begin() + i + 2, _recent.begin() + _recent_count, _recent.begin() + i + 1);
  --_recent_count;
}

// Asking closes the newest entry, so the next change starts another one. No value means the span
// is unknown, as for a revision still to come; asking since the current revision gives an empty
// rect. With entries ending at revisions 2 and 3, asking since 1 joins both areas and since 2
// gives only the last.
std::optional<QRect> ImageExtended::changed_since(quint64 since) const {
  _newest_seen = true;
  if (since < _changed_base || since > _revision) return std::nullopt;
  QRect out;
  for (int i = _recent_count - 1; i >= 0 && _recent[size_t(i)].revision > since; --i)
    out |= _recent[size_t(i)].rect;
  return out;
}

void ImageExtended::set_pixel_custom(int x, int y, const Color& color) {
  set_pixelv_custom(QPoint(x, y), color);
}

// Points outside the image are ignored. An indexed image gets the colour of the chosen slot, not
// the one asked for.
void ImageExtended::set_pixelv_custom(QPoint point, const Color& color, bool index_image_only) {
  if (point.x() < 0 || point.y() < 0 || point.x() >= image.width() || point.y() >= image.height()) return;
  _ensure_rgba();
  auto write_rgba = [this, point](const Color& c) {
    uchar* p = image.scanLine(point.y()) + point.x() * 4;
    p[0] = c.r8();
    p[1] = c.g8();
    p[2] = c.b8();
    p[3] = c.a8();
    mark_changed(QRect(point, QSize(1, 1)));
  };
  if (!is_indexed) {
    write_rgba(color);
    return;
  }
  if (indices_image.size() != image.size()) resize_indices();
  int slot = -1;
  Color written = TRANSPARENT;
  const int slot_count = qMin(int(palette.size()), MAX_INDEXED_SLOTS);
  if (!color.is_equal_approx(TRANSPARENT) && slot_count > 0) {
    for (int i = 0; i < slot_count; ++i) {
      if (palette[i] == color) {
        slot = i;
        break;
      }
    }
    if (slot >= 0) {
      const int selected =
          Palettes::instance().current_palette_get_selected_color_index(Palettes::instance().active_button());
      // When several slots hold the same colour the selected one wins: with red in slots 1 and 4
      // and slot 4 selected, the search finds 1 but 5 is stored.
      if (selected >= 0 && selected < slot_count && palette[selected].is_equal_approx(color)) slot = selected;
    } else if (Color::from_rgba8(color.r8(), color.g8(), color.b8(), color.a8()) == color) {
      // An 8-bit colour takes the exact integer search, so ties go to the lowest slot as in
      // the whole-image conversion.
      slot = qMax(slot_for_rgba8({color.r8(), color.g8(), color.b8(), color.a8()}, _palette8), 0);
    } else {
      slot = 0;
      double best = color_distance(color, palette[0]);
      for (int i = 1; i < slot_count; ++i) {
        // Fully transparent slots are passed over, except slot 0, which is the starting candidate
        // whatever its alpha.
        if (palette[i].a == 0.0f) continue;
        const double d = color_distance(color, palette[i]);
        if (d < best) {
          best = d;
          slot = i;
        }
      }
    }
    written = palette[slot];
  }
  uchar* index_pixel = indices_image.scanLine(point.y()) + point.x();
  // Slot -1 becomes 0, transparent. MAX_INDEXED_SLOTS must not exceed 255, or the value would wrap
  // in its byte.
  const uchar stored = uchar(slot + 1);
  if (*index_pixel != stored) *index_pixel = stored;
  if (!index_image_only) {
    write_rgba(written);
  } else {
    mark_changed(QRect(point, QSize(1, 1)));
  }
}

double ImageExtended::color_distance(const Color& c1, const Color& c2) {
  const double dr = double(c1.r) - c2.r, dg = double(c1.g) - c2.g, db = double(c1.b) - c2.b,
               da = double(c1.a) - c2.a;
  return std::sqrt(dr * dr + dg * dg + db * db + da * da);
}

void ImageExtended::add_data_to_dictionary(UndoSnapshot& dict,
                                           const std::shared_ptr<ImageExtended>& other_image) const {
  dict.add_image(other_image, *this);
}

int ImageExtended::slot_for_rgba8(const std::array<uint8_t, 4>& c, const Palette8& palette8) {
  // Just the all-zero pixel is blank here; (255, 255, 255, 0) goes through the search. An empty
  // palette gives -1 too.
  if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) return -1;
  const int slot_count = qMin(int(palette8.size()), MAX_INDEXED_SLOTS);
  if (slot_count == 0) return -1;
  const uint32_t key = _pack(c);
  for (int i = 0; i < slot_count; ++i) {
    if (_pack(palette8[size_t(i)]) == key) return i;
  }
  // Squared integer distances order exactly like the Euclidean distance over 0..1 channels.
  auto dist = [&c](const std::array<uint8_t, 4>& p) {
    int s = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = int(c[size_t(k)]) - int(p[size_t(k)]);
      s += d * d;
    }
    return s;
  };
  int best_slot = 0;
  int best = dist(palette8[0]);
  // With opaque black in slot 0 and opaque red in slot 1, (200, 0, 0, 255) is 40000 from black and
  // 55 * 55 = 3025 from red, so slot 1 wins. Ties keep the lower slot.
  for (int i = 1; i < slot_count; ++i) {
    if (palette8[size_t(i)][3] == 0) continue;
    const int d = dist(palette8[size_t(i)]);
    if (d < best) {
      best = d;
      best_slot = i;
    }
  }
  return best_slot;
}

void ImageExtended::rgba_to_indices(const QImage& rgba_in, const Palette8& palette8, QImage& indices) {
  const QImage rgba = rgba_in.format() == QImage::Format_RGBA8888
                          ? rgba_in
                          : rgba_in.convertToFormat(QImage::Format_RGBA8888);
  if (indices.size() != rgba.size() || indices.format() != QImage::Format_Grayscale8) {
    indices = QImage(rgba.size(), QImage::Format_Grayscale8);
  }
  const int w = rgba.width();
  // Detach once here; the bands then write through raw pointers.
  uchar* const dst_bits = indices.bits();
  const qsizetype dst_stride = indices.bytesPerLine();
  _for_row_bands(rgba.height(), qsizetype(w) * rgba.height(), [&](int y0, int y1) {
    // A small per-band cache of colour -> stored value; images hold few distinct colours.
    constexpr int cache_size = 4096;
    std::vector<uint32_t> keys(cache_size);
    std::vector<int16_t> values(cache_size, -1);
    uint32_t last_key = 0;
    uchar last_value = 0;  // (0, 0, 0, 0) -> 0 seeds the cache
    for (int y = y0; y < y1; ++y) {
      const uchar* src = rgba.constScanLine(y);
      uchar* dst = dst_bits + y * dst_stride;
      for (int x = 0; x < w; ++x) {
        uint32_t key;
        std::memcpy(&key, src + x * 4, 4);
        if (key == last_key) {
          dst[x] = last_value;
          continue;
        }
        uint32_t h = (key * 2654435761u) >> 20;
        int value = -1;
        int probe = 0;
        for (; probe < 8; ++probe) {
          const uint32_t at = (h + uint32_t(probe)) & (cache_size - 1);
          // Cells are never freed, so reaching a free one proves the colour has not been cached.
          if (values[at] < 0) break;
          if (keys[at] == key) {
            value = values[at];
            break;
          }
        }
        if (value < 0) {
          std::array<uint8_t, 4> c;
          std::memcpy(c.data(), &key, 4);
          value = slot_for_rgba8(c, palette8) + 1;
          // With all eight cells taken by other colours the result is used but not cached, and the
          // colour is searched again next time.
          if (probe < 8) {
            const uint32_t at = (h + uint32_t(probe)) & (cache_size - 1);
            keys[at] = key;
            values[at] = int16_t(value);
          }
        }
        last_key = key;
        last_value = uchar(value);
        dst[x] = last_value;
      }
    }
  });
}

void ImageExtended::indices_to_rgba(const QImage& indices_in, const Palette8& palette8, QImage& rgba) {
  const QImage indices = indices_in.format() == QImage::Format_Grayscale8
                             ? indices_in
                             : indices_in.convertToFormat(QImage::Format_Grayscale8);
  if (rgba.size() != indices.size() || rgba.format() != QImage::Format_RGBA8888) {
    rgba = QImage(indices.size(), QImage::Format_RGBA8888);
  }
  // Entry 0 and values past the end of the palette stay zero, so they come out transparent: three
  // colours fill entries 1 to 3.
  uint32_t table[256] = {};
  for (size_t v = 1; v < 256; ++v) {
    if (v - 1 < palette8.size()) table[v] = _pack(palette8[v - 1]);
  }
  const int w = indices.width();
  uchar* const dst_bits = rgba.bits();
  const qsizetype dst_stride = rgba.bytesPerLine();
  _for_row_bands(indices.height(), qsizetype(w) * indices.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* src = indices.constScanLine(y);
      uchar* dst = dst_bits + y * dst_stride;
      for (int x = 0; x < w; ++x) std::memcpy(dst + x * 4, &table[src[x]], 4);
    }
  });
}
