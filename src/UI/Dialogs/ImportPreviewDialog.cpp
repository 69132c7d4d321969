/*
 * Asks how an opened image is to be imported, previews it, and hands it to the chosen importer.
 * open_for builds a dialog, enters it in the preview_dialogs list of OpenSave and shows it; the
 * first showing fills in what depends on the image. Choosing an option decides which controls are
 * visible, the slicing controls keep a grid or a list of rectangles, and redraw_overlays draws
 * that over the picture. OK runs _import, which branches on the option. Dialogs open at the same
 * time share the list: one with is_main set copies its choices to the others and imports for the
 * whole batch. Hiding a dialog is what ends it, through hideEvent and _close_handling.
 */
#include "UI/Dialogs/ImportPreviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/ImageImporter.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/BrowserBridge.h"
#include "Platform/FrameScheduler.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "Services/Import.h"
#include "Services/ImportTargets.h"
#include "UI/Dialogs/RowColumnLines.h"
#include "UI/Dialogs/SmartSlicePreview.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// The picture of the preview: the image stretched over the whole widget, which the dialog keeps
// at the image's aspect ratio, over the canvas's transparency checker so that its see-through
// pixels show as such.
class PreviewImage : public QWidget {
 public:
  explicit PreviewImage(QWidget* parent) : QWidget(parent) {}
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    // With no image, neither the checker nor anything else is painted.
    if (image.isNull()) return;
    QPainter painter(this);
    const Global& g = Global::instance();
    // A cell is at least 2 pixels wide, so a setting of 0 cannot give an empty tile. With a
    // checker size of 10 the tile is 20 x 20: two cells of each colour, set diagonally.
    const int cell = std::max(2, g.checker_size);
    QPixmap tile(2 * cell, 2 * cell);
    tile.fill(g.checker_color_1.to_qcolor());
    {
      // This painter lives in its own block so that it has finished with the tile before the tile
      // is drawn from.
      QPainter t(&tile);
      t.fillRect(cell, 0, cell, cell, g.checker_color_2.to_qcolor());
      t.fillRect(0, cell, cell, cell, g.checker_color_2.to_qcolor());
    }
    painter.drawTiledPixmap(rect(), tile);
    painter.drawImage(rect(), image);
  }
};

// Indexed by the OpenSave option id: the first showing reads entries 0 to TILESET, so the order
// and number of labels must follow those ids. The texts are only marked here and are translated by
// tr() when the combo box is filled.
const char* const kLabels[] = {
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New project"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "Spritesheet (new project)"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "Spritesheet (new layer)"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New frame"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "Replace cel"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New layer"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New reference image"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New palette"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New brush"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "New pattern"),
    QT_TRANSLATE_NOOP("ImportPreviewDialog", "Tileset"),
};

// The options that cut the image into frames or tiles. Only for these are the overlays drawn, the
// frame size shown and a stale automatic slicing renewed on import.
bool sliced_option(int id) {
  return id == OpenSave::SPRITESHEET_TAB || id == OpenSave::SPRITESHEET_LAYER || id == OpenSave::TILESET;
}

QString size_text(QSize s) { return QStringLiteral("%1×%2").arg(s.width()).arg(s.height()); }

QWidget* container(const QString& name, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  return w;
}

// A brush or pattern is stored as PNG, the one format start-up loads.
bool save_png_into_home(const QImage& image, const QString& folder, const QString& name) {
  const QDir home(Global::instance().home_data_directory);
  // mkpath also succeeds when the folder is already there, so false means it could not be made.
  // The caller gets the same false when writing the PNG fails.
  if (!home.mkpath(folder)) return false;
  return image.save(home.filePath(folder + '/' + name), "PNG");
}

}  // namespace

// Into the current project's tilesets, sliced automatically or by the grid.
std::function<void(const ImportPreviewDialog::TilesetRequest&)> ImportPreviewDialog::tileset_importer =
    [](const ImportPreviewDialog::TilesetRequest& r) {
      Project* project = Global::instance().current_project();
      if (!project) return;
      // Automatic slicing hands over finished rectangles with their common frame size; the grid
      // hands over only its column and row counts and whether empty cells are kept.
      if (r.smart) {
        ImageImporter::open_image_as_tileset_smart(r.path, r.image, r.rects, r.frame_size, r.tile_shape,
                                                   r.tile_offset_axis, *project);
      } else {
        ImageImporter::open_image_as_tileset(r.path, r.image, r.columns, r.rows, r.tile_shape,
                                             r.tile_offset_axis, *project, r.include_empty);
      }
    };

