#include "Classes/Edits/Edit.h"

#include <QDebug>

#include "Classes/Project.h"
#include "Services/Global.h"

Edit::Edit(Project& project, const QString& name, UndoRedo::MergeMode merge_mode)
    : _project(project), _name(name), _merge_mode(merge_mode) {}

Edit::~Edit() = default;

bool Edit::commit() {
  if (_committed || !_project.undo_redo) return false;
  UndoRedo& history = *_project.undo_redo;
  if (history.is_committing_action()) {
    qWarning().noquote()
        << QString("\"%1\" was not recorded: another change is being undone or redone.").arg(_name);
    return false;
  }
  _committed = true;
  history.create_action(_name, _merge_mode);
  _add_steps(history);
  std::function<void()> announce = _announcer();
  Project* project = &_project;
  // The notices come after the change, so "Undo: %1" names the action that was undone.
  history.add_do_method([project, announce] {
    if (announce) announce();
    Global::instance().general_redo(project);
  });
  history.add_undo_method([project, announce] {
    if (announce) announce();
    Global::instance().general_undo(project);
  });
  return history.commit_action();
}
