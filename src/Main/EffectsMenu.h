#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class ImageEffect;
class QAction;
#include <QMenu>
class QMenuBar;
class QWidget;
class ShaderEffect;

// Stands in for the menu bar's Effects menu until the menus come. It registers the colour and
// gradient effect dialogs as commands (each dialog made on first use and kept, a child of the
// main window) and lists every registered command of the shortcut manager's "Effects menu"
// group in the group's order, refilled whenever a command comes or goes, so effects registered
// elsewhere join without code here. After them, one entry per shader file of the per-user
// "shaders" folder, each with a ShaderEffect dialog of its own. The browser bridge's picked
// shaders go to one more ShaderEffect dialog.
class EffectsMenu : public QObject {
  Q_OBJECT
 public:
  // `window` parents the dialogs; the menu goes at the end of `bar`.
  EffectsMenu(QMenuBar* bar, QWidget* window, QObject* parent = nullptr);
  ~EffectsMenu() override;

  // The dialog commands this menu registers, in menu order.
  static QStringList command_names();
  QMenu* menu() const { return _menu; }
  // Rebuilds the entries (commands in group order, then the user shaders).
  void fill();
  // The dialog of a command, made on first use; null for an unknown name.
  ImageEffect* dialog(const QString& command);
  // The dialog of a user shader file, made on first use and given the file's program.
  ShaderEffect* shader_dialog(const QString& file_path);
  // The dialog that receives shaders picked through the browser bridge.
  ShaderEffect* picked_shader_dialog();

 private:
  void _open(ImageEffect* dialog);
  QAction* _action_for(const QString& command);
  void _on_effect_confirmed(const QString& text);

  void _fill_loaded();
  QPointer<QMenu> _menu;
  QPointer<QMenu> _loaded;
  QStringList _loaded_paths;
  bool _bar_fills = false;
  QPointer<QWidget> _window;
  QHash<QString, std::function<ImageEffect*(QWidget*)>> _factories;
  QHash<QString, QPointer<ImageEffect>> _dialogs;
  QHash<QString, QPointer<ShaderEffect>> _shader_dialogs;
  QPointer<ShaderEffect> _picked;
  QHash<QString, QPointer<QAction>> _own_actions;
  QString _reapply_text;
};
