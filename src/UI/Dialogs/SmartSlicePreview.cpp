/*
 * Paints slice rectangles, with their list index, over an image fitted into the widget.
 * show_preview stores the rectangles in image pixels, and paintEvent maps them with scale() and
 * offset() on each repaint. The image size must be set before show_preview, which otherwise stores
 * an empty list.
 */
#include "UI/Dialogs/SmartSlicePreview.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Services/Global.h"

SmartSlicePreview::SmartSlicePreview(QWidget* picture) : QWidget(picture) {
  setObjectName(QStringLiteral("SmartSlice"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SmartSlicePreview::show_preview(const QList<QRect>& sliced_rects) {
  _rects = _image_size.isEmpty() ? QList<QRect>() : sliced_rects;
  update();
}

double SmartSlicePreview::scale() const {
  const double w = _image_size.width(), h = _image_size.height();
  if (w <= 0 || h <= 0) return 1.0;
  // A 64×32 image in a 200×200 widget is fitted by width: 200 / 64 = 3.125, and offset() then
  // gives (0, 50).
  return w > h ? width() / w : height() / h;
}

QPointF SmartSlicePreview::offset() const {
  const double s = scale();
  return QPointF(std::floor((width() - _image_size.width() * s) / 2),
                 std::floor((height() - _image_size.height() * s) / 2));
}

QFont SmartSlicePreview::number_font() {
  QFont f = Global::instance().theme_font;
  f.setPixelSize(16);
  return f;
}

void SmartSlicePreview::paintEvent(QPaintEvent*) {
  if (_image_size.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = scale();
  const QPointF o = offset();
  const QFont f = number_font();
  const QFontMetrics metrics(f);
  for (int i = 0; i < _rects.size(); ++i) {
    const QRect& r = _rects[i];
    const QRectF shown(o + QPointF(r.x() * s, r.y() * s), QSizeF(r.width() * s, r.height() * s));
    painter.setPen(QPen(QColor(0x66, 0x80, 0xff), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shown);
    // White on a dark rim: the number reads over light and dark sprites alike.
    QPainterPath number;
    // addText takes the baseline, so moving down by one line height puts the number below the
    // rectangle's top edge.
    number.addText(shown.topLeft() + QPointF(1, metrics.height()), f, QString::number(i));
    painter.strokePath(number, QPen(QColor(0, 0, 0, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(number, Qt::white);
  }
}
