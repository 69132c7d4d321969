/*
 * Turns one timeline frame header into a duration tooltip and a click that edits the project's
 * selection. A click first settles any pending content transform, then changes selected_cels, and
 * moves the current frame last, because the Shift range starts from the old current frame.
 */
#include "UI/Timeline/FrameButton.h"

#include <QCoreApplication>
#include <QList>
#include <QPoint>

#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"

FrameButton::FrameButton(Project* project, int frame_index) : frame(frame_index), _project(project) {}

QString FrameButton::tooltip() const {
  if (!_project || frame < 0 || frame >= _project->frames.size()) return {};
  const Frame& f = *_project->frames[frame];
  const double seconds = f.get_duration_in_seconds(_project->fps());
  QString secs = QString::number(seconds);
  // A whole number stays bare, so 2 shows as 2, while 0.0833333 is cut to 0.08.
  if (secs.contains('.')) secs = QString::asprintf("%.2f", seconds);
  return QStringLiteral("%1: %2x (%3 sec)")
      .arg(QCoreApplication::translate("FrameButton", "Duration"), QString::number(f.duration), secs);
}

void FrameButton::press(Qt::KeyboardModifiers modifiers) {
  if (!_project) return;
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  const int p = _project->current_frame;
  const int layers = int(_project->layers.size());
  QList<QPoint>& selected = _project->selected_cels;
  if (modifiers & Qt::ShiftModifier) {
    const int s = frame >= p ? 1 : -1;
    QList<QPoint> pairs;
    // Walks from the current frame to the clicked one, both included, in either direction: current
    // 5 and clicked 2 add frames 5, 4, 3 and 2 on each layer.
    for (int i = p;; i += s) {
      for (int j = 0; j < layers; ++j) pairs.append(QPoint(i, j));
      if (i == frame) break;
    }
    AnimationTimeline::append_unless_present(selected, pairs);
  } else if (modifiers & Qt::ControlModifier) {
    QList<QPoint> pairs;
    for (int j = 0; j < layers; ++j) pairs.append(QPoint(frame, j));
    AnimationTimeline::append_unless_present(selected, pairs);
  } else {
    selected.clear();
    selected.append(QPoint(frame, _project->current_layer));
  }
  _project->change_cel(frame, -1);
}
