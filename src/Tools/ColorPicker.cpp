/*
 * Samples the canvas under the pointer on press and on each move of a drag, and hands the colour
 * to the shared Tools instance for the left or right slot. Both paths end in _pick_color, which
 * reads color_slot and mode at that moment. A choice in either box is stored in those fields and
 * saved, while set_config only fills the fields and update_config then shows them in the boxes.
 */
#include "Tools/ColorPicker.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "Platform/ShortcutManager.h"
#include "Services/Global.h"

namespace {

// A whole number of the given range, else nothing.
std::optional<int> int_in(const QVariantMap& config, const char* key, int low, int high) {
  const QVariant v = config.value(QLatin1String(key));
  // The stored type is checked first because toLongLong would also turn a bool, a double or
  // numeric text into a number.
  if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong) return std::nullopt;
  const qlonglong n = v.toLongLong();
  if (n < low || n > high) return std::nullopt;
  return int(n);
}

}  // namespace

ColorPicker::ColorPicker(QWidget* parent) : BaseTool(parent) {
  _slot_box = new QComboBox(this);
  _slot_box->setObjectName(QStringLiteral("ColorSlot"));
  _slot_box->addItems({tr("Left Color"), tr("Right Color")});
  _mode_box = new QComboBox(this);
  _mode_box->setObjectName(QStringLiteral("ColorMode"));
  _mode_box->addItems({tr("Top Color"), tr("Current Layer")});
  column()->addWidget(_slot_box);
  column()->addWidget(_mode_box);
  column()->addStretch();
  connect(_slot_box, &QComboBox::activated, this, [this](int i) {
    color_slot = i;
    save_config();
  });
  connect(_mode_box, &QComboBox::activated, this, [this](int i) {
    mode = i;
    save_config();
  });
}

QVariantMap ColorPicker::get_config() const {
  return {{QStringLiteral("color_slot"), color_slot}, {QStringLiteral("mode"), mode}};
}

void ColorPicker::set_config(const QVariantMap& config) {
  if (auto v = int_in(config, "color_slot", 0, 1)) color_slot = *v;
  if (auto v = int_in(config, "mode", TOP_COLOR, CURRENT_LAYER)) mode = *v;
}

void ColorPicker::update_config() {
  _slot_box->setCurrentIndex(color_slot);
  _mode_box->setCurrentIndex(mode);
}

void ColorPicker::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  _pick_color(pos);
}

void ColorPicker::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  _pick_color(pos);
}

void ColorPicker::input(QEvent* event) {
  // 1 - color_slot is the other slot: 0 gives 1 and 1 gives 0.
  if (_hold_tool_mode(event, color_slot, _prev_color_slot, 1 - color_slot)) update_config();
}

void ColorPicker::_pick_color(QPoint pos) {
  Color color;
  int index = -1;
  // When no colour is found at pos, the slot keeps what it had.
  if (!_color_at(pos, mode == TOP_COLOR, &color, &index)) return;
  Tools::instance().assign_color(color, color_slot == 0 ? Tools::LEFT : Tools::RIGHT, false, index);
}