// Builds every control once, without knowing the image. Lists and limits that depend on the image
// or on the registered importers are left to _on_first_showing.
ImportPreviewDialog::ImportPreviewDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImportPreviewDialog"));
  setWindowTitle(tr("Import Options"));
  // Closing must not delete the dialog by itself: _close_handling decides when it goes, and the
  // batch handling hides and shows dialogs again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  aspect_box = container(QStringLiteral("AspectRatioContainer"), this);
  aspect_box->setMinimumSize(240, 240);
  // The box and the picture are both watched in eventFilter: a resize of the box lays out the
  // picture, and a resize of the picture fits the overlays.
  aspect_box->installEventFilter(this);
  picture = new PreviewImage(aspect_box);
  picture->setObjectName(QStringLiteral("PreviewImage"));
  picture->installEventFilter(this);
  // Both overlays are children of the picture, so they lie on top of it and share its coordinates.
  row_column_lines = new RowColumnLines(picture);
  smart_slice_preview = new SmartSlicePreview(picture);

  import_option = new QComboBox(this);
  import_option->setObjectName(QStringLiteral("ImportOption"));
  apply_all = new QCheckBox(tr("Apply to all"), this);
  apply_all->setObjectName(QStringLiteral("ApplyAll"));
  apply_all->hide();
  image_size_label = new QLabel(this);
  image_size_label->setObjectName(QStringLiteral("ImageSizeLabel"));
  frame_size_label = new QLabel(this);
  frame_size_label->setObjectName(QStringLiteral("FrameSizeLabel"));

  // Two levels, because they are hidden separately: options_area goes as a whole for options with
  // nothing to set, while the direct children of import_options are the blocks switched on one by
  // one.
  options_area = container(QStringLiteral("OptionsArea"), this);
  import_options = container(QStringLiteral("ImportOptions"), options_area);
  auto* options_box = new QVBoxLayout(import_options);
  options_box->setContentsMargins(0, 0, 0, 0);
  (new QVBoxLayout(options_area))->addWidget(import_options);

  // Sprite-sheet slicing.
  spritesheet_options = container(QStringLiteral("SpritesheetOptions"), import_options);
  {
    auto* box = new QVBoxLayout(spritesheet_options);
    smart_slice_toggle = new QCheckBox(tr("Smart Slice"), spritesheet_options);
    smart_slice_toggle->setObjectName(QStringLiteral("SmartSliceToggle"));
    include_empty_area = new QCheckBox(tr("Include empty area"), spritesheet_options);
    include_empty_area->setObjectName(QStringLiteral("IncludeEmptyArea"));
    include_empty_area->setChecked(true);
    manual = container(QStringLiteral("Manual"), spritesheet_options);
    auto* manual_box = new QFormLayout(manual);
    frames_divider = new ValueSliderV2(manual);
    frames_divider->setObjectName(QStringLiteral("FramesDivider"));
    // At least one column and one row, since the frame size is the image size divided by these.
    frames_divider->set_min_value(QVector2D(1, 1));
    frames_divider->set_max_value(QVector2D(64, 64));
    frames_divider->set_step(1);
    frames_divider->set_allow_greater(true);
    frames_divider->set_value_no_signal(QVector2D(1, 1));
    frames_divider->set_prefix_x(tr("Columns:"));
    frames_divider->set_prefix_y(tr("Rows:"));
    manual_box->addRow(frames_divider);
    frame_size_option_button = new QComboBox(manual);
    frame_size_option_button->setObjectName(QStringLiteral("FrameSizeOptionButton"));
    manual_box->addRow(tr("Frame size:"), frame_size_option_button);
    smart = container(QStringLiteral("Smart"), spritesheet_options);
    auto* smart_box = new QFormLayout(smart);
    threshold = new ValueSlider(smart);
    threshold->setObjectName(QStringLiteral("Threshold"));
    threshold->set_min_value(0);
    threshold->set_max_value(64);
    threshold->set_value(0);
    smart_box->addRow(tr("Threshold:"), threshold);
    merge_dist = new ValueSlider(smart);
    merge_dist->setObjectName(QStringLiteral("MergeDist"));
    merge_dist->set_min_value(0);
    merge_dist->set_max_value(64);
    merge_dist->set_value(0);
    smart_box->addRow(tr("Merge distance:"), merge_dist);
    slice_button = new QPushButton(tr("Slice"), smart);
    slice_button->setObjectName(QStringLiteral("SliceButton"));
    smart_box->addRow(slice_button);
    smart->hide();
    box->addWidget(smart_slice_toggle);
    box->addWidget(include_empty_area);
    box->addWidget(manual);
    box->addWidget(smart);
  }
  tileset_options = container(QStringLiteral("TilesetOptions"), import_options);
  {
    auto* box = new QFormLayout(tileset_options);
    tile_shape_option_button = new QComboBox(tileset_options);
    tile_shape_option_button->setObjectName(QStringLiteral("TileShapeOptionButton"));
    // The item data, not the position, is stored in tile_shape and passed to the tileset importer.
    // The offset axis below works the same way.
    tile_shape_option_button->addItem(tr("Square"), 0);
    tile_shape_option_button->addItem(tr("Isometric"), 1);
    tile_shape_option_button->addItem(tr("Hexagonal"), 2);
    box->addRow(tr("Tile shape:"), tile_shape_option_button);
    tile_offset_axis_button = new QComboBox(tileset_options);
    tile_offset_axis_button->setObjectName(QStringLiteral("TileOffsetAxisButton"));
    tile_offset_axis_button->addItem(tr("Horizontal"), 0);
    tile_offset_axis_button->addItem(tr("Vertical"), 1);
    box->addRow(tr("Offset axis:"), tile_offset_axis_button);
  }
  at_frame = container(QStringLiteral("AtFrame"), import_options);
  {
    auto* box = new QFormLayout(at_frame);
    at_frame_spinbox = new QSpinBox(at_frame);
    at_frame_spinbox->setObjectName(QStringLiteral("AtFrameSpinbox"));
    // Frames are counted from 1 for the user; _import subtracts 1. The upper end is set when an
    // option is chosen.
    at_frame_spinbox->setRange(1, 1);
    box->addRow(tr("At frame:"), at_frame_spinbox);
  }
  at_layer = container(QStringLiteral("AtLayer"), import_options);
  {
    auto* box = new QFormLayout(at_layer);
    at_layer_option = new QComboBox(at_layer);
    at_layer_option->setObjectName(QStringLiteral("AtLayerOption"));
    box->addRow(tr("At layer:"), at_layer_option);
  }
  new_brush_options = container(QStringLiteral("NewBrushOptions"), import_options);
  {
    auto* box = new QFormLayout(new_brush_options);
    brush_type_option = new QComboBox(new_brush_options);
    brush_type_option->setObjectName(QStringLiteral("BrushTypeOption"));
    // _on_brush_type_chosen casts the position in this list to BrushTypes, so the order of the
    // items must match that enum.
    brush_type_option->addItems({tr("File brush"), tr("Project brush"), tr("Random brush")});
    box->addRow(tr("Brush type:"), brush_type_option);
    brush_name = container(QStringLiteral("BrushName"), new_brush_options);
    auto* name_box = new QFormLayout(brush_name);
    name_box->setContentsMargins(0, 0, 0, 0);
    brush_name_line_edit = new QLineEdit(brush_name);
    brush_name_line_edit->setObjectName(QStringLiteral("BrushNameLineEdit"));
    name_box->addRow(tr("Brush name:"), brush_name_line_edit);
    box->addRow(brush_name);
    brush_name->hide();
  }
  // All blocks start hidden; _on_import_option_chosen shows the ones its option needs.
  for (QWidget* w : {spritesheet_options, tileset_options, at_frame, at_layer, new_brush_options}) {
    options_box->addWidget(w);
    w->hide();
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  cancel_button = buttons->button(QDialogButtonBox::Cancel);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Import as:"), this));
  top->addWidget(import_option, 1);
  top->addWidget(apply_all);
  auto* box = new QVBoxLayout(this);
  box->addWidget(aspect_box, 1);
  box->addWidget(image_size_label);
  box->addWidget(frame_size_label);
  box->addLayout(top);
  box->addWidget(options_area);
  box->addWidget(buttons);

  // The combo boxes are connected through activated, which Qt emits for a choice by the user and
  // not for setCurrentIndex. Code that sets an index must therefore call the handler itself.
  // Connecting comes last, so the set-up above triggers no handler.
  connect(import_option, &QComboBox::activated, this,
          [this](int index) { _on_import_option_chosen(import_option->itemData(index).toInt()); });
  connect(apply_all, &QCheckBox::toggled, this, &ImportPreviewDialog::_on_apply_all_toggled);
  connect(smart_slice_toggle, &QCheckBox::toggled, this, &ImportPreviewDialog::_on_smart_slice_toggled);
  connect(threshold, &ValueSlider::value_changed, this, &ImportPreviewDialog::_on_threshold_changed);
  connect(merge_dist, &ValueSlider::value_changed, this, &ImportPreviewDialog::_on_merge_dist_changed);
  connect(slice_button, &QPushButton::clicked, this, &ImportPreviewDialog::_on_slice_pressed);
  connect(frames_divider, &ValueSliderV2::value_changed, this,
          [this](const QVector2D& v) { _on_divider_changed(v.x(), v.y()); });
  connect(frame_size_option_button, &QComboBox::activated, this, &ImportPreviewDialog::_on_preset_chosen);
  connect(tile_shape_option_button, &QComboBox::activated, this, &ImportPreviewDialog::_on_tile_shape_chosen);
  connect(tile_offset_axis_button, &QComboBox::activated, this,
          &ImportPreviewDialog::_on_tile_offset_axis_chosen);
  connect(brush_type_option, &QComboBox::activated, this, &ImportPreviewDialog::_on_brush_type_chosen);
  connect(buttons, &QDialogButtonBox::accepted, this, &ImportPreviewDialog::_on_ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &ImportPreviewDialog::_on_cancel);
  resize(560, 640);
}

