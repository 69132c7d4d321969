#pragma once

#include <QImage>
#include <QPoint>

// Moves an image's content by a difference: pixels pushed past the edges are lost and the
// uncovered area becomes transparent (0 in an index image). Any format with whole-byte pixels.
class ImageShift {
 public:
  static void shift(QImage& image, QPoint difference);
};
