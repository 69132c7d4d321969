#pragma once

#include <QImage>
#include <memory>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Model/DrawingAlgos.h"

// What the tests of the foreign readers look at in an opened project.
namespace parser_test {

// One frame as the canvas composites it.
inline QImage composite(Project& p, int frame) {
  QImage out(p.size(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  DrawingAlgos::blend_layers(out, p.frames[frame].get(), QPoint(), &p);
  return out;
}

// The stored bytes of an RGBA8888 pixel, straight alpha.
inline QRgb at(const QImage& img, int x, int y) {
  const uchar* px = img.constScanLine(y) + x * 4;
  return qRgba(px[0], px[1], px[2], px[3]);
}

// A pixel cel's image, null for any other kind of cel.
inline QImage cel(const Project& p, int frame, int layer) {
  auto c = std::dynamic_pointer_cast<PixelCel>(p.frames[frame]->cels[layer]);
  return c && c->image() ? c->image()->image : QImage();
}

// Within 1 on every channel.
inline bool near(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 && qAbs(qBlue(a) - qBlue(b)) <= 1 &&
         qAbs(qAlpha(a) - qAlpha(b)) <= 1;
}

}  // namespace parser_test
