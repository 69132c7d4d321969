/*
 * Turns drags, wheel notches, arrow presses, typed expressions and global shortcut actions into a
 * target number and passes it to _assign, which rounds, clamps, stores, redraws and emits. Pointer
 * gestures share _state: a press leads from NORMAL to HELD, then movement leads to SLIDING, while
 * a release without it leads to TYPING. Drags, notches, arrows and typing record _edit_start_value
 * just before drag_started, and drag_ended reports whether the value has left it. Theme, action
 * hooks and the list of live sliders are static, so set_theme reaches all sliders at once.
 */
#include "UI/Nodes/ValueSlider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "Platform/ExpressionEvaluator.h"
#include "Platform/Numerals.h"
#include "Platform/ShortcutManager.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/IconTintGroup.h"

namespace {

constexpr int kMargin = 3;  // nine-patch margins and the arrows' inset
// Qt reports wheel angles in eighths of a degree, and a common wheel turns 15 degrees per notch:
// 15 * 8 = 120.
constexpr int kWheelNotch = 120;

// Built on the first call, not at program load, because the theme holds pixmaps and those need a
// running QGuiApplication.
ValueSlider::Theme& theme_storage() {
  static ValueSlider::Theme theme;
  return theme;
}

ValueSlider::ActionPressedHook& pressed_hook() {
  static ValueSlider::ActionPressedHook hook;
  return hook;
}

ValueSlider::ActionHeldHook& held_hook() {
  static ValueSlider::ActionHeldHook hook;
  return hook;
}

QList<ValueSlider*>& all_sliders() {
  static QList<ValueSlider*> list;
  return list;
}

}  // namespace

void ValueSlider::set_theme(const Theme& theme) {
  theme_storage() = theme;
  for (ValueSlider* s : all_sliders()) s->_read_theme();
}

const ValueSlider::Theme& ValueSlider::theme() { return theme_storage(); }

void ValueSlider::set_action_hooks(ActionPressedHook pressed, ActionHeldHook held) {
  pressed_hook() = std::move(pressed);
  held_hook() = std::move(held);
}

void ValueSlider::use_shortcut_manager(ShortcutManager* manager) {
  if (!manager) {
    set_action_hooks({}, {});
    return;
  }
  // The hooks live in static storage and can outlast the manager. The guarded pointer makes them
  // answer false once it is destroyed.
  QPointer<ShortcutManager> m(manager);
  set_action_hooks(
      [m](const QString& action, const QEvent* event) {
        // Not exact: Ctrl with the action's key steps by the snap step.
        return m && m->is_action_pressed(action, event, /*allow_echo=*/true, /*exact_match=*/false);
      },
      [m](const QString& action) { return m && m->is_action_held(action); });
}

void ValueSlider::dispatch_unhandled_input(const QEvent* event) {
  if (!event || !pressed_hook()) return;
  // A step may create or destroy sliders through listeners; walk a guarded copy.
  QList<QPointer<ValueSlider>> sliders;
  for (ValueSlider* s : all_sliders()) sliders.append(s);
  for (const auto& s : sliders) {
    if (s) s->_handle_global_input(event);
  }
}

