/*
 * Builds and runs an editor for a vector of two or three components, with one slider per axis and
 * a toggle that locks their proportions. Assignments from code go through _assign_value, which
 * stores the vector, shows it in the sliders and then emits; edits by the user arrive from a
 * slider in _on_component_changed, which may move the other components before emitting. Two flags
 * steer this: _can_emit silences the outgoing signal, and _mirroring makes incoming slider changes
 * be ignored while ranges are handed out. The subclass supplies the typed signal through
 * _emit_value_changed.
 */
#include "UI/Nodes/ValueSliderVectorBase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

#include "UI/Nodes/IconTintGroup.h"
#include "UI/Nodes/RatioGuides.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// This table and the handler table in the constructor have three entries and are indexed by axis,
// so the axis count must not exceed 3.
const char* const kAxisNames[3] = {"X", "Y", "Z"};

// A padlock, shut when locked; drawn at twice the size so it stays sharp at 2x.
QPixmap lock_pixmap(bool locked, const QColor& colour) {
  constexpr int kSize = 16;
  constexpr qreal kScale = 2.0;
  QPixmap pix(int(kSize * kScale), int(kSize * kScale));
  pix.setDevicePixelRatio(kScale);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  // Locked, both legs of the shackle run down to y 7.5, the top of the body. Unlocked, the arc
  // rises by 2.5 and the legs end at y 5 on the left and y 3 on the right, clear of the body.
  const qreal lift = locked ? 0.0 : 2.5;
  shackle.moveTo(5, 7.5 - (locked ? 0 : lift));
  shackle.lineTo(5, 5 - lift);
  // Starts at the left end of the arc (180 degrees) and sweeps clockwise over the top, because
  // negative sweeps are clockwise in Qt; the path ends at x 11, where the right leg begins.
  shackle.arcTo(QRectF(5, 2 - lift, 6, 6), 180, -180);
  shackle.lineTo(11, locked ? 7.5 : 5 - lift + 0.5);
  p.drawPath(shackle);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(3.5, 7.5, 9, 6.5), 1.5, 1.5);
  return pix;
}

}  // namespace

ValueSliderVectorBase::ValueSliderVectorBase(int axes, QWidget* parent) : QWidget(parent), _axes(axes) {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);

  _grid = new QWidget(this);
  _grid->setObjectName(QStringLiteral("GridContainer"));
  _grid_layout = new QGridLayout(_grid);
  _grid_layout->setContentsMargins(0, 0, 0, 0);
  _grid_layout->setSpacing(2);
  box->addWidget(_grid, 1);

  using Slot = void (ValueSliderVectorBase::*)(double);
  // The slider's signal carries only a number, so each axis gets its own slot, which adds the axis
  // index.
  const Slot handlers[3] = {&ValueSliderVectorBase::_on_X_value_changed,
                            &ValueSliderVectorBase::_on_Y_value_changed,
                            &ValueSliderVectorBase::_on_Z_value_changed};
  for (int i = 0; i < _axes; ++i) {
    auto* s = new ValueSlider(_grid);
    s->setObjectName(QString::fromLatin1(kAxisNames[i]));
    s->set_prefix(QString::fromLatin1(kAxisNames[i]) + QLatin1Char(':'));
    s->setMinimumSize(_slider_min_size);
    connect(s, &ValueSlider::value_changed, this, handlers[i]);
    connect(s, &ValueSlider::drag_started, this, &ValueSliderVectorBase::drag_started);
    connect(s, &ValueSlider::drag_ended, this, &ValueSliderVectorBase::drag_ended);
    _sliders.append(s);
  }
  _relayout_grid();

  _ratio_area = new QWidget(this);
  _ratio_area->setObjectName(QStringLiteral("Ratio"));
  auto* ratio_box = new QHBoxLayout(_ratio_area);
  ratio_box->setContentsMargins(0, 0, 0, 0);
  ratio_box->setSpacing(0);
  _ratio_guides = new RatioGuides(_ratio_area);
  _ratio_guides->setObjectName(QStringLiteral("RatioGuides"));
  _ratio_button = new QToolButton(_ratio_area);
  _ratio_button->setObjectName(QStringLiteral("RatioButton"));
  _ratio_button->setCheckable(true);
  _ratio_button->setAutoRaise(true);
  _ratio_button->setFocusPolicy(Qt::NoFocus);
  _ratio_button->setCursor(Qt::PointingHandCursor);
  _ratio_button->setToolTip(tr("Lock aspect ratio"));
  _ratio_button->setIconSize(QSize(16, 16));
  ratio_box->addWidget(_ratio_guides);
  ratio_box->addWidget(_ratio_button, 0, Qt::AlignVCenter);
  box->addWidget(_ratio_area);
  _ratio_area->setVisible(_show_ratio);
  connect(_ratio_button, &QToolButton::toggled, this, &ValueSliderVectorBase::_on_RatioButton_toggled);
  _update_ratio_icons();

  for (int i = 0; i < _axes; ++i) {
    _sliders[i]->set_min_value(_min[i]);
    _sliders[i]->set_max_value(_max[i]);
  }
}

