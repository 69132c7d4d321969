/*
 * Paints a translucent highlight over an area of its parent and lets mouse events pass through to
 * what lies below.
 */
#include "Platform/Widgets/DockableDropIndicator.h"

#include <QPainter>

DockableDropIndicator::DockableDropIndicator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
}

void DockableDropIndicator::show_at(const QRect& area) {
  if (area.isEmpty()) {
    hide();
    return;
  }
  setGeometry(area);
  raise();
  show();
  update();
}

void DockableDropIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor fill = palette().color(QPalette::Highlight);
  QColor edge = fill;
  fill.setAlpha(80);
  p.fillRect(rect(), fill);
  p.setPen(QPen(edge, 2));
  // A 2-pixel pen is centred on its path, so the inset by 1 keeps the whole edge inside the
  // widget.
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}
