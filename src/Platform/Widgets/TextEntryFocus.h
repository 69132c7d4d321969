#pragma once

class QWidget;

// Whether the keyboard focus sits in a field that takes typed text: an editable line, plain or
// rich text edit, a spin box, an editable combo box. Shortcuts that act on plain keys leave such
// keys to the field.
class TextEntryFocus {
 public:
  static bool active();
  static bool takes_text(const QWidget* widget);
};
