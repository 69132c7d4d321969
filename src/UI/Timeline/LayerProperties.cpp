/*
 * Shows the properties of the layers picked by `layer_indices` and writes what the user changes
 * back to those layers. The indices must be set before the dialog is shown: showEvent turns them
 * into weak references, fills the widgets from the first layer and hides the sections that do not
 * suit its type. A handler then asks `_live_layers` (or its tilemap variant) which layers still
 * belong to the project, collects do and undo steps in a PropertyEdit and commits it; the audio
 * edits are applied without history. `_filling` and signal blockers keep the filling itself from
 * being taken for user input. Hiding clears the indices, after which the handlers find no layers
 * to change.
 */
#include "UI/Timeline/LayerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVector2D>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/PropertyRows.h"
#include "UI/Timeline/TimelineDialogs.h"

namespace {
// Makes one section of the dialog as a widget of its own, so a single setVisible shows or hides
// its rows together with their labels. The form comes back through `form`, which lets the
// constructor reuse one variable for section after section; `parent` owns the widget.
QWidget* group(QWidget* parent, QVBoxLayout* box, const char* name, QFormLayout** form) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  *form = new QFormLayout(w);
  (*form)->setContentsMargins(0, 0, 0, 0);
  box->addWidget(w);
  return w;
}
}  // namespace