ImportPreviewDialog::~ImportPreviewDialog() {
  // Keeps the shared list free of this dialog even if it is destroyed without passing through
  // _close_handling.
  OpenSave::instance().preview_dialogs.removeAll(QPointer<QObject>(this));
  // A scene gets its parent only at the first showing, so a dialog destroyed before that would
  // leave its scenes behind. A scene already gone reads as null here and is passed over.
  for (const auto& scene : std::as_const(custom_importers))
    if (scene) delete scene.data();
}

// Path, image, custom scenes and the list entry must all be in place before _show_at, because
// showing runs _on_first_showing, which reads them.
ImportPreviewDialog* ImportPreviewDialog::open_for(const QString& path, const QImage& image,
                                                   QWidget* main_window) {
  OpenSave& os = OpenSave::instance();
  auto* dialog = new ImportPreviewDialog(main_window);
  for (auto it = os.custom_importer_scenes.cbegin(); it != os.custom_importer_scenes.cend(); ++it) {
    // An entry that holds no scene factory, an empty factory, or one that returns null adds no
    // option. The key is the option's id.
    if (!it.value().canConvert<ImportSceneFactory>()) continue;
    const auto make = it.value().value<ImportSceneFactory>();
    if (QWidget* scene = make ? make() : nullptr) dialog->custom_importers.insert(it.key(), scene);
  }
  os.preview_dialogs.append(dialog);
  dialog->path = path;
  dialog->image = image;
  dialog->_show_at(QRect());
  // Balanced by dialog_open(false) in _close_handling, which is sent once the list is empty.
  Global::instance().dialog_open(true);
  return dialog;
}

// Returns a separate list, so callers may hide dialogs or clear the shared list while looping.
// Entries whose dialog has been destroyed fail the cast and are left out.
QList<ImportPreviewDialog*> ImportPreviewDialog::_open_dialogs() {
  QList<ImportPreviewDialog*> out;
  for (const auto& d : std::as_const(OpenSave::instance().preview_dialogs))
    if (auto* dialog = qobject_cast<ImportPreviewDialog*>(d.data())) out.append(dialog);
  return out;
}

// --- First showing ---

void ImportPreviewDialog::showEvent(QShowEvent* event) {
  // Runs ahead of the base class so that the dialog is filled in before it appears. Later
  // showings, such as those after "Apply to all" is toggled, keep the user's settings.
  if (!opened_once) _on_first_showing();
  QDialog::showEvent(event);
}

// The texts in list order, beginning with "Custom". The list is empty until the first showing.
QStringList ImportPreviewDialog::frame_size_presets() const {
  QStringList out;
  for (int i = 0; i < frame_size_option_button->count(); ++i)
    out.append(frame_size_option_button->itemText(i));
  return out;
}

