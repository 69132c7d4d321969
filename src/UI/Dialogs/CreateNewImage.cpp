/*
 * Turns a size, a name, a colour mode and a fill colour into a new project with one layer and one
 * frame, and makes it current. The two size fields hold the size: templates, recent sizes and the
 * orientation buttons write into them, and their change handlers apply the ratio lock and refresh
 * the orientation buttons. The _syncing flag keeps the two handlers from correcting each other.
 * Recent sizes are read from the configuration cache at each show and written back on OK.
 */
#include "UI/Dialogs/CreateNewImage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Export.h"
#include "Services/Global.h"

namespace {

const QString kSection = QStringLiteral("templates");
const QString kRecent = QStringLiteral("recent_sizes");

QString size_label(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

QToolButton* toggle(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setCheckable(true);
  return button;
}

}  // namespace

QString CreateNewImage::Template::label() const {
  return name.isEmpty() ? size_label(resolution) : size_label(resolution) + QStringLiteral(" - ") + name;
}

const QList<CreateNewImage::Template>& CreateNewImage::templates() {
  // Built once, on the first call, and constant afterwards, so the combo box can refer to an entry
  // by its position.
  static const QList<Template> list = [] {
    QList<Template> t{
        {{16, 16}, {}},
        {{32, 32}, {}},
        {{64, 64}, {}},
        {{128, 128}, {}},
        {{160, 144}, "GB"},
        {{240, 160}, "GBA"},
        {{256, 224}, "NES (NTSC)"},
        {{256, 240}, "NES (PAL)"},
        {{512, 448}, "SNES (NTSC)"},
        {{512, 480}, "SNES (PAL)"},
        {{646, 486}, "N64 (NTSC)"},
        {{786, 576}, "N64 (PAL)"},
        {{256, 192}, "SMS (NTSC)"},
        {{256, 224}, "SMS (PAL)"},
        {{160, 144}, "GG"},
        {{320, 224}, "MD (NTSC)"},
        {{320, 240}, "MD (PAL)"},
        {{256, 239}, "PC Engine"},
        {{320, 200}, "DOS EGA"},
        {{320, 200}, "DOS VGA"},
        {{620, 480}, "DOS SVGA"},
        {{640, 200}, "DOS CGA (2-Colour)"},
        {{320, 200}, "DOS CGA (4-Colour)"},
        {{160, 240}, "DOS CGA (Composite)"},
        {{160, 240}, "Tandy"},
        {{320, 200}, "Amiga OCS LowRes (NTSC)"},
        {{320, 256}, "Amiga OCS LowRes (PAL)"},
        {{640, 200}, "Amiga OCS HiRes  (NTSC)"},
        {{640, 256}, "Amiga OCS HiRes  (PAL)"},
        {{1280, 200}, "Amiga ECS Super-HiRes  (NTSC)"},
        {{1280, 256}, "Amiga ECS SuperHiRes  (PAL)"},
        {{640, 480}, "Amiga ECS Multiscan"},
        {{320, 200}, "C64"},
        {{256, 192}, "ZX Spectrum"},
    };
    for (int side : {8, 16, 32, 64, 48, 80, 144, 320}) t.append({{side, side}, "Tile Maps/1:1 Presets"});
    for (QSize s : {QSize(160, 120), QSize(200, 150), QSize(320, 240), QSize(400, 300)})
      t.append({s, "4:3 Presets"});
    for (QSize s : {QSize(192, 108), QSize(240, 135), QSize(320, 180), QSize(480, 270)})
      t.append({s, "16:9 Presets"});
    t.append({{298, 421}, "A4 Portrait"});
    t.append({{210, 297}, "A5 Portrait"});
    return t;
  }();
  return list;
}

CreateNewImage::CreateNewImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CreateNewImage"));
  setWindowTitle(tr("Create a new project"));
  const Global& g = Global::instance();

  auto* form = new QFormLayout;
  width_value = new QSpinBox(this);
  width_value->setObjectName(QStringLiteral("WidthValue"));
  height_value = new QSpinBox(this);
  height_value->setObjectName(QStringLiteral("HeightValue"));
  for (QSpinBox* field : {width_value, height_value}) {
    // Set before any value, since a spin box starts with the range 0 to 99 and would cut larger
    // sizes. The minimum of 1 keeps the height from being a zero divisor in the ratio.
    field->setRange(1, MAX_SIDE);
    field->setSuffix(QStringLiteral(" px"));
  }
  aspect_ratio_button = toggle(QStringLiteral("AspectRatioButton"), tr("Lock aspect ratio"), this);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(width_value);
  size_row->addWidget(new QLabel(QStringLiteral("×"), this));
  size_row->addWidget(height_value);
  size_row->addWidget(aspect_ratio_button);
  form->addRow(tr("Size:"), size_row);

