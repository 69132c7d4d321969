/*
 * Edits the properties of several cels through one dialog. The opener fills cel_indices before
 * showing it; showEvent resolves the pairs to _targets and loads the widgets from the first cel
 * found. Each handler then asks _live_cels which targets still exist and writes the new value to
 * all of them through a PropertyEdit. hideEvent empties the list, so it has to be filled again
 * before the next show.
 */
#include "UI/Timeline/CelProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/PropertyRows.h"

CelProperties::CelProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CelProperties"));
  auto* box = new QVBoxLayout(this);
  auto* head = new QFormLayout;
  frame_num = new QLabel(this);
  frame_num->setObjectName(QStringLiteral("FrameNum"));
  layer_num = new QLabel(this);
  layer_num->setObjectName(QStringLiteral("LayerNum"));
  // The row labels start empty; _retranslate gives them their text, so a language change can use
  // the same path.
  head->addRow(new QLabel(this), frame_num);
  head->addRow(new QLabel(this), layer_num);
  box->addLayout(head);
  // Opacity and z-index share one parent so that showEvent can hide both together for an audio
  // layer.
  visual_cels = new QWidget(this);
  visual_cels->setObjectName(QStringLiteral("VisualCels"));
  auto* visual = new QFormLayout(visual_cels);
  visual->setContentsMargins(0, 0, 0, 0);
  opacity_slider = PropertyRows::opacity_slider(visual_cels);
  z_index_slider = new ValueSlider(visual_cels);
  z_index_slider->setObjectName(QStringLiteral("ZIndexSlider"));
  z_index_slider->set_min_value(-64);
  z_index_slider->set_max_value(64);
  z_index_slider->set_step(1);
  visual->addRow(new QLabel(visual_cels), opacity_slider);
  visual->addRow(new QLabel(visual_cels), z_index_slider);
  box->addWidget(visual_cels);
  box->addLayout(PropertyRows::user_data_and_color(this, &user_data_text_edit, &ui_color_picker_button));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  box->addWidget(buttons);
  // The Close button has the reject role, so a click arrives as rejected. Hiding leads to
  // hideEvent, which ends the editing session.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  connect(opacity_slider, &ValueSlider::value_changed, this,
          &CelProperties::_on_opacity_slider_value_changed);
  connect(z_index_slider, &ValueSlider::value_changed, this,
          &CelProperties::_on_z_index_slider_value_changed);
  connect(user_data_text_edit, &QPlainTextEdit::textChanged, this,
          &CelProperties::_on_user_data_text_edit_text_changed);
  connect(ui_color_picker_button, &widgets::ColorPickerButton::color_changed, this,
          &CelProperties::_on_ui_color_picker_button_color_changed);
  _retranslate();
}

void CelProperties::_retranslate() {
  setWindowTitle(tr("Cel properties"));
  PropertyRows::set_row_label(frame_num, tr("Frame:"));
  PropertyRows::set_row_label(layer_num, tr("Layer:"));
  PropertyRows::set_row_label(opacity_slider, tr("Opacity:"));
  PropertyRows::set_row_label(z_index_slider, tr("Z-Index:"));
  PropertyRows::retranslate_user_data_and_color(user_data_text_edit, ui_color_picker_button);
}

// Qt sends LanguageChange when a translator is installed or removed, and the texts are then set
// again on the existing widgets.
void CelProperties::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

void CelProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Cleared before the early returns, so that a show without cels or project leaves the handlers
  // nothing to change.
  _targets.clear();
  auto project = Global::instance().current_project_shared();
  _project = project;
  if (cel_indices.isEmpty() || !project) return;
  // hideEvent sends the matching false only if cel_indices is not empty, so the list must stay
  // filled while the dialog is open.
  Global::instance().dialog_open(true);
  for (const QPoint& p : cel_indices) {
    if (p.x() < 0 || p.x() >= project->frames.size()) continue;
    const auto& frame = project->frames[p.x()];
    if (p.y() < 0 || p.y() >= frame->cels.size()) continue;
    // The cel is held strongly and the frame weakly: an undo may drop either from the project, and
    // _live_cels checks for that later. Pairs outside the project have been skipped above.
    _targets.append({frame, frame->cels[p.y()]});
  }
  if (_targets.isEmpty()) return;
  auto layer_name = [&](int l) {
    return l >= 0 && l < project->layers.size() ? project->layers[l]->name() : QString();
  };
  // First and last follow the opener's order, not a sorted one. Indices count from 0 and the shown
  // frame numbers from 1, so frames 2 to 5 read as 3 and 6.
  const QPoint first = cel_indices.first(), last = cel_indices.last();
  frame_num->setText(PropertyRows::span_text(QString::number(first.x() + 1), QString::number(last.x() + 1),
                                             cel_indices.size()));
  layer_num->setText(
      PropertyRows::span_text(layer_name(first.y()), layer_name(last.y()), cel_indices.size()));
  // Filling runs no handler: opening changes nothing.
  _filling = true;
  // The widgets show the first target's values even when the cels differ; the others keep theirs
  // until a control is changed. Opacity is stored as a fraction and shown in percent, so 0.5
  // becomes 50.
  const auto& cel = _targets.first().cel;
  opacity_slider->set_value_no_signal_update_display(cel->opacity * 100.0);
  z_index_slider->set_value_no_signal_update_display(cel->z_index());
  // setPlainText emits textChanged at once. Without _filling the handler would copy this cel's
  // text to all the other targets.
  user_data_text_edit->setPlainText(cel->user_data);
  ui_color_picker_button->set_color(cel->ui_color());
  // The layer of the first listed pair alone decides whether the visual rows are shown.
  const bool audio = first.y() >= 0 && first.y() < project->layers.size() &&
                     qobject_cast<AudioLayer*>(project->layers[first.y()].get());
  visual_cels->setVisible(!audio);
  _filling = false;
}