void ImportPreviewDialog::_on_first_showing() {
  // Also reached from synchronize, so the flag is what keeps the options from being added twice.
  opened_once = true;
  OpenSave& os = OpenSave::instance();
  // 1. and 2.
  for (int id = 0; id <= OpenSave::TILESET; ++id) import_option->addItem(tr(kLabels[id]), id);
  for (auto it = custom_importers.cbegin(); it != custom_importers.cend(); ++it) {
    QString name;
    // Looks the name up backwards, from id to name. An id without a name gives an option with an
    // empty text.
    for (const auto& [n, id] : std::as_const(os.custom_import_names))
      if (id == it.key()) name = n;
    if (QWidget* scene = it.value()) {
      // Lets the scene find its dialog. Becoming a child of import_options makes it one of the
      // blocks that are hidden whenever another option is chosen.
      scene->setProperty("import_preview_dialog", QVariant::fromValue<QObject*>(this));
      scene->setParent(import_options);
      import_options->layout()->addWidget(scene);
      scene->hide();
    }
    import_option->addItem(name, it.key());
  }
  // 3.
  int index = import_option->findData(os.last_dialog_option);
  // The last used option may be a custom one that is not offered now; the first option takes its
  // place.
  if (index < 0) index = 0;
  import_option->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so the option's controls are set up by this direct
  // call.
  _on_import_option_chosen(import_option->itemData(index).toInt());
  // 4.
  static_cast<PreviewImage*>(picture)->image = image;
  row_column_lines->set_image_size(image.size());
  smart_slice_preview->set_image_size(image.size());
  _layout_picture();
  // 5.
  const QVector2D max = frames_divider->max_value();
  // No more columns than the image has pixels across, and no more rows than down: a 40 x 100 image
  // lowers the limits from 64 and 64 to 40 and 64.
  frames_divider->set_max_value(
      QVector2D(std::min<float>(max.x(), image.width()), std::min<float>(max.y(), image.height())));
  spritesheet_horizontal = int(frames_divider->value().x());
  spritesheet_vertical = int(frames_divider->value().y());
  // 6.
  frame_size_option_button->clear();
  // The data 0 marks "Custom", which _on_preset_chosen ignores; the other entries carry the side
  // of a square frame.
  frame_size_option_button->addItem(tr("Custom"), 0);
  // Offers the square sizes from 3 pixels up to half the shorter side, rounded up, that divide
  // both sides without a remainder. For 32 x 48 the limit is 16 and the list gets 4, 8 and 16.
  const int half = (std::min(image.width(), image.height()) + 1) / 2;
  for (int s = 3; s <= half; ++s)
    if (image.width() % s == 0 && image.height() % s == 0)
      frame_size_option_button->addItem(tr("%1px X %2px").arg(s).arg(s), s);
  // 7.
  image_size_label->setText(tr("Image Size") + QStringLiteral(": ") + size_text(image.size()));
  // The slicing starts as one column and one row, so the frame is the whole image.
  frame_size_label->setText(tr("Frame Size") + QStringLiteral(": ") + size_text(image.size()));
  // 8.
  apply_all->setVisible(os.preview_dialogs.size() > 1);
}

// --- Options ---

void ImportPreviewDialog::_on_import_option_chosen(int id) {
  // 1.
  current_import_option = id;
  // Remembered outside the dialog, so that the next one opens with the same option.
  OpenSave::instance().last_dialog_option = id;
  {
    // The call may come from synchronize rather than from the combo box, which then has to follow.
    // The blocker keeps that change from being reported.
    const QSignalBlocker b(import_option);
    const int index = import_option->findData(id);
    if (index >= 0) import_option->setCurrentIndex(index);
  }
  // 2.
  smart_slice = false;
  // Unticking runs setup_smart_slice(false), which brings the grid controls back. A new option
  // therefore starts with grid slicing, and the tick box agrees with smart_slice.
  if (smart_slice_toggle->isChecked()) smart_slice_toggle->setChecked(false);
  apply_all->setEnabled(true);
  // Takes back the high limit that a sprite sheet as a new layer sets below.
  at_frame_spinbox->setMaximum(_frame_maximum);
  row_column_lines->hide();
  smart_slice_preview->hide();
  // The children include the layout, which is not a widget; the cast skips it. Scenes of custom
  // importers are children too and are hidden with the rest.
  for (QObject* child : import_options->children())
    if (auto* w = qobject_cast<QWidget*>(child)) w->hide();
  // The previous option may have hidden the whole area.
  options_area->show();
  // 3.
  Project* project = Global::instance().current_project();
  const int frame_count = project ? int(project->frames.size()) : 1;
  switch (id) {
    case OpenSave::SPRITESHEET_TAB:
      spritesheet_options->show();
      row_column_lines->show();
      smart_slice_preview->show();
      break;
    case OpenSave::SPRITESHEET_LAYER:
      at_frame->show();
      spritesheet_options->show();
      row_column_lines->show();
      smart_slice_preview->show();
      // Frames beyond the last one are made by the import.
      at_frame_spinbox->setMaximum(ImageOps::MAX_SIDE);
      break;
    case OpenSave::NEW_FRAME:
      at_layer->show();
      // Built anew on each choice, so the list shows the project's present layers and preselects
      // the current one.
      _rebuild_layer_list();
      break;
    case OpenSave::REPLACE_CEL:
      at_frame->show();
      at_layer->show();
      _rebuild_layer_list();
      break;
    case OpenSave::NEW_LAYER:
      at_frame->show();
      break;
    case OpenSave::BRUSH:
      new_brush_options->show();
      brush_name->setVisible(brush_type == RANDOM);
      break;
    case OpenSave::TILESET:
      spritesheet_options->show();
      tileset_options->show();
      row_column_lines->show();
      smart_slice_preview->show();
      break;
    case OpenSave::NEW_TAB:
    case OpenSave::NEW_REFERENCE_IMAGE:
    case OpenSave::PALETTE:
    case OpenSave::PATTERN:
      // Nothing to set for these, so the whole area goes rather than its blocks.
      options_area->hide();
      break;
    default:
      if (QWidget* scene = custom_importers.value(id)) {
        // synchronize has no way to copy the settings of a custom scene, so the batch mode is
        // ended and barred. Unticking runs _on_apply_all_toggled, which shows the other dialogs
        // again.
        if (is_main) apply_all->setChecked(false);
        apply_all->setEnabled(false);
        scene->show();
      }
  }
  // These two put the image at an existing frame, so the limit is the number of frames. The
  // current frame is preselected: a current_frame of 4 shows as 5, and _import turns it back into
  // 4.
  if (id == OpenSave::REPLACE_CEL || id == OpenSave::NEW_LAYER) {
    _frame_maximum = std::max(1, frame_count);
    at_frame_spinbox->setMaximum(_frame_maximum);
    at_frame_spinbox->setValue(project ? project->current_frame + 1 : 1);
  }
  // 4.
  frame_size_label->setVisible(sliced_option(id));
  // Comes after the layer list is rebuilt, because can_import counts its entries.
  _update_ok();
  // 5.
  redraw_overlays();
}