ValueSlider::ValueSlider(QWidget* parent) : QWidget(parent) {
  all_sliders().append(this);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);

  _text_field = new QLineEdit(this);
  _text_field->setObjectName(QStringLiteral("TextField"));
  _text_field->setAlignment(Qt::AlignCenter);
  _text_field->setFrame(false);
  _text_field->setReadOnly(true);
  _text_field->setFocusPolicy(Qt::NoFocus);
  _text_field->setContextMenuPolicy(Qt::NoContextMenu);
  // The field covers the whole slider, so without this it would take the presses that start a drag
  // or open the typing mode.
  _text_field->setAttribute(Qt::WA_TransparentForMouseEvents);
  _text_field->installEventFilter(this);
  // Confirming first puts the state back to NORMAL, so the focus-out caused by setFocus finds
  // nothing left to confirm and drag_ended is not sent twice.
  connect(_text_field, &QLineEdit::returnPressed, this, [this] {
    _confirm_typing();
    setFocus(Qt::OtherFocusReason);
  });

  _up_button = new IconButton(this);
  _up_button->setObjectName(QStringLiteral("UpArrow"));
  // _read_theme gives both buttons the same arrow textures; the flip is what turns one of them
  // upward.
  _up_button->set_flip_v(true);
  _down_button = new IconButton(this);
  _down_button->setObjectName(QStringLiteral("DownArrow"));
  for (IconButton* b : {_up_button, _down_button}) {
    b->setProperty("node_groups", QStringList{QString::fromLatin1(IconTintGroup::GROUP_NAME)});
    b->setCursor(Qt::PointingHandCursor);
    IconTintGroup::add(b);
  }
  connect(_up_button, &QAbstractButton::pressed, this, [this] { _on_arrow_pressed(1); });
  connect(_down_button, &QAbstractButton::pressed, this, [this] { _on_arrow_pressed(-1); });
  connect(_up_button, &QAbstractButton::released, this, &ValueSlider::_on_arrow_released);
  connect(_down_button, &QAbstractButton::released, this, &ValueSlider::_on_arrow_released);

  _timer = new QTimer(this);
  _timer->setTimerType(Qt::PreciseTimer);
  connect(_timer, &QTimer::timeout, this, &ValueSlider::_on_timer_timeout);

  _read_theme();
  _update_display();
}

// Pairs with the append in the constructor; set_theme walks raw pointers and would otherwise call
// into a destroyed slider.
ValueSlider::~ValueSlider() { all_sliders().removeOne(this); }

// --- Range ---

double ValueSlider::_adjusted(double v) const {
  // Rounding comes before clamping, so an end of the range stays reachable even when it is off the
  // grid. With 0 to 100 and step 40, 100 rounds to 120 and is clamped back to 100.
  if (_step > 0) v = std::round((v - _min) / _step) * _step + _min;
  if (!_allow_greater && v > _max) v = _max;
  if (!_allow_lesser && v < _min) v = _min;
  return v;
}

bool ValueSlider::_assign(double v, bool emit_signal) {
  // Not-a-number or infinite values would poison the range for good; they are ignored.
  if (!std::isfinite(v)) return false;
  const double nv = _adjusted(v);
  // Compared after rounding: with step 1, assigning 5.3 to a slider at 5 changes nothing and emits
  // nothing. This also stops two sliders that set each other from looping once both hold their
  // value.
  if (!std::isfinite(nv) || nv == _value) return false;
  _value = nv;
  _update_display();
  update();
  if (emit_signal) emit value_changed(_value);
  return true;
}

void ValueSlider::_reapply_value() {
  // The value may still fit the new range, in which case _assign returns early. The fill has moved
  // all the same, hence the repaint that follows.
  _assign(_value, true);
  _update_display();
  update();
}

void ValueSlider::set_value(double value) { _assign(value, true); }

void ValueSlider::set_value_no_signal_update_display(double value) {
  _assign(value, false);
  _update_display();
}

void ValueSlider::set_min_value(double min_value) {
  _min = min_value;
  _reapply_value();
}

void ValueSlider::set_max_value(double max_value) {
  _max = max_value;
  _reapply_value();
}

void ValueSlider::set_step(double step) {
  // The current value is not rounded to the new step here; the new grid applies from the next
  // assignment. The text is refreshed because its decimals depend on the step.
  _step = step;
  _update_display();
}

void ValueSlider::set_allow_greater(bool allow) {
  _allow_greater = allow;
  _reapply_value();
}

void ValueSlider::set_allow_lesser(bool allow) {
  _allow_lesser = allow;
  _reapply_value();
}