// Builds the widgets once, without texts or layer values. The ranges and items are set before the
// signals are connected, so setting them up runs no handler, and `_retranslate` comes last because
// it touches widgets from all sections.
LayerProperties::LayerProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LayerProperties"));
  auto* box = new QVBoxLayout(this);
  auto* common = new QFormLayout;
  name_line_edit = new QLineEdit(this);
  name_line_edit->setObjectName(QStringLiteral("NameLineEdit"));
  // The label stays empty here. set_row_label fills it from `_retranslate`, so the first texts and
  // a later language change take the same path.
  common->addRow(new QLabel(this), name_line_edit);
  box->addLayout(common);

  QFormLayout* form = nullptr;
  visual_layers = group(this, box, "VisualLayers", &form);
  opacity_slider = PropertyRows::opacity_slider(visual_layers);
  blend_mode_option_button = new QComboBox(visual_layers);
  blend_mode_option_button->setObjectName(QStringLiteral("BlendModeOptionButton"));
  onion_ignore_button = new QCheckBox(visual_layers);
  onion_ignore_button->setObjectName(QStringLiteral("OnionIgnoreButton"));
  for (QWidget* field :
       std::initializer_list<QWidget*>{opacity_slider, blend_mode_option_button, onion_ignore_button})
    form->addRow(new QLabel(visual_layers), field);

  // Added to the dialog's own box and not to a section, so user data and color stay visible for
  // audio layers too, when `visual_layers` is hidden.
  box->addLayout(PropertyRows::user_data_and_color(this, &user_data_text_edit, &ui_color_picker_button));

  tilemap_layers = group(this, box, "TilemapLayers", &form);
  tileset_option_button = new QComboBox(tilemap_layers);
  tileset_option_button->setObjectName(QStringLiteral("TilesetOptionButton"));
  place_only_mode_check_button = new QCheckBox(tilemap_layers);
  place_only_mode_check_button->setObjectName(QStringLiteral("PlaceOnlyModeCheckButton"));
  form->addRow(new QLabel(tilemap_layers), tileset_option_button);
  form->addRow(new QLabel(tilemap_layers), place_only_mode_check_button);

  tilemap_layers_place_only = group(this, box, "TilemapLayersPlaceOnly", &form);
  tile_size_slider = new ValueSliderV2(tilemap_layers_place_only);
  tile_size_slider->setObjectName(QStringLiteral("TileSizeSlider"));
  // These limits belong to the slider. The size that gets stored is bounded again in the value
  // handler, to 1..TileSetCustom::MAX_TILE_SIDE for each side.
  tile_size_slider->set_min_value(QVector2D(1, 1));
  tile_size_slider->set_max_value(QVector2D(128, 128));
  tile_size_slider->set_allow_greater(true);
  tile_shape_option_button = new QComboBox(tilemap_layers_place_only);
  tile_shape_option_button->setObjectName(QStringLiteral("TileShapeOptionButton"));
  // The shape constant travels as item data, so the handler does not depend on the item's
  // position. The order still matters to `_retranslate`, which assigns the names by position:
  // SQUARE must stay first to be called "Rectangular".
  for (int shape : {TileMapCelInterface::SQUARE, TileMapCelInterface::ISOMETRIC, TileMapCelInterface::HEXAGON})
    tile_shape_option_button->addItem(QString(), shape);
  tile_layout_option_button = new QComboBox(tilemap_layers_place_only);
  tile_layout_option_button->setObjectName(QStringLiteral("TileLayoutOptionButton"));
  // Here the item's position is itself the layout value: the handler stores the index and the
  // filling sets it back as the index. The six items must match the six names in `_retranslate`,
  // in the same order.
  for (int layout = 0; layout < 6; ++layout) tile_layout_option_button->addItem(QString(), layout);
  tile_offset_axis_button = new QComboBox(tilemap_layers_place_only);
  tile_offset_axis_button->setObjectName(QStringLiteral("TileOffsetAxisButton"));
  for (int axis : {TileMapCelInterface::HORIZONTAL, TileMapCelInterface::VERTICAL})
    tile_offset_axis_button->addItem(QString(), axis);
  for (QWidget* field : std::initializer_list<QWidget*>{tile_size_slider, tile_shape_option_button,
                                                        tile_layout_option_button, tile_offset_axis_button})
    form->addRow(new QLabel(tilemap_layers_place_only), field);
  // Both tilemap sections start hidden; `_fill_tilemap_controls` shows them when the first layer
  // is a tilemap.
  tilemap_layers->hide();
  tilemap_layers_place_only->hide();

  place_only_confirmation_dialog = new QDialog(this);
  place_only_confirmation_dialog->setObjectName(QStringLiteral("PlaceOnlyConfirmationDialog"));
  {
    auto* confirm_box = new QVBoxLayout(place_only_confirmation_dialog);
    auto* text = new QLabel(place_only_confirmation_dialog);
    text->setObjectName(QStringLiteral("PlaceOnlyConfirmationText"));
    text->setWordWrap(true);
    confirm_box->addWidget(text);
    auto* confirm_buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, place_only_confirmation_dialog);
    confirm_box->addWidget(confirm_buttons);
    connect(confirm_buttons, &QDialogButtonBox::accepted, place_only_confirmation_dialog, &QDialog::accept);
    connect(confirm_buttons, &QDialogButtonBox::rejected, place_only_confirmation_dialog, &QDialog::reject);
    // Only acceptance leads to an edit. Cancel needs no handler, because the check box was already
    // put back to off before this question was opened.
    connect(place_only_confirmation_dialog, &QDialog::accepted, this,
            &LayerProperties::_on_place_only_confirmation_dialog_confirmed);
  }

  audio_layers = group(this, box, "AudioLayers", &form);
  play_at_frame_slider = new ValueSlider(audio_layers);
  play_at_frame_slider->setObjectName(QStringLiteral("PlayAtFrameSlider"));
  // The user counts frames from 1 while the layer stores them from 0. The upper limit depends on
  // the project and is set at each showing.
  play_at_frame_slider->set_min_value(1);
  play_at_frame_slider->set_step(1);
  audio_file_button = new QPushButton(audio_layers);
  audio_file_button->setObjectName(QStringLiteral("AudioFileButton"));
  form->addRow(new QLabel(audio_layers), play_at_frame_slider);
  form->addRow(new QLabel(audio_layers), audio_file_button);

  audio_file_dialog = new QFileDialog(this);
  audio_file_dialog->setObjectName(QStringLiteral("AudioFileDialog"));
  audio_file_dialog->setFileMode(QFileDialog::ExistingFile);
  audio_file_dialog->setOption(QFileDialog::DontUseNativeDialog, !Global::instance().use_native_file_dialogs);
  // The file dialog is the connection's context object, so the connection ends when that dialog is
  // destroyed.
  connect(&Global::instance(), &Global::use_native_file_dialogs_changed, audio_file_dialog,
          [this](bool on) { audio_file_dialog->setOption(QFileDialog::DontUseNativeDialog, !on); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  box->addWidget(buttons);
  // A Close button has the reject role in Qt, hence `rejected`. Hiding leads to hideEvent, which
  // lets go of the layers; the dialog object stays for the next use.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  // textEdited is emitted for typing and not for setText, unlike the toggled and textChanged
  // signals connected below, which also fire when the program sets a value and therefore rely on
  // `_filling`.
  connect(name_line_edit, &QLineEdit::textEdited, this, &LayerProperties::_on_name_line_edit_text_changed);
  connect(opacity_slider, &ValueSlider::value_changed, this,
          &LayerProperties::_on_opacity_slider_value_changed);
  // `activated` reports a choice made by the user. Calls to setCurrentIndex while the list is
  // filled do not emit it.
  connect(blend_mode_option_button, qOverload<int>(&QComboBox::activated), this,
          &LayerProperties::_on_blend_mode_option_button_item_selected);
  connect(onion_ignore_button, &QCheckBox::toggled, this, &LayerProperties::_on_onion_ignore_button_toggled);
  connect(user_data_text_edit, &QPlainTextEdit::textChanged, this,
          &LayerProperties::_on_user_data_text_edit_text_changed);
  connect(ui_color_picker_button, &widgets::ColorPickerButton::color_changed, this,
          &LayerProperties::_on_ui_color_picker_button_color_changed);
  connect(play_at_frame_slider, &ValueSlider::value_changed, this,
          &LayerProperties::_on_play_at_frame_slider_value_changed);
  connect(audio_file_button, &QPushButton::clicked, this,
          [this] { TimelineDialogs::popup_centered(audio_file_dialog); });
  connect(audio_file_dialog, &QFileDialog::fileSelected, this,
          &LayerProperties::_on_audio_file_dialog_file_selected);
  connect(tileset_option_button, qOverload<int>(&QComboBox::activated), this,
          &LayerProperties::_on_tileset_option_button_item_selected);
  connect(place_only_mode_check_button, &QCheckBox::toggled, this,
          &LayerProperties::_on_place_only_mode_check_button_toggled);
  connect(tile_size_slider, &ValueSliderV2::value_changed, this,
          &LayerProperties::_on_tile_size_slider_value_changed);
  connect(tile_shape_option_button, qOverload<int>(&QComboBox::activated), this,
          &LayerProperties::_on_tile_shape_option_button_item_selected);
  connect(tile_layout_option_button, qOverload<int>(&QComboBox::activated), this,
          &LayerProperties::_on_tile_layout_option_button_item_selected);
  connect(tile_offset_axis_button, qOverload<int>(&QComboBox::activated), this,
          &LayerProperties::_on_tile_offset_axis_button_item_selected);
  _retranslate();
}

// Sets every text anew, both at the end of construction and on a language change while the dialog
// may be open. Item texts are replaced in place, which keeps the selection; the blend modes are
// the exception, since their list is rebuilt.
void LayerProperties::_retranslate() {
  setWindowTitle(tr("Layer properties"));
  PropertyRows::set_row_label(name_line_edit, tr("Name:"));
  PropertyRows::set_row_label(opacity_slider, tr("Opacity:"));
  PropertyRows::set_row_label(blend_mode_option_button, tr("Blend mode:"));
  PropertyRows::set_row_label(onion_ignore_button, tr("Ignore onion skinning:"));
  PropertyRows::retranslate_user_data_and_color(user_data_text_edit, ui_color_picker_button);
  PropertyRows::set_row_label(play_at_frame_slider, tr("Play at frame:"));
  PropertyRows::set_row_label(audio_file_button, tr("Audio file:"));
  audio_file_button->setText(tr("Load"));
  PropertyRows::set_row_label(tileset_option_button, tr("Tileset:"));
  PropertyRows::set_row_label(place_only_mode_check_button, tr("Place-only mode:"));
  PropertyRows::set_row_label(tile_size_slider, tr("Tile size:"));
  PropertyRows::set_row_label(tile_shape_option_button, tr("Tile shape:"));
  PropertyRows::set_row_label(tile_layout_option_button, tr("Tile layout:"));
  PropertyRows::set_row_label(tile_offset_axis_button, tr("Tile offset axis:"));
  // Assigned by position, so this order must follow the order in which the constructor added the
  // shapes.
  const QStringList shapes{tr("Rectangular"), tr("Isometric"), tr("Hexagonal")};
  for (int i = 0; i < shapes.size(); ++i) tile_shape_option_button->setItemText(i, shapes[i]);
  const QStringList layouts{tr("Stacked"),      tr("Stacked offset"), tr("Stairs right"),
                            tr("Stairs down"),  tr("Diamond right"),  tr("Diamond down")};
  for (int i = 0; i < layouts.size(); ++i) tile_layout_option_button->setItemText(i, layouts[i]);
  tile_offset_axis_button->setItemText(0, tr("Horizontal"));
  tile_offset_axis_button->setItemText(1, tr("Vertical"));
  place_only_confirmation_dialog->setWindowTitle(tr("Place-only mode"));
  if (auto* text = place_only_confirmation_dialog->findChild<QLabel*>(QStringLiteral("PlaceOnlyConfirmationText")))
    text->setText(tr("In place-only mode tiles can only be placed, not drawn, and the mode cannot be turned "
                     "off again. Turn it on?"));
  // Tileset names are renewed only when the list has one item per tileset of the project. Before
  // the first showing there is no project, and after tilesets were added or removed the positions
  // could no longer be trusted to match.
  if (auto project = _project.lock(); project && tileset_option_button->count() == project->tilesets.size()) {
    for (int i = 0; i < project->tilesets.size(); ++i)
      tileset_option_button->setItemText(i, project->tilesets[i]->get_text_info(i));
  }
  audio_file_dialog->setWindowTitle(tr("Open audio file"));
  audio_file_dialog->setNameFilters({tr("Audio files (*.mp3 *.wav *.MP3 *.WAV)")});
  // The list is empty until the first showing, which fills it in the current language anyway.
  if (blend_mode_option_button->count() > 0) {
    // The names are made anew; the mode shown stays the same and nothing is applied.
    const QVariant mode = blend_mode_option_button->currentData();
    // The earlier value is put back at the end instead of plain false, so a call made during a
    // filling does not end that filling's protection too soon.
    const bool filling = _filling;
    _filling = true;
    const QSignalBlocker block(blend_mode_option_button);
    _fill_blend_modes_option_button();
    // Found by mode, not by position: "Pass through" is present only for groups and moves the
    // items after it by one.
    blend_mode_option_button->setCurrentIndex(blend_mode_option_button->findData(mode));
    _filling = filling;
  }
}

// Qt sends LanguageChange when a translator is installed or removed; the event still goes on to
// QDialog.
void LayerProperties::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

// Takes hold of the current project and the chosen layers, then loads the first layer's values.
// `_project` and `_layers` must be set before the fill methods run, because those read them
// through `_live_layers` and `_project`.
void LayerProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Weak references are kept, so an open dialog does not keep a removed layer or a closed project
  // alive.
  _layers.clear();
  auto project = Global::instance().current_project_shared();
  _project = project;
  if (layer_indices.isEmpty() || !project) return;
  for (int i : layer_indices) {
    // An index outside the project's layer list is passed over; the remaining ones still open
    // normally.
    if (i >= 0 && i < project->layers.size()) _layers.append(project->layers[i]);
  }
  if (_layers.isEmpty()) return;
  Global::instance().dialog_open(true);
  // From here to the end of the method the widgets' signals reach handlers that return at once.
  // Without this, setting the check box or the user data would write the first layer's values to
  // all chosen layers.
  _filling = true;
  // Only the first layer supplies the shown values and decides which sections appear. An edit goes
  // to all chosen layers it applies to, even where they differed from what was shown.
  const auto layer = _layers.first().lock();
  _fill_blend_modes_option_button();
  blend_mode_option_button->setCurrentIndex(blend_mode_option_button->findData(layer->blend_mode));
  name_line_edit->setText(layer->name());
  // The layer holds a fraction and the slider a percentage: 0.25 is shown as 25.
  opacity_slider->set_value_no_signal_update_display(layer->opacity * 100.0);
  onion_ignore_button->setChecked(layer->ignore_onion);
  user_data_text_edit->setPlainText(layer->user_data);
  ui_color_picker_button->set_color(layer->ui_color());
  auto* audio = qobject_cast<AudioLayer*>(layer.get());
  // The maximum is set before the value, so that the value is not measured against the range of an
  // earlier project. qMax keeps the range valid from 1 to 1 for a project without frames.
  play_at_frame_slider->set_max_value(qMax(1, int(project->frames.size())));
  if (audio) play_at_frame_slider->set_value_no_signal_update_display(audio->playback_frame() + 1);
  visual_layers->setVisible(!audio);
  audio_layers->setVisible(audio != nullptr);
  // The cast gives null for other layer types, which makes the method hide both tilemap sections.
  _fill_tilemap_controls(qobject_cast<LayerTileMap*>(layer.get()));
  _filling = false;
}

