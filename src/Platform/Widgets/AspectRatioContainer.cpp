/*
 * Keeps the held widget at the largest centred rectangle of the wanted ratio. Changing the widget
 * or the ratio updates the layout hints and places the widget again; a resize only places it
 * again.
 */
#include "Platform/Widgets/AspectRatioContainer.h"

#include <QResizeEvent>
#include <cmath>

AspectRatioContainer::AspectRatioContainer(QWidget* parent, double ratio) : QWidget(parent) {
  setObjectName(QStringLiteral("AspectRatioContainer"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  set_ratio(ratio);
}

void AspectRatioContainer::set_widget(QWidget* widget) {
  if (_widget == widget) return;
  _widget = widget;
  if (widget) {
    // setParent hides a widget, so show() has to follow it.
    widget->setParent(this);
    widget->show();
  }
  updateGeometry();
  _place();
}

void AspectRatioContainer::set_ratio(double ratio) {
  // Written as !(ratio > 0.0) so that NaN is refused too.
  if (!(ratio > 0.0) || !std::isfinite(ratio) || ratio == _ratio) return;
  _ratio = ratio;
  updateGeometry();
  _place();
}

// Tries the full width first and falls back to the full height. For 300x100 at ratio 2 the height
// would be 150, so the result is 200x100 at x = 50.
QRect AspectRatioContainer::fitted(QSize size, double ratio) {
  if (size.isEmpty() || !(ratio > 0.0)) return QRect();
  int w = size.width();
  int h = int(std::lround(w / ratio));
  if (h > size.height()) {
    h = size.height();
    w = std::min(size.width(), int(std::lround(h * ratio)));
  }
  return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

QSize AspectRatioContainer::sizeHint() const {
  return _widget ? _widget->sizeHint().expandedTo(minimumSizeHint()) : QWidget::sizeHint();
}

QSize AspectRatioContainer::minimumSizeHint() const {
  if (!_widget) return QWidget::minimumSizeHint();
  // Room for the widget's own minimum at this ratio.
  const QSize m = _widget->minimumSize().expandedTo(_widget->minimumSizeHint());
  int w = m.width(), h = m.height();
  // Grows the short side only: 50x40 at ratio 2 gives 80x40.
  if (w < h * _ratio) {
    w = int(std::ceil(h * _ratio));
  } else {
    h = int(std::ceil(w / _ratio));
  }
  return QSize(w, h);
}

void AspectRatioContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _place();
}

void AspectRatioContainer::_place() {
  if (_widget) _widget->setGeometry(fitted(size(), _ratio));
}