double ValueSlider::ratio() const {
  // An empty range would divide by zero; it counts as full instead. The clamp below matters when
  // allow_greater or allow_lesser let the value leave the range.
  if (_max == _min) return 1.0;
  return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

void ValueSlider::set_ratio(double ratio) { _assign(_min + ratio * (_max - _min), true); }

// --- Settings ---

void ValueSlider::set_editable(bool editable) {
  _editable = editable;
  _update_text_colour();
}

void ValueSlider::set_prefix(const QString& prefix) {
  _prefix = prefix;
  _update_display();
}

void ValueSlider::set_suffix(const QString& suffix) {
  _suffix = suffix;
  _update_display();
}

void ValueSlider::set_snap_step(double snap_step) {
  _snap_step = snap_step;
  _update_display();
}

void ValueSlider::set_snap_by_default(bool snap) { _snap_by_default = snap; }

void ValueSlider::set_show_progress(bool show) {
  _show_progress = show;
  update();
}

void ValueSlider::set_show_arrows(bool show) {
  _show_arrows = show;
  _up_button->setVisible(show);
  _down_button->setVisible(show);
}

void ValueSlider::set_echo_arrow_time(double seconds) { _echo_arrow_time = seconds; }

void ValueSlider::set_allow_global_input_events(bool allow) { _allow_global_input_events = allow; }

void ValueSlider::set_global_increment_action(const QString& action) { _global_increment_action = action; }

void ValueSlider::set_global_decrement_action(const QString& action) { _global_decrement_action = action; }

void ValueSlider::set_localize_numerals(bool localize) {
  _localize_numerals = localize;
  _update_display();
}

// --- Display ---

int ValueSlider::decimals_for_step(double step) {
  if (!std::isfinite(step)) return 0;
  // The shortest form that reads back as the same double avoids binary noise: 0.25 gives "0.25"
  // and so 2 decimals, 1.0 gives "1" and so none.
  const QString text = QString::number(step, 'f', QLocale::FloatingPointShortest);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot < 0) return 0;
  const QString digits = text.mid(dot + 1);
  for (QChar c : digits) {
    if (c != QLatin1Char('0')) return int(digits.size());
  }
  return 0;
}

QString ValueSlider::display_text() const {
  // The finer of the two steps decides the decimals, so values reached by either can be shown.
  // Step 1 with snap step 0.25 shows 3 as "3.00".
  QString number = QString::number(_value, 'f', decimals_for_step(std::min(_step, _snap_step)));
  if (_localize_numerals) number = Numerals::localize_digits(number);
  const QString prefix = _prefix.isEmpty() ? QString() : tr(_prefix.toUtf8().constData());
  const QString suffix = _suffix.isEmpty() ? QString() : tr(_suffix.toUtf8().constData());
  return (prefix + QLatin1Char(' ') + number + QLatin1Char(' ') + suffix).trimmed();
}

void ValueSlider::_update_display() {
  // Changes of value from code can arrive while the user types and must not overwrite the text.
  // Leaving the typing mode therefore means resetting _state before calling this.
  if (_state == TYPING) return;
  _text_field->setText(display_text());
  _text_field->setCursorPosition(0);
}

void ValueSlider::_update_text_colour() {
  // The field stays enabled and merely read-only, so Qt would not grey it by itself; the disabled
  // colour is copied into all three groups when the slider is not editable.
  const QPalette theme_palette = QApplication::palette("QLineEdit");
  QPalette pal = _text_field->palette();
  const QColor text = _editable ? theme_palette.color(QPalette::Active, QPalette::Text)
                                : theme_palette.color(QPalette::Disabled, QPalette::Text);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Text, text);
    // The bar is painted by the slider underneath, and an opaque field would hide it.
    pal.setColor(group, QPalette::Base, Qt::transparent);
  }
  _text_field->setPalette(pal);
}

void ValueSlider::_read_theme() {
  const Theme& t = theme_storage();
  for (IconButton* b : {_up_button, _down_button}) {
    b->set_textures(t.arrow_normal, t.arrow_pressed, t.arrow_hover);
    b->set_icon_color(IconTintGroup::icon_color());
  }
  _update_text_colour();
  _place_arrows();
  update();
}

void ValueSlider::_place_arrows() {
  const int x = width() - kMargin - _up_button->width();
  _up_button->move(x, kMargin);
  _down_button->move(x, height() - kMargin - _down_button->height());
  _up_button->raise();
  _down_button->raise();
}

QSize ValueSlider::sizeHint() const { return QSize(120, 24); }

QSize ValueSlider::minimumSizeHint() const { return QSize(32, 24); }

void ValueSlider::resizeEvent(QResizeEvent*) {
  _text_field->setGeometry(rect());
  _place_arrows();
}

