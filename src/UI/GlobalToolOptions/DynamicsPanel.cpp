/*
 * Edits the dynamics settings held by Tools and shows live pressure and speed while the popup is
 * open. Sliders start from the values in Tools, and their handlers write straight back to it, so
 * the panel keeps no settings of its own. The four toggle buttons go through _on_dynamic_toggled,
 * which picks the dynamic for alpha or size and then has _update_visibility show the rows that
 * matter for it. The previews are fed by an event filter on the whole application, installed on
 * show and removed on hide.
 */
#include "UI/GlobalToolOptions/DynamicsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabletEvent>
#include <QVBoxLayout>

#include "Services/Global.h"
#include "Tools/Tools.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// No handler is connected until the slider is returned, so filling it from Tools cannot write back
// to Tools.
ValueSlider* slider(QWidget* parent, const QString& name, double min, double max, double step, double value,
                    const QString& prefix) {
  auto* s = new ValueSlider(parent);
  s->setObjectName(name);
  s->set_min_value(min);
  s->set_max_value(max);
  s->set_step(step);
  s->set_value_no_signal_update_display(value);
  s->set_prefix(prefix);
  return s;
}

}  // namespace

DynamicsPanel::DynamicsPanel(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("DynamicsPanel"));
  setFrameShape(QFrame::StyledPanel);
  Tools& t = Tools::instance();
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  column->addLayout(grid);
  grid->addWidget(new QLabel(tr("Alpha"), this), 1, 0);
  grid->addWidget(new QLabel(tr("Size"), this), 2, 0);
  grid->addWidget(new QLabel(tr("Pressure"), this), 0, 1);
  grid->addWidget(new QLabel(tr("Velocity"), this), 0, 2);
  const auto toggle = [&](const char* name, int row, int col) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(true);
    b->setIcon(QIcon(QStringLiteral(":/assets/graphics/misc/uncheck.svg")));
    grid->addWidget(b, row, col);
    return b;
  };
  alpha_pressure = toggle("AlphaPressureButton", 1, 1);
  alpha_velocity = toggle("AlphaVelocityButton", 1, 2);
  size_pressure = toggle("SizePressureButton", 2, 1);
  size_velocity = toggle("SizeVelocityButton", 2, 2);
  // One row per button: which property it drives (alpha when true, else size) and with which
  // dynamic. The lambdas below copy these fields, because the array is gone once the constructor
  // returns.
  const struct {
    QAbstractButton* b;
    bool alpha;
    int dynamic;
  } wiring[] = {{alpha_pressure, true, PenDynamics::PRESSURE},
                {alpha_velocity, true, PenDynamics::VELOCITY},
                {size_pressure, false, PenDynamics::PRESSURE},
                {size_velocity, false, PenDynamics::VELOCITY}};
  for (const auto& w : wiring) {
    connect(w.b, &QAbstractButton::toggled, this,
            [this, b = w.b, alpha = w.alpha, dynamic = w.dynamic](bool on) {
              _on_dynamic_toggled(b, alpha, dynamic, on);
            });
  }
  pressure_preview = new QProgressBar(this);
  pressure_preview->setObjectName(QStringLiteral("PressurePreview"));
  velocity_preview = new QProgressBar(this);
  velocity_preview->setObjectName(QStringLiteral("VelocityPreview"));
  for (QProgressBar* bar : {pressure_preview, velocity_preview}) {
    // The range is in percent, to match the values eventFilter computes.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
  }
  grid->addWidget(pressure_preview, 3, 1);
  grid->addWidget(velocity_preview, 3, 2);

  limits_header = new QLabel(tr("Limits"), this);
  limits_header->setObjectName(QStringLiteral("LimitsHeader"));
  column->addWidget(limits_header);
  auto* alpha_min = slider(this, "AlphaMin", 0, 1, 0.01, t.alpha_min, tr("Alpha min: "));
  auto* alpha_max = slider(this, "AlphaMax", 0, 1, 0.01, t.alpha_max, tr("Alpha max: "));
  size_max_increment =
      slider(this, "SizeMaxIncrement", -32, 32, 1, t.brush_size_max_increment, tr("Brush size +"));
  column->addWidget(alpha_min);
  column->addWidget(alpha_max);
  column->addWidget(size_max_increment);
  // These lists are the groups that _update_visibility shows or hides together. A new slider has
  // to be added to one of them if it is to follow the buttons.
  _on_alpha = {alpha_min, alpha_max};
  _on_size = {size_max_increment};
  connect(alpha_min, &ValueSlider::value_changed, this, [](double v) {
    Tools::instance().alpha_min = v;
    emit Global::instance().dynamics_changed();
  });
  connect(alpha_max, &ValueSlider::value_changed, this, [](double v) {
    Tools::instance().alpha_max = v;
    emit Global::instance().dynamics_changed();
  });
  connect(size_max_increment, &ValueSlider::value_changed, this,
          &DynamicsPanel::_on_size_max_increment_changed);

  thresholds_header = new QLabel(tr("Thresholds"), this);
  thresholds_header->setObjectName(QStringLiteral("ThresholdsHeader"));
  column->addWidget(thresholds_header);
  // Makes the start and end sliders of one threshold. The lambda `apply` outlives this call, so it
  // holds the two slider pointers by value, while `pair` itself can use references as it runs only
  // inside the constructor.
  const auto pair = [&](const QString& name, double low, double high, bool pressure) {
    auto* a = slider(this, name + "Min", 0, 1, 0.01, low,
                     pressure ? tr("Pressure start: ") : tr("Velocity start: "));
    auto* b =
        slider(this, name + "Max", 0, 1, 0.01, high, pressure ? tr("Pressure end: ") : tr("Velocity end: "));
    column->addWidget(a);
    column->addWidget(b);
    const auto apply = [a, b, pressure] {
      Tools& t = Tools::instance();
      // The two sliders may cross, so the values are sorted before they are stored: start at 0.8
      // and end at 0.3 give a minimum of 0.3 and a maximum of 0.8. The sliders themselves stay
      // where they are.
      const double lo = std::min(a->value(), b->value()), hi = std::max(a->value(), b->value());
      (pressure ? t.pen_pressure_min : t.mouse_velocity_min_thres) = lo;
      (pressure ? t.pen_pressure_max : t.mouse_velocity_max_thres) = hi;
    };
    connect(a, &ValueSlider::value_changed, this, apply);
    connect(b, &ValueSlider::value_changed, this, apply);
    (pressure ? _on_pressure : _on_velocity) << a << b;
  };
  pair(QStringLiteral("PressureThreshold"), t.pen_pressure_min, t.pen_pressure_max, true);
  pair(QStringLiteral("VelocityThreshold"), t.mouse_velocity_min_thres, t.mouse_velocity_max_thres, false);
  max_velocity_slider =
      slider(this, "MaxVelocitySlider", 1, 10000, 1, t.mouse_velocity_max, tr("Max velocity: "));
  column->addWidget(max_velocity_slider);
  _on_velocity << max_velocity_slider;
  // The lower bound of 1 matters because eventFilter divides the speed by this value.
  connect(max_velocity_slider, &ValueSlider::value_changed, this,
          [](double v) { Tools::instance().mouse_velocity_max = std::max(1.0, v); });

  auto* stabilizer = new QCheckBox(tr("Stabilizer"), this);
  stabilizer->setObjectName(QStringLiteral("StabilizerEnabled"));
  stabilizer->setChecked(t.stabilizer_enabled);
  auto* stabilizer_value = slider(this, "StabilizerValue", 1, 64, 1, t.stabilizer_value, tr("Strength: "));
  column->addWidget(stabilizer);
  column->addWidget(stabilizer_value);
  connect(stabilizer, &QCheckBox::toggled, this, [](bool on) { Tools::instance().stabilizer_enabled = on; });
  // The fraction is cut off, so 3.7 is stored as 3, and the result is at least 1.
  connect(stabilizer_value, &ValueSlider::value_changed, this,
          [](double v) { Tools::instance().stabilizer_value = std::max(1, int(v)); });
  max_velocity_slider->setToolTip(
      tr("\n\t\tMaximum mouse velocity allowed to be detected by app.\n\t\tRecommended: %1\n\t\t")
          .arg(recommended_max_velocity));
  // Must come last, as it uses the headers and the slider groups filled above.
  _update_visibility();
}