// Clearing `layer_indices` is what switches the dialog off: `_live_layers` returns an empty list
// from then on, so a late signal changes nothing. The opener has to set the indices again before
// the next showing.
void LayerProperties::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (layer_indices.isEmpty()) return;
  Global::instance().dialog_open(false);
  layer_indices.clear();
  _layers.clear();
}

// Rebuilds the list without choosing an item. The callers select the mode afterwards, and both
// raise `_filling` around the call.
void LayerProperties::_fill_blend_modes_option_button() {
  blend_mode_option_button->clear();
  const Layers layers = _live_layers();
  // Starts as false for an empty list; the loop would otherwise leave it true and offer "Pass
  // through" with no layer at hand. One layer that is not a group is enough to leave the entry
  // out.
  bool all_groups = !layers.isEmpty();
  for (const auto& l : layers) all_groups = all_groups && qobject_cast<GroupLayer*>(l.get());
  // The mode is stored as item data, since an item's position depends on whether "Pass through"
  // comes first.
  auto add = [this](const QString& text, int mode) { blend_mode_option_button->addItem(text, mode); };
  if (all_groups) add(tr("Pass through"), BaseLayer::PASS_THROUGH);
  add(tr("Normal"), BaseLayer::NORMAL);
  add(tr("Erase"), BaseLayer::ERASE);
  add(tr("Darken"), BaseLayer::DARKEN);
  add(tr("Multiply"), BaseLayer::MULTIPLY);
  add(tr("Color burn"), BaseLayer::COLOR_BURN);
  add(tr("Linear burn"), BaseLayer::LINEAR_BURN);
  add(tr("Lighten"), BaseLayer::LIGHTEN);
  add(tr("Screen"), BaseLayer::SCREEN);
  add(tr("Color dodge"), BaseLayer::COLOR_DODGE);
  add(tr("Add"), BaseLayer::ADD);
  add(tr("Overlay"), BaseLayer::OVERLAY);
  add(tr("Soft light"), BaseLayer::SOFT_LIGHT);
  add(tr("Hard light"), BaseLayer::HARD_LIGHT);
  add(tr("Difference"), BaseLayer::DIFFERENCE);
  add(tr("Exclusion"), BaseLayer::EXCLUSION);
  add(tr("Subtract"), BaseLayer::SUBTRACT);
  add(tr("Divide"), BaseLayer::DIVIDE);
  add(tr("Hue"), BaseLayer::HUE);
  add(tr("Saturation"), BaseLayer::SATURATION);
  add(tr("Color"), BaseLayer::COLOR);
  add(tr("Luminosity"), BaseLayer::LUMINOSITY);
}

