#pragma once

#include <QSet>
#include <memory>

#include "../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"

namespace engine_test {

inline std::shared_ptr<ImageExtended> image_at(const Project& project, int frame, int layer) {
  return std::dynamic_pointer_cast<PixelCel>(project.frames[frame]->cels[layer])->image();
}

// The pixels whose alpha is above 0, as a set, for comparing against a table.
inline QSet<QPoint> drawn_pixels(const ImageExtended& image) {
  QSet<QPoint> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.image.constScanLine(y)[x * 4 + 3] > 0) out.insert(QPoint(x, y));
  return out;
}

inline QSet<QPoint> points(std::initializer_list<QPoint> list) {
  return QSet<QPoint>(list.begin(), list.end());
}

}  // namespace engine_test
