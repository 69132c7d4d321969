/*
 * Offers edit buttons and sticky modifier keys for use without a keyboard. The edit buttons press
 * items of the File and Edit menus by position through TopMenuContainer. The modifier toggles go
 * through _send_modifier(), which records the state in s_held and then imitates the key for the
 * shortcut manager and the focused widget.
 */
#include "UI/TopMenuContainer/QuickAccessButtons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QKeyEvent>
#include <QToolButton>

#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"

// Static, so held_modifiers() works without an instance and all instances share one state.
Qt::KeyboardModifiers QuickAccessButtons::s_held;

QuickAccessButtons::QuickAccessButtons(TopMenuContainer* menus, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QuickAccessButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  const auto push = [this, row](const QString& text, std::function<void()> run) {
    auto* b = new QToolButton(this);
    b->setText(text);
    connect(b, &QToolButton::clicked, this, run);
    row->addWidget(b);
  };
  // Ids of the File and Edit menus' items.
  push(tr("Save"), [menus] { menus->file_menu_id_pressed(4); });
  // The ids count the items present in the menu: 8 reaches Delete only while the eight entries
  // before it are all there.
  push(tr("Undo"), [menus] { menus->edit_menu_id_pressed(0); });
  push(tr("Redo"), [menus] { menus->edit_menu_id_pressed(1); });
  push(tr("Copy"), [menus] { menus->edit_menu_id_pressed(3); });
  push(tr("Cut"), [menus] { menus->edit_menu_id_pressed(4); });
  push(tr("Paste"), [menus] { menus->edit_menu_id_pressed(5); });
  push(tr("Delete"), [menus] { menus->edit_menu_id_pressed(8); });
  const auto toggle = [this, row](const QString& text, void (QuickAccessButtons::*handler)(bool)) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setCheckable(true);
    connect(b, &QToolButton::toggled, this, handler);
    row->addWidget(b);
    return b;
  };
  shift_toggle = toggle(tr("Shift"), &QuickAccessButtons::_on_shift_toggled);
  ctrl_toggle = toggle(tr("Ctrl"), &QuickAccessButtons::_on_ctrl_toggled);
  alt_toggle = toggle(tr("Alt"), &QuickAccessButtons::_on_alt_toggled);
  // Checked once, at construction: a touch screen attached later does not show the row.
  setVisible(has_touch_screen());
}

bool QuickAccessButtons::has_touch_screen() {
  for (const QInputDevice* device : QInputDevice::devices())
    if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  return false;
}

Qt::KeyboardModifiers QuickAccessButtons::held_modifiers(Qt::KeyboardModifiers keyboard) {
  return keyboard | s_held;
}

void QuickAccessButtons::_send_modifier(int key, Qt::KeyboardModifier modifier, bool pressed) {
  // Updated before the event is built, so a press of Shift already carries ShiftModifier and its
  // release no longer does.
  s_held.setFlag(modifier, pressed);
  QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, key, held_modifiers(Qt::NoModifier));
  if (ShortcutManager* shortcuts = Global::instance().shortcuts) {
    shortcuts->handle_event(&event);
    // Tools read the held keys from the shortcut manager; a mouse move must not drop the toggle.
    shortcuts->set_latched_modifiers(s_held);
  }
  // sendEvent() delivers before it returns, so the event can live on the stack.
  if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, &event);
}