void ValueSlider::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
      _update_display();
      break;
    case QEvent::LayoutDirectionChange:
      update();
      break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      // This cannot trigger itself: _read_theme sets a palette on the text field, not on the
      // slider.
      _read_theme();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void ValueSlider::_draw_bar(QPainter& p, const QRectF& rect, const QPixmap& texture, const QColor& fill,
                            const QColor& border, const QColor& tint) const {
  if (texture.isNull()) {
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(IconTintGroup::multiplied(border, tint), 1.0));
    p.setBrush(IconTintGroup::multiplied(fill, tint));
    p.drawRoundedRect(r, kMargin, kMargin);
    return;
  }
  // Nine-patch: corners kept, edges and centre stretched. Source rectangles are in pixels.
  const QPixmap pix = IconTintGroup::tinted(texture, tint);
  const double dpr = pix.devicePixelRatio();
  // Target margins are in logical units but source margins in texture pixels: at a device pixel
  // ratio of 2, the margin of 3 reads 6 pixels.
  const double sw = pix.width(), sh = pix.height(), sm = kMargin * dpr;
  const double m = kMargin;
  const double xs[4] = {rect.left(), rect.left() + m, rect.right() + 1 - m, rect.right() + 1};
  const double ys[4] = {rect.top(), rect.top() + m, rect.bottom() + 1 - m, rect.bottom() + 1};
  const double sxs[4] = {0, sm, sw - sm, sw};
  const double sys[4] = {0, sm, sh - sm, sh};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const QRectF target(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
      const QRectF source(QPointF(sxs[i], sys[j]), QPointF(sxs[i + 1], sys[j + 1]));
      // In a very thin fill the middle column gets zero or negative width and is skipped.
      if (target.width() > 0 && target.height() > 0) p.drawPixmap(target, pix, source);
    }
  }
}

void ValueSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Theme& t = theme_storage();
  const QPalette pal = QApplication::palette("QLineEdit");
  const QColor base = pal.color(QPalette::Active, QPalette::Base);
  const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
  const QColor mid = pal.color(QPalette::Active, QPalette::Mid);
  const QRectF bar = rect();
  _draw_bar(p, bar, t.texture_under, base, mid, t.under_color);
  if (!_show_progress || _state == TYPING) return;
  // The value 25 in a range of 0 to 100 fills 30 of 120 units.
  const double w = ratio() * bar.width();
  if (w <= 0) return;
  const QRectF fill = isRightToLeft() ? QRectF(bar.right() + 1 - w, bar.top(), w, bar.height())
                                      : QRectF(bar.left(), bar.top(), w, bar.height());
  p.save();
  p.setClipRect(fill);
  const QColor fill_colour =
      QColor::fromRgbF((highlight.redF() + base.redF()) / 2, (highlight.greenF() + base.greenF()) / 2,
                       (highlight.blueF() + base.blueF()) / 2, 1.0);
  // The default fill is the whole bar clipped to the filled part, so a thin fill keeps round ends.
  _draw_bar(p, t.texture_progress.isNull() ? bar : fill, t.texture_progress, fill_colour, highlight,
            t.progress_color);
  p.restore();
}

// --- Pointer input ---

bool ValueSlider::_ctrl_held(Qt::KeyboardModifiers modifiers) const {
  if (modifiers.testFlag(Qt::ControlModifier)) return true;
  return held_hook() && held_hook()(QStringLiteral("ctrl"));
}

double ValueSlider::_discrete_step(Qt::KeyboardModifiers modifiers) const {
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  // Ctrl inverts the default: it picks the snap step normally, and the plain step when snapping is
  // on by default. The arrow buttons choose through _ctrl_held instead and do not look at that
  // setting.
  return (_snap_by_default ? !ctrl : ctrl) ? _snap_step : _step;
}

