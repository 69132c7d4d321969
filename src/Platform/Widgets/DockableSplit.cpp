/*
 * Keeps a split as a fraction and turns it into pixel sizes on each resize. Dragging the handle
 * updates the fraction, and releasing the mouse button announces it once.
 */
#include "Platform/Widgets/DockableSplit.h"

#include <QEvent>
#include <cmath>

DockableSplit::DockableSplit(Qt::Orientation orientation, double ratio, QWidget* parent)
    : QSplitter(orientation, parent) {
  set_ratio(ratio);
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    const QList<int> s = sizes();
    if (s.size() == 2 && s[0] > 0 && s[1] > 0) {
      _ratio = double(s[0]) / (s[0] + s[1]);
      _moved = true;
    }
  });
}

void DockableSplit::set_ratio(double ratio) {
  // NaN and infinities fall back to an even split, while 1.3 becomes 1.0.
  _ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.5;
}

void DockableSplit::apply_ratio() {
  if (count() != 2 || widget(0)->isHidden() || widget(1)->isHidden()) return;
  int total = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
  // With no room yet, any total will do, because setSizes() shares space out by relative weight: a
  // ratio of 0.25 gives 2500 and 7500.
  if (total <= 0) total = 10000;
  const int first = int(std::lround(total * _ratio));
  setSizes({first, total - first});
}

void DockableSplit::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  apply_ratio();
}

QSplitterHandle* DockableSplit::createHandle() {
  QSplitterHandle* handle = QSplitter::createHandle();
  handle->installEventFilter(this);
  return handle;
}

bool DockableSplit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && _moved) {
    _moved = false;
    emit ratio_changed();
  }
  return QSplitter::eventFilter(watched, event);
}
