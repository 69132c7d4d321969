/*
 * Holds pairs of do and undo closures until commit moves them into the history or _apply() runs
 * the do side directly with no scratch history.
 */
#include "Classes/Edits/PropertyEdit.h"

#include "Classes/Project.h"

PropertyEdit::PropertyEdit(Project& project, const QString& name, int what)
    : Edit(project, name), _what(what) {}

void PropertyEdit::add_step(std::function<void()> do_step, std::function<void()> undo_step) {
  _do.push_back(std::move(do_step));
  _undo.push_back(std::move(undo_step));
}

void PropertyEdit::_add_steps(UndoRedo& history) {
  for (auto& step : _do) history.add_do_method(std::move(step));
  // When two steps write the same value, the older value has to be put back last.
  for (auto it = _undo.rbegin(); it != _undo.rend(); ++it) history.add_undo_method(std::move(*it));
  _do.clear();
  _undo.clear();
}

void PropertyEdit::_apply() {
  for (const auto& step : _do) step();
  _do.clear();
  _undo.clear();
}

std::function<void()> PropertyEdit::_announcer() {
  Project* p = &project();
  const int what = _what;
  return [p, what] { emit p->properties_changed(what); };
}