// Lists the layers from the last to the first, keeping the layer's index as item data because
// positions and indices differ. With usable layers 0 and 2 and another kind at 1, the list holds 2
// and then 0; if layer 0 is current, position 1 is chosen.
void ImportPreviewDialog::_rebuild_layer_list() {
  const QSignalBlocker b(at_layer_option);
  at_layer_option->clear();
  Project* project = Global::instance().current_project();
  if (!project) return;
  int chosen = 0;
  for (int i = int(project->layers.size()) - 1; i >= 0; --i) {
    const BaseLayer* layer = project->layers[i].get();
    const int type = layer->get_layer_type();
    // Only pixel and tilemap layers can take the image. If the current layer is of another type,
    // the first entry stays chosen.
    if (type != Global::PIXEL && type != Global::TILEMAP) continue;
    if (i == project->current_layer) chosen = at_layer_option->count();
    at_layer_option->addItem(layer->name(), i);
    at_layer_option->setItemData(at_layer_option->count() - 1, layer->get_layer_path(), Qt::ToolTipRole);
  }
  at_layer_option->setCurrentIndex(at_layer_option->count() > 0 ? chosen : -1);
}

// Concerns only the two options that need an existing layer. It drives the OK button and is asked
// again in _import.
bool ImportPreviewDialog::can_import() const {
  // Without a pixel layer there is nowhere to put the image.
  if (current_import_option == OpenSave::NEW_FRAME || current_import_option == OpenSave::REPLACE_CEL)
    return at_layer_option->count() > 0;
  return true;
}

void ImportPreviewDialog::_update_ok() { ok_button->setEnabled(can_import()); }

// --- Grid slicing ---

void ImportPreviewDialog::_on_divider_changed(double columns, double rows) {
  // Counts are rounded to whole numbers and kept at 1 or more.
  spritesheet_horizontal = std::max(1, int(std::lround(columns)));
  spritesheet_vertical = std::max(1, int(std::lround(rows)));
  // A grid set by hand no longer stands for a preset, so the list returns to "Custom". It has no
  // entries before the first showing, hence the test.
  if (frame_size_option_button->count() > 0) frame_size_option_button->setCurrentIndex(0);
  spritesheet_frame_value_changed();
}

void ImportPreviewDialog::_on_preset_chosen(int index) {
  const int s = frame_size_option_button->itemData(index).toInt();
  // "Custom" carries 0 and leaves the grid as it is.
  if (s <= 0) return;
  // A preset side of 8 on a 32 x 48 image gives 4 columns and 6 rows.
  spritesheet_horizontal = image.width() / s;
  spritesheet_vertical = image.height() / s;
  // Set without a signal: otherwise _on_divider_changed would run and put the list back to
  // "Custom" just after the preset was chosen.
  frames_divider->set_value_no_signal(QVector2D(spritesheet_horizontal, spritesheet_vertical));
  spritesheet_frame_value_changed();
}

void ImportPreviewDialog::spritesheet_frame_value_changed() {
  // Whole-number division: 100 pixels in 3 columns give frames 33 wide, with 1 pixel left over.
  const QSize frame(image.width() / std::max(1, spritesheet_horizontal),
                    image.height() / std::max(1, spritesheet_vertical));
  frame_size_label->setText(tr("Frame Size") + QStringLiteral(": ") + size_text(frame));
  redraw_overlays();
}

// --- Automatic slicing ---

void ImportPreviewDialog::_on_smart_slice_toggled(bool on) {
  include_empty_area->setVisible(!on);
  setup_smart_slice(on);
}

void ImportPreviewDialog::setup_smart_slice(bool enabled) {
  manual->setVisible(!enabled);
  smart->setVisible(enabled);
  // The rectangles belong to this one image and are not copied by synchronize, so automatic
  // slicing and "Apply to all" exclude each other. Unticking also brings the other dialogs back.
  if (is_main) apply_all->setChecked(false);
  apply_all->setEnabled(!enabled);
  smart_slice = enabled;
  // recycle_last_slice_result means that sliced_rects still fits both sliders, so switching the
  // mode off and on again does not slice a second time.
  if (enabled && !recycle_last_slice_result) slice_preview();
  redraw_overlays();
}

void ImportPreviewDialog::obtain_sliced_data() {
  // The pixels of the preview picture: the image as it was when the dialog was first shown.
  const QImage& shown = static_cast<PreviewImage*>(picture)->image;
  // Replaces the stored result, using both sliders rounded to whole numbers. Setting
  // recycle_last_slice_result is left to the callers.
  sliced_rects =
      SpriteSheetSlicer::slice(shown.isNull() ? image : shown, int(std::lround(threshold->value())),
                               int(std::lround(merge_dist->value())));
}

