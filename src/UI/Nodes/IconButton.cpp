/*
 * Draws an icon button in two steps: pick the source for the current state, then multiply it by
 * the tint through IconTintGroup. The normal image alone decides the widget's fixed size, with
 * _default_size standing in when it is null. Setters store a value and request a repaint, so
 * paintEvent works purely from the stored fields and the button's own down and enabled state.
 */
#include "UI/Nodes/IconButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "UI/Nodes/IconTintGroup.h"

IconButton::IconButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
}

void IconButton::set_textures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover) {
  _normal = normal;
  _pressed = pressed;
  _hover = hover;
  setFixedSize(sizeHint());
  update();
}

void IconButton::set_icon_size(const QSize& size) {
  _default_size = size;
  setFixedSize(sizeHint());
  update();
}

QSize IconButton::icon_size() const {
  if (!_normal.isNull()) return _normal.deviceIndependentSize().toSize();
  return _default_size;
}

void IconButton::set_flip_v(bool flip) {
  _flip_v = flip;
  update();
}

void IconButton::set_icon_color(const QColor& color) {
  _icon_color = color;
  update();
}

QSize IconButton::sizeHint() const { return icon_size(); }

void IconButton::mousePressEvent(QMouseEvent* event) {
  // Stored before the base call, because the base class emits pressed() from inside it and slots
  // read press_modifiers() there.
  _press_modifiers = event->modifiers();
  QAbstractButton::mousePressEvent(event);
}

void IconButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.5);
  // Maps y to height - y, so on a 6 pixel high button the top edge lands at 6 and the content
  // stays inside the widget.
  if (_flip_v) {
    p.translate(0, height());
    p.scale(1, -1);
  }
  const bool down = isDown();
  if (!_normal.isNull()) {
    QPixmap pix = _normal;
    // Pressed wins over hover; a state without its own image falls through, finally to the normal
    // one.
    if (down && !_pressed.isNull()) {
      pix = _pressed;
    } else if (_hovered && !_hover.isNull()) {
      pix = _hover;
    }
    p.drawPixmap(rect(), IconTintGroup::tinted(pix, _icon_color));
    return;
  }
  // Plain white arrow under the tint; brighter on hover, dimmer while pressed.
  const double level = down ? 0.7 : (_hovered ? 1.0 : 0.88);
  const QColor base = QColor::fromRgbF(level, level, level, 1.0);
  QPainterPath path;
  const QRectF r(0, 0, width(), height());
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right(), r.top());
  path.lineTo(r.center().x(), r.bottom());
  path.closeSubpath();
  p.fillPath(path, IconTintGroup::multiplied(base, _icon_color));
}