bool ValueSlider::_approx_equal(double a, double b) {
  if (a == b) return true;
  // Relative for large values, with a floor near zero: around 1000 a difference under 0.01 counts
  // as no change, around 0.5 one under 0.00001.
  const double tolerance = std::max(1e-5 * std::abs(a), 1e-5);
  return std::abs(a - b) < tolerance;
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
  if (!_editable || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (_state == NORMAL) {
    _state = HELD;
    _press_position = event->position().toPoint();
  }
  event->accept();
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_editable) return;
  const QPoint pos = event->position().toPoint();
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  if (_state == HELD) {
    const QPoint d = pos - _press_position;
    // Up to 2 pixels of jitter still count as a click, which opens the typing mode on release.
    if (std::hypot(d.x(), d.y()) <= 2.0) return;
    _state = SLIDING;
    _edit_start_value = _value;
    emit drag_started();
    // Read after drag_started, so that a value set by a listener of that signal becomes the origin
    // of the slide.
    _start_ratio = ratio();
    _drag_start_value = _value;
    _start_shift = shift;
  }
  if (_state != SLIDING) return;
  // Shift changes the speed tenfold. Measuring anew from the present position and value keeps the
  // distance already covered from being rescaled, which would make the value jump.
  if (shift != _start_shift) {
    _press_position = pos;
    _start_ratio = ratio();
    _drag_start_value = _value;
    _start_shift = shift;
  }
  // The distance is taken from the origin of the slide, not from the last event; otherwise moves
  // smaller than half a step would be rounded away one by one.
  double distance = isRightToLeft() ? _press_position.x() - pos.x() : pos.x() - _press_position.x();
  if (shift) distance *= 0.1;
  double target;
  if (_show_progress) {
    const double r = _start_ratio + (width() > 0 ? distance / width() : 0.0);
    // Across the fill, the whole width spans the whole range: 12 pixels of 120 add 10 to a range
    // of 0 to 100, or 1 with Shift.
    target = _min + r * (_max - _min);
  } else {
    // Without the fill each pixel is worth one step, whatever the width: 12 pixels at step 0.5 add
    // 6.
    target = _drag_start_value + distance * _step;
  }
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  // Snapping counts multiples from zero: 47 becomes 50 with a snap step of 10. _assign then
  // applies the regular grid, counted from the minimum, and the limits.
  if ((_snap_by_default ? !ctrl : ctrl) && _snap_step > 0) {
    target = std::round(target / _snap_step) * _snap_step;
  }
  _assign(target, true);
  event->accept();
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (_state == HELD) {
    _start_typing();
  } else if (_state == SLIDING) {
    _state = NORMAL;
    _press_position = QPoint();
    emit drag_ended(!_approx_equal(_value, _edit_start_value));
  }
  event->accept();
}

void ValueSlider::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // Ignoring the event lets a parent, such as a scroll area, handle the wheel.
  if (!_editable || _state != NORMAL || dy == 0) {
    event->ignore();
    return;
  }
  // Smooth-scrolling devices send fractions of a notch; one notch is one step.
  if ((dy > 0) != (_wheel_remainder > 0)) _wheel_remainder = 0;
  // Three events of 50 add up to 150: one step is made and 30 carried over. A turn the other way
  // drops the carried part first.
  _wheel_remainder += dy;
  const int notches = _wheel_remainder / kWheelNotch;
  _wheel_remainder -= notches * kWheelNotch;
  const double step = _discrete_step(event->modifiers());
  // Each notch is an edit of its own with its own start and end signals.
  for (int i = 0; i < std::abs(notches); ++i) {
    _edit_start_value = _value;
    emit drag_started();
    _assign(_value + (notches > 0 ? step : -step), true);
    emit drag_ended(!_approx_equal(_value, _edit_start_value));
  }
  event->accept();
}

// --- Typing ---

void ValueSlider::_start_typing() {
  _state = TYPING;
  _edit_start_value = _value;
  emit drag_started();
  // The plain number, which the evaluator reads back. When the shown decimals would round it
  // (step 0, or a value off the step grid), the exact form goes in instead, so that confirming
  // the untouched text keeps the value.
  QString number = QString::number(_value, 'f', decimals_for_step(std::min(_step, _snap_step)));
  // With step 0 the value 2.7 would be written as "3"; the comparison notices and puts "2.7" into
  // the field.
  if (number.toDouble() != _value) number = QString::number(_value, 'g', QLocale::FloatingPointShortest);
  _text_field->setText(number);
  _text_field->setReadOnly(false);
  _text_field->setFocus(Qt::MouseFocusReason);
  _text_field->selectAll();
  update();
}

