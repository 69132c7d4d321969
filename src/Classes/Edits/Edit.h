#pragma once

#include <QString>
#include <functional>

#include "Platform/UndoRedo.h"

class Project;

// One undoable change of a document. A subclass captures what it needs when it is built (and,
// for pixel edits, once more before commit); commit() registers one named action in the
// project's history and does it. Do, undo and redo each end with the change signal of the
// project that the subclass names, so views redraw exactly what changed. Callers create an
// edit and commit it; nothing else calls UndoRedo to change a document.
class Edit {
 public:
  Edit(Project& project, const QString& name, UndoRedo::MergeMode merge_mode = UndoRedo::MergeMode::DISABLE);
  virtual ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // False when the project has no history, the history refused the action (its steps are
  // running) or this edit was committed already.
  bool commit();

  Project& project() const { return _project; }
  const QString& name() const { return _name; }

 protected:
  // Adds the do and undo steps of the change to the open action.
  virtual void _add_steps(UndoRedo& history) = 0;
  // The change signal, called after the steps of do, undo and redo.
  virtual std::function<void()> _announcer() = 0;

 private:
  Project& _project;
  QString _name;
  UndoRedo::MergeMode _merge_mode;
  bool _committed = false;
};
