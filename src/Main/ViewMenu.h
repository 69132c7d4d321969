#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class Canvas;
class ConfigFile;
class QAction;
class QMenu;
class QMenuBar;
class ShortcutManager;
class TileModeOffsetsDialog;

// Stands in for the menu bar's View menu until the menus come: the view toggles restored from
// [view_menu], the snap choices and the tile-mode choices, each a command of the registry
// (command_names()). Items are the shortcut manager's actions where it has them, so their key
// bindings work; the tile-mode commands get actions of their own there. Removes its commands
// (and those actions) when destroyed.
class ViewMenu : public QObject {
  Q_OBJECT
 public:
  ViewMenu(QMenuBar* bar, Canvas* canvas, TileModeOffsetsDialog* dialog, QObject* parent = nullptr);
  ~ViewMenu() override;

  static QStringList command_names();
  // Toggles each setting whose stored [view_menu] value differs from the current one.
  void restore(const ConfigFile& config);
  QMenu* menu() const { return _menu; }
  // Once the shortcut manager is there: the tile-mode commands get actions of their own in it,
  // and every item whose command has an action becomes that action, so its key binding works.
  void use_shortcut_manager(ShortcutManager* shortcuts);
  // The item that runs a command, or null.
  QAction* action(const QString& command) const { return _actions.value(command); }
  // Puts the View menu in its order; `others` holds, by command name, the items of the view
  // commands kept elsewhere (centre canvas, greyscale, mirror, reference images).
  void arrange(const QHash<QString, QAction*>& others);
  // Check marks follow the settings.
  void update_checks();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _set_tile_mode(int mode);
  QAction* _item(QMenu* menu, const QString& text, const QString& command, bool checkable);
  QMenu* _menu = nullptr;
  QHash<QString, QAction*> _actions;
  QHash<QString, QMenu*> _menus;
  QPointer<ShortcutManager> _shortcuts;
  QStringList _own_shortcut_actions;
  QList<QAction*> _tile_modes;
  QPointer<Canvas> _canvas;
  QPointer<TileModeOffsetsDialog> _dialog;
};
