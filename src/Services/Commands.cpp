/*
 * Keeps a table of named callbacks with their registration order, and mirrors each command's
 * enabled state onto the shortcut manager's action of that name. Registering, unregistering and a
 * reported state change all end in _sync_action; a triggered action comes back through trigger,
 * which asks the enabled query again before running.
 */
#include "Services/Commands.h"

#include <QAction>
#include <QDebug>

#include "Platform/ShortcutManager.h"

Commands& Commands::instance() {
  static Commands commands;
  return commands;
}

Commands::Commands(QObject* parent) : QObject(parent) {}

void Commands::register_command(const QString& name, Run run, EnabledQuery is_enabled) {
  if (!run) {
    qWarning().noquote() << "A command needs something to run:" << name;
    return;
  }
  // Tested before the insert, which would make the name known. A replaced command keeps its first
  // position.
  if (!_commands.contains(name)) _order.append(name);
  _commands.insert(name, Command{std::move(run), std::move(is_enabled)});
  _sync_action(name);
  emit command_registered(name);
}

void Commands::unregister_command(const QString& name) {
  if (!_commands.remove(name)) return;
  _order.removeAll(name);
  // An action without a command does nothing, so it shows as disabled.
  _sync_action(name);
  emit command_unregistered(name);
}

bool Commands::is_enabled(const QString& name) const {
  const auto it = _commands.constFind(name);
  if (it == _commands.constEnd()) return false;
  return !it->is_enabled || it->is_enabled();
}

bool Commands::trigger(const QString& name) {
  if (!is_enabled(name)) return false;
  // A copy: the command may replace or remove itself while it runs.
  const Run run = _commands.value(name).run;
  run();
  return true;
}

void Commands::use_shortcut_manager(ShortcutManager* shortcuts) {
  if (_shortcuts == shortcuts) return;
  // Without this the previous manager's actions would go on triggering commands.
  if (_triggered) disconnect(_triggered);
  _shortcuts = shortcuts;
  if (!shortcuts) return;
  _triggered = connect(shortcuts, &ShortcutManager::action_triggered, this, [this](const QString& name) {
    if (_commands.contains(name)) trigger(name);
  });
  // Catches up on commands registered before the manager was set; actions without a command are
  // left as they are.
  for (const QString& name : _order) _sync_action(name);
}

ShortcutManager* Commands::shortcut_manager() const { return _shortcuts; }

void Commands::enabled_states_may_have_changed() {
  for (const QString& name : _order) _sync_action(name);
  emit enabled_states_changed();
}

void Commands::_sync_action(const QString& name) {
  if (!_shortcuts) return;
  if (QAction* action = _shortcuts->get_qaction(name)) action->setEnabled(is_enabled(name));
}
