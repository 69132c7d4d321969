#pragma once

#include <QWidget>

class QToolButton;
class TopMenuContainer;

// Save, Undo, Redo, Copy, Cut, Paste, Delete and three modifier toggles for touch screens; shown
// only when a touch screen is present. A toggle holds its modifier down: tools read it through
// held_modifiers().
class QuickAccessButtons : public QWidget {
  Q_OBJECT

 public:
  QuickAccessButtons(TopMenuContainer* menus, QWidget* parent = nullptr);

  static bool has_touch_screen();
  // The keyboard's modifiers plus those the toggles hold down.
  static Qt::KeyboardModifiers held_modifiers(Qt::KeyboardModifiers keyboard);

  QToolButton* shift_toggle = nullptr;
  QToolButton* ctrl_toggle = nullptr;
  QToolButton* alt_toggle = nullptr;

  void _on_shift_toggled(bool on) { _send_modifier(Qt::Key_Shift, Qt::ShiftModifier, on); }
  void _on_ctrl_toggled(bool on) { _send_modifier(Qt::Key_Control, Qt::ControlModifier, on); }
  void _on_alt_toggled(bool on) { _send_modifier(Qt::Key_Alt, Qt::AltModifier, on); }

 private:
  void _send_modifier(int key, Qt::KeyboardModifier modifier, bool pressed);
  static Qt::KeyboardModifiers s_held;
};
