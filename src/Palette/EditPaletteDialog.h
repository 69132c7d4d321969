/*
 * Declares a dialog that is given a palette through open() and hands its results back as signals
 * instead of changing the palette in this interface. The saved signal carries the edited values,
 * deleted carries a flag and exported carries a path, so a receiver need not read the controls.
 * The remaining methods take what the controls report: a size, a text, an action string or a
 * confirmation.
 */
#pragma once

#include <QDialog>
#include <memory>

class Palette;
class QCheckBox;
class QDialogButtonBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Changes, deletes or exports the current palette; the panel acts on its signals.
class EditPaletteDialog : public QDialog {
  Q_OBJECT
 public:
  static inline const QString EXPORT_ACTION = QStringLiteral("export");
  static inline const QString DELETE_ACTION = QStringLiteral("delete");
  static inline const QString BIN_ACTION = QStringLiteral("trash");

  explicit EditPaletteDialog(QWidget* parent = nullptr);

  int origin_width = 0;
  int origin_height = 0;
  QString old_name;
  bool is_proj_palette = false;

  // These raw pointers start null and the class declares no destructor, so the objects behind them
  // need another owner, in Qt usually a parent widget.
  QLineEdit* name_edit = nullptr;
  QPlainTextEdit* comment_edit = nullptr;
  QSpinBox* width_edit = nullptr;
  QSpinBox* height_edit = nullptr;
  QLineEdit* path_edit = nullptr;
  QLabel* path_label = nullptr;
  QCheckBox* type_check_box = nullptr;
  QLabel* size_reduced_warning = nullptr;
  QLabel* already_exists_warning = nullptr;
  QDialog* delete_confirmation = nullptr;
  QFileDialog* export_file_dialog = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* export_button = nullptr;
  QPushButton* trash_button = nullptr;
  QPushButton* delete_ok_button = nullptr;

  // Hides QDialog::open(), which takes no argument, so callers with this type must pass a palette.
  void open(const std::shared_ptr<Palette>& current_palette);
  void _on_size_changed();
  void _on_name_text_changed(const QString& text);
  void _on_confirmed();
  void _on_custom_action(const QString& action);
  void _on_delete_confirmed(bool permanent);

 signals:
  void saved(const QString& name, const QString& comment, int width, int height, bool is_global);
  void deleted(bool permanent);
  void exported(const QString& path);
};
