#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "Platform/MouseMovementAction.h"

class QAction;
class QEvent;
class QKeyEvent;
class QMouseEvent;

// Named input actions with groups, default bindings and user profiles of custom bindings.
// Each action owns a QAction carrying its key bindings, for menus and window shortcuts; events
// that reach a widget are checked with is_action_pressed / is_action_released.
class ShortcutManager : public QObject {
  Q_OBJECT

 public:
  // One key combination or one mouse button with modifiers.
  struct Binding {
    enum class Kind { Key, MouseButton };
    Kind kind = Kind::Key;
    QKeySequence key;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;

    static Binding from_key(const QKeySequence& key);
    static Binding from_mouse(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {});
    // "key:Ctrl+Z" or "mouse:Shift+Left"; the form kept in profiles.
    QString to_string() const;
    static std::optional<Binding> from_string(const QString& text);
    // The text shown to the user, in the platform's notation.
    QString to_display_text() const;
    bool operator==(const Binding& other) const;
  };

  struct Action {
    QString name;
    QString group;
    // Untranslated; empty means derived from the name.
    QString display_name;
    // Global actions conflict with every other action; local ones only within their group.
    bool global = true;
    QList<Binding> defaults;
  };

  struct Group {
    QString name;
    QString parent;
    QString display_name;
    bool folded = true;
  };

  static inline const QString DEFAULT_PROFILE = QStringLiteral("Default");

  explicit ShortcutManager(QObject* parent = nullptr);
  ~ShortcutManager() override;

  // Registration. Adding an existing name replaces its entry but keeps its QAction.
  void add_group(const QString& name, const QString& parent = {}, bool folded = true,
                 const QString& display_name = {});
  void add_action(const QString& name, const QString& group, const QString& display_name = {},
                  bool global = true, const QList<Binding>& defaults = {});
  // A drag action: held through its bindings, reporting the distance moved along mouse_dir.
  void add_mouse_movement_action(const QString& name, const QString& group, const QString& display_name = {},
                                 QPointF mouse_dir = QPointF(1, 0), double sensitivity = 1.0,
                                 bool global = false, const QList<Binding>& defaults = {});
  void remove_action(const QString& name);
  void set_ignored_actions(const QStringList& names);
  bool is_action_ignored(const QString& name) const;

  bool has_action(const QString& name) const;
  // Names in the order added.
  QStringList get_actions() const;
  QStringList get_actions_in_group(const QString& group) const;
  QStringList get_groups() const;
  const Action* get_action_entry(const QString& name) const;
  const Group* get_group_entry(const QString& name) const;
  // Translated display names; an empty display name is made from the action name ("zoom_in" -> "Zoom in").
  QString get_action_display_name(const QString& name) const;
  QString get_group_display_name(const QString& name) const;

  // The bindings in force: the current profile's custom ones, else the defaults.
  QList<Binding> get_bindings(const QString& name) const;
  // Custom bindings in the current profile; false for the read-only default profile or an unknown action.
  bool set_bindings(const QString& name, const QList<Binding>& bindings);
  bool reset_bindings(const QString& name);
  // The text of the first binding, empty when there is none.
  QString get_shortcut_text(const QString& name) const;
  // Other actions that a binding would clash with, as seen from `name`.
  QStringList find_conflicts(const QString& name, const Binding& binding) const;

  // The QAction of an action, for menus; its triggered() is reported as action_triggered(name).
  QAction* get_qaction(const QString& name) const;
  MouseMovementAction* get_mouse_movement_action(const QString& name) const;

  // Event checks. A key event matches a binding of one chord; echo is key auto-repeat.
  bool is_action_pressed(const QString& name, const QEvent* event, bool allow_echo = false,
                         bool exact_match = true) const;
  bool is_action_released(const QString& name, const QEvent* event, bool exact_match = false) const;
  // Held state, kept from the events passed to handle_event (or seen as an event filter).
  bool is_action_held(const QString& name) const;
  // With `exact`, also the keyboard modifiers down now must be exactly those of one of its bindings
  // (a modifier key bound alone counts as its own modifier): Ctrl+Shift holds neither a Shift nor
  // a Ctrl action then.
  bool is_action_held(const QString& name, bool exact) const;
  // The modifiers down as the events passed to handle_event tell.
  Qt::KeyboardModifiers held_modifiers() const { return _modifiers; }
  // Modifiers held down by something other than the keyboard (on-screen toggles): they stay in
  // held_modifiers() whatever the events say, until set again.
  void set_latched_modifiers(Qt::KeyboardModifiers modifiers);
  Qt::KeyboardModifiers latched_modifiers() const { return _latched; }
  void handle_event(const QEvent* event);
  // The drag distance of a mouse-movement action for a move event; 0 when it is not held.
  double get_action_distance(const QString& name, const QMouseEvent& event);

  // Profiles: the read-only default profile plus named sets of custom bindings.
  QStringList get_profiles() const;
  QString get_selected_profile() const { return _selected; }
  bool select_profile(const QString& name);
  bool add_profile(const QString& name, bool copy_current = true);
  bool remove_profile(const QString& name);
  bool rename_profile(const QString& old_name, const QString& new_name);

  // {"selected_profile": name, "profiles": {profile: {action: ["key:Ctrl+Z", ...]}}}
  QVariantMap save_profiles() const;
  // Reads what save_profiles wrote; wrong entries are dropped with a console message.
  void load_profiles(const QVariantMap& data);

  // Re-reads the display names through the current translators.
  void retranslate();

 signals:
  void action_triggered(const QString& name);
  void bindings_changed(const QString& name);
  void profile_changed();
  void translations_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    Action action;
    QAction* qaction = nullptr;
    std::shared_ptr<MouseMovementAction> mouse_movement;
  };

  bool _matches(const Binding& binding, const QEvent* event, bool exact_match) const;
  void _apply_to_qaction(const QString& name);
  void _apply_all();
  const QHash<QString, QList<Binding>>* _custom() const;

  QStringList _action_order;
  QHash<QString, Entry> _actions;
  QStringList _group_order;
  QHash<QString, Group> _groups;
  QSet<QString> _ignored;
  // Profile name -> custom bindings by action name; names unknown now are kept for actions added later.
  QStringList _profile_order;
  QHash<QString, QHash<QString, QList<Binding>>> _profiles;
  QString _selected = DEFAULT_PROFILE;
  QSet<QString> _held;
  Qt::KeyboardModifiers _modifiers;
  Qt::KeyboardModifiers _latched;
};