// Resolves the weak references anew for every edit and returns owning pointers in the order they
// were chosen. The result is empty while the dialog is hidden, or once the project is gone.
LayerProperties::Layers LayerProperties::_live_layers() const {
  Layers out;
  auto project = _project.lock();
  if (!project || layer_indices.isEmpty()) return out;
  for (const auto& weak : _layers) {
    // An undo may have taken a layer away since the dialog opened: it is passed over.
    const auto layer = weak.lock();
    // A successful lock is not enough: undo steps own the layers they change, so a layer taken out
    // of the project can live on in the history. Membership in `project->layers` decides.
    if (layer && project->layers.contains(layer)) out.append(layer);
  }
  return out;
}

// Hands the edit the layers' addresses as keys, for identity only. The handlers that fire in quick
// succession use it: name, opacity, user data and color.
void LayerProperties::_merge_over(PropertyEdit& edit, const Layers& layers) {
  QList<const void*> keys;
  for (const auto& l : layers) keys.append(l.get());
  edit.merge_over(keys);
}

// Undo runs the steps in reverse: the signal goes first on the undo side and last on the do side,
// so that listeners read the values after the change on both.
void LayerProperties::_add_signal_steps(PropertyEdit& edit, bool undo_side) {
  // The history may outlive the dialog.
  QPointer<LayerProperties> self = this;
  auto signal = [self] {
    if (self) emit self->layer_property_changed();
  };
  // Called twice around the value steps, first with true and then with false. For layers A and B,
  // doing runs: nothing, A, B, signal. Undoing runs backwards: nothing, B, A, signal. Leaving out
  // either call would silence one direction.
  if (undo_side) {
    edit.add_step([] {}, signal);
  } else {
    edit.add_step(signal, [] {});
  }
}

