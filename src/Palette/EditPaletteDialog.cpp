/*
 * Shows an existing palette for editing and reports what the user decides through the saved,
 * deleted and exported signals; the palette itself is not changed here. open() copies its values
 * into the fields and remembers the original name and size, against which the change handlers
 * judge later edits. Deleting goes through a nested confirmation, exporting through a file dialog
 * or straight to the signal when the browser bridge is active. Global is told when the dialog
 * opens and must be told again on every way out.
 */
#include "Palette/EditPaletteDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Palette/PaletteFormFields.h"
#include "Platform/BrowserBridge.h"
#include "Services/Global.h"

EditPaletteDialog::EditPaletteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditPaletteDialog"));
  setWindowTitle(tr("Edit Palette"));
  setModal(true);
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  box->addLayout(form);
  const PaletteFormFields fields = PaletteFormFields::add_to(form, this);
  name_edit = fields.name;
  comment_edit = fields.comment;
  width_edit = fields.width;
  height_edit = fields.height;
  path_label = new QLabel(tr("Path:"), this);
  path_label->setObjectName(QStringLiteral("PathLabel"));
  path_edit = new QLineEdit(this);
  path_edit->setObjectName(QStringLiteral("Path"));
  path_edit->setReadOnly(true);
  form->addRow(path_label, path_edit);
  type_check_box = new QCheckBox(this);
  type_check_box->setObjectName(QStringLiteral("TypeCheckBox"));
  box->addWidget(type_check_box);
  size_reduced_warning = new QLabel(tr("Reducing the palette size will reset positions of colors. "
                                       "Colors that don't fit the new size will be lost!"),
                                    this);
  size_reduced_warning->setObjectName(QStringLiteral("SizeReducedWarning"));
  size_reduced_warning->setWordWrap(true);
  already_exists_warning = new QLabel(tr("Palette with the same name and path already exists!"), this);
  already_exists_warning->setObjectName(QStringLiteral("AlreadyExistsWarning"));
  box->addWidget(size_reduced_warning);
  box->addWidget(already_exists_warning);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  // Buttons with ActionRole trigger neither accepted nor rejected of the box, so Delete and
  // Export, like Move to Trash below, need their own clicked connections.
  delete_button = buttons->addButton(tr("Delete"), QDialogButtonBox::ActionRole);
  delete_button->setProperty("action", DELETE_ACTION);
  export_button = buttons->addButton(tr("Export"), QDialogButtonBox::ActionRole);
  export_button->setProperty("action", EXPORT_ACTION);
  box->addWidget(buttons);

  delete_confirmation = new QDialog(this);
  delete_confirmation->setObjectName(QStringLiteral("DeleteConfirmation"));
  delete_confirmation->setWindowTitle(tr("Delete Palette"));
  auto* confirm_box = new QVBoxLayout(delete_confirmation);
  confirm_box->addWidget(new QLabel(tr("Delete the palette?"), delete_confirmation));
  auto* confirm_buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, delete_confirmation);
  delete_ok_button = confirm_buttons->button(QDialogButtonBox::Ok);
  trash_button = confirm_buttons->addButton(tr("Move to Trash"), QDialogButtonBox::ActionRole);
  trash_button->setProperty("action", BIN_ACTION);
  confirm_box->addWidget(confirm_buttons);

  export_file_dialog = new QFileDialog(this, tr("Export Palette"));
  export_file_dialog->setObjectName(QStringLiteral("ExportFileDialog"));
  export_file_dialog->setAcceptMode(QFileDialog::AcceptSave);
  export_file_dialog->setNameFilters(
      {tr("PNG Image (*.png)"), tr("JPEG Image (*.jpg *.jpeg)"), tr("WebP Image (*.webp)")});
  export_file_dialog->setOption(QFileDialog::DontUseNativeDialog,
                                !Global::instance().use_native_file_dialogs);
  // Follows the setting while the program runs. The option is the negative of the setting, hence
  // the inversion.
  connect(&Global::instance(), &Global::use_native_file_dialogs_changed, export_file_dialog,
          [this](bool on) { export_file_dialog->setOption(QFileDialog::DontUseNativeDialog, !on); });
  // fileSelected comes only with a chosen file, so a cancelled export emits nothing.
  connect(export_file_dialog, &QFileDialog::fileSelected, this,
          [this](const QString& path) { emit exported(path); });

  connect(buttons, &QDialogButtonBox::accepted, this, &EditPaletteDialog::_on_confirmed);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(delete_button, &QPushButton::clicked, this, [this] { _on_custom_action(DELETE_ACTION); });
  connect(export_button, &QPushButton::clicked, this, [this] { _on_custom_action(EXPORT_ACTION); });
  connect(delete_ok_button, &QPushButton::clicked, this, [this] { _on_delete_confirmed(true); });
  connect(trash_button, &QPushButton::clicked, this, [this] { _on_delete_confirmed(false); });
  // Cancelling closes the confirmation alone; the edit dialog stays open beneath it.
  connect(confirm_buttons, &QDialogButtonBox::rejected, delete_confirmation, &QDialog::reject);
  connect(name_edit, &QLineEdit::textChanged, this, &EditPaletteDialog::_on_name_text_changed);
  connect(width_edit, qOverload<int>(&QSpinBox::valueChanged), this, &EditPaletteDialog::_on_size_changed);
  connect(height_edit, qOverload<int>(&QSpinBox::valueChanged), this, &EditPaletteDialog::_on_size_changed);
  connect(this, &QDialog::finished, this, [] { Global::instance().dialog_open(false); });
}