  portrait_button = toggle(QStringLiteral("PortraitButton"), tr("Portrait"), this);
  landscape_button = toggle(QStringLiteral("LandscapeButton"), tr("Landscape"), this);
  auto* orientation_row = new QHBoxLayout;
  orientation_row->addWidget(portrait_button);
  orientation_row->addWidget(landscape_button);
  orientation_row->addStretch();
  form->addRow(tr("Orientation:"), orientation_row);

  templates_options = new QComboBox(this);
  templates_options->setObjectName(QStringLiteral("TemplatesOptions"));
  // Item data 0 stands for the default size and i + 1 for template i, so "160x144 - GB", at
  // position 4 of the list, carries 5.
  templates_options->addItem(tr("Default"), 0);
  for (int i = 0; i < templates().size(); ++i) templates_options->addItem(templates()[i].label(), i + 1);
  form->addRow(tr("Templates:"), templates_options);
  recent_templates = new QComboBox(this);
  recent_templates->setObjectName(QStringLiteral("RecentTemplates"));
  form->addRow(tr("Recent:"), recent_templates);

  name_input = new QLineEdit(this);
  name_input->setObjectName(QStringLiteral("NameInput"));
  name_input->setPlaceholderText(tr("untitled"));
  form->addRow(tr("Name:"), name_input);
  color_mode = new QComboBox(this);
  color_mode->setObjectName(QStringLiteral("ColorMode"));
  // _on_ok() tests for index 1, so Indexed must stay second.
  color_mode->addItems({tr("RGBA"), tr("Indexed")});
  form->addRow(tr("Color mode:"), color_mode);
  fill_color = new widgets::ColorPickerButton(this);
  fill_color->setObjectName(QStringLiteral("FillColor"));
  fill_color->setMinimumSize(64, 24);
  // The fill colour picker offers no presets.
  if (QWidget* w = fill_color->get_picker()->presets_header()) w->hide();
  if (QWidget* w = fill_color->get_picker()->presets_row()) w->hide();
  form->addRow(tr("Fill color:"), fill_color);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  box->addWidget(buttons);

  // Made ready.
  width_value->setValue(std::clamp(g.default_width, 1, MAX_SIDE));
  height_value->setValue(std::clamp(g.default_height, 1, MAX_SIDE));
  // No signal is connected yet, so the ratio and the orientation buttons are set by hand.
  aspect_ratio = double(width_value->value()) / height_value->value();
  fill_color->set_color(g.default_fill_color);
  _update_orientation_buttons();

