#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Platform/ShortcutManager.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The key-binding editor of a shortcut manager: its profiles (add, rename, delete; the default
// profile is read-only), a tree of groups, actions and their bindings, and capture of a key
// combination or a mouse button. A binding that clashes with other actions is only made after a
// confirmation, and then taken from them.
class ShortcutEdit : public QWidget {
  Q_OBJECT
 public:
  explicit ShortcutEdit(ShortcutManager* manager, QWidget* parent = nullptr);

  ShortcutManager* manager() const { return _manager; }
  QComboBox* profile_option_button = nullptr;
  QTreeWidget* tree = nullptr;

  // Asked before a clashing binding is made; answers whether to go on. The default asks with a
  // message box ("ConflictConfirmation").
  std::function<bool(const QString& action, const QStringList& conflicts)> confirm_conflict;
  // Asks for a profile name (adding, renaming); empty cancels. The default is an input dialog.
  std::function<QString(const QString& title, const QString& current)> ask_profile_name;

  // Each returns whether it changed something.
  bool add_profile(const QString& name);
  bool rename_selected_profile(const QString& new_name);
  bool delete_selected_profile();
  bool select_profile(const QString& name);
  // Adds a binding to the action in the selected profile, after the confirmation when it clashes.
  bool add_binding(const QString& action, const ShortcutManager::Binding& binding);
  bool remove_binding(const QString& action, const ShortcutManager::Binding& binding);
  bool reset_action(const QString& action);
  // Waits for the next key combination or mouse button, then adds it to the action.
  void capture_binding(const QString& action);

  void rebuild_tree();
  void rebuild_profiles();
  QTreeWidgetItem* action_item(const QString& action) const;

 signals:
  // The selected profile changed (also by delete).
  void profile_changed();
  // A confirmation of this editor was accepted.
  void confirmed();
  // Profiles or bindings changed: they are to be stored.
  void edited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _editable() const;
  void _update_buttons();
  QString _selected_action() const;
  QPointer<ShortcutManager> _manager;
  QPushButton* _add_profile = nullptr;
  QPushButton* _rename_profile = nullptr;
  QPushButton* _delete_profile = nullptr;
  QPushButton* _add_binding = nullptr;
  QPushButton* _remove_binding = nullptr;
  QPushButton* _reset_action = nullptr;
  QWidget* _capture = nullptr;
  QString _capture_action;
};
