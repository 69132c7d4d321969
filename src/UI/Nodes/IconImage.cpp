/*
 * Paints a tinted, rotated icon that lets mouse events through to whatever lies beneath. The
 * texture sets the size, or 12 by 12 without one.
 */
#include "UI/Nodes/IconImage.h"

#include <QPainter>
#include <QPainterPath>

#include "UI/Nodes/IconTintGroup.h"

IconImage::IconImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
}

void IconImage::set_texture(const QPixmap& texture) {
  _texture = texture;
  resize(sizeHint());
  update();
}

void IconImage::set_icon_color(const QColor& color) {
  _icon_color = color;
  update();
}

void IconImage::set_rotation_degrees(double degrees) {
  _rotation = degrees;
  update();
}

void IconImage::set_pivot_offset(const QPointF& pivot) {
  _pivot = pivot;
  update();
}

QSize IconImage::sizeHint() const {
  return _texture.isNull() ? QSize(12, 12) : _texture.deviceIndependentSize().toSize();
}

void IconImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Painter transforms apply to points in reverse order: pivot to origin, turn, move back. With
  // pivot (6, 6) and 90 degrees, point (12, 6) lands on (6, 12).
  p.translate(_pivot);
  p.rotate(_rotation);
  p.translate(-_pivot);
  if (!_texture.isNull()) {
    p.drawPixmap(QPointF(0, 0), IconTintGroup::tinted(_texture, _icon_color));
    return;
  }
  // At 12 by 12 this leaves an 8 by 5 box centred on (6, 6), the default pivot.
  const QRectF r = QRectF(rect()).adjusted(2, 3.5, -2, -3.5);
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.topRight());
  path.lineTo(r.center().x(), r.bottom());
  path.closeSubpath();
  p.fillPath(path, _icon_color);
}
