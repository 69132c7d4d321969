/*
 * Builds the form for a new palette and turns the user's choices into one saved signal. open()
 * resets the fields, tells Global that a dialog is open and shows the form without waiting, so the
 * result arrives later through saved. Picking a preset refills or clears the fields; typing a name
 * checks it against the Palettes registry and so decides whether OK can be pressed. Code that
 * fills the name field blocks its signals, so the warnings and OK are set explicitly around it.
 */
#include "Palette/CreatePaletteDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Palette/PaletteFormFields.h"
#include "Services/Global.h"

CreatePaletteDialog::CreatePaletteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CreatePaletteDialog"));
  setWindowTitle(tr("Create a new palette"));
  setModal(true);
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  box->addLayout(form);
  preset = new QComboBox(this);
  preset->setObjectName(QStringLiteral("Preset"));
  // Rows are addressed by the Palettes preset constants, so their order must follow those values.
  preset->addItems(
      {tr("Empty"), tr("From current palette"), tr("From current sprite"), tr("From current selection")});
  form->addRow(tr("Preset:"), preset);
  const PaletteFormFields fields = PaletteFormFields::add_to(form, this);
  name_edit = fields.name;
  comment_edit = fields.comment;
  width_edit = fields.width;
  height_edit = fields.height;
  palette_type_option = new QComboBox(this);
  palette_type_option->setObjectName(QStringLiteral("PaletteTypeOption"));
  // Row order must match PaletteType: rows are selected, disabled and read back by enum value as
  // index, not by item data.
  palette_type_option->addItem(tr("Global Palette"), int(GLOBAL_PALETTE));
  palette_type_option->addItem(tr("Project Palette"), int(PROJECT_PALETTE));
  form->addRow(tr("Type:"), palette_type_option);
  colors_settings = new QGroupBox(tr("Colors"), this);
  colors_settings->setObjectName(QStringLiteral("ColorsSettings"));
  auto* colors_form = new QFormLayout(colors_settings);
  add_alpha_colors = new QCheckBox(tr("Add alpha colors"), colors_settings);
  add_alpha_colors->setObjectName(QStringLiteral("AddAlphaColors"));
  colors_form->addRow(add_alpha_colors);
  get_colors_from = new QComboBox(colors_settings);
  get_colors_from->setObjectName(QStringLiteral("GetColorsFrom"));
  get_colors_from->addItems({tr("Current frame"), tr("Current cel"), tr("All frames")});
  colors_form->addRow(tr("Get colors from:"), get_colors_from);
  box->addWidget(colors_settings);
  already_exists_warning = new QLabel(tr("Palette with the same name and path already exists!"), this);
  already_exists_warning->setObjectName(QStringLiteral("AlreadyExistsWarning"));
  enter_name_warning = new QLabel(tr("Palette name is required!"), this);
  enter_name_warning->setObjectName(QStringLiteral("EnterNameWarning"));
  box->addWidget(already_exists_warning);
  box->addWidget(enter_name_warning);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  box->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CreatePaletteDialog::_on_confirmed);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // activated fires for the user's choice only, not for setCurrentIndex(), so open() can select a
  // preset without running this handler.
  connect(preset, qOverload<int>(&QComboBox::activated), this,
          &CreatePaletteDialog::_on_preset_item_selected);
  connect(name_edit, &QLineEdit::textChanged, this, &CreatePaletteDialog::_on_name_text_changed);
  // accept() and reject() both end in finished, so this one connection undoes the
  // dialog_open(true) of open().
  connect(this, &QDialog::finished, this, [] { Global::instance().dialog_open(false); });
}

void CreatePaletteDialog::_set_ok_enabled(bool enabled) {
  ok_button->setEnabled(enabled);
  // The name prompt accompanies every refusal.
  enter_name_warning->setVisible(!enabled);
}

void CreatePaletteDialog::_reset_to_defaults() {
  const QSignalBlocker block(name_edit);
  name_edit->clear();
  comment_edit->clear();
  width_edit->setValue(Palette::DEFAULT_WIDTH);
  height_edit->setValue(Palette::DEFAULT_HEIGHT);
  add_alpha_colors->setChecked(true);
  get_colors_from->setCurrentIndex(Palettes::CURRENT_FRAME);
  // A single row is disabled through the combo box's item model. With global palettes read-only
  // the project row is selected too, as the disabled row could still be current; otherwise the
  // last chosen type stays.
  auto* model = qobject_cast<QStandardItemModel*>(palette_type_option->model());
  const bool readonly = Global::instance().global_palettes_readonly;
  if (model) model->item(GLOBAL_PALETTE)->setEnabled(!readonly);
  if (readonly) palette_type_option->setCurrentIndex(PROJECT_PALETTE);
}

void CreatePaletteDialog::open(const std::shared_ptr<Palette>& opened_current_palette) {
  current_palette = opened_current_palette;
  _reset_to_defaults();
  preset->setCurrentIndex(Palettes::EMPTY);
  colors_settings->hide();
  already_exists_warning->hide();
  _set_ok_enabled(false);
  if (auto* model = qobject_cast<QStandardItemModel*>(preset->model()))
    model->item(Palettes::FROM_CURRENT_PALETTE)->setEnabled(bool(current_palette));
  width_edit->setReadOnly(false);
  height_edit->setReadOnly(false);
  Global::instance().dialog_open(true);
  show();
  raise();
}

// Each choice starts from an editable size and OK off. A copy carries over the current palette's
// name, which counts as taken, so the warning is shown directly and OK waits until the user edits
// the name.
void CreatePaletteDialog::_on_preset_item_selected(int index) {
  width_edit->setReadOnly(false);
  height_edit->setReadOnly(false);
  already_exists_warning->hide();
  _set_ok_enabled(false);
  if (index == Palettes::FROM_CURRENT_PALETTE) {
    colors_settings->hide();
    if (current_palette) {
      const QSignalBlocker block(name_edit);
      name_edit->setText(current_palette->name);
      comment_edit->setPlainText(current_palette->comment);
      width_edit->setValue(current_palette->width);
      height_edit->setValue(current_palette->height);
      already_exists_warning->show();
      // A copy keeps the palette's size.
      width_edit->setReadOnly(true);
      height_edit->setReadOnly(true);
    }
  } else {
    colors_settings->setVisible(index == Palettes::FROM_CURRENT_SPRITE ||
                                index == Palettes::FROM_CURRENT_SELECTION);
    // Also drops a name typed before the switch, which agrees with OK being off.
    _reset_to_defaults();
  }
}

// With "Sky" registered, typing " Sky " shows the warning and keeps OK off, while "Sky 2" enables
// it if that name is free. Spaces alone trim to an empty name, which is refused without asking the
// registry.
void CreatePaletteDialog::_on_name_text_changed(const QString& text) {
  // Compared as the registry stores names: trimmed.
  const QString name = text.trimmed();
  const bool exists = !name.isEmpty() && Palettes::instance().does_palette_exist(name);
  already_exists_warning->setVisible(exists);
  _set_ok_enabled(!name.isEmpty() && !exists);
}

// Emits before accept(), so receivers run while the dialog still counts as open. The color options
// are sent for every preset, even when their group is hidden.
void CreatePaletteDialog::_on_confirmed() {
  emit saved(preset->currentIndex(), name_edit->text(), comment_edit->toPlainText(), width_edit->value(),
             height_edit->value(), add_alpha_colors->isChecked(), get_colors_from->currentIndex(),
             palette_type_option->currentIndex() == GLOBAL_PALETTE);
  accept();
}
