/*
 * Scrolls its first child widget sideways under the control of a separate scroll bar. Wheel, pan
 * gesture, touch and the ensure calls do not move the content themselves: they set the bar's
 * value, the bar clamps it, and its valueChanged signal moves the child. An event filter on the
 * child and the bar keeps range and sizes current and picks out touch input. A touch press starts
 * a per-frame loop that measures the finger's speed, and a release turns that speed into a fling.
 */
#include "UI/Timeline/FrameScrollContainer.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "Platform/FrameScheduler.h"

FrameScrollContainer::FrameScrollContainer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameScrollContainer"));
}

void FrameScrollContainer::set_h_scroll_bar(QScrollBar* bar) {
  // The old bar must stop driving the content. Its event filter may stay, since eventFilter()
  // compares the sender with the current bar.
  if (_bar) disconnect(_bar, nullptr, this, nullptr);
  _bar = bar;
  if (!bar) return;
  connect(bar, &QScrollBar::valueChanged, this, &FrameScrollContainer::_on_scroll_bar_value_changed);
  bar->installEventFilter(this);
  _update_scroll();
}

QWidget* FrameScrollContainer::content() const {
  for (QObject* child : children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) return w;
  }
  return nullptr;
}

void FrameScrollContainer::_on_sort_children() {
  QWidget* c = content();
  if (!c) return;
  const QSize m = c->minimumSize().expandedTo(c->minimumSizeHint());
  // Takes on the content's minimum height, so the vertical extent is left to the enclosing scroll
  // area.
  if (minimumHeight() != m.height()) setMinimumHeight(m.height());
  c->resize(m.width(), qMax(m.height(), height()));
  _update_scroll();
}

void FrameScrollContainer::_update_scroll() {
  QWidget* c = content();
  if (!_bar || !c) return;
  const int m = c->minimumSize().expandedTo(c->minimumSizeHint()).width();
  const int w = width();
  const bool shown = m > w;
  _bar->setVisible(shown);
  // A visible bar takes its minimum width off the page: content 1000, view 300 and a bar minimum
  // of 40 give a page of 260 and a range of 0 to 740. Content that fits gives the range 0 to 0,
  // which returns the value to 0.
  const int page = shown ? qMax(0, w - _bar->minimumSizeHint().width()) : w;
  _bar->setPageStep(page);
  // The bar keeps its value within 0 ... maximum - page.
  _bar->setRange(0, qMax(0, m - page));
  // Moved explicitly, because valueChanged stays silent when the value did not change.
  c->move(-_bar->value() + PADDING, 0);
}

void FrameScrollContainer::_on_scroll_bar_value_changed(int value) {
  if (QWidget* c = content()) c->move(-value + PADDING, 0);
}

void FrameScrollContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _on_sort_children();
}

void FrameScrollContainer::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // The child may still be under construction at this point, so it is asked for no more than
  // whether it is a widget; which child counts as content is decided later, in eventFilter().
  if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool FrameScrollContainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _bar && event->type() == QEvent::Resize) _update_scroll();
  if (watched == content() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    if (event->type() == QEvent::LayoutRequest) _on_sort_children();
  }
  if (watched == content() && _route_touch(event)) return true;
  return QWidget::eventFilter(watched, event);
}

bool FrameScrollContainer::_route_touch(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointingDevice* device = mouse->pointingDevice();
  if (!device || device->type() != QInputDevice::DeviceType::TouchScreen) return false;
  // Global x is needed because the content moves under the finger, which would distort local
  // coordinates.
  const double x = mouse->globalPosition().x();
  switch (type) {
    case QEvent::MouseButtonPress:
      // The press still reaches the cells: a tap selects as a click does.
      if (mouse->button() == Qt::LeftButton) {
        touch_press();
        _touch_x = x;
      }
      return false;
    case QEvent::MouseMove: {
      if (!_touching || _decelerating) return false;
      const int before = _bar ? _bar->value() : 0;
      touch_move(x - _touch_x);
      _touch_x = x;
      // A finger that scrolled the frames starts no cel drag.
      return _bar && _bar->value() != before;
    }
    default: {
      if (mouse->button() != Qt::LeftButton) return false;
      // A release that ends a scroll is no tap on the cell under it.
      const bool scrolled = _touching && _past_dead_zone;
      // The scrolled flag is taken before this call, which may reset it through _cancel_drag().
      touch_release();
      return scrolled;
    }
  }
}

void FrameScrollContainer::wheelEvent(QWheelEvent* event) {
  QWidget* c = content();
  if (!c || !_bar) {
    event->ignore();
    return;
  }
  const QPoint delta = event->angleDelta();
  const bool sideways = delta.x() != 0;
  const bool horizontal = c->height() < height() || (event->modifiers() & Qt::ShiftModifier) || sideways;
  if (!horizontal) {
    event->ignore();
    return;
  }
  // One notch (120) is a factor of 1.
  const int amount = sideways ? delta.x() : delta.y();
  const double factor = std::abs(amount) / 120.0;
  // Two notches (240) give a step of 16 pixels, half a notch (60) gives 4.
  const int step = int(std::lround(PAGE_DIVISOR * (factor > 0 ? factor : 1.0)));
  // Up and left lower the value.
  _bar->setValue(_bar->value() + (amount > 0 ? -step : step));
  event->accept();
}

