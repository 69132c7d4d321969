/*
 * Shows the left and right tool colours as two swatches beside one shared picker, with Tools
 * holding the assigned values. Changes go to Tools and return through its color_changed signal to
 * update_color, which refreshes swatch, picker and average; _skip_color_picker_update stops the
 * picker from being overwritten by its own edit. Tools::picking_color_for says which of the two
 * colours the picker edits. Colour mode, shape and the expanded state are kept in the
 * configuration. An application-wide event filter adds colour changes by mouse drag and the clicks
 * on the average swatch.
 */
#include "UI/ColorPickers/ColorPickers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

namespace {

const QString kSection = QStringLiteral("color_picker");

QToolButton* _button(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  return b;
}

}  // namespace

ColorRect::ColorRect(QWidget* parent) : QWidget(parent) {
  setMinimumSize(24, 20);
  // The swatch lies inside a button and covers part of it; passing mouse events through lets the
  // button get the clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorRect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (color.a < 1.0f) {
    const int cell = 5;
    // Neighbouring tiles differ by one in (x + y) / cell: x 5, y 0 gives 1 and grey, while x 5, y
    // 5 gives 2 and white.
    for (int y = 0; y < height(); y += cell)
      for (int x = 0; x < width(); x += cell)
        painter.fillRect(QRect(x, y, cell, cell), ((x + y) / cell) % 2 ? QColor(204, 204, 204) : Qt::white);
  }
  painter.fillRect(rect(), color.to_qcolor());
}