  connect(width_value, &QSpinBox::valueChanged, this, &CreateNewImage::_on_width_changed);
  connect(height_value, &QSpinBox::valueChanged, this, &CreateNewImage::_on_height_changed);
  connect(aspect_ratio_button, &QToolButton::toggled, this, &CreateNewImage::_on_lock_toggled);
  // setChecked() does not emit clicked, so refreshing these buttons never swaps the size.
  connect(portrait_button, &QToolButton::clicked, this, [this] { _on_orientation_clicked(true); });
  connect(landscape_button, &QToolButton::clicked, this, [this] { _on_orientation_clicked(false); });
  // activated reports a choice by the user, even of the entry already shown, so a template can be
  // applied again after the size was edited.
  connect(templates_options, &QComboBox::activated, this, &CreateNewImage::_on_template_chosen);
  connect(recent_templates, &QComboBox::activated, this, &CreateNewImage::_on_recent_chosen);
  connect(buttons, &QDialogButtonBox::accepted, this, &CreateNewImage::_on_ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString CreateNewImage::project_name(const QString& typed) {
  return Export::is_valid_file_name(typed) ? typed : tr("untitled");
}

void CreateNewImage::showEvent(QShowEvent* event) {
  _about_to_show();
  QDialog::showEvent(event);
}

void CreateNewImage::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Global::instance().dialog_open(false);
}

void CreateNewImage::_about_to_show() {
  recent_sizes.clear();
  const QVariantList stored =
      Global::instance().config_cache.get_value(kSection, kRecent, QVariantList()).toList();
  for (const QVariant& v : stored) {
    // Stored sizes come from a file: only whole sizes in range are kept.
    const QPoint p = v.toPoint();
    // A value that is not a point converts to (0, 0) and fails the lower bound. Repeats are
    // dropped, and once the list is full the later entries, used longer ago, are left out.
    if (p.x() >= 1 && p.y() >= 1 && p.x() <= MAX_SIDE && p.y() <= MAX_SIDE &&
        !recent_sizes.contains(QSize(p.x(), p.y())) && recent_sizes.size() < MAX_RECENT_SIZES)
      recent_sizes.append(QSize(p.x(), p.y()));
  }
  recent_templates->clear();
  for (QSize s : std::as_const(recent_sizes)) recent_templates->addItem(size_label(s));
}

// Lifts the lock while both values go in. With 64x64 locked and 160x144 chosen, width 160 would
// pull the height to 160, and height 144 would then pull the width to 144, ending at 144x144.
void CreateNewImage::_set_size_keeping_lock(QSize size) {
  const bool locked = aspect_ratio_button->isChecked();
  if (locked) aspect_ratio_button->setChecked(false);
  width_value->setValue(size.width());
  height_value->setValue(size.height());
  // Pressing the lock again stores the new ratio.
  if (locked) aspect_ratio_button->setChecked(true);
}

void CreateNewImage::_on_template_chosen(int index) {
  if (index < 0) return;
  const int n = templates_options->itemData(index).toInt();
  const Global& g = Global::instance();
  // n - 1 undoes the offset of the item data. Data 0, or a number past the list, gives the default
  // size, which the spin boxes clamp.
  const QSize size = n > 0 && n <= templates().size() ? templates()[n - 1].resolution
                                                      : QSize(g.default_width, g.default_height);
  _set_size_keeping_lock(size);
}

void CreateNewImage::_on_recent_chosen(int index) {
  if (index >= 0 && index < recent_sizes.size()) _set_size_keeping_lock(recent_sizes[index]);
}

void CreateNewImage::_on_lock_toggled(bool) {
  aspect_ratio = double(width_value->value()) / height_value->value();
}

void CreateNewImage::_on_width_changed(int value) {
  if (!_syncing && aspect_ratio_button->isChecked() && aspect_ratio > 0) {
    // Without the flag the height's handler would answer with a width computed from the rounded
    // height: at ratio 3, width 10 gives height 3, which would turn the width into 9.
    _syncing = true;
    // The spin box clamps the result: at ratio 3 a width of 1 rounds to 0 and becomes height 1.
    height_value->setValue(int(std::lround(value / aspect_ratio)));
    _syncing = false;
  }
  _update_orientation_buttons();
}

void CreateNewImage::_on_height_changed(int value) {
  if (!_syncing && aspect_ratio_button->isChecked()) {
    _syncing = true;
    width_value->setValue(int(std::lround(value * aspect_ratio)));
    _syncing = false;
  }
  _update_orientation_buttons();
}

void CreateNewImage::_update_orientation_buttons() {
  const int w = width_value->value(), h = height_value->value();
  const QSignalBlocker a(portrait_button), b(landscape_button);
  // Both comparisons are strict, so a square size leaves both buttons unchecked.
  portrait_button->setChecked(w < h);
  landscape_button->setChecked(w > h);
}

void CreateNewImage::_on_orientation_clicked(bool portrait) {
  const int w = width_value->value(), h = height_value->value();
  // A checkable button has already flipped when clicked arrives, so this is its new state.
  // Pressing the active orientation unchecks it, nothing is swapped, and the refresh at the end
  // checks it again.
  const bool pressed = (portrait ? portrait_button : landscape_button)->isChecked();
  // At 64x32, Portrait finds w < h false and swaps to 32x64. A square passes the test too, but
  // swapping equal values changes nothing, and the refresh unchecks the button.
  if (pressed && (portrait ? !(w < h) : !(w > h))) {
    // A swap exchanges the values only; the lock keeps its ratio.
    _syncing = true;
    width_value->setValue(h);
    height_value->setValue(w);
    _syncing = false;
  }
  _update_orientation_buttons();
}

void CreateNewImage::_on_ok() {
  Global& g = Global::instance();
  const QSize size(width_value->value(), height_value->value());
  recent_sizes.removeAll(size);
  recent_sizes.prepend(size);
  while (recent_sizes.size() > MAX_RECENT_SIZES) recent_sizes.removeLast();
  QVariantList stored;
  // Stored as points, the form that _about_to_show() reads back with toPoint().
  for (QSize s : std::as_const(recent_sizes)) stored.append(QPoint(s.width(), s.height()));
  g.config_cache.set_value(kSection, kRecent, stored);

  auto project =
      std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, project_name(name_input->text()), size);
  if (color_mode->currentIndex() == 1) project->set_color_mode(Project::INDEXED_MODE);
  // The layer is handed a plain pointer, not a share in the project. Layer and fill colour are set
  // before new_empty_frame(), so both are in place when the frame is made.
  project->layers.append(std::make_shared<PixelLayer>(project.get()));
  project->fill_color = fill_color->color();
  project->frames.append(project->new_empty_frame());
  g.projects.append(project);
  g.set_current_project_index(int(g.projects.size()) - 1);
  // Called by name through the meta-object system, and skipped while there is no canvas.
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
  // Hides the dialog last, so hideEvent() tells Global once the project is in place.
  accept();
}
