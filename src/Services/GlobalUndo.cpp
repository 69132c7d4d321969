/*
 * Announces undo and redo steps to the user and passes image snapshots on to CelImagePacker.
 * general_undo and general_redo ask for the notice directly and, while the history is running a
 * step, note that history in _noticed_history. history_notice reads and clears this mark, so a
 * step announced by hand does not get a second notice.
 */
#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/CelImagePacker.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Services/Global.h"

namespace {
QString history_notice_text(bool undo, const QString& action_name) {
  return undo ? Global::tr("Undo: %1").arg(action_name) : Global::tr("Redo: %1").arg(action_name);
}
}  // namespace

// Edits announce what they changed themselves; these keep the documented names for steps that
// callers still bind by hand (extensions, older undo records).
void Global::undo_or_redo(bool undo, int frame_index, int layer_index, Project* project) {
  if (!project) project = current_project();
  if (!project) return;
  if (undo) {
    general_undo(project);
  } else {
    general_redo(project);
  }
  // Reached even when the notice was suppressed: the early returns in general_undo and
  // general_redo leave only those methods.
  PixelEdit::announce_step(*project, frame_index, layer_index, undo);
}

void Global::general_undo(Project* project) {
  if (!project) project = current_project();
  if (!project || !project->undo_redo || !show_notification_label) return;
  // Marked only during a running step. A mark left by a call outside a run would swallow the
  // notice of some later step.
  if (project->undo_redo->is_running_steps()) _noticed_history = project->undo_redo.get();
  emit notification_label_requested(history_notice_text(true, project->undo_redo->get_current_action_name()));
}

void Global::general_redo(Project* project) {
  if (!project) project = current_project();
  // Unlike undo, this also depends on redone: while it is false, nothing is announced and no mark
  // is left.
  if (!redone || !project || !project->undo_redo || !show_notification_label) return;
  if (project->undo_redo->is_running_steps()) _noticed_history = project->undo_redo.get();
  emit notification_label_requested(history_notice_text(false, project->undo_redo->get_current_action_name()));
}

void Global::history_notice(Project* project, bool undo, const QString& action_name, bool silent) {
  const bool given = project && _noticed_history == project->undo_redo.get();
  // Cleared before the early return, so a mark suppresses one notice at most, even when this one
  // is silent or concerns another project.
  _noticed_history = nullptr;
  if (given || silent || !show_notification_label) return;
  emit notification_label_requested(history_notice_text(undo, action_name));
}

void Global::undo_redo_compress_images(const UndoSnapshot& redo_data, const UndoSnapshot& undo_data,
                                       Project* project) {
  if (!project) project = current_project();
  if (!project || !project->undo_redo) return;
  CelImagePacker::add_steps(*project->undo_redo, redo_data, undo_data);
}

void Global::undo_redo_draw_op(const UndoSnapshot::Target& image, QSize new_size,
                               const QList<QByteArray>& compressed_image_data, qsizetype buffer_size,
                               QImage::Format format) {
  CelImagePacker::restore(image, new_size, compressed_image_data, buffer_size, format);
}
