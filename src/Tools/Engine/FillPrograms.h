#pragma once

#include <QImage>
#include <QPoint>

#include "Platform/Color.h"

// The bucket's whole-image programs, as CPU kernels over RGBA8888 images. `selection` is a
// Grayscale8 mask of the image's size (non-zero = selected) or null for everything. Rows run
// in bands on several threads; each pixel's result depends on that pixel alone.
class FillPrograms {
 public:
  // "ColorReplace": inside the selection, every pixel similar (DrawingAlgos::similar_colors) to
  // `old_color` becomes `new_color`, or with a non-empty `pattern` the pattern pixel at
  // ((x + offset.x) mod width, (y + offset.y) mod height).
  static void color_replace(QImage& image, const QImage& selection, const Color& old_color,
                            const Color& new_color, float tolerance, const QImage& pattern = QImage(),
                            QPoint offset = QPoint());
  // "PatternFill": every selected pixel takes the shifted pattern pixel. An empty pattern does
  // nothing.
  static void pattern_fill(QImage& image, const QImage& selection, const QImage& pattern, QPoint offset);
  // Every selected pixel takes the colour (reduced to 8 bits).
  static void color_fill(QImage& image, const QImage& selection, const Color& color);
};