// Applies a press or release of one of the four buttons. With alpha on pressure, pressing the
// alpha velocity button sets dynamics_alpha to VELOCITY and raises the pressure button; pressing
// the velocity button again sets it to NONE. Size is not touched by either press.
void DynamicsPanel::_on_dynamic_toggled(QAbstractButton* button, bool alpha, int dynamic, bool pressed) {
  Tools& t = Tools::instance();
  PenDynamics::Dynamics& target = alpha ? t.dynamics_alpha : t.dynamics_size;
  if (pressed) {
    target = PenDynamics::Dynamics(dynamic);
    // One choice per property: the other button of the row goes up.
    QAbstractButton* other = alpha ? (button == alpha_pressure ? alpha_velocity : alpha_pressure)
                                   : (button == size_pressure ? size_velocity : size_pressure);
    // Without the block, raising the other button would run this handler a second time and emit
    // dynamics_changed twice. As its handler does not run, its icon has to be changed here by
    // hand.
    const QSignalBlocker block(other);
    other->setChecked(false);
    other->setIcon(QIcon(QStringLiteral(":/assets/graphics/misc/uncheck.svg")));
  } else if (target == dynamic) {
    // Reached only if the released button stands for the dynamic in force; otherwise the property
    // keeps its value.
    target = PenDynamics::NONE;
  }
  button->setIcon(QIcon(pressed ? QStringLiteral(":/assets/graphics/misc/check.svg")
                                : QStringLiteral(":/assets/graphics/misc/uncheck.svg")));
  _update_visibility();
  emit Global::instance().dynamics_changed();
}

