/*
 * Keeps a linear history of actions, each with do steps and undo steps, and _current as the index
 * of the last one done (-1 for none). create_action opens _pending, the add_ calls fill it, and
 * the outermost commit_action moves or merges it into _actions and may run it; undo and redo then
 * walk _current back and forth. While steps run, _running turns away calls that would change the
 * vectors being iterated. Each state has a version number, which comes back when undo or redo
 * returns to that state.
 */
#include "Platform/UndoRedo.h"

#include <QDebug>
#include <QMetaProperty>
#include <QPointer>
#include <algorithm>
#include <iterator>

namespace {

// Clears the flags also when a step throws.
struct Busy {
  Busy(bool& running, bool* committing = nullptr) : running(running), committing(committing) {
    running = true;
    if (committing) *committing = true;
  }
  ~Busy() {
    running = false;
    if (committing) *committing = false;
  }
  bool& running;
  bool* committing;
};

}  // namespace

UndoRedo::UndoRedo(QObject* parent) : QObject(parent) {}

UndoRedo::~UndoRedo() = default;

// undo lowers _current only after its steps, while redo and commit_action set it before theirs, so
// the warning names the action that is running.
bool UndoRedo::_refuse_if_busy(const char* what) const {
  if (!_running) return false;
  qWarning("UndoRedo: %s refused while the steps of \"%s\" run", what,
           qUtf8Printable(get_current_action_name()));
  return true;
}

bool UndoRedo::_check_open(const char* what) const {
  if (_action_level > 0) return true;
  qWarning("UndoRedo: %s without an open action is ignored", what);
  return false;
}

// Calls nest: an inner one only raises the level, so its name and merge mode are ignored and its
// steps land in the outer action. Each accepted call needs its own commit_action.
void UndoRedo::create_action(const QString& name, MergeMode merge_mode) {
  if (_refuse_if_busy("create_action")) return;
  if (_action_level++ > 0) return;
  _pending = Action{};
  _pending.name = name;
  _pending_mode = merge_mode;
}

void UndoRedo::add_do_method(std::function<void()> method) {
  if (_check_open("add_do_method") && method) _pending.do_steps.push_back(std::move(method));
}

void UndoRedo::add_undo_method(std::function<void()> method) {
  if (_check_open("add_undo_method") && method) _pending.undo_steps.push_back(std::move(method));
}

// The name is copied and the value fixed now, but the object is only watched: QPointer turns null
// when it is destroyed, and the step then warns instead of writing to a dead object.
UndoRedo::Step UndoRedo::_property_step(QObject* object, const char* name, const QVariant& value) {
  return [target = QPointer<QObject>(object), prop = QByteArray(name), value] {
    if (!target) {
      qWarning("UndoRedo: the object of property \"%s\" was destroyed", prop.constData());
      return;
    }
    // setProperty also returns false when it sets a dynamic property, so false means failure only
    // for a property the class declares.
    const bool declared = target->metaObject()->indexOfProperty(prop.constData()) >= 0;
    if (!target->setProperty(prop.constData(), value) && declared)
      qWarning("UndoRedo: could not set property \"%s\"", prop.constData());
  };
}

void UndoRedo::add_do_property(QObject* object, const char* name, const QVariant& value) {
  if (!_check_open("add_do_property")) return;
  if (!object || !name) {
    qWarning("UndoRedo: add_do_property needs an object and a name");
    return;
  }
  _pending.do_steps.push_back(_property_step(object, name, value));
}

void UndoRedo::add_undo_property(QObject* object, const char* name, const QVariant& value) {
  if (!_check_open("add_undo_property")) return;
  if (!object || !name) {
    qWarning("UndoRedo: add_undo_property needs an object and a name");
    return;
  }
  _pending.undo_steps.push_back(_property_step(object, name, value));
}

void UndoRedo::add_do_reference(std::shared_ptr<void> reference) {
  if (_check_open("add_do_reference") && reference) _pending.references.push_back(std::move(reference));
}

