#pragma once

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

// The name, comment, width and height rows that both palette dialogs show, named as the
// dialogs' controls are found by.
struct PaletteFormFields {
  QLineEdit* name = nullptr;
  QPlainTextEdit* comment = nullptr;
  QSpinBox* width = nullptr;
  QSpinBox* height = nullptr;

  static PaletteFormFields add_to(QFormLayout* form, QWidget* parent);
};
