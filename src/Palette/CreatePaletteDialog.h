/*
 * Declares the modal form for creating a palette: open() fills and shows it, and a confirmed form
 * is reported through saved.
 */
#pragma once

#include <QDialog>
#include <memory>

class Palette;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Collects what a new palette needs; the panel hands the values to the registry.
class CreatePaletteDialog : public QDialog {
  Q_OBJECT
 public:
  // The values double as row numbers in palette_type_option.
  enum PaletteType { GLOBAL_PALETTE, PROJECT_PALETTE };

  explicit CreatePaletteDialog(QWidget* parent = nullptr);

  // Replaced by each open(); when null, the copy preset is disabled.
  std::shared_ptr<Palette> current_palette;

  QComboBox* preset = nullptr;
  QLineEdit* name_edit = nullptr;
  QPlainTextEdit* comment_edit = nullptr;
  QSpinBox* width_edit = nullptr;
  QSpinBox* height_edit = nullptr;
  QComboBox* palette_type_option = nullptr;
  QGroupBox* colors_settings = nullptr;
  QCheckBox* add_alpha_colors = nullptr;
  QComboBox* get_colors_from = nullptr;
  QLabel* already_exists_warning = nullptr;
  QLabel* enter_name_warning = nullptr;
  QPushButton* ok_button = nullptr;

  // Returns at once, before the user has answered; cancelling emits no saved.
  void open(const std::shared_ptr<Palette>& opened_current_palette);
  void _on_preset_item_selected(int index);
  void _on_name_text_changed(const QString& text);
  void _on_confirmed();

 signals:
  // preset and colors_from are combo box rows, numbered as the constants in Palettes.
  void saved(int preset, const QString& name, const QString& comment, int width, int height,
             bool add_alpha_colors, int colors_from, bool is_global);

 private:
  void _reset_to_defaults();
  void _set_ok_enabled(bool enabled);
};
