#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class IconButton;
class QEvent;
class QLineEdit;
class QTimer;
class ShortcutManager;

// The numeric input of the interface: a number over a filled bar, changed by dragging, by typing an
// arithmetic expression, with the wheel, with two arrow buttons or with two global shortcut
// actions. It builds all of its children itself, so it works when made in code.
//
// Range rules: every assignment of the value is rounded to the nearest multiple of step counted
// from min_value (when step > 0) and clamped into [min_value, max_value] unless allow_greater or
// allow_lesser lets it pass that end. value_changed is emitted only when the value changes.
// Every user edit is framed by one drag_started and one drag_ended, so that undo can merge the
// changes in between; assignments from code and the global shortcut actions emit value_changed only.
class ValueSlider : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE set_value NOTIFY value_changed)

 public:
  enum State { NORMAL, HELD, SLIDING, TYPING };
  Q_ENUM(State)

  // The "ValueSlider" theme variation. A null texture is drawn from the palette of the single-line
  // text field type (its base, mid and highlight colours), a null arrow as a plain triangle.
  struct Theme {
    QPixmap texture_under;
    QPixmap texture_progress;
    QPixmap arrow_normal;
    QPixmap arrow_pressed;
    QPixmap arrow_hover;
    QColor under_color = Qt::white;
    QColor progress_color = Qt::white;
  };
  static void set_theme(const Theme& theme);
  static const Theme& theme();

  // Input actions, answered by the shortcut registry once it is set up. `pressed` tells whether an
  // event presses the named action (key repeats included), `held` whether an action is held.
  // Without hooks no event presses a global action. The Ctrl modifier of the event counts as "ctrl"
  // held in any case.
  using ActionPressedHook = std::function<bool(const QString& action, const QEvent* event)>;
  using ActionHeldHook = std::function<bool(const QString& action)>;
  static void set_action_hooks(ActionPressedHook pressed, ActionHeldHook held);
  // Both hooks answered by the program's shortcut registry (null removes them).
  static void use_shortcut_manager(ShortcutManager* manager);
  // The main window passes every key event that no control handled; sliders that allow global
  // input step on their increment and decrement actions. The event is not consumed.
  static void dispatch_unhandled_input(const QEvent* event);

  explicit ValueSlider(QWidget* parent = nullptr);
  ~ValueSlider() override;

  // Range.
  double value() const { return _value; }
  void set_value(double value);
  void set_value_no_signal_update_display(double value);
  double min_value() const { return _min; }
  void set_min_value(double min_value);
  double max_value() const { return _max; }
  void set_max_value(double max_value);
  double step() const { return _step; }
  void set_step(double step);
  bool allow_greater() const { return _allow_greater; }
  void set_allow_greater(bool allow);
  bool allow_lesser() const { return _allow_lesser; }
  void set_allow_lesser(bool allow);
  // Position of the value between minimum and maximum, 0 to 1.
  double ratio() const;
  void set_ratio(double ratio);

  // Settings.
  bool editable() const { return _editable; }
  void set_editable(bool editable);
  QString prefix() const { return _prefix; }
  void set_prefix(const QString& prefix);
  QString suffix() const { return _suffix; }
  void set_suffix(const QString& suffix);
  double snap_step() const { return _snap_step; }
  void set_snap_step(double snap_step);
  bool snap_by_default() const { return _snap_by_default; }
  void set_snap_by_default(bool snap);
  bool show_progress() const { return _show_progress; }
  void set_show_progress(bool show);
  bool show_arrows() const { return _show_arrows; }
  void set_show_arrows(bool show);
  double echo_arrow_time() const { return _echo_arrow_time; }
  void set_echo_arrow_time(double seconds);
  bool allow_global_input_events() const { return _allow_global_input_events; }
  void set_allow_global_input_events(bool allow);
  QString global_increment_action() const { return _global_increment_action; }
  void set_global_increment_action(const QString& action);
  QString global_decrement_action() const { return _global_decrement_action; }
  void set_global_decrement_action(const QString& action);
  // Digits in the numeral system of the current locale (on by default).
  bool localize_numerals() const { return _localize_numerals; }
  void set_localize_numerals(bool localize);

  // Run-time state.
  State state() const { return _state; }
  // 1 while the up arrow is held, -1 for the down arrow, 0 otherwise.
  int arrow_is_held() const { return _arrow_is_held; }
  QLineEdit* text_field() const { return _text_field; }
  IconButton* up_button() const { return _up_button; }
  IconButton* down_button() const { return _down_button; }
  QTimer* arrow_timer() const { return _timer; }
  // The shown text: prefix, number and suffix.
  QString display_text() const;
  // Decimals shown for a step: digits after the point of its shortest decimal form, 0 when none.
  static int decimals_for_step(double step);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void value_changed(double value);
  void drag_started();
  void drag_ended(bool value_changed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double _adjusted(double value) const;
  bool _assign(double value, bool emit_signal);
  void _reapply_value();
  double _discrete_step(Qt::KeyboardModifiers modifiers) const;
  bool _ctrl_held(Qt::KeyboardModifiers modifiers) const;
  void _start_typing();
  void _confirm_typing();
  void _cancel_typing();
  void _end_typing();
  void _on_arrow_pressed(int direction);
  void _on_arrow_released();
  void _on_timer_timeout();
  void _handle_global_input(const QEvent* event);
  void _update_display();
  void _update_text_colour();
  void _read_theme();
  void _place_arrows();
  void _draw_bar(QPainter& p, const QRectF& rect, const QPixmap& texture, const QColor& fill,
                 const QColor& border, const QColor& tint) const;
  static bool _approx_equal(double a, double b);

  double _value = 0.0;
  double _min = 0.0;
  double _max = 100.0;
  double _step = 1.0;
  bool _allow_greater = false;
  bool _allow_lesser = false;

  bool _editable = true;
  QString _prefix;
  QString _suffix;
  double _snap_step = 1.0;
  bool _snap_by_default = false;
  bool _show_progress = true;
  bool _show_arrows = true;
  double _echo_arrow_time = 0.075;
  bool _allow_global_input_events = false;
  QString _global_increment_action;
  QString _global_decrement_action;
  bool _localize_numerals = true;

  State _state = NORMAL;
  int _arrow_is_held = 0;
  double _edit_start_value = 0.0;  // compared at drag_ended
  double _drag_start_value = 0.0;  // origin of a drag without the fill; reset when Shift flips
  QPoint _press_position;
  double _start_ratio = 0.0;
  bool _start_shift = false;
  int _wheel_remainder = 0;

  QLineEdit* _text_field = nullptr;
  IconButton* _up_button = nullptr;
  IconButton* _down_button = nullptr;
  QTimer* _timer = nullptr;
};