// Gives all chosen layers the same name. Each step keeps its own layer's old name, so undoing
// brings back different names.
void LayerProperties::_on_name_line_edit_text_changed(const QString& text) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  PropertyEdit edit(*project, QStringLiteral("Rename Layer"), Project::LAYER_PROPERTIES);
  _merge_over(edit, layers);
  for (const auto& l : layers) {
    const QString old = l->name();
    // The steps capture the shared pointer, which keeps the layer alive for as long as the history
    // holds the step.
    edit.add_step([l, text] { l->set_name(text); }, [l, old] { l->set_name(old); });
  }
  edit.commit();
}

// Turns the percentage back into the stored fraction, 75 into 0.75, and sets it on all chosen
// layers between the two signal steps.
void LayerProperties::_on_opacity_slider_value_changed(double value) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  const double opacity = value / 100.0;
  PropertyEdit edit(*project, QStringLiteral("Change Layer Opacity"), Project::LAYER_PROPERTIES);
  _merge_over(edit, layers);
  _add_signal_steps(edit, true);
  for (const auto& l : layers) edit.set(l, &BaseLayer::opacity, opacity);
  _add_signal_steps(edit, false);
  // The argument is true only when both the global setting for opacity and the project's own
  // `undo_redo` are on.
  edit.commit(Global::instance().layer_opacity_undoable && project->undo_redo);
}

void LayerProperties::_on_blend_mode_option_button_item_selected(int index) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  // An index without an item yields an invalid QVariant, and the handler then leaves before toInt
  // could turn it into mode 0.
  const QVariant data = blend_mode_option_button->itemData(index);
  if (layers.isEmpty() || !project || !data.isValid()) return;
  const int mode = data.toInt();
  PropertyEdit edit(*project, QStringLiteral("Set Blend Mode"), Project::LAYER_PROPERTIES);
  _add_signal_steps(edit, true);
  for (const auto& l : layers) edit.set(l, &BaseLayer::blend_mode, mode);
  _add_signal_steps(edit, false);
  edit.commit(Global::instance().layer_blend_mode_undoable && project->undo_redo);
}

// `toggled` is also emitted by setChecked, so the `_filling` test is what keeps showEvent from
// creating an edit here.
void LayerProperties::_on_onion_ignore_button_toggled(bool on) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  PropertyEdit edit(*project, QStringLiteral("Change Layer Onion Skinning Ignore Status"),
                    Project::LAYER_PROPERTIES);
  _add_signal_steps(edit, true);
  for (const auto& l : layers) edit.set(l, &BaseLayer::ignore_onion, on);
  _add_signal_steps(edit, false);
  edit.commit();
}

// textChanged carries no text and also fires for setPlainText. The guard covers the second point,
// and the text is read from the widget once, so all layers get the same string.
void LayerProperties::_on_user_data_text_edit_text_changed() {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  const QString text = user_data_text_edit->toPlainText();
  PropertyEdit edit(*project, QStringLiteral("Change Layer User Data"), Project::LAYER_PROPERTIES);
  _merge_over(edit, layers);
  for (const auto& l : layers) edit.set(l, &BaseLayer::user_data, text);
  edit.commit();
}

void LayerProperties::_on_ui_color_picker_button_color_changed(const Color& color) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  PropertyEdit edit(*project, QStringLiteral("Change Layer Color"), Project::LAYER_PROPERTIES);
  _merge_over(edit, layers);
  _add_signal_steps(edit, true);
  for (const auto& l : layers) {
    // The color goes through a getter and a setter rather than a member pointer, so the old value
    // is read here by hand, per layer, before anything changes.
    const Color old = l->ui_color();
    edit.add_step([l, color] { l->set_ui_color(color); }, [l, old] { l->set_ui_color(old); });
  }
  _add_signal_steps(edit, false);
  edit.commit();
}

