/*
 * Tells frames apart by colour: numbered() fills a project's bottom cels with solid images through
 * set_cel().
 */
#pragma once

#include <QImage>
#include <memory>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"

namespace export_test {

inline QImage solid(QSize size, QRgb rgba) {
  QImage img(size, QImage::Format_RGBA8888);
  img.fill(QColor::fromRgba(rgba));
  return img;
}

inline void set_cel(Project& p, int frame, int layer, const QImage& img) {
  // The cast is unchecked, so the layer has to hold pixel cels, and both indices have to exist.
  auto* cel = static_cast<PixelCel*>(p.frames[frame]->cels[layer].get());
  cel->image()->image = img;
  cel->image()->mark_changed();
}

// Frame f's bottom layer is one opaque colour that names it: red = f + 1.
inline std::shared_ptr<Project> numbered(int frames, QSize size = QSize(2, 2), const char* kinds = "p") {
  auto p = model_test::make_project(frames, kinds, size);
  // With three frames the reds are 1, 2 and 3.
  for (int f = 0; f < frames; ++f) set_cel(*p, f, 0, solid(size, qRgba(f + 1, 7, 9, 255)));
  return p;
}

}  // namespace export_test