void CelProperties::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A hide without listed cels must not send dialog_open(false).
  if (cel_indices.isEmpty()) return;
  Global::instance().dialog_open(false);
  cel_indices.clear();
  // Gives up the shared ownership, so that cels removed from the project can be freed.
  _targets.clear();
}

QList<std::shared_ptr<BaseCel>> CelProperties::_live_cels() const {
  QList<std::shared_ptr<BaseCel>> out;
  auto project = _project.lock();
  if (!project || cel_indices.isEmpty()) return out;
  for (const Target& t : _targets) {
    // An undo may have taken the frame or the cel away since the dialog opened.
    const auto frame = t.frame.lock();
    // The cels are compared by pointer, so one that now sits in another frame is left out as well.
    if (!frame || !project->frames.contains(frame) || !frame->cels.contains(t.cel)) continue;
    out.append(t.cel);
  }
  return out;
}

void CelProperties::_on_opacity_slider_value_changed(double value) {
  if (_filling) return;
  const auto cels = _live_cels();
  auto project = _project.lock();
  if (cels.isEmpty() || !project) return;
  const double opacity = value / 100.0;
  QList<const void*> keys;
  // The addresses identify the set of cels: a drag over cels A and B must not merge with a later
  // one over A alone.
  for (const auto& c : cels) keys.append(c.get());
  PropertyEdit edit(*project, QStringLiteral("Change Cel Opacity"), Project::CEL_PROPERTIES);
  for (const auto& c : cels) edit.set(c, &BaseCel::opacity, opacity);
  // A drag merges into one step, but only over the same cels.
  edit.merge_over(keys);
  // The argument is true only when both the global setting and the project's undo_redo are on.
  edit.commit(Global::instance().cel_opacity_undoable && project->undo_redo);
}

void CelProperties::_on_z_index_slider_value_changed(double value) {
  if (_filling) return;
  const auto cels = _live_cels();
  auto project = _project.lock();
  if (cels.isEmpty() || !project) return;
  // Stored in the file but not undoable.
  PropertyEdit edit(*project, QString(), Project::CEL_PROPERTIES);
  Project* p = project.get();
  const int z_index = int(value);
  // The step shares ownership of the cels but holds the project by plain pointer, which the local
  // shared pointer keeps alive during the apply. The layers are ordered once, after all cels have
  // their new index. The undo half is empty because the edit bypasses the history.
  edit.add_step(
      [cels, p, z_index] {
        for (const auto& c : cels) c->set_z_index(z_index);
        p->order_layers();
      },
      [] {});
  edit.apply_without_history();
}

void CelProperties::_on_user_data_text_edit_text_changed() {
  if (_filling) return;
  const auto cels = _live_cels();
  if (cels.isEmpty()) return;
  auto project = _project.lock();
  if (!project) return;
  PropertyEdit edit(*project, QString(), Project::CEL_PROPERTIES);
  // textChanged comes with each edit of the text, so every keystroke is written to all live cels.
  for (const auto& c : cels) edit.set(c, &BaseCel::user_data, user_data_text_edit->toPlainText());
  edit.apply_without_history();
}

void CelProperties::_on_ui_color_picker_button_color_changed(const Color& color) {
  if (_filling) return;
  const auto cels = _live_cels();
  if (cels.isEmpty()) return;
  auto project = _project.lock();
  if (!project) return;
  PropertyEdit edit(*project, QString(), Project::CEL_PROPERTIES);
  // The colour goes through its setter, so it needs a step of its own instead of edit.set with a
  // member pointer. Like the z-index it bypasses the history.
  edit.add_step(
      [cels, color] {
        for (const auto& c : cels) c->set_ui_color(color);
      },
      [] {});
  edit.apply_without_history();
}