ColorPickers::ColorPickers(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Color Pickers"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  color_picker = new ColorPicker(this);
  box->addWidget(color_picker, 1);

  color_buttons = new QWidget(this);
  color_buttons->setObjectName(QStringLiteral("ColorButtons"));
  auto* row = new QHBoxLayout(color_buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  left_color_button =
      _button(color_buttons, QStringLiteral("LeftColorButton"), QString(), tr("Left tool color"));
  right_color_button =
      _button(color_buttons, QStringLiteral("RightColorButton"), QString(), tr("Right tool color"));
  for (QToolButton* b : {left_color_button, right_color_button}) {
    b->setCheckable(true);
    // Auto-exclusive buttons under one parent let only one be checked, so connecting the left
    // button's toggled signal is enough to notice a change either way.
    b->setAutoExclusive(true);
    b->setFixedSize(30, 24);
    auto* inner = new QHBoxLayout(b);
    inner->setContentsMargins(3, 3, 3, 3);
    auto* rect = new ColorRect(b);
    inner->addWidget(rect);
    (b == left_color_button ? left_color_rect : right_color_rect) = rect;
  }
  left_color_rect->setObjectName(QStringLiteral("LeftColorRect"));
  right_color_rect->setObjectName(QStringLiteral("RightColorRect"));
  left_color_button->setChecked(true);
  color_switch = _button(color_buttons, QStringLiteral("ColorSwitch"), QStringLiteral("\u21C4"),
                         tr("Switch left and right colors"));
  color_defaults = _button(color_buttons, QStringLiteral("ColorDefaults"), QStringLiteral("\u25D1"),
                           tr("Reset the colors to their default state (black for left, white for right)"));
  copy_average = _button(color_buttons, QStringLiteral("CopyAverage"), QString(), QString());
  copy_average->setFixedSize(24, 24);
  auto* inner = new QHBoxLayout(copy_average);
  inner->setContentsMargins(4, 4, 4, 4);
  average_color = new ColorRect(copy_average);
  average_color->setObjectName(QStringLiteral("AverageColor"));
  average_color->setMinimumSize(8, 8);
  inner->addWidget(average_color);
  row->addWidget(left_color_button);
  row->addWidget(right_color_button);
  row->addWidget(color_switch);
  row->addWidget(color_defaults);
  row->addWidget(copy_average);
  box->addWidget(color_buttons);
  expand_button = _button(this, QStringLiteral("ExpandButton"), QString(), tr("Show sliders and presets"));
  expand_button->setCheckable(true);
  expand_button->setIcon(QIcon(QStringLiteral(":/assets/graphics/misc/value_arrow_right.svg")));
  expand_button->setProperty("icon_file", QStringLiteral("value_arrow_right.svg"));
  box->addWidget(expand_button);

  Tools& tools = Tools::instance();
  // 1. The tools' signals.
  connect(&tools, &Tools::options_reset, this, &ColorPickers::reset_options);
  connect(&tools, &Tools::color_changed, this, &ColorPickers::update_color);
  connect(color_picker, &ColorPicker::color_changed, this, &ColorPickers::_on_color_picker_color_changed);
  connect(color_picker, &ColorPicker::shape_chosen, this, &ColorPickers::_on_shape_popup_menu_id_pressed);
  connect(left_color_button, &QToolButton::toggled, this, &ColorPickers::_on_left_color_button_toggled);
  connect(color_switch, &QToolButton::clicked, this, &ColorPickers::_on_ColorSwitch_pressed);
  connect(color_defaults, &QToolButton::clicked, this, &ColorPickers::_on_ColorDefaults_pressed);
  connect(expand_button, &QToolButton::toggled, this, &ColorPickers::_on_expand_button_toggled);
  connect(copy_average, &QToolButton::pressed, this, [this] { average_color->hide(); });
  connect(copy_average, &QToolButton::released, this, [this] { average_color->show(); });
  // Installed on the application, the filter sees the events of other objects too, so eventFilter
  // must pass on what it does not handle.
  qApp->installEventFilter(this);

  // Both swatches are filled before the buttons are set, because the toggled slot loads the picker
  // from them.
  left_color_rect->set_color(tools.get_assigned_color(Qt::LeftButton));
  right_color_rect->set_color(tools.get_assigned_color(Qt::RightButton));
  color_picker->set_color(tools.get_assigned_color(tools.picking_color_for));
  left_color_button->setChecked(tools.picking_color_for == Qt::LeftButton);
  // Qt refuses to uncheck the checked button of an exclusive group, so when the right colour is
  // active this line is what releases the left button.
  right_color_button->setChecked(tools.picking_color_for != Qt::LeftButton);
  // 2.
  _update_average();
  // 3. Unknown stored values fall back to the defaults inside the picker.
  ConfigFile& config = Global::instance().config_cache;
  color_picker->set_color_mode(config.get_value(kSection, QStringLiteral("color_mode"), 0).toInt());
  color_picker->set_picker_shape(config.get_value(kSection, QStringLiteral("picker_shape"), 0).toInt());
  // 4-6. One frame later (or at once without a frame loop).
  color_picker->sliders()->hide();
  color_picker->mode_row()->hide();
  color_picker->presets_row()->hide();
  color_picker->presets_header()->hide();
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame([this] { _arrange(); }, this);
  } else {
    _arrange();
  }
}

// The filter ends here, before the child widgets it reads are destroyed.
ColorPickers::~ColorPickers() { qApp->removeEventFilter(this); }

// Moves widgets between layouts: inserting a widget that already sits in another layout takes it
// out of that one. The casts rely on the sampler row having a QHBoxLayout and the picker a
// QVBoxLayout.
void ColorPickers::_arrange() {
  // The colour buttons, then the hex field, lead the sampler row; the picker's own preview goes.
  auto* sampler = static_cast<QHBoxLayout*>(color_picker->sampler_row()->layout());
  color_picker->preview()->hide();
  sampler->insertWidget(0, color_buttons);
  sampler->insertWidget(1, color_picker->hex_field());
  color_picker->presets_header()->hide();
  color_picker->presets_row()->layout()->setSpacing(5);
  auto* picker_box = static_cast<QVBoxLayout*>(color_picker->layout());
  picker_box->insertWidget(picker_box->indexOf(color_picker->sampler_row()) + 1, expand_button);
  const bool expanded =
      Global::instance().config_cache.get_value(kSection, QStringLiteral("is_expanded"), false).toBool();
  if (expanded != expand_button->isChecked()) {
    expand_button->setChecked(expanded);
  } else {
    // setChecked emits nothing when the state stays the same, so the slot is called by hand to
    // apply the visibility.
    _on_expand_button_toggled(expanded);
  }
  _on_shape_popup_menu_id_pressed(color_picker->picker_shape());
}

