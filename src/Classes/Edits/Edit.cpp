/*
 * Takes a change down one of two paths. commit() opens a named action, lets the subclass add its
 * steps, puts the announcer at the end of both sides and has the history run it, while
 * apply_without_history() runs the do side directly and clears the merge record. Either path uses
 * up the edit, and last_edit in the project carries what _merges() compares from one commit to the
 * next.
 */
#include "Classes/Edits/Edit.h"

#include <QDebug>
#include <typeinfo>

#include "Classes/Project.h"

Edit::Edit(Project& project, const QString& name) : _project(project), _name(name) {}

Edit::~Edit() = default;

void Edit::merge_over(const QList<const void*>& objects) {
  _merge = true;
  _merge_objects = objects;
}

bool Edit::_merges() const {
  const Project::EditRecord& last = _project.last_edit;
  const UndoRedo& history = *_project.undo_redo;
  // A save straight before starts a new step, so that undo returns to what was saved.
  return _merge && last.mergeable && last.kind == typeid(*this).name() && last.name == _name &&
         last.objects == _merge_objects && last.version == history.get_version() &&
         _project.saved_undo_version() != history.get_version();
}

bool Edit::commit() {
  if (_done || !_project.undo_redo) return false;
  UndoRedo& history = *_project.undo_redo;
  if (history.is_committing_action()) {
    qWarning().noquote()
        << QString("\"%1\" was not recorded: another change is being undone or redone.").arg(_name);
    return false;
  }
  // Set before the steps are built, because subclasses move their stored steps into the history
  // and could not supply them a second time.
  _done = true;
  const bool merge = _merges();
  history.create_action(_name, merge ? UndoRedo::MergeMode::ENDS : UndoRedo::MergeMode::DISABLE);
  if (_silent) history.set_action_silent();
  _add_steps(history);
  // Asked for after _add_steps(), since PixelEdit builds its announcer from the "after" snapshot
  // filled there.
  const std::function<void()> announce = _announcer();
  if (announce) {
    history.add_do_method(announce);
    history.add_undo_method(announce);
  }
  if (!history.commit_action()) return false;
  _project.last_edit = {_merge, typeid(*this).name(), _name, _merge_objects, history.get_version()};
  return true;
}

void Edit::_apply() {
  UndoRedo scratch;
  scratch.create_action(_name);
  _add_steps(scratch);
  scratch.commit_action();
}

bool Edit::apply_without_history() {
  if (_done) return false;
  _done = true;
  _apply();
  if (const std::function<void()> announce = _announcer()) announce();
  // Not in the history, so no merge reaches across it.
  _project.last_edit = {};
  _project.set_has_changed(true);
  return true;
}
