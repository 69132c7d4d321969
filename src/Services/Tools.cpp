/*
 * Holds the colours of the two tool slots and links them to the palettes through three callbacks
 * that last as long as the single Tools object. A change goes through assign_color(), which
 * updates the slot, then the configuration, then the listeners.
 */
#include "Services/Tools.h"

#include "Classes/Palettes.h"
#include "Services/Global.h"

Tools& Tools::instance() {
  static Tools tools;
  return tools;
}

Tools::Tools() {
  Palettes& palettes = Palettes::instance();
  palettes.active_button_source = [this] { return active_button; };
  palettes.assigned_color_source = [this](int button) { return get_assigned_color(button); };
  palettes.assign_color_hook = [this](const Color& color, int button, bool change_alpha, int index) {
    assign_color(color, button, change_alpha, index);
  };
}

Tools::~Tools() {
  // The callbacks capture this object, so they must not outlive it.
  Palettes& palettes = Palettes::instance();
  palettes.active_button_source = nullptr;
  palettes.assigned_color_source = nullptr;
  palettes.assign_color_hook = nullptr;
}

Tools::Slot* Tools::_slot(int button) {
  if (button == Qt::LeftButton) return &_left_slot;
  if (button == Qt::RightButton) return &_right_slot;
  return nullptr;
}

Color Tools::get_assigned_color(int button) const {
  if (button == Qt::LeftButton) return _left_slot.color;
  if (button == Qt::RightButton) return _right_slot.color;
  return Color::transparent();
}

void Tools::assign_color(const Color& color, int button, bool change_alpha, int index) {
  Slot* slot = _slot(button);
  if (!slot) return;
  Color c = color;
  // With a slot of opaque red, an incoming (0, 0, 1, 0) becomes opaque blue, while (1, 0, 0, 0)
  // stays transparent because only its alpha differs.
  if (change_alpha && c.a == 0.0f && (c.r != slot->color.r || c.g != slot->color.g || c.b != slot->color.b))
    c.a = 1.0f;
  slot->color = c;
  Global::instance().config_cache.set_value(slot->config_section, QStringLiteral("color"),
                                            QVariant::fromValue(c));
  emit color_changed(
      QVariantMap{{QStringLiteral("color"), QVariant::fromValue(c)}, {QStringLiteral("index"), index}},
      button);
}

void Tools::swap_color() {
  // Both colours are copied first, since the first assignment overwrites the left slot. Passing
  // false lets a transparent colour stay transparent.
  const Color left = _left_slot.color, right = _right_slot.color;
  assign_color(right, Qt::LeftButton, false);
  assign_color(left, Qt::RightButton, false);
}

void Tools::default_color() {
  assign_color(Color(0, 0, 0, 1), Qt::LeftButton, false);
  assign_color(Color(1, 1, 1, 1), Qt::RightButton, false);
}

void Tools::load_colors() {
  for (Slot* slot : {&_left_slot, &_right_slot}) {
    const QVariant stored =
        Global::instance().config_cache.get_value(slot->config_section, QStringLiteral("color"), QVariant());
    // A missing entry or one of another type leaves the slot's default. The slot is written
    // directly, so loading neither stores the colour again nor emits color_changed.
    if (stored.canConvert<Color>() && stored.userType() == qMetaTypeId<Color>())
      slot->color = stored.value<Color>();
  }
}