void ValueSlider::_confirm_typing() {
  if (_state != TYPING) return;
  // Reset before anything else: _assign can then refresh the text, and a focus-out arriving later
  // returns at the check above.
  _state = NORMAL;
  // Text that does not evaluate leaves the value as it was, and _end_typing shows the old number
  // again.
  if (const auto result = ExpressionEvaluator::evaluate(_text_field->text().trimmed())) {
    _assign(result->value, true);
  }
  _end_typing();
}

void ValueSlider::_cancel_typing() {
  if (_state != TYPING) return;
  _state = NORMAL;
  _end_typing();
}

// Shared end of confirming and cancelling. Both must have left TYPING already, or _update_display
// would keep the typed text.
void ValueSlider::_end_typing() {
  _text_field->setReadOnly(true);
  _text_field->deselect();
  _update_display();
  update();
  emit drag_ended(!_approx_equal(_value, _edit_start_value));
}

bool ValueSlider::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _text_field && _state == TYPING) {
    // Escape and Enter belong to the open field, not to a window shortcut bound to them.
    if (event->type() == QEvent::ShortcutOverride) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) event->accept();
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      _cancel_typing();
      setFocus(Qt::OtherFocusReason);
      return true;
    }
    // Losing the focus confirms the text; Escape avoids this by cancelling before it moves the
    // focus.
    if (event->type() == QEvent::FocusOut) _confirm_typing();
  }
  return QWidget::eventFilter(watched, event);
}

// --- Arrows ---

void ValueSlider::_on_arrow_pressed(int direction) {
  if (!_editable) return;
  IconButton* button = direction > 0 ? _up_button : _down_button;
  // A whole hold is one edit: drag_started is sent here, the timer repeats the step, and the
  // release sends drag_ended.
  _arrow_is_held = direction;
  _edit_start_value = _value;
  emit drag_started();
  const double step =
      _ctrl_held(button->press_modifiers() | QGuiApplication::keyboardModifiers()) ? _snap_step : _step;
  _assign(_value + step * direction, true);
  _timer->setSingleShot(true);
  // The first repeat waits eight intervals, so a short click makes a single step: 600 ms at the
  // default 0.075 s, then 75 ms between repeats.
  _timer->start(int(std::lround(8 * _echo_arrow_time * 1000)));
}

void ValueSlider::_on_arrow_released() {
  // A press refused because the slider is not editable leaves 0 here, so its release sends no
  // unmatched drag_ended.
  if (_arrow_is_held == 0) return;
  _arrow_is_held = 0;
  _timer->stop();
  emit drag_ended(!_approx_equal(_value, _edit_start_value));
}

void ValueSlider::_on_timer_timeout() {
  if (_arrow_is_held == 0) {
    _timer->stop();
    return;
  }
  // Ctrl is read anew at each tick, so pressing or releasing it during a hold switches the step
  // size at once.
  const double step = _ctrl_held(QGuiApplication::keyboardModifiers()) ? _snap_step : _step;
  _assign(_value + step * _arrow_is_held, true);
  // Only the first tick is single-shot; it restarts the timer as a repeating one with the short
  // interval.
  if (_timer->isSingleShot()) {
    _timer->setSingleShot(false);
    _timer->start(int(std::lround(_echo_arrow_time * 1000)));
  }
}

// --- Global shortcut actions ---

void ValueSlider::_handle_global_input(const QEvent* event) {
  // Several sliders may name the same action; those that are hidden, locked or not opted in stay
  // put.
  if (!_allow_global_input_events || !_editable || !isVisible()) return;
  Qt::KeyboardModifiers modifiers;
  if (event->isInputEvent()) modifiers = static_cast<const QInputEvent*>(event)->modifiers();
  // dispatch_unhandled_input checks that this hook is set before it starts the walk. If both
  // actions match one event, the increment wins.
  const auto& pressed = pressed_hook();
  if (!_global_increment_action.isEmpty() && pressed(_global_increment_action, event)) {
    _assign(_value + _discrete_step(modifiers), true);
  } else if (!_global_decrement_action.isEmpty() && pressed(_global_decrement_action, event)) {
    _assign(_value - _discrete_step(modifiers), true);
  }
}
