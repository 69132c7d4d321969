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
  PropertyEdit(Project& project, const QString& name, int what,
               UndoRedo::MergeMode merge_mode = UndoRedo::MergeMode::DISABLE);

  void add_step(std::function<void()> do_step, std::function<void()> undo_step);
  // Steps that a registry adds itself (the palette registry's palette steps): run inside the
  // open action, before the pairs above.
  void add_history_steps(std::function<void(UndoRedo&)> adder) { _adders.push_back(std::move(adder)); }
  // A field of an object that the action keeps alive: `value` now, the current value on undo.
  template <typename Owner, typename T>
  void set(const std::shared_ptr<Owner>& owner, T Owner::*field, const T& value) {
    const T old = (*owner).*field;
    add_step([owner, field, value] { (*owner).*field = value; },
             [owner, field, old] { (*owner).*field = old; });
  }

 protected:
  void _add_steps(UndoRedo& history) override;
  std::function<void()> _announcer() override;

 private:
  int _what;
  std::vector<std::function<void(UndoRedo&)>> _adders;
  std::vector<std::function<void()>> _do;
  std::vector<std::function<void()>> _undo;
};
