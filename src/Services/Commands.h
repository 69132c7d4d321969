#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class ShortcutManager;

// The commands of the program, keyed by the shortcut manager's action names ("undo", "redo", ...).
// Menus, preferences and extensions run a command through here instead of wiring their own call,
// and ask whether it is enabled now. A command's owner calls enabled_states_may_have_changed()
// whenever what its enabled query reads may have changed.
class Commands : public QObject {
  Q_OBJECT

 public:
  using Run = std::function<void()>;
  using EnabledQuery = std::function<bool()>;

  static Commands& instance();

  // Replaces an earlier command of the same name. Without a query the command is always enabled.
  void register_command(const QString& name, Run run, EnabledQuery is_enabled = {});
  void unregister_command(const QString& name);
  bool has_command(const QString& name) const { return _commands.contains(name); }
  // In the order registered.
  QStringList command_names() const { return _order; }

  // False for an unknown name or when the query says no.
  bool is_enabled(const QString& name) const;
  // Runs the command when it is registered and enabled; returns whether it ran.
  bool trigger(const QString& name);

  // The shortcut manager's actions then run their commands (from menus and key bindings), and
  // each action is enabled exactly when its command is.
  void use_shortcut_manager(ShortcutManager* shortcuts);
  ShortcutManager* shortcut_manager() const;

  void enabled_states_may_have_changed();

 signals:
  void command_registered(const QString& name);
  void command_unregistered(const QString& name);
  // Some command's enabled state may differ from what was last asked.
  void enabled_states_changed();

 private:
  struct Command {
    Run run;
    EnabledQuery is_enabled;
  };

  explicit Commands(QObject* parent = nullptr);
  void _sync_action(const QString& name);

  QHash<QString, Command> _commands;
  QStringList _order;
  QPointer<ShortcutManager> _shortcuts;
  QMetaObject::Connection _triggered;
};