bool FrameScrollContainer::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(event);
    if (g->gestureType() == Qt::PanNativeGesture && _bar && g->delta().x() != 0) {
      // The sign of the gesture alone counts; each event moves the view by the same distance.
      _bar->setValue(_bar->value() + (g->delta().x() > 0 ? PAN_MULTIPLIER : -PAN_MULTIPLIER));
      return true;
    }
  }
  return QWidget::event(event);
}

void FrameScrollContainer::ensure_control_visible(QWidget* control) {
  // mapTo() needs a real ancestor, hence the check.
  if (!control || !content() || !content()->isAncestorOf(control)) return;
  const QPoint in_content = control->mapTo(content(), QPoint(0, 0));
  ensure_rect_visible(QRect(in_content, control->size()));
}

void FrameScrollContainer::ensure_rect_visible(const QRect& content_rect) {
  QWidget* c = content();
  if (!c || !_bar || content_rect.isEmpty()) return;
  // In this container's coordinates: view x = 0, width W.
  const int x = 0;
  const int W = width();
  const int cx = c->x() + content_rect.x();
  const int cw = content_rect.width();
  // Gives the smallest shift that shows the rectangle. With W = 300 and cw = 36, cx = -20 gives
  // -20, cx = 290 gives 26, and a rectangle fully in view gives 0. One wider than the view ends up
  // aligned at its right edge.
  const int d = qMax(qMin(cx, x), cx + cw - W);
  _bar->setValue(_bar->value() + (d - x));
}

void FrameScrollContainer::touch_press() {
  // Stops a running fling, and has to come before _start_value is stored, as it resets that to 0.
  _cancel_drag();
  _speed = _accumulated = _last_sample = 0.0;
  _start_value = _bar ? _bar->value() : 0;
  _touching = true;
  _decelerating = _past_dead_zone = false;
  _time_since_motion = 0.0;
  _schedule_touch_frame();
}

void FrameScrollContainer::touch_move(double dx) {
  if (!_touching || _decelerating || !_bar) return;
  // The bar moves against the finger, so the content follows it. The value is worked out from the
  // start and the running sum, so rounding errors do not pile up: start 100 with moves of -4 and
  // -6 gives 104, then 110.
  _accumulated -= dx;
  if (!_past_dead_zone && dx != 0.0) {
    _past_dead_zone = true;
    _accumulated = -dx;
  }
  _bar->setValue(_start_value + int(std::lround(_accumulated)));
  _time_since_motion = 0.0;
}

void FrameScrollContainer::touch_release() {
  if (!_touching) return;
  // A finger that rested before lifting has speed 0 and ends the scroll at once.
  if (_speed == 0.0) {
    _cancel_drag();
  } else {
    _decelerating = true;
  }
}

void FrameScrollContainer::process_touch(double delta) {
  if (!_bar || delta <= 0.0) return;
  if (_decelerating) {
    const int max = _bar->maximum();
    // At speed 500 a frame of 0.016 s moves the view 8 pixels and leaves a speed of 484. The fling
    // ends at either end of the range or when the speed is used up.
    const double wanted = _bar->value() + _speed * delta;
    const double value = qBound(0.0, wanted, double(max));
    _bar->setValue(int(std::lround(value)));
    const double magnitude = std::abs(_speed) - DECELERATION * delta;
    if (wanted <= 0.0 || wanted >= max || magnitude < 0.0) {
      _cancel_drag();
      return;
    }
    _speed = std::copysign(magnitude, _speed);
  } else if (_touching) {
    // A time of 0 means the finger moved since the last call, so the speed is measured afresh.
    // Without movement the last speed is held for 0.1 s, which lets a quick release still fling;
    // after that the sum equals the last sample and the speed becomes 0.
    if (_time_since_motion == 0.0 || _time_since_motion > SAMPLING_INTERVAL) {
      _speed = (_accumulated - _last_sample) / delta;
      _last_sample = _accumulated;
    }
    _time_since_motion += delta;
  }
}

// Leaves _frame_pending alone: a callback already queued still arrives, finds nothing active and
// ends the loop.
void FrameScrollContainer::_cancel_drag() {
  _touching = _decelerating = false;
  _speed = _accumulated = _last_sample = 0.0;
  _start_value = 0;
  _past_dead_zone = false;
}

void FrameScrollContainer::_schedule_touch_frame() {
  FrameScheduler* scheduler = FrameScheduler::instance();
  // A press during a fling finds the callback still queued and reuses it; a second loop would
  // apply each frame's motion twice.
  if (!scheduler || _frame_pending) return;
  _frame_pending = true;
  _clock.start();
  scheduler->call_next_frame([this] { _touch_frame(); }, this);
}

void FrameScrollContainer::_touch_frame() {
  _frame_pending = false;
  if (!_touching && !_decelerating) return;
  const double delta = _clock.restart() / 1000.0;
  // process_touch() ignores a time of 0, so two calls within one millisecond count as a sixtieth
  // of a second.
  process_touch(delta > 0.0 ? delta : 1.0 / 60.0);
  // Tested again because process_touch() may just have ended the fling.
  if ((!_touching && !_decelerating) || !FrameScheduler::instance()) return;
  _frame_pending = true;
  FrameScheduler::instance()->call_next_frame([this] { _touch_frame(); }, this);
}