void UndoRedo::add_undo_reference(std::shared_ptr<void> reference) {
  if (_check_open("add_undo_reference") && reference) _pending.references.push_back(std::move(reference));
}

void UndoRedo::set_action_silent() {
  if (_check_open("set_action_silent")) _pending.silent = true;
}

// An inner commit only lowers the level and gives true; the outermost call's execute alone decides
// whether steps run. With execute false the action is recorded as already done, so undo can follow
// at once.
bool UndoRedo::commit_action(bool execute) {
  if (_refuse_if_busy("commit_action")) return false;
  if (_action_level == 0) {
    qWarning("UndoRedo: commit_action without an open action");
    return false;
  }
  if (--_action_level > 0) return true;

  Action incoming = std::move(_pending);
  _pending = Action{};
  // Released only once the history is consistent again, since destructors may call back.
  std::vector<Action> dropped;
  std::vector<Step> dropped_steps;

  // A new action ends the redo branch: with five actions and _current = 2 the last two go, which
  // leaves the current action at the back for the merge test.
  std::move(_actions.begin() + (_current + 1), _actions.end(), std::back_inserter(dropped));
  _actions.erase(_actions.begin() + (_current + 1), _actions.end());

  const bool merge = _pending_mode != MergeMode::DISABLE && _mergeable && !_actions.empty() &&
                     _actions.back().name == incoming.name;
  size_t run_from = 0;
  if (merge) {
    Action& last = _actions.back();
    // ENDS keeps the oldest undo steps and the newest do steps: a value set from 1 to 5 and then
    // from 5 to 9 becomes do 9, undo 1.
    if (_pending_mode == MergeMode::ENDS) {
      dropped_steps = std::move(last.do_steps);
      last.do_steps = std::move(incoming.do_steps);
      dropped_steps.insert(dropped_steps.end(), std::make_move_iterator(incoming.undo_steps.begin()),
                           std::make_move_iterator(incoming.undo_steps.end()));
    } else {
      run_from = last.do_steps.size();
      last.do_steps.insert(last.do_steps.end(), std::make_move_iterator(incoming.do_steps.begin()),
                           std::make_move_iterator(incoming.do_steps.end()));
      // Undo steps run front to back, so the newer action's must come first: do a, undo u followed
      // by do b, undo v becomes do a b, undo v u. run_from is 1 here, so a does not run a second
      // time.
      incoming.undo_steps.insert(incoming.undo_steps.end(), std::make_move_iterator(last.undo_steps.begin()),
                                 std::make_move_iterator(last.undo_steps.end()));
      last.undo_steps = std::move(incoming.undo_steps);
    }
    last.references.insert(last.references.end(), std::make_move_iterator(incoming.references.begin()),
                           std::make_move_iterator(incoming.references.end()));
    // The merged action ends in a new state; under its old number _set_version would see no change
    // and emit nothing.
    last.version = ++_last_version;
  } else {
    incoming.version = ++_last_version;
    _actions.push_back(std::move(incoming));
    _current = int(_actions.size()) - 1;
  }

  if (execute) {
    const Busy busy(_running, &_committing);
    const std::vector<Step>& steps = _actions[size_t(_current)].do_steps;
    for (size_t i = run_from; i < steps.size(); ++i) steps[i]();
  }
  _mergeable = true;
  _trim(dropped);
  _set_version(_current >= 0 ? _actions[size_t(_current)].version : _base_version);
  return true;
}

void UndoRedo::_run(const std::vector<Step>& steps) {
  const Busy busy(_running);
  for (const Step& step : steps) step();
}

