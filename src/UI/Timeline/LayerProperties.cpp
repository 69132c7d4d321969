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

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/PropertyRows.h"
#include "UI/Timeline/TimelineDialogs.h"

namespace {
QWidget* group(QWidget* parent, QVBoxLayout* box, const char* name, QFormLayout** form) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  *form = new QFormLayout(w);
  (*form)->setContentsMargins(0, 0, 0, 0);
  box->addWidget(w);
  return w;
}
}  // namespace

LayerProperties::LayerProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LayerProperties"));
  auto* box = new QVBoxLayout(this);
  auto* common = new QFormLayout;
  name_line_edit = new QLineEdit(this);
  name_line_edit->setObjectName(QStringLiteral("NameLineEdit"));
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

  box->addLayout(PropertyRows::user_data_and_color(this, &user_data_text_edit, &ui_color_picker_button));

  // Tilemap rows wait for tilemap layers; the groups exist so the names stay stable.
  tilemap_layers = group(this, box, "TilemapLayers", &form);
  tilemap_layers_place_only = group(this, box, "TilemapLayersPlaceOnly", &form);
  tilemap_layers->hide();
  tilemap_layers_place_only->hide();

  audio_layers = group(this, box, "AudioLayers", &form);
  play_at_frame_slider = new ValueSlider(audio_layers);
  play_at_frame_slider->setObjectName(QStringLiteral("PlayAtFrameSlider"));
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
  connect(&Global::instance(), &Global::use_native_file_dialogs_changed, audio_file_dialog,
          [this](bool on) { audio_file_dialog->setOption(QFileDialog::DontUseNativeDialog, !on); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  connect(name_line_edit, &QLineEdit::textEdited, this, &LayerProperties::_on_name_line_edit_text_changed);
  connect(opacity_slider, &ValueSlider::value_changed, this,
          &LayerProperties::_on_opacity_slider_value_changed);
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
  _retranslate();
}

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
  audio_file_dialog->setWindowTitle(tr("Open audio file"));
  audio_file_dialog->setNameFilters({tr("Audio files (*.mp3 *.wav *.MP3 *.WAV)")});
  if (blend_mode_option_button->count() > 0) {
    // The names are made anew; the mode shown stays the same and nothing is applied.
    const QVariant mode = blend_mode_option_button->currentData();
    const bool filling = _filling;
    _filling = true;
    const QSignalBlocker block(blend_mode_option_button);
    _fill_blend_modes_option_button();
    blend_mode_option_button->setCurrentIndex(blend_mode_option_button->findData(mode));
    _filling = filling;
  }
}

void LayerProperties::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

void LayerProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  _layers.clear();
  auto project = Global::instance().current_project_shared();
  _project = project;
  if (layer_indices.isEmpty() || !project) return;
  for (int i : layer_indices) {
    if (i >= 0 && i < project->layers.size()) _layers.append(project->layers[i]);
  }
  if (_layers.isEmpty()) return;
  Global::instance().dialog_open(true);
  _filling = true;
  const auto layer = _layers.first().lock();
  _fill_blend_modes_option_button();
  blend_mode_option_button->setCurrentIndex(blend_mode_option_button->findData(layer->blend_mode));
  name_line_edit->setText(layer->name());
  opacity_slider->set_value_no_signal_update_display(layer->opacity * 100.0);
  onion_ignore_button->setChecked(layer->ignore_onion);
  user_data_text_edit->setPlainText(layer->user_data);
  ui_color_picker_button->set_color(layer->ui_color());
  auto* audio = qobject_cast<AudioLayer*>(layer.get());
  play_at_frame_slider->set_max_value(qMax(1, int(project->frames.size())));
  if (audio) play_at_frame_slider->set_value_no_signal_update_display(audio->playback_frame() + 1);
  visual_layers->setVisible(!audio);
  audio_layers->setVisible(audio != nullptr);
  tilemap_layers->hide();
  tilemap_layers_place_only->hide();
  _filling = false;
}

void LayerProperties::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (layer_indices.isEmpty()) return;
  Global::instance().dialog_open(false);
  layer_indices.clear();
  _layers.clear();
}

void LayerProperties::_fill_blend_modes_option_button() {
  blend_mode_option_button->clear();
  const Layers layers = _live_layers();
  bool all_groups = !layers.isEmpty();
  for (const auto& l : layers) all_groups = all_groups && qobject_cast<GroupLayer*>(l.get());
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

LayerProperties::Layers LayerProperties::_live_layers() const {
  Layers out;
  auto project = _project.lock();
  if (!project || layer_indices.isEmpty()) return out;
  for (const auto& weak : _layers) {
    // An undo may have taken a layer away since the dialog opened: it is passed over.
    const auto layer = weak.lock();
    if (layer && project->layers.contains(layer)) out.append(layer);
  }
  return out;
}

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
  if (undo_side) {
    edit.add_step([] {}, signal);
  } else {
    edit.add_step(signal, [] {});
  }
}

void LayerProperties::_on_name_line_edit_text_changed(const QString& text) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  if (layers.isEmpty() || !project) return;
  PropertyEdit edit(*project, QStringLiteral("Rename Layer"), Project::LAYER_PROPERTIES);
  _merge_over(edit, layers);
  for (const auto& l : layers) {
    const QString old = l->name();
    edit.add_step([l, text] { l->set_name(text); }, [l, old] { l->set_name(old); });
  }
  edit.commit();
}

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
  edit.commit(Global::instance().layer_opacity_undoable && project->undo_redo);
}

void LayerProperties::_on_blend_mode_option_button_item_selected(int index) {
  if (_filling) return;
  const Layers layers = _live_layers();
  auto project = _project.lock();
  const QVariant data = blend_mode_option_button->itemData(index);
  if (layers.isEmpty() || !project || !data.isValid()) return;
  const int mode = data.toInt();
  PropertyEdit edit(*project, QStringLiteral("Set Blend Mode"), Project::LAYER_PROPERTIES);
  _add_signal_steps(edit, true);
  for (const auto& l : layers) edit.set(l, &BaseLayer::blend_mode, mode);
  _add_signal_steps(edit, false);
  edit.commit(Global::instance().layer_blend_mode_undoable && project->undo_redo);
}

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
  QList<AudioLayer*> audio_layers;
  for (const auto& l : _live_layers()) {
    if (auto* audio = qobject_cast<AudioLayer*>(l.get())) audio_layers.append(audio);
  }
  if (audio_layers.isEmpty()) return;
  // Stored in the file without an undo step.
  PropertyEdit edit(*project, QString(), Project::LAYER_PROPERTIES);
  const int frame = int(value) - 1;
  edit.add_step(
      [audio_layers, frame] {
        for (AudioLayer* audio : audio_layers) audio->set_playback_frame(frame);
      },
      [] {});
  edit.apply_without_history();
}

void LayerProperties::_on_audio_file_dialog_file_selected(const QString& path) {
  const Layers layers = _live_layers();
  const QString suffix = QFileInfo(path).suffix().toLower();
  const QString file_name = QFileInfo(path).fileName();
  QFile file(path);
  QByteArray bytes;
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
  edit.add_step(
      [audio_layers, bytes] {
        for (AudioLayer* audio : audio_layers) audio->set_audio(bytes);
      },
      [] {});
  edit.apply_without_history();
}
