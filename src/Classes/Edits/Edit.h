#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "Platform/UndoRedo.h"

class Project;

// One change of a document. A subclass captures what it needs when it is built (and, for pixel
// edits, once more before commit). commit() registers one named action in the project's history
// and does it; apply_without_history() does the same change with no undo step, for the changes
// that are not undoable. Either way the change ends with the one change signal of the project
// that the subclass names (on do, undo and redo alike), and the project is marked changed.
// Callers create an edit and commit or apply it; nothing else calls UndoRedo to change a document.
class Edit {
 public:
  Edit(Project& project, const QString& name);
  virtual ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // False when the project has no history, the history refused the action (its steps are
  // running) or this edit was committed or applied already.
  bool commit();
  // Does the change now, announces it and marks the project changed; the history stays as it
  // was, and the saved version no longer matches any state of it (the mark stays until the next
  // save whatever is undone or redone). False when already committed or applied.
  bool apply_without_history();
  // commit() or apply_without_history(), by the undo flag of the change.
  bool commit(bool undoable) { return undoable ? commit() : apply_without_history(); }

  // The edit merges into the previous one when that was the same kind of edit (same class, same
  // name) over the same objects, committed straight before it: no undo, redo, other edit or save
  // in between. The merged action keeps the first edit's undo and takes this one's do.
  void merge_over(const QList<const void*>& objects);
  // No "Undo: %1" / "Redo: %1" notice for this action.
  void set_silent() { _silent = true; }

  Project& project() const { return _project; }
  const QString& name() const { return _name; }

 protected:
  // Adds the do and undo steps of the change to the open action.
  virtual void _add_steps(UndoRedo& history) = 0;
  // Runs the change's do side once, with no history (the default runs the steps on a scratch
  // history and drops it).
  virtual void _apply();
  // The change signal, called after the steps of do, undo and redo.
  virtual std::function<void()> _announcer() = 0;

 private:
  bool _merges() const;

  Project& _project;
  QString _name;
  bool _merge = false;
  QList<const void*> _merge_objects;
  bool _silent = false;
  bool _done = false;
};