void ImportPreviewDialog::slice_preview() {
  // The old result is dropped first. obtain_sliced_data always assigns a new one, which the label
  // below relies on.
  sliced_rects.reset();
  obtain_sliced_data();
  recycle_last_slice_result = true;
  frame_size_label->setText(tr("Frame Size") + QStringLiteral(": ") + size_text(sliced_rects->frame_size));
}

// Moving either slider only marks the result as stale. Slicing waits until "Slice" is pressed, the
// mode is switched on, or the import starts.
void ImportPreviewDialog::_on_threshold_changed() { recycle_last_slice_result = false; }
void ImportPreviewDialog::_on_merge_dist_changed() { recycle_last_slice_result = false; }

void ImportPreviewDialog::_on_slice_pressed() {
  if (!recycle_last_slice_result) slice_preview();
  redraw_overlays();
}

void ImportPreviewDialog::_on_tile_shape_chosen(int index) {
  tile_shape = tile_shape_option_button->itemData(index).toInt();
  redraw_overlays();
}

void ImportPreviewDialog::_on_tile_offset_axis_chosen(int index) {
  tile_offset_axis = tile_offset_axis_button->itemData(index).toInt();
  redraw_overlays();
}

void ImportPreviewDialog::_on_brush_type_chosen(int index) {
  // The clamp keeps the cast inside the enum, even for an index of -1.
  brush_type = BrushTypes(std::clamp(index, 0, 2));
  // Only a random brush needs a name: it becomes the folder and the file name of its group.
  brush_name->setVisible(brush_type == RANDOM);
}

// --- Overlays ---

void ImportPreviewDialog::redraw_overlays() {
  // Both overlays are cleared at once, so nothing outdated stays visible while the new drawing
  // waits for the next frame.
  smart_slice_preview->show_preview({});
  row_column_lines->show_preview(1, 1);
  // Several requests can pile up before a frame is drawn. If two calls get the numbers 7 and 8,
  // the first callback finds 8 as the latest and returns, and only the second draws.
  const quint64 generation = ++_redraw_generation;
  auto draw = [this, generation] {
    // A newer request wins.
    if (generation != _redraw_generation || !sliced_option(current_import_option)) return;
    if (smart_slice) {
      if (sliced_rects && !sliced_rects->rects.isEmpty())
        smart_slice_preview->show_preview(sliced_rects->rects);
    } else {
      // Rows come first here and columns second, the reverse of the order used by the import
      // calls.
      row_column_lines->show_preview(spritesheet_vertical, spritesheet_horizontal);
    }
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    // The option and the slicing are read when the callback runs, not when it is requested, so the
    // drawing matches the state at that time.
    scheduler->call_after_frame_drawn(draw, this);
  } else {
    draw();
  }
}