void LayerProperties::_on_play_at_frame_slider_value_changed(double value) {
  if (_filling) return;
  auto project = _project.lock();
  if (!project) return;
  // This local list hides the member widget of the same name within the method. Chosen layers that
  // are not audio layers are left out.
  QList<AudioLayer*> audio_layers;
  for (const auto& l : _live_layers()) {
    if (auto* audio = qobject_cast<AudioLayer*>(l.get())) audio_layers.append(audio);
  }
  if (audio_layers.isEmpty()) return;
  // Stored in the file without an undo step.
  PropertyEdit edit(*project, QString(), Project::LAYER_PROPERTIES);
  // Back from the user's count to the stored one: 1 on the slider becomes frame 0.
  const int frame = int(value) - 1;
  // Raw pointers suffice because the step runs inside this call, while the project owns the
  // layers. The undo half is empty since no history entry is made.
  edit.add_step(
      [audio_layers, frame] {
        for (AudioLayer* audio : audio_layers) audio->set_playback_frame(frame);
      },
      [] {});
  edit.apply_without_history();
}

// Replaces the sound of all chosen audio layers, but only after the file has passed three tests:
// its suffix, reading it to the end, and probing the bytes. The layers are not touched before
// that.
void LayerProperties::_on_audio_file_dialog_file_selected(const QString& path) {
  const Layers layers = _live_layers();
  const QString suffix = QFileInfo(path).suffix().toLower();
  const QString file_name = QFileInfo(path).fileName();
  QFile file(path);
  QByteArray bytes;
  // The suffix was lowered above, so "SONG.WAV" passes as well. The file is not opened at all when
  // the suffix does not match.
  bool ok =
      (suffix == QStringLiteral("mp3") || suffix == QStringLiteral("wav")) && file.open(QIODevice::ReadOnly);
  if (ok) {
    bytes = file.readAll();
    ok = file.error() == QFileDevice::NoError && AudioLayer::probe_audio(bytes).has_value();
  }
  if (!ok) {
    // Nothing is replaced by a sound that does not decode.
    Global::instance().popup_error(tr("Cannot load the audio file \"%1\".").arg(file_name));
    return;
  }
  auto project = _project.lock();
  if (!project) return;
  QList<AudioLayer*> audio_layers;
  for (const auto& l : layers) {
    if (auto* audio = qobject_cast<AudioLayer*>(l.get())) audio_layers.append(audio);
  }
  if (audio_layers.isEmpty()) return;
  PropertyEdit edit(*project, QString(), Project::LAYER_PROPERTIES);
  // The bytes are captured by value, so the step does not depend on the local variable; QByteArray
  // shares its data, which makes this cheap even for a long sound.
  edit.add_step(
      [audio_layers, bytes] {
        for (AudioLayer* audio : audio_layers) audio->set_audio(bytes);
      },
      [] {});
  edit.apply_without_history();
}

void LayerProperties::_fill_tilemap_controls(const LayerTileMap* layer) {
  // Filled without their handlers: opening changes nothing.
  const QSignalBlocker b1(tileset_option_button), b2(place_only_mode_check_button), b3(tile_size_slider),
      b4(tile_shape_option_button), b5(tile_layout_option_button), b6(tile_offset_axis_button);
  // A null `layer` means the first layer is no tilemap: the sections are hidden, the tileset list
  // stays empty and the other controls keep their old contents unseen.
  tileset_option_button->clear();
  tilemap_layers->setVisible(layer != nullptr);
  tilemap_layers_place_only->setVisible(layer && layer->place_only_mode);
  // Once a layer is in place-only mode the box is locked, as the mode is not meant to be left
  // through this dialog.
  place_only_mode_check_button->setEnabled(!layer || !layer->place_only_mode);
  if (!layer) return;
  auto project = _project.lock();
  if (project) {
    // One item per tileset in project order. The selection handler uses the item's index directly
    // as an index into `project->tilesets`.
    for (int i = 0; i < project->tilesets.size(); ++i)
      tileset_option_button->addItem(project->tilesets[i]->get_text_info(i));
  }
  tileset_option_button->setCurrentIndex(layer->tileset_index());
  place_only_mode_check_button->setChecked(layer->place_only_mode);
  tile_size_slider->set_value_no_signal(QVector2D(layer->tile_size.width(), layer->tile_size.height()));
  // Shape and axis are looked up by their stored constant, while the layout is used as the index,
  // matching how the constructor filled the three lists.
  tile_shape_option_button->setCurrentIndex(tile_shape_option_button->findData(layer->tile_shape));
  tile_layout_option_button->setCurrentIndex(layer->tile_layout);
  tile_offset_axis_button->setCurrentIndex(tile_offset_axis_button->findData(layer->tile_offset_axis));
}

// Narrows the live layers to tilemaps. The cast shares ownership with the original pointer, so the
// undo steps can hold the result.
LayerProperties::TilemapLayers LayerProperties::_live_tilemap_layers() const {
  TilemapLayers out;
  for (const auto& l : _live_layers()) {
    if (auto tilemap = std::dynamic_pointer_cast<LayerTileMap>(l)) out.append(tilemap);
  }
  return out;
}

