/*
 * Paints a bracket whose ends keep a settable distance from the top and bottom edges; both setters
 * just store their value and schedule the repaint that reads it.
 */
#include "UI/Nodes/RatioGuides.h"

#include <QPainter>

RatioGuides::RatioGuides(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setMinimumWidth(8);
}

void RatioGuides::set_icon_color(const QColor& color) {
  _color = color;
  update();
}

void RatioGuides::set_end_inset(int inset) {
  _inset = inset;
  update();
}

void RatioGuides::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (isRightToLeft()) {
    p.translate(width(), 0);
    p.scale(-1, 1);
  }
  p.setPen(QPen(_color, 1.0));
  const double x = 3.5;
  // The half pixel centres the 1-pixel pen on a pixel row: height 60 and inset 12 give 12.5 and
  // 47.5.
  const double top = std::min<double>(_inset, height() / 2.0) + 0.5;
  const double bottom = std::max<double>(height() - _inset, height() / 2.0) - 0.5;
  p.drawLine(QPointF(0, top), QPointF(x, top));
  p.drawLine(QPointF(x, top), QPointF(x, bottom));
  p.drawLine(QPointF(0, bottom), QPointF(x, bottom));
  p.drawLine(QPointF(x, height() / 2.0), QPointF(width(), height() / 2.0));
}
