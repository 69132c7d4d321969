#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Classes/Edits/Edit.h"

// New values of properties of layers, cels, frames, tags, palettes or the project. Each step
// sets a value and its undo sets the old one back; undo runs them in reverse order. Announced
// as properties_changed with the Project::Property flags given.
class PropertyEdit : public Edit {
 public:
  PropertyEdit(Project& project, const QString& name, int what);

  void add_step(std::function<void()> do_step, std::function<void()> undo_step);
  // A field of an object that the action keeps alive: `value` now, the current value on undo.
  template <typename Owner, typename T>
  void set(const std::shared_ptr<Owner>& owner, T Owner::*field, const T& value) {
    const T old = (*owner).*field;
    add_step([owner, field, value] { (*owner).*field = value; },
             [owner, field, old] { (*owner).*field = old; });
  }

 protected:
  void _add_steps(UndoRedo& history) override;
  void _apply() override;
  std::function<void()> _announcer() override;

 private:
  int _what;
  std::vector<std::function<void()>> _do;
  std::vector<std::function<void()>> _undo;
};