// Collects the layer's tilemap cels across all frames. A frame stores its cels in the order of the
// project's layers, so the layer's position there selects the cel.
QList<std::shared_ptr<CelTileMap>> LayerProperties::_cels_of(const Project& project, const LayerTileMap& layer) {
  QList<std::shared_ptr<CelTileMap>> out;
  qsizetype index = -1;
  for (qsizetype i = 0; i < project.layers.size(); ++i) {
    if (project.layers[i].get() == &layer) index = i;
  }
  // A layer that is not in the project has no position and yields an empty list.
  if (index < 0) return out;
  for (const auto& frame : project.frames) {
    // A frame with fewer cels than layers is skipped instead of being read past its end.
    if (index >= frame->cels.size()) continue;
    if (auto cel = std::dynamic_pointer_cast<CelTileMap>(frame->cels[index])) out.append(cel);
  }
  return out;
}

namespace {
// Both sides end by telling the session the current cel's state changed (tiles panel, tools).
void add_cel_switch_steps(PropertyEdit& edit, bool undo_side) {
  auto signal = [] { Global::instance().announce_cel_switch(); };
  if (undo_side)
    edit.add_step([] {}, signal);
  else
    edit.add_step(signal, [] {});
}
}  // namespace

// Changes the tileset of the layers and of their cels in one undoable step. All old state is
// captured while the steps are being built, before commit changes anything.
void LayerProperties::_on_tileset_option_button_item_selected(int index) {
  if (_filling) return;
  auto project = _project.lock();
  const TilemapLayers layers = _live_tilemap_layers();
  if (!project || layers.isEmpty() || index < 0 || index >= project->tilesets.size()) return;
  const std::shared_ptr<TileSetCustom> tileset = project->tilesets[index];
  PropertyEdit edit(*project, QStringLiteral("Set Tileset"), Project::LAYER_PROPERTIES);
  add_cel_switch_steps(edit, true);
  for (const auto& layer : layers) {
    const auto old = layer->tileset;
    const QSize old_size = layer->tile_size;
    const int old_shape = layer->tile_shape;
    // Doing goes through set_tileset, while undoing writes the fields back directly. Size and
    // shape are saved along with the tileset so that the layer returns to its exact former
    // geometry.
    edit.add_step([layer, tileset] { layer->set_tileset(tileset); },
                  [layer, old, old_size, old_shape] {
                    layer->tileset = old;
                    layer->tile_size = old_size;
                    layer->tile_shape = old_shape;
                  });
    for (const auto& cel : _cels_of(*project, *layer)) {
      // A smaller tile grows the grid and a bigger one cuts it: the cells and the pixels are
      // kept whole so the undo finds every cell the cel had.
      const auto cel_old = cel->tileset;
      const QSize cel_size = cel->tile_size();
      const int cel_shape = cel->tile_shape();
      // Taken now, while the cel still has its old cells; the returned function puts them back on
      // undo.
      const auto restore_cells = cel->restore_step(cel->serialize_undo_data(true));
      const std::shared_ptr<ImageExtended> image = cel->get_image();
      // QImage shares its data and detaches on writing, so this copy keeps the old pixels without
      // duplicating them at once. A cel without an image gets a null copy, which the undo does not
      // use.
      const QImage pixels = image ? image->image : QImage();
      edit.add_step(
          [cel, tileset] {
            cel->set_tileset(tileset, false);
            cel->update_cel_portions();
          },
          [cel, cel_old, cel_size, cel_shape, restore_cells, image, pixels] {
            // The order matters: tileset, size and shape come first because setting them can lay
            // out the grid again, then the saved cells go into that grid. The pixels come last, so
            // nothing done before them remains in the image.
            cel->set_tileset(cel_old, false);
            cel->set_tile_size(cel_size);
            cel->set_tile_shape(cel_shape);
            restore_cells();
            if (image) image->set_image(pixels);
          });
    }
  }
  add_cel_switch_steps(edit, false);
  edit.commit();
}

// Treats a tick as a request. The box goes back to off and the question opens; the mode changes
// only in the confirmation handler. Switching off is ignored.
void LayerProperties::_on_place_only_mode_check_button_toggled(bool on) {
  if (_filling || !on) return;
  {
    // Blocked so that putting the box back does not emit `toggled` again. The braces end the
    // blocking before the question is opened.
    const QSignalBlocker block(place_only_mode_check_button);
    place_only_mode_check_button->setChecked(false);
  }
  if (_live_tilemap_layers().isEmpty()) return;
  TimelineDialogs::popup_centered(place_only_confirmation_dialog);
}

