#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A history of named actions. An action is a list of do steps and a list of undo steps (closures and
// property sets) plus references that stay alive while the action is in the history.
//
// Order: do steps run in the order they were added, and so do undo steps (not reversed), so the
// step that refreshes the view is added last on both sides. While the steps of an action run,
// get_current_action_name() is the name of the action being committed, undone or redone.
//
// Versions: every state of the history has its own number; numbers are never reused, so a document
// that stores get_version() at save time is at its saved state exactly when the numbers are equal
// (also after undo followed by a different action, or after a merge into the saved action).
//
// Merging: with ENDS or ALL, an action named like the last committed one merges into it when nothing
// was undone, redone or cleared in between. ENDS keeps the first action's undo steps and takes the
// new do steps; ALL keeps both: do = old then new, undo = new then old, so that undo reverses the
// later change first. Committing a merge runs only the newly added do steps.
//
// Re-entrancy: while steps run, create_action, commit_action, undo, redo and clear_history are
// refused with a warning; adding steps needs an open action. create_action inside an open action
// nests: its steps join the outer action and the inner commit only closes the level.
class UndoRedo : public QObject {
  Q_OBJECT

 public:
  enum class MergeMode { DISABLE, ENDS, ALL };

  explicit UndoRedo(QObject* parent = nullptr);
  ~UndoRedo() override;

  void create_action(const QString& name, MergeMode merge_mode = MergeMode::DISABLE);
  void add_do_method(std::function<void()> method);
  void add_undo_method(std::function<void()> method);
  // Sets a Qt property (declared or dynamic). An object destroyed meanwhile is skipped.
  void add_do_property(QObject* object, const char* name, const QVariant& value);
  void add_undo_property(QObject* object, const char* name, const QVariant& value);
  void add_do_reference(std::shared_ptr<void> reference);
  void add_undo_reference(std::shared_ptr<void> reference);
  // The open action is undone and redone without a notice (undone and redone say so).
  void set_action_silent();
  // Returns false when the commit was refused (no open action, or steps running).
  bool commit_action(bool execute = true);

  bool undo();
  bool redo();
  bool has_undo() const;
  bool has_redo() const;
  // The action the history stands on (being run while its steps run); empty when none.
  QString get_current_action_name() const;
  QString get_action_name(int index) const;
  int get_history_count() const;
  // Index of the current action, -1 when at the start of the history.
  int get_current_action() const;
  quint64 get_version() const;
  // With increase_version false the version stays (a state that needs no save remains so).
  void clear_history(bool increase_version = true);
  // 0 = unlimited. Lowering it drops the oldest actions at once; when the history stands so far back
  // that this would reach past the current action, the newest redo actions are dropped instead.
  void set_max_steps(int max_steps);
  int get_max_steps() const;
  bool is_committing_action() const;
  bool is_action_open() const;
  // True while the steps of a commit, undo or redo run.
  bool is_running_steps() const { return _running; }

 signals:
  void version_changed();
  // After the steps of an undo or a redo ran, with the name of the action undone or redone.
  void undone(const QString& name, bool silent);
  void redone(const QString& name, bool silent);

 private:
  using Step = std::function<void()>;
  struct Action {
    QString name;
    std::vector<Step> do_steps;
    std::vector<Step> undo_steps;
    std::vector<std::shared_ptr<void>> references;
    quint64 version = 0;
    bool silent = false;
  };

  bool _refuse_if_busy(const char* what) const;
  bool _check_open(const char* what) const;
  void _run(const std::vector<Step>& steps);
  void _set_version(quint64 version);
  void _trim(std::vector<Action>& dropped);
  static Step _property_step(QObject* object, const char* name, const QVariant& value);

  std::vector<Action> _actions;
  int _current = -1;
  // Version of the state before the first action in the history.
  quint64 _base_version = 1;
  quint64 _version = 1;
  quint64 _last_version = 1;
  int _max_steps = 0;

  Action _pending;
  int _action_level = 0;
  MergeMode _pending_mode = MergeMode::DISABLE;
  bool _pending_merge = false;
  // True while the last committed action may take a merge (nothing undone or redone since).
  bool _mergeable = false;

  bool _committing = false;
  bool _running = false;
};