QList<ValueSlider*> ValueSliderVectorBase::get_sliders() const { return _sliders; }

void ValueSliderVectorBase::_update_ratio_icons() {
  const QColor tint = IconTintGroup::icon_color();
  QIcon icon;
  // The Off and On pixmaps follow the button's checked state, so a toggle swaps the padlock
  // without another call.
  icon.addPixmap(lock_pixmap(false, tint), QIcon::Normal, QIcon::Off);
  icon.addPixmap(lock_pixmap(true, tint), QIcon::Normal, QIcon::On);
  _ratio_button->setIcon(icon);
  _ratio_guides->set_icon_color(tint);
}

// Fills the grid row by row: with 2 columns, three sliders land in cells (0,0), (0,1) and (1,0). A
// column count below 1 is treated as 1, which also avoids dividing by zero. The constructor calls
// this before the guides are created, hence the null test.
void ValueSliderVectorBase::_relayout_grid() {
  for (ValueSlider* s : _sliders) _grid_layout->removeWidget(s);
  const int columns = std::max(1, _grid_columns);
  for (int i = 0; i < _sliders.size(); ++i) _grid_layout->addWidget(_sliders[i], i / columns, i % columns);
  // The bracket ends meet the middle of the first and last row.
  if (_ratio_guides) _ratio_guides->set_end_inset(_slider_min_size.height() / 2);
}

// --- Settings copied to every component ---

void ValueSliderVectorBase::set_editable(bool editable) {
  _editable = editable;
  for (ValueSlider* s : _sliders) s->set_editable(editable);
  _ratio_button->setEnabled(editable);
}

void ValueSliderVectorBase::set_step(double step) {
  _step = step;
  for (ValueSlider* s : _sliders) s->set_step(step);
}

void ValueSliderVectorBase::set_allow_greater(bool allow) {
  _allow_greater = allow;
  // While this is set, a value_changed coming from a slider is dropped in _on_component_changed,
  // so a slider that adjusts itself to the new limit cannot overwrite the stored vector.
  _mirroring = true;
  for (ValueSlider* s : _sliders) s->set_allow_greater(allow);
  _mirroring = false;
}

void ValueSliderVectorBase::set_allow_lesser(bool allow) {
  _allow_lesser = allow;
  _mirroring = true;
  for (ValueSlider* s : _sliders) s->set_allow_lesser(allow);
  _mirroring = false;
}

void ValueSliderVectorBase::set_show_ratio(bool show) {
  _show_ratio = show;
  _ratio_area->setVisible(show);
}

void ValueSliderVectorBase::set_grid_columns(int columns) {
  _grid_columns = columns;
  _relayout_grid();
}

void ValueSliderVectorBase::set_slider_min_size(const QSize& size) {
  _slider_min_size = size;
  for (ValueSlider* s : _sliders) s->setMinimumSize(size);
  _relayout_grid();
}

void ValueSliderVectorBase::set_snap_step(double snap_step) {
  _snap_step = snap_step;
  for (ValueSlider* s : _sliders) s->set_snap_step(snap_step);
}

void ValueSliderVectorBase::set_snap_by_default(bool snap) {
  _snap_by_default = snap;
  for (ValueSlider* s : _sliders) s->set_snap_by_default(snap);
}

// An axis the widget does not have, such as 2 with two axes, yields a null string here and is
// ignored by the setters, so it never indexes past _sliders.
QString ValueSliderVectorBase::prefix(int axis) const {
  return axis >= 0 && axis < _axes ? _sliders[axis]->prefix() : QString();
}

void ValueSliderVectorBase::set_prefix(int axis, const QString& prefix) {
  if (axis >= 0 && axis < _axes) _sliders[axis]->set_prefix(prefix);
}

QString ValueSliderVectorBase::suffix(int axis) const {
  return axis >= 0 && axis < _axes ? _sliders[axis]->suffix() : QString();
}