// Switches the chosen tilemap layers and all their cels to place-only mode in one step, then
// brings the dialog's controls into line.
void LayerProperties::_on_place_only_confirmation_dialog_confirmed() {
  auto project = _project.lock();
  const TilemapLayers layers = _live_tilemap_layers();
  if (!project || layers.isEmpty()) return;
  PropertyEdit edit(*project, QStringLiteral("Set place-only mode"), Project::LAYER_PROPERTIES);
  add_cel_switch_steps(edit, true);
  for (const auto& layer : layers) {
    // Saved per layer: if A was already in the mode and B was not, undoing leaves A in it and
    // takes only B out.
    const bool old = layer->place_only_mode;
    edit.add_step([layer] { layer->place_only_mode = true; }, [layer, old] { layer->place_only_mode = old; });
    for (const auto& cel : _cels_of(*project, *layer)) {
      const bool cel_old = cel->place_only_mode;
      edit.add_step([cel] { cel->set_place_only_mode(true); },
                    [cel, cel_old] { cel->set_place_only_mode(cel_old); });
    }
  }
  add_cel_switch_steps(edit, false);
  edit.commit();
  // The box is ticked with its signals blocked; otherwise `toggled` would untick it and ask the
  // question again.
  const QSignalBlocker block(place_only_mode_check_button);
  place_only_mode_check_button->setChecked(true);
  place_only_mode_check_button->setEnabled(false);
  tilemap_layers_place_only->show();
}

// Shared by the four tile geometry controls. `change` alters one field of a copy of each target's
// own geometry, so the rest is kept: setting the shape on a 16x16 and a 32x32 layer changes both
// shapes and neither size. The `_filling` test here covers all four handlers.
void LayerProperties::_change_tile_geometry(const std::function<void(TileGeometry&)>& change) {
  if (_filling) return;
  auto project = _project.lock();
  const TilemapLayers layers = _live_tilemap_layers();
  if (!project || layers.isEmpty()) return;
  auto put_layer = [](LayerTileMap& layer, const TileGeometry& g) {
    layer.tile_size = g.size;
    layer.tile_shape = g.shape;
    layer.tile_layout = g.layout;
    layer.tile_offset_axis = g.offset_axis;
  };
  // Each setter of a cel lays its place-only grid out again: only changed fields are set.
  auto put_cel = [](CelTileMap& cel, const TileGeometry& g) {
    if (cel.tile_size() != g.size) cel.set_tile_size(g.size);
    if (cel.tile_shape() != g.shape) cel.set_tile_shape(g.shape);
    if (cel.tile_layout() != g.layout) cel.set_tile_layout(g.layout);
    if (cel.tile_offset_axis() != g.offset_axis) cel.set_tile_offset_axis(g.offset_axis);
  };
  PropertyEdit edit(*project, QStringLiteral("Change tilemap settings"), Project::LAYER_PROPERTIES);
  auto grid_signal = [] { emit Global::instance().grids_changed(); };
  // The grid signal is the undo half of the first step and the do half of the last one, so
  // listeners are told after all values are in place in both directions.
  edit.add_step([] {}, grid_signal);
  for (const auto& layer : layers) {
    const TileGeometry old{layer->tile_size, layer->tile_shape, layer->tile_layout, layer->tile_offset_axis};
    TileGeometry now = old;
    change(now);
    edit.add_step([layer, now, put_layer] { put_layer(*layer, now); },
                  [layer, old, put_layer] { put_layer(*layer, old); });
    for (const auto& cel : _cels_of(*project, *layer)) {
      // Read from the cel and not from its layer, so a cel whose geometry differs from the layer's
      // gets back its own values on undo.
      const TileGeometry cel_old{cel->tile_size(), cel->tile_shape(), cel->tile_layout(), cel->tile_offset_axis()};
      TileGeometry cel_now = cel_old;
      change(cel_now);
      edit.add_step([cel, cel_now, put_cel] { put_cel(*cel, cel_now); },
                    [cel, cel_old, put_cel] { put_cel(*cel, cel_old); });
    }
  }
  edit.add_step(grid_signal, [] {});
  edit.commit();
}

void LayerProperties::_on_tile_size_slider_value_changed(const QVector2D& value) {
  // The slider works with fractions while tiles have whole sides of at least one pixel: 16.6 by
  // 0.3 becomes 17 by 1.
  const QSize size(qBound(1, qRound(value.x()), TileSetCustom::MAX_TILE_SIDE),
                   qBound(1, qRound(value.y()), TileSetCustom::MAX_TILE_SIDE));
  _change_tile_geometry([size](TileGeometry& g) { g.size = size; });
}

void LayerProperties::_on_tile_shape_option_button_item_selected(int index) {
  // The index is only the item's position; the shape is the constant stored with it. An invalid
  // index gives invalid data and ends here.
  const QVariant data = tile_shape_option_button->itemData(index);
  if (!data.isValid()) return;
  const int shape = data.toInt();
  _change_tile_geometry([shape](TileGeometry& g) { g.shape = shape; });
}

void LayerProperties::_on_tile_layout_option_button_item_selected(int index) {
  // The index is stored as the layout itself, so it is checked against the item count first.
  if (index < 0 || index >= tile_layout_option_button->count()) return;
  _change_tile_geometry([index](TileGeometry& g) { g.layout = index; });
}

void LayerProperties::_on_tile_offset_axis_button_item_selected(int index) {
  // As with the shape, the axis constant comes from the item data, not from the position.
  const QVariant data = tile_offset_axis_button->itemData(index);
  if (!data.isValid()) return;
  const int axis = data.toInt();
  _change_tile_geometry([axis](TileGeometry& g) { g.offset_axis = axis; });
}
