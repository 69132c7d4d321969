#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QWidget>

class QScrollBar;

// A horizontal-only view of its first child, driven by a separate scroll bar that the timeline
// lays out. The wheel scrolls it when the content is not taller than the view, with Shift, or
// when the wheel turns sideways; otherwise the wheel goes on to the enclosing vertical scroll.
// Touch drags scroll with a fling that slows down, processed once per frame while it lasts.
class FrameScrollContainer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int PADDING = 1;
  static constexpr int PAGE_DIVISOR = 8;
  static constexpr int PAN_MULTIPLIER = 5;
  static constexpr double DECELERATION = 1000.0;
  static constexpr double SAMPLING_INTERVAL = 0.1;

  explicit FrameScrollContainer(QWidget* parent = nullptr);

  void set_h_scroll_bar(QScrollBar* bar);
  QScrollBar* h_scroll_bar() const { return _bar; }
  QWidget* content() const;

  void ensure_control_visible(QWidget* control);
  // The same for a rectangle of the content (painted columns), in content coordinates.
  void ensure_rect_visible(const QRect& content_rect);
  void _update_scroll();
  void _on_sort_children();

  // Touch scrolling: press, move by dx, release; then one call per drawn frame with its time.
  void touch_press();
  void touch_move(double dx);
  void touch_release();
  void process_touch(double delta);
  void _cancel_drag();
  bool is_touching() const { return _touching; }
  bool is_flinging() const { return _decelerating; }
  double touch_speed() const { return _speed; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _on_scroll_bar_value_changed(int value);
  // Presses, moves and releases of a touch screen over the content drive touch scrolling;
  // true when the event is consumed.
  bool _route_touch(QEvent* event);
  double _touch_x = 0.0;
  void _schedule_touch_frame();
  void _touch_frame();
  QElapsedTimer _clock;
  QPointer<QScrollBar> _bar;
  double _speed = 0.0;
  double _accumulated = 0.0;
  double _last_sample = 0.0;
  int _start_value = 0;
  double _time_since_motion = 0.0;
  bool _touching = false;
  bool _decelerating = false;
  bool _past_dead_zone = false;
  bool _frame_pending = false;
};