// Works in two steps: a resized box gives the picture a new geometry, and the picture's own resize
// then fits and redraws the overlays. The events are only observed and passed on to the base
// class.
bool ImportPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == aspect_box) {
      _layout_picture();
    } else if (watched == picture) {
      row_column_lines->setGeometry(picture->rect());
      smart_slice_preview->setGeometry(picture->rect());
      redraw_overlays();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ImportPreviewDialog::_layout_picture() {
  // Without an image there is no aspect ratio to keep.
  if (image.isNull()) return;
  // Fits the image into the box and centres it: 200 x 100 in a box of 240 x 240 becomes 240 x 120,
  // placed at (0, 60).
  const QSize shown = image.size().scaled(aspect_box->size(), Qt::KeepAspectRatio);
  picture->setGeometry(QRect(
      QPoint((aspect_box->width() - shown.width()) / 2, (aspect_box->height() - shown.height()) / 2), shown));
}

// --- Brushes and patterns ---

QString ImportPreviewDialog::file_name_replace(const QString& file_name, const QString& folder) {
  const QDir dir(QDir(Global::instance().home_data_directory).filePath(folder));
  const QFileInfo info(file_name);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix();
  QString candidate = file_name;
  // Tries numbers from 2 until a name is free: with "star.png" taken the result is "star (2).png",
  // and with that taken too, "star (3).png". Only the last suffix is split off, so "a.b.png"
  // becomes "a.b (2).png". Nothing is created here; the caller writes the file.
  for (int n = 2; dir.exists(candidate); ++n)
    candidate = base + QStringLiteral(" (%1)").arg(n) + (suffix.isEmpty() ? QString() : '.' + suffix);
  return candidate;
}

void ImportPreviewDialog::add_brush() {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  BrushesTarget* brushes = Import::instance().brushes_target;
  const QFileInfo source(path);
  if (brush_type == FILE) {
    // Stored as PNG under a ".png" name: start-up loads PNG files only.
    const QString name =
        file_name_replace(source.completeBaseName() + QStringLiteral(".png"), QStringLiteral("Brushes"));
    // Named after the final file name, number included, so the brush in the list and its file
    // agree. It is added before saving and stays usable for this run if saving fails.
    if (brushes) brushes->add_file_brush({rgba}, QFileInfo(name).completeBaseName());
    if (!save_png_into_home(rgba, QStringLiteral("Brushes"), name))
      Global::instance().notification_label(tr("The brush could not be saved; it lasts for this run only."));
  } else if (brush_type == PROJECT) {
    Project* project = Global::instance().current_project();
    if (!project) return;
    // The project file keeps its brushes.
    PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
    edit.add_step([project, rgba] { project->brushes.append(rgba); }, [] {});
    edit.apply_without_history();
    if (brushes) brushes->add_project_brush(rgba, source.completeBaseName());
  } else {
    // In lower case, so that "Leaf" and "leaf" end up in the same group.
    const QString group = brush_name_line_edit->text().toLower();
    // The group becomes a folder name: no separators, no "..", no leading dot, no control characters.
    bool safe = Export::is_valid_file_name(group) && !group.startsWith('.');
    for (const QChar c : group) safe = safe && !c.isNull() && c.category() != QChar::Other_Control;
    // An unusable name ends the call before any folder or file is made.
    if (!safe) return;
    const QString folder = QStringLiteral("Brushes/") + group;
    const QDir home(Global::instance().home_data_directory);
    if (!home.mkpath(folder)) {
      Global::instance().notification_label(tr("The brush could not be saved; it lasts for this run only."));
      return;
    }
    const QDir dir(home.filePath(folder));
    // Counts the group's files to find a starting number. With "~leaf1.png" and "~leaf3.png" the
    // count is 2, so 3 is tried first; it is taken, and the brush is saved as "~leaf4.png".
    int count = 0;
    for (const QString& name : dir.entryList(QDir::Files))
      if (name.startsWith('~') && name.contains(group)) ++count;
    // A taken number moves on to the next free one: an existing brush file is never replaced.
    int n = count + 1;
    while (dir.exists(QStringLiteral("~%1%2.png").arg(group).arg(n))) ++n;
    if (!rgba.save(dir.filePath(QStringLiteral("~%1%2.png").arg(group).arg(n)), "PNG"))
      Global::instance().notification_label(tr("The brush could not be saved."));
  }
}

void ImportPreviewDialog::add_pattern() {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  // The name ends in ".png" whatever the source was, since the data is written as PNG: "tile.jpg"
  // is stored as "tile.png", or under a numbered name if that exists.
  const QString name = file_name_replace(QFileInfo(path).completeBaseName() + QStringLiteral(".png"),
                                         QStringLiteral("Patterns"));
  if (PatternsTarget* patterns = Import::instance().patterns_target)
    patterns->add(rgba, QFileInfo(name).completeBaseName());
  if (!save_png_into_home(rgba, QStringLiteral("Patterns"), name))
    Global::instance().notification_label(tr("The pattern could not be saved; it lasts for this run only."));
}

// --- OK ---

QString ImportPreviewDialog::_layer_name() const { return QFileInfo(path).completeBaseName(); }

void ImportPreviewDialog::_import() {
  OpenSave& os = OpenSave::instance();
  // Asked again because in a batch this runs on dialogs whose own OK button was never pressed.
  if (!can_import()) return;
  const int id = current_import_option;
  // A slider may have been moved after the last slicing. The import uses the values now shown, not
  // the outdated rectangles.
  if (smart_slice && sliced_option(id) && !recycle_last_slice_result) {
    obtain_sliced_data();
    recycle_last_slice_result = true;
  }
  const QList<QRect> rects = sliced_rects ? sliced_rects->rects : QList<QRect>();
  const QSize frame_size = sliced_rects ? sliced_rects->frame_size : QSize();
  const bool include_empty = include_empty_area->isChecked();
  const int frame_index = at_frame_spinbox->value() - 1;
  // The layer's index from the item data, not the list position. An empty list gives 0, which is
  // not used: can_import has already turned away the options that need a layer.
  const int layer_index = at_layer_option->currentData().toInt();
  switch (id) {
    case OpenSave::NEW_TAB:
      os.open_image_as_new_tab(path, image);
      break;
    case OpenSave::SPRITESHEET_TAB:
      if (smart_slice) {
        os.open_image_as_spritesheet_tab_smart(path, image, rects, frame_size);
      } else {
        os.open_image_as_spritesheet_tab(path, image, spritesheet_horizontal, spritesheet_vertical,
                                         include_empty);
      }
      break;
    case OpenSave::SPRITESHEET_LAYER:
      if (smart_slice) {
        os.open_image_as_spritesheet_layer_smart(path, image, _layer_name(), rects, frame_index, frame_size);
      } else {
        os.open_image_as_spritesheet_layer(path, image, _layer_name(), spritesheet_horizontal,
                                           spritesheet_vertical, frame_index, include_empty);
      }
      break;
    case OpenSave::NEW_FRAME:
      os.open_image_as_new_frame(image, layer_index);
      break;
    case OpenSave::REPLACE_CEL:
      os.open_image_at_cel(image, layer_index, frame_index);
      break;
    case OpenSave::NEW_LAYER:
      os.open_image_as_new_layer(image, _layer_name(), frame_index);
      break;
    case OpenSave::NEW_REFERENCE_IMAGE:
      // In the browser the picture already in memory is used instead of being read again through
      // its path.
      if (BrowserBridge::instance().is_active()) {
        os.import_reference_image_from_image(image);
      } else {
        os.import_reference_image_from_path(path);
      }
      break;
    case OpenSave::PALETTE:
      Palettes::instance().import_palette_from_path(path, true);
      break;
    case OpenSave::BRUSH:
      add_brush();
      break;
    case OpenSave::PATTERN:
      add_pattern();
      break;
    case OpenSave::TILESET:
      if (tileset_importer) {
        // The values are matched to the fields of TilesetRequest by position, so a change in the
        // order there must be repeated here.
        tileset_importer({path, image, smart_slice, rects, frame_size, spritesheet_horizontal,
                          spritesheet_vertical, tile_shape, tile_offset_axis, include_empty});
      } else {
        qWarning().noquote() << "Tilesets cannot be imported in this build:" << path;
      }
      break;
    default:
      if (QWidget* scene = custom_importers.value(id)) {
        const QMetaObject* meta = scene->metaObject();
        // The scene must offer this method as a slot or an invokable one with exactly this
        // signature, written without spaces. A scene without it is passed over.
        if (meta->indexOfMethod("initiate_import(QString,QImage)") >= 0)
          QMetaObject::invokeMethod(scene, "initiate_import", Q_ARG(QString, path), Q_ARG(QImage, image));
      }
  }
}

void ImportPreviewDialog::_on_ok() {
  // A dialog that speaks only for itself imports and closes; the others stay open.
  if (!is_main) {
    _import();
    hide();
    return;
  }
  is_main = false;
  // Copies the choices once more, since they may have changed after "Apply to all" was ticked. It
  // must come before the loop, because each dialog imports from its own controls.
  synchronize();
  const QList<ImportPreviewDialog*> dialogs = _open_dialogs();
  for (ImportPreviewDialog* d : dialogs) d->_import();
  // Every dialog of the batch closes.
  for (ImportPreviewDialog* d : dialogs) {
    if (d == this) continue;
    // With hiding set, the hide does not reach the closing code of that dialog, so the list stays
    // whole until this dialog closes the batch.
    d->hiding = true;
    d->hide();
  }
  // Has to be set again before hide(), because _close_handling then clears the list and deletes
  // every dialog of the batch.
  is_main = true;
  hide();
}

// Imports nothing. Hiding closes this dialog, or the whole batch when is_main is set.
void ImportPreviewDialog::_on_cancel() { hide(); }

// --- Apply to all ---

void ImportPreviewDialog::_hide_quietly() {
  // hideEvent runs inside hide(), so the flag covers just this call and keeps _close_handling from
  // deleting a dialog that will be shown again.
  _quiet_hide = true;
  hide();
  _quiet_hide = false;
}

// An invalid rectangle asks for the default place: centred on the parent and no larger than it. A
// dialog of 560 x 640 over a 500 x 600 window is cut to 500 x 600. Without a parent the geometry
// stays as it is.
void ImportPreviewDialog::_show_at(QRect geometry) {
  if (geometry.isValid()) {
    setGeometry(geometry);
  } else if (QWidget* p = parentWidget()) {
    // Centred, and inside the main window.
    QRect r(QPoint(), size().boundedTo(p->size()));
    r.moveCenter(p->geometry().center());
    setGeometry(r);
  }
  show();
}

void ImportPreviewDialog::_on_apply_all_toggled(bool pressed) {
  // Read before hiding, so the dialog can return to the same place.
  const QRect where = geometry();
  const QList<ImportPreviewDialog*> others = [this] {
    QList<ImportPreviewDialog*> list = _open_dialogs();
    list.removeAll(this);
    return list;
  }();
  is_main = pressed;
  _hide_quietly();
  if (pressed) {
    for (ImportPreviewDialog* d : others) {
      // Must be set before hide(), whose event would otherwise count as closing and delete the
      // dialog.
      d->hiding = true;
      d->hide();
    }
    synchronize();
  } else {
    for (ImportPreviewDialog* d : others) {
      // Cleared so that the dialog can be closed in the normal way again.
      d->hiding = false;
      d->_show_at(QRect());
    }
  }
  _show_at(where);
}

void ImportPreviewDialog::synchronize() {
  for (ImportPreviewDialog* d : _open_dialogs()) {
    if (d == this) continue;
    // A dialog never shown has empty lists and default limits. They have to be filled before
    // values are copied in, or the first showing would later overwrite them.
    if (!d->opened_once) d->_on_first_showing();
    // Comes before the copying because it rebuilds the layer list and sets the limit and value of
    // the frame box.
    d->_on_import_option_chosen(current_import_option);
    switch (current_import_option) {
      case OpenSave::SPRITESHEET_TAB:
      case OpenSave::TILESET:
      case OpenSave::SPRITESHEET_LAYER:
        // Set with its signal, unlike in _on_preset_chosen, so that the other dialog works out its
        // own column and row counts and frame size.
        d->frames_divider->set_value(frames_divider->value());
        d->include_empty_area->setChecked(include_empty_area->isChecked());
        if (current_import_option == OpenSave::SPRITESHEET_LAYER)
          d->at_frame_spinbox->setValue(at_frame_spinbox->value());
        break;
      case OpenSave::NEW_FRAME:
        // Positions can be copied directly, since both lists are built from the current project in
        // the same order.
        d->at_layer_option->setCurrentIndex(at_layer_option->currentIndex());
        break;
      case OpenSave::REPLACE_CEL:
        d->at_layer_option->setCurrentIndex(at_layer_option->currentIndex());
        d->at_frame_spinbox->setValue(at_frame_spinbox->value());
        break;
      case OpenSave::NEW_LAYER:
        d->at_frame_spinbox->setValue(at_frame_spinbox->value());
        break;
      case OpenSave::BRUSH:
        d->brush_type_option->setCurrentIndex(brush_type_option->currentIndex());
        // setCurrentIndex does not emit activated, so the handler is called to store the type.
        d->_on_brush_type_chosen(brush_type_option->currentIndex());
        break;
      default:
        break;
    }
  }
}

// --- Closing ---

void ImportPreviewDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide comes from the window system, for example when the window is minimised, and
  // does not mean that the user is done.
  if (event->spontaneous() || _quiet_hide) return;
  _close_handling();
}

void ImportPreviewDialog::_close_handling() {
  // Set on dialogs that another one hides; that one is responsible for deleting them or showing
  // them again.
  if (hiding) return;
  OpenSave& os = OpenSave::instance();
  if (is_main) {
    // The list is copied before it is cleared, and it includes this dialog. Setting hiding on each
    // one keeps the nested hide() from running this code again.
    const QList<ImportPreviewDialog*> dialogs = _open_dialogs();
    os.preview_dialogs.clear();
    for (ImportPreviewDialog* d : dialogs) {
      d->hiding = true;
      d->hide();
      d->deleteLater();
    }
  } else {
    os.preview_dialogs.removeAll(QPointer<QObject>(this));
    // Deleted later rather than at once, because this still runs inside the dialog's own hide
    // event.
    deleteLater();
  }
  // Reported only when no dialog is left, so closing one of several keeps the program in its
  // dialog state.
  if (os.preview_dialogs.isEmpty()) Global::instance().dialog_open(false);
}
