/*
 * Works out for one (frame, layer) cell what the grid shows and what a press does. button_setup
 * fills cel, which link_hue reads; the other methods go by the two indices and the project. press
 * edits the project's selected_cels and then makes a cel current through change_cel.
 */
#include "UI/Timeline/CelButton.h"

#include <QCoreApplication>

#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"

CelButton::CelButton(Project* project, int frame_index, int layer_index)
    : frame(frame_index), layer(layer_index), _project(project) {}

bool CelButton::button_setup() {
  // Reset first, so that a failed setup leaves null. On success it is a plain pointer, and the
  // frame keeps the ownership.
  cel = nullptr;
  if (!_project || frame < 0 || frame >= _project->frames.size() || layer < 0 ||
      layer >= _project->layers.size())
    return false;
  const auto& cels = _project->frames[frame]->cels;
  if (layer >= cels.size() || !cels[layer]) return false;
  cel = cels[layer].get();
  return true;
}

QString CelButton::tooltip() const {
  if (!_project || layer < 0 || layer >= _project->layers.size()) return {};
  return QCoreApplication::translate("CelButton", "Frame: %1, Layer: %2")
      .arg(frame + 1)
      .arg(_project->layers[layer]->name());
}

bool CelButton::is_guide(const QSet<int>& selected_frames, const QSet<int>& selected_layers) const {
  return selected_frames.contains(frame) || selected_layers.contains(layer);
}

double CelButton::link_hue() const {
  if (!cel || !cel->link_set) return -1.0;
  // A link set without a hue of its own is shown at 1/3, which is green.
  return cel->link_set->hue.value_or(1.0 / 3.0);
}

CelButton::AudioMarker CelButton::audio_marker() const {
  if (!_project || layer < 0 || layer >= _project->layers.size()) return AudioMarker::NONE;
  auto* audio = qobject_cast<AudioLayer*>(_project->layers[layer].get());
  if (!audio || frame >= _project->frames.size()) return AudioMarker::NONE;
  const double length = audio->get_audio_length();
  const double p = _project->frames[frame]->position_in_seconds(*_project, audio->playback_frame());
  // Tested before the length, so the start frame shows the note even for an empty sound. With
  // frames of 0.5 s and a sound of 1.5 s, 0.0 gives NOTE, 0.5 gives STRIP, and 1.0, the last with
  // sound, gives NOTE again. A sound under one second gets no second note.
  if (p == 0.0) return AudioMarker::NOTE;
  if (p > 0.0 && p < length) {
    const bool last_with_sound =
        frame + 1 >= _project->frames.size() ||
        _project->frames[frame + 1]->position_in_seconds(*_project, audio->playback_frame()) >= length;
    if (last_with_sound && length >= 1.0) return AudioMarker::NOTE;
    return AudioMarker::STRIP;
  }
  return AudioMarker::NONE;
}

void CelButton::press(Qt::KeyboardModifiers modifiers) {
  if (!_project) return;
  Global& g = Global::instance();
  // Runs while the old selection and current cel are still in place.
  if (g.selection) g.selection->transform_content_confirm();
  QList<QPoint>& selected = _project->selected_cels;
  const QPoint here(frame, layer);
  if (modifiers & Qt::ShiftModifier) {
    // The rectangle from the current cel to this one, both ends included.
    const int f0 = _project->current_frame, l0 = _project->current_layer;
    // From current (4, 1) to a press at (2, 2) the steps are -1 and 1, which gives frames 4, 3, 2
    // with layers 1, 2: six pairs. Each loop tests for its end after the work, so a one-cell
    // rectangle works too.
    const int fs = frame >= f0 ? 1 : -1, ls = layer >= l0 ? 1 : -1;
    QList<QPoint> pairs;
    for (int f = f0;; f += fs) {
      for (int l = l0;; l += ls) {
        pairs.append(QPoint(f, l));
        if (l == layer) break;
      }
      if (f == frame) break;
    }
    AnimationTimeline::append_unless_present(selected, pairs);
  } else if (modifiers & Qt::ControlModifier) {
    if (selected.contains(here)) {
      // The last selected cel stays: a selection is never empty.
      if (selected.size() > 1) {
        selected.removeAll(here);
        const QPoint first = selected.first();
        // The deselected cel cannot stay current, so the first one left takes over. The return
        // skips the last change_cel, which would make the pressed cel current again.
        _project->change_cel(first.x(), first.y());
        return;
      }
    } else {
      selected.append(here);
    }
  } else {
    selected.clear();
    selected.append(here);
  }
  _project->change_cel(frame, layer);
}