// A null palette returns before anything is changed or shown, so Global is not told of a dialog
// that never appears.
void EditPaletteDialog::open(const std::shared_ptr<Palette>& current_palette) {
  if (!current_palette) return;
  is_proj_palette = current_palette->is_project_palette;
  type_check_box->setText(tr("Create a %1 copy when confirming the dialog.")
                              .arg(is_proj_palette ? tr("global") : tr("project wide")));
  // Cleared on each opening, so a copy requested for one palette does not carry over to the next.
  type_check_box->setChecked(false);
  // The trash choice and the path row are offered for global palettes only.
  trash_button->setVisible(!is_proj_palette);
  path_edit->setVisible(!is_proj_palette);
  path_label->setVisible(!is_proj_palette);
  {
    // origin_width, origin_height and old_name still describe the previously opened palette here,
    // so the change handlers would compare the new values with the wrong originals.
    const QSignalBlocker b1(name_edit), b2(width_edit), b3(height_edit);
    name_edit->setText(current_palette->name);
    comment_edit->setPlainText(current_palette->comment);
    width_edit->setValue(current_palette->width);
    height_edit->setValue(current_palette->height);
  }
  path_edit->setText(current_palette->path);
  // The proposed file name may not carry separators or dots from the palette's name.
  export_file_dialog->selectFile(Project::safe_base_name(current_palette->name) + ".png");
  origin_width = current_palette->width;
  origin_height = current_palette->height;
  old_name = current_palette->name;
  // With the signals blocked no handler has updated these, so leftovers from the last opening are
  // cleared by hand.
  size_reduced_warning->hide();
  already_exists_warning->hide();
  ok_button->setEnabled(true);
  Global::instance().dialog_open(true);
  show();
  raise();
}

// Each side is compared on its own, not the number of cells: going from 8 x 8 to 16 x 4 keeps 64
// cells but still warns, because 4 is below 8. The warning does not block OK.
void EditPaletteDialog::_on_size_changed() {
  size_reduced_warning->setVisible(width_edit->value() < origin_width ||
                                   height_edit->value() < origin_height);
}

void EditPaletteDialog::_on_name_text_changed(const QString& text) {
  const QString name = text.trimmed();
  if (name.isEmpty()) {
    already_exists_warning->hide();
    ok_button->setEnabled(false);
    return;
  }
  // The palette's own name is in the registry too, so an unchanged name must not count as a clash.
  const bool taken = name != old_name && Palettes::instance().does_palette_exist(name);
  already_exists_warning->setVisible(taken);
  ok_button->setEnabled(!taken);
}

// The check box flips the target kind, and the signal's last argument is true for global. For a
// project palette with the box checked, is_proj_palette goes from true to false and true is sent;
// unchecked, false is sent.
void EditPaletteDialog::_on_confirmed() {
  if (type_check_box->isChecked()) is_proj_palette = !is_proj_palette;
  emit saved(name_edit->text(), comment_edit->toPlainText(), width_edit->value(), height_edit->value(),
             !is_proj_palette);
  accept();
}

void EditPaletteDialog::_on_custom_action(const QString& action) {
  if (action == DELETE_ACTION) {
    delete_confirmation->open();
  } else if (action == EXPORT_ACTION) {
    // With the bridge active no file dialog opens and the signal goes out at once, without a path.
    if (BrowserBridge::instance().is_active()) {
      emit exported(QString());
    } else {
      export_file_dialog->open();
    }
  }
}

// Both confirming buttons end here: OK passes true, Move to Trash false. Receivers of deleted run
// first, then both dialogs close.
void EditPaletteDialog::_on_delete_confirmed(bool permanent) {
  emit deleted(permanent);
  delete_confirmation->hide();
  hide();
  // hide() does not emit finished, unlike accept() and reject(), so the connection made in the
  // constructor does not run and Global has to be told here. Without this line it would go on
  // treating a dialog as open.
  Global::instance().dialog_open(false);
}