void ColorPickers::_store_mode_and_shape() {
  ConfigFile& config = Global::instance().config_cache;
  config.set_value(kSection, QStringLiteral("color_mode"), color_picker->color_mode());
  config.set_value(kSection, QStringLiteral("picker_shape"), color_picker->picker_shape());
}

// A map without a colour counts as opaque white, and a button other than the right one updates the
// left swatch. The picker changes only if the reported button is the one it edits. The skip flag
// lasts for one call: it is cleared at the end whichever button was reported.
void ColorPickers::update_color(const QVariantMap& color_info, int button) {
  const Color color =
      color_info.value(QStringLiteral("color"), QVariant::fromValue(Color(1, 1, 1, 1))).value<Color>();
  if (button == Tools::instance().picking_color_for && !_skip_color_picker_update)
    color_picker->set_color(color);
  if (button == Qt::RightButton) {
    right_color_rect->set_color(color);
  } else {
    left_color_rect->set_color(color);
  }
  _update_average();
  _store_mode_and_shape();
  _skip_color_picker_update = false;
}

void ColorPickers::_on_color_picker_color_changed(const Color& picked) {
  Tools& tools = Tools::instance();
  // The slot takes 8 bits per channel; the picker keeps what the user chose.
  Color color = Color::from_html(picked.to_html(true)).value_or(picked);
  // Set before assign_color, because update_color reads it when Tools reports the change; without
  // it the picker would take back the rounded 8-bit colour.
  _skip_color_picker_update = true;
  const Color present = tools.get_assigned_color(tools.picking_color_for);
  // A new colour picked at zero alpha would stay invisible, so alpha goes to 1: with (0, 0, 0, 0)
  // assigned, a picked (1, 0, 0, 0) becomes (1, 0, 0, 1). Lowering only alpha to 0 leaves the
  // other channels equal and is kept.
  if (color.a == 0.0f && (color.r != present.r || color.g != present.g || color.b != present.b)) {
    color.a = 1.0f;
    Color shown = color_picker->color();
    shown.a = 1.0f;
    color_picker->set_color(shown);
  }
  tools.assign_color(color, tools.picking_color_for, false);
}

// The picker is loaded from the swatches and not from Tools, so this relies on update_color
// keeping the two in step.
void ColorPickers::_on_left_color_button_toggled(bool toggled_on) {
  Tools& tools = Tools::instance();
  tools.picking_color_for = toggled_on ? Qt::LeftButton : Qt::RightButton;
  color_picker->set_color(toggled_on ? left_color_rect->color : right_color_rect->color);
  _update_average();
}

void ColorPickers::_on_ColorSwitch_pressed() { Tools::instance().swap_color(); }

void ColorPickers::_on_ColorDefaults_pressed() { Tools::instance().default_color(); }

void ColorPickers::_on_expand_button_toggled(bool toggled_on) {
  const QString icon =
      toggled_on ? QStringLiteral("value_arrow.svg") : QStringLiteral("value_arrow_right.svg");
  expand_button->setIcon(QIcon(QStringLiteral(":/assets/graphics/misc/") + icon));
  expand_button->setProperty("icon_file", icon);
  color_picker->mode_row()->setVisible(toggled_on);
  color_picker->sliders()->setVisible(toggled_on);
  color_picker->presets_row()->setVisible(toggled_on);
  color_picker->presets_header()->hide();
  Global::instance().config_cache.set_value(kSection, QStringLiteral("is_expanded"), toggled_on);
}

// The id is ignored in favour of the picker's own shape, so _arrange and the shape_chosen signal
// can share the slot.
void ColorPickers::_on_shape_popup_menu_id_pressed(int) {
  Global::instance().config_cache.set_value(kSection, QStringLiteral("picker_shape"),
                                            color_picker->picker_shape());
  _apply_shape_layout();
}