bool UndoRedo::undo() {
  if (_refuse_if_busy("undo")) return false;
  if (_action_level > 0) {
    qWarning("UndoRedo: undo refused while an action is open");
    return false;
  }
  if (!has_undo()) return false;
  _mergeable = false;
  _run(_actions[size_t(_current)].undo_steps);
  // Copied before _current moves and _trim may drop the action. The signals go out with _running
  // cleared, so a slot may start another undo or commit.
  const QString name = _actions[size_t(_current)].name;
  const bool silent = _actions[size_t(_current)].silent;
  --_current;
  std::vector<Action> dropped;
  // Applies a limit that a step lowered through set_max_steps, which does not trim during a run.
  _trim(dropped);
  _set_version(_current >= 0 ? _actions[size_t(_current)].version : _base_version);
  emit undone(name, silent);
  return true;
}

bool UndoRedo::redo() {
  if (_refuse_if_busy("redo")) return false;
  if (_action_level > 0) {
    qWarning("UndoRedo: redo refused while an action is open");
    return false;
  }
  if (!has_redo()) return false;
  _mergeable = false;
  ++_current;
  _run(_actions[size_t(_current)].do_steps);
  const QString name = _actions[size_t(_current)].name;
  const bool silent = _actions[size_t(_current)].silent;
  std::vector<Action> dropped;
  _trim(dropped);
  _set_version(_actions[size_t(_current)].version);
  emit redone(name, silent);
  return true;
}

bool UndoRedo::has_undo() const { return _current >= 0; }

bool UndoRedo::has_redo() const { return _current + 1 < int(_actions.size()); }

QString UndoRedo::get_current_action_name() const {
  return _current >= 0 ? _actions[size_t(_current)].name : QString();
}

QString UndoRedo::get_action_name(int index) const {
  if (index < 0 || index >= int(_actions.size())) return {};
  return _actions[size_t(index)].name;
}

int UndoRedo::get_history_count() const { return int(_actions.size()); }

int UndoRedo::get_current_action() const { return _current; }

quint64 UndoRedo::get_version() const { return _version; }

void UndoRedo::clear_history(bool increase_version) {
  if (_refuse_if_busy("clear_history")) return;
  if (_action_level > 0) {
    qWarning("UndoRedo: clear_history refused while an action is open");
    return;
  }
  std::vector<Action> dropped = std::move(_actions);
  _actions.clear();
  _current = -1;
  _mergeable = false;
  // Without increase_version the emptied history keeps the present number, so version_changed is
  // not emitted.
  _base_version = increase_version ? ++_last_version : _version;
  _set_version(_base_version);
}

void UndoRedo::set_max_steps(int max_steps) {
  _max_steps = std::max(0, max_steps);
  // While steps run the history is being iterated; the limit applies when they finish.
  if (_running) return;
  std::vector<Action> dropped;
  _trim(dropped);
}

int UndoRedo::get_max_steps() const { return _max_steps; }

bool UndoRedo::is_committing_action() const { return _committing; }

bool UndoRedo::is_action_open() const { return _action_level > 0; }

// With a limit of 3, five actions and _current = 0, the excess is 2 but only one action is done:
// it goes from the front, its version becomes the base and _current turns -1. Four remain, so the
// last redo action goes too. The current version stays the same either way, and the caller
// destroys what lands in dropped once the indices fit again.
void UndoRedo::_trim(std::vector<Action>& dropped) {
  if (_max_steps <= 0 || int(_actions.size()) <= _max_steps) return;
  const int excess = int(_actions.size()) - _max_steps;
  // Oldest first, but never past the current state: the state before the first kept action must be
  // the base, so only actions already done can go from the front.
  const int front = std::min(excess, _current + 1);
  if (front > 0) {
    _base_version = _actions[size_t(front - 1)].version;
    std::move(_actions.begin(), _actions.begin() + front, std::back_inserter(dropped));
    _actions.erase(_actions.begin(), _actions.begin() + front);
    _current -= front;
  }
  if (int(_actions.size()) > _max_steps) {
    std::move(_actions.begin() + _max_steps, _actions.end(), std::back_inserter(dropped));
    _actions.erase(_actions.begin() + _max_steps, _actions.end());
  }
}

void UndoRedo::_set_version(quint64 version) {
  if (version == _version) return;
  _version = version;
  emit version_changed();
}