void ValueSliderVectorBase::set_suffix(int axis, const QString& suffix) {
  if (axis >= 0 && axis < _axes) _sliders[axis]->set_suffix(suffix);
}

// --- Value ---

void ValueSliderVectorBase::_assign_value(const Components& value) {
  // The vector is stored as given, without clamping, and before the signal goes out, so receivers
  // that read the value back see the new one. Assigning an equal vector still emits.
  _value = value;
  for (int i = 0; i < _axes; ++i) _sliders[i]->set_value_no_signal_update_display(_value[i]);
  if (_can_emit) _emit_value_changed();
}

void ValueSliderVectorBase::_assign_value_no_signal(const Components& value) {
  _can_emit = false;
  _assign_value(value);
  _can_emit = true;
}

void ValueSliderVectorBase::_assign_min(const Components& min_value) {
  _min = min_value;
  _mirroring = true;
  for (int i = 0; i < _axes; ++i) _sliders[i]->set_min_value(_min[i]);
  _mirroring = false;
  // Must follow the loop, so that the sliders show the stored vector under their new range. The
  // vector is not clamped to that range; only its display can be affected.
  _assign_value(_value);
}

void ValueSliderVectorBase::_assign_max(const Components& max_value) {
  _max = max_value;
  _mirroring = true;
  for (int i = 0; i < _axes; ++i) _sliders[i]->set_max_value(_max[i]);
  _mirroring = false;
  _assign_value(_value);
}

void ValueSliderVectorBase::_on_X_value_changed(double value) { _on_component_changed(0, value); }

void ValueSliderVectorBase::_on_Y_value_changed(double value) { _on_component_changed(1, value); }

void ValueSliderVectorBase::_on_Z_value_changed(double value) { _on_component_changed(2, value); }

void ValueSliderVectorBase::_on_component_changed(int axis, double value) {
  if (_mirroring) return;
  _value[axis] = value;
  // A lock engaged with this component at 0 has no proportion to follow: the others stay.
  if (_ratio_locked && _ratio[axis] != 0) {
    for (int c = 0; c < _axes; ++c) {
      if (c == axis) continue;
      // Example: with ratios 2, 3 and 4, setting X to 10 gives Y = 10 / 2 * 3 = 15 and Z = 20. The
      // followers are held at or above their minimum, but the maximum is not applied to the
      // vector.
      _value[c] = std::max(_min[c], value / _ratio[axis] * _ratio[c]);
      _sliders[c]->set_value_no_signal_update_display(_value[c]);
    }
  }
  if (_can_emit) _emit_value_changed();
}

// --- Ratio lock ---

qint64 ValueSliderVectorBase::_gcd(qint64 a, qint64 b) {
  // Euclid with C++'s remainder, which takes the sign of the dividend.
  while (b != 0) {
    const qint64 t = b;
    // The result can be negative: _gcd(-4, -6) is -2. That flips the sign of every ratio together
    // and cancels out when one ratio is divided by another. It is 0 only when both inputs are 0.
    b = a % b;
    a = t;
  }
  return a;
}

void ValueSliderVectorBase::press_ratio_button(bool pressed) { _ratio_button->setChecked(pressed); }

// Runs on locking and on unlocking, and recomputes the ratios both times before ratio_toggled is
// emitted, so receivers read ratios that match the current vector.
void ValueSliderVectorBase::_on_RatioButton_toggled(bool button_pressed) {
  _ratio_locked = button_pressed;
  // Truncated toward zero; kept well inside qint64 so that the conversion is defined.
  qint64 whole[3] = {0, 0, 0};
  for (int i = 0; i < _axes; ++i) {
    const double t = std::trunc(_value[i]);
    whole[i] = std::isfinite(t) ? qint64(std::clamp(t, -4e18, 4e18)) : 0;
  }
  // For (4, 6, 8) the divisor is 2 and the ratios become 2, 3 and 4.
  const qint64 divisor = _axes == 3 ? _gcd(whole[0], _gcd(whole[1], whole[2])) : _gcd(whole[0], whole[1]);
  // The division uses the untruncated value, so (4.5, 6) with divisor 2 keeps its exact proportion
  // as 2.25 to 3. If all components truncate to 0, the divisor is 0 and the ratios fall back to 1.
  for (int i = 0; i < 3; ++i) _ratio[i] = divisor == 0 || i >= _axes ? 1.0 : _value[i] / double(divisor);
  emit ratio_toggled(button_pressed);
}