void DynamicsPanel::_on_size_max_increment_changed(double value) {
  // The cast cuts towards zero, so -2.5 becomes -2.
  Tools::instance().brush_size_max_increment = int(value);
  // A negative number brings its own minus sign, so the plus is in the prefix only from zero
  // upwards.
  size_max_increment->set_prefix(value >= 0 ? tr("Brush size +") : tr("Brush size "));
  emit Global::instance().dynamics_changed();
}

// Shows the rows in use. With alpha on PRESSURE and size on NONE, both headers, the alpha limits
// and the pressure thresholds are visible, while the size slider and the velocity rows are hidden.
void DynamicsPanel::_update_visibility() {
  const Tools& t = Tools::instance();
  const bool alpha = t.dynamics_alpha != PenDynamics::NONE, size = t.dynamics_size != PenDynamics::NONE;
  limits_header->setVisible(alpha || size);
  thresholds_header->setVisible(alpha || size);
  for (QWidget* w : _on_alpha) w->setVisible(alpha);
  for (QWidget* w : _on_size) w->setVisible(size);
  // Thresholds are shared by alpha and size, so one of the two using a dynamic is enough to show
  // its rows.
  const bool pressure = t.dynamics_alpha == PenDynamics::PRESSURE || t.dynamics_size == PenDynamics::PRESSURE;
  const bool velocity = t.dynamics_alpha == PenDynamics::VELOCITY || t.dynamics_size == PenDynamics::VELOCITY;
  for (QWidget* w : _on_pressure) w->setVisible(pressure);
  for (QWidget* w : _on_velocity) w->setVisible(velocity);
  // Shrink to the content, then 10 pixels more.
  adjustSize();
  resize(width(), sizeHint().height() + 10);
}

void DynamicsPanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // An application filter sees the events of every widget, so it is in place only while the panel
  // is shown; hideEvent takes it out again.
  qApp->installEventFilter(this);
}

void DynamicsPanel::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  QFrame::hideEvent(event);
}

// Updates the previews from mouse and tablet moves. It returns false on every path, so the events
// still reach their receivers.
bool DynamicsPanel::eventFilter(QObject* watched, QEvent* event) {
  Q_UNUSED(watched);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::TabletMove) return false;
  pressure_preview->setValue(0);
  velocity_preview->setValue(0);
  // A mouse event is given full pressure, so its bar shows 100. The velocity stays a zero vector
  // if the event has no points.
  double pressure = 1.0;
  QVector2D velocity;
  if (type == QEvent::TabletMove) {
    const auto* e = static_cast<QTabletEvent*>(event);
    pressure = e->pressure();
    if (!e->points().isEmpty()) velocity = e->points().first().velocity();
  } else {
    const auto* e = static_cast<QMouseEvent*>(event);
    if (!e->points().isEmpty()) velocity = e->points().first().velocity();
  }
  const double max = Tools::instance().mouse_velocity_max;
  const double speed = velocity.length();
  pressure_preview->setValue(int(pressure * 100));
  // The speed is shown as a share of the maximum and capped: with a maximum of 1000, a speed of
  // 500 gives 50 and a speed of 2500 gives 100.
  velocity_preview->setValue(int(std::min(1.0, speed / max) * 100));
  if (speed > max) {
    // A speed above the maximum becomes the advice in the tooltip, cut to a whole number: 1800.6
    // gives 1800. The setting itself is left for the user to change.
    recommended_max_velocity = int(speed);
    max_velocity_slider->setToolTip(
        tr("\n\t\tMaximum mouse velocity allowed to be detected by app.\n\t\tRecommended: %1\n\t\t")
            .arg(recommended_max_velocity));
  }
  return false;
}
