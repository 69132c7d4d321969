#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <array>
#include <cstdint>
#include <cstring>

#include "Platform/Color.h"

class ImageExtended;

// The bucket's connected-area fill: a scanline flood over a work list, linear in the pixels it
// reaches, that finds the 4-connected region of pixels similar to a source colour. Painting is a
// separate step, so similarity is always tested against the image as it was before the fill.
class FloodFill {
 public:
  // One horizontal run of the region, both ends included.
  struct Run {
    int y = 0;
    int left = 0;
    int right = 0;
    bool operator==(const Run&) const = default;
  };

  // Colour similarity on 8-bit pixels, equal to DrawingAlgos::similar_colors on the colours the
  // bytes stand for: one table per channel, filled with the same float arithmetic.
  class Similarity {
   public:
    Similarity(const uint8_t source[4], float tolerance);
    bool matches(const uint8_t* p) const {
      uint32_t v;
      std::memcpy(&v, p, 4);
      if (v == _source) return true;
      return _table[0][p[0]] & _table[1][p[1]] & _table[2][p[2]] & _table[3][p[3]];
    }
    // The source pixel's bytes as one word (pixels equal to it always match).
    uint32_t source() const { return _source; }

   private:
    std::array<std::array<uint8_t, 256>, 4> _table{};
    uint32_t _source = 0;
  };

  // The region around `start` in `image` (RGBA8888): rows first_row .. last_row only (cut to the
  // image), and with `drawable` (Grayscale8 of the image's size, non-zero = may be filled) only
  // its pixels. Nothing when the start pixel does not qualify. Runs come in no fixed order.
  static QList<Run> flood(const QImage& image, QPoint start, const Similarity& similar, int first_row,
                          int last_row, const QImage* drawable = nullptr);

  // Writes the colour (reduced to 8 bits) over every run.
  static void paint_color(QImage& image, const QList<Run>& runs, const Color& color);
  // Every pixel (x, y) of the runs takes the pattern pixel at ((x + offset.x) mod width,
  // (y + offset.y) mod height). An empty pattern paints nothing.
  static void paint_pattern(QImage& image, const QList<Run>& runs, const QImage& pattern, QPoint offset);
  // The pattern pixel of canvas pixel (x, y); the pattern must be RGBA8888 and not empty.
  static const uint8_t* pattern_pixel(const QImage& pattern, int x, int y, QPoint offset);
};