void ColorPickers::_apply_shape_layout() {
  // Circular shapes stay square and as large as the panel allows; rectangles take the width.
  ColorPickerShapeArea* area = color_picker->shape_area();
  if (area->is_circular()) {
    // The side is the smaller of the width and half the height, but at least 80; the minimum size
    // below caps it at 160. A picker 120 by 500 gives 120, and one of 300 by 400 gives 200 and so
    // a minimum of 160.
    const int side = std::max(80, std::min(color_picker->width(), color_picker->height() / 2));
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    area->setMinimumSize(std::min(side, 160), std::min(side, 160));
    area->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setMinimumSize(80, 80);
  }
  area->updateGeometry();
}

void ColorPickers::reset_options() {
  color_picker->set_color_mode(ColorPicker::MODE_RGB);
  color_picker->set_picker_shape(ColorPicker::SHAPE_HSV_RECTANGLE);
  _apply_shape_layout();
  // Switching the toggle off stores the collapsed state; an already collapsed panel stores nothing.
  expand_button->setChecked(false);
}

// Alpha is averaged like the other channels and does not weight them: opaque red (1, 0, 0, 1) and
// (0, 0, 0, 0) give (0.5, 0, 0, 0.5).
Color ColorPickers::_average(const Color& color_1, const Color& color_2) {
  return Color((color_1.r + color_2.r) / 2, (color_1.g + color_2.g) / 2, (color_1.b + color_2.b) / 2,
               (color_1.a + color_2.a) / 2);
}

void ColorPickers::_update_average() {
  const Color average = _average(left_color_rect->color, right_color_rect->color);
  average_color->set_color(average);
  copy_average->setToolTip(tr("Average Color:") + "\n#" + average.to_html(true));
}

void ColorPickers::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _update_average();
  QWidget::changeEvent(event);
}

// The offsets are added in HSVA space and not clamped here: hue 0.9 shifted by 0.2 goes to
// from_hsva as 1.1.
Color ColorPickers::shift_hsva(const Color& color, double dh, double ds, double dv, double da) {
  double h, s, v, a;
  ColorPicker::to_hsva(color, h, s, v, a);
  return ColorPicker::from_hsva(h + dh, s + ds, v + dv, a + da);
}

bool ColorPickers::_handle_mouse_drag(const QMouseEvent& event) {
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  if (!shortcuts) return false;
  const double dh = shortcuts->get_action_distance(QStringLiteral("mm_color_change_hue"), event);
  const double ds = shortcuts->get_action_distance(QStringLiteral("mm_color_change_saturation"), event);
  const double dv = shortcuts->get_action_distance(QStringLiteral("mm_color_change_value"), event);
  const double da = shortcuts->get_action_distance(QStringLiteral("mm_color_change_alpha"), event);
  constexpr double eps = 1e-9;
  // Without this test a pointer move with no colour distance would still assign a colour and could
  // set off update_color with its configuration writes.
  if (std::abs(dh) < eps && std::abs(ds) < eps && std::abs(dv) < eps && std::abs(da) < eps) return false;
  Tools& tools = Tools::instance();
  const Color color = shift_hsva(tools.get_assigned_color(tools.picking_color_for), dh, ds, dv, da);
  tools.assign_color(color, tools.picking_color_for, false);
  return true;
}

bool ColorPickers::eventFilter(QObject* watched, QEvent* event) {
  // Handled on release in the filter because QToolButton's own click answers only to the left
  // button. A release outside the button does nothing; inside, the mouse button chooses which tool
  // colour takes the average.
  if (watched == copy_average && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (copy_average->rect().contains(mouse->position().toPoint())) {
      const Color average = _average(left_color_rect->color, right_color_rect->color);
      if (mouse->button() == Qt::LeftButton) Tools::instance().assign_color(average, Qt::LeftButton);
      if (mouse->button() == Qt::RightButton) Tools::instance().assign_color(average, Qt::RightButton);
    }
  }
  // Every pointer move reaches its window first, whichever widget is under it: count it there,
  // once (the widget it is then delivered to sees the same event again).
  if (event->type() == QEvent::MouseMove && watched->isWindowType())
    _handle_mouse_drag(*static_cast<QMouseEvent*>(event));
  // The base class returns false, so handled and unhandled events alike still reach their targets.
  return QWidget::eventFilter(watched, event);
}
