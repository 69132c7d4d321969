/*
 * Paints the effect's source in grey: draw takes it as a device-space pixmap, has to_greyscale
 * convert each pixel, and puts it back at the same offset.
 */
#include "UI/Canvas/GreyscaleVision.h"

#include <QPainter>

GreyscaleVision::GreyscaleVision(QObject* parent) : QGraphicsEffect(parent) {
  setObjectName(QStringLiteral("GreyscaleVision"));
}

QImage GreyscaleVision::to_greyscale(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = row[x];
      // Premultiplied channels give a premultiplied luminance, so alpha needs no second pass.
      const int l = (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114 + 500) / 1000;
      // The weights add up to 1000 and channels are at most alpha, so l stays within alpha as
      // premultiplied data requires.
      row[x] = qRgba(l, l, l, qAlpha(p));
    }
  }
  return out;
}

void GreyscaleVision::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
  if (source.isNull()) return;
  const QTransform saved = painter->worldTransform();
  // offset is in device pixels, so the world transform must not move it again.
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, to_greyscale(source.toImage()));
  painter->setWorldTransform(saved);
}
