#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class AboutDialog;
class BackupRestoreDialog;
class ConfigFile;
class DockableLayout;
class Main;
class QAction;
class QComboBox;
class QDialog;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class SplashDialog;
class WindowOpacityDialog;

// The Window and Help menus' behaviour: commands of the "Window menu" and "Help menu" shortcut
// groups, the Panels and Layouts submenus (the menu bar places them), zen mode, fullscreen and
// window opacity, and the splash, backup and about dialogs, each made on first use.
class WindowCommands : public QObject {
  Q_OBJECT

 public:
  explicit WindowCommands(Main& window);
  ~WindowCommands() override;

  static const QUrl DOCS_URL;
  static const QUrl ISSUES_URL;
  static const QUrl CHANGELOG_URL;
  static const QUrl SUPPORT_URL;
  // How addresses and folders are handed to the system (QDesktopServices; tests record instead).
  static std::function<bool(const QUrl&)> open_url;

  // The Layouts and Panels submenus, placed by the menu bar and owned here.
  QMenu* layouts_submenu() const { return _layouts_submenu; }
  QMenu* panels_submenu() const { return _panels_submenu; }
  // Window > Window Opacity and Help > Restore Backup, Support: items without shortcut actions.
  QAction* window_opacity_action() const { return _window_opacity_action; }
  QAction* restore_backup_action() const { return _restore_backup_action; }
  QAction* support_action() const { return _support_action; }

  int selected_layout = 0;
  bool zen_mode = false;
  // Runs a File menu command by id (0 new, 1 open, 2 open last); the menu bar may take it over.
  std::function<void(int)> file_menu_id_pressed;

  void set_layout(int id);
  void populate_layouts_submenu();
  // The Panels items from the container's panels; call after a panel was added or removed.
  void populate_panels_submenu();
  void panels_changed();
  // False when the file could not be removed (or the folder not opened).
  static bool delete_layout_file(const QString& file_name);
  // A layout name that may become a file name: no separators, "..", leading dot or control
  // characters, and not the name of an existing layout.
  bool is_acceptable_layout_name(const QString& name) const;

  void _toggle_zen_mode();
  void _toggle_fullscreen();
  void _panels_submenu_id_pressed(int id);
  void _layouts_submenu_id_pressed(int id);
  void _on_add_layout_confirmation_confirmed();
  void _on_delete_layout_confirmation_confirmed();

  // [window] `layout` applied at the end of start-up; a negative or odd value gives layout 0.
  void restore_layout();
  void save(ConfigFile& cfg) const;

  SplashDialog* splash_dialog();
  BackupRestoreDialog* backup_dialog();
  WindowOpacityDialog* window_opacity_dialog();
  AboutDialog* about_dialog();
  QDialog* add_layout_confirmation();
  QMessageBox* delete_layout_confirmation();
  QLineEdit* layout_name_line_edit() const { return _layout_name; }
  QComboBox* layout_from_option_button() const { return _layout_from; }
  // Shows the splash at start-up when [preferences] "startup" holds.
  void show_splash_at_startup();
  // Files dropped onto the program put the splash away.
  void hide_splash();
  // Pops a dialog up centred on the window and dims the window.
  void _popup_dialog(QWidget* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _register();
  void _refresh_panel_ticks();
  void _refresh_layout_items();
  void _set_zen_hidden(bool hidden);
  void _sort_layouts();
  QStringList _ui_elements() const;

  Main& _w;
  QMenu* _layouts_submenu;
  QMenu* _panels_submenu;
  QAction* _window_opacity_action;
  QAction* _restore_backup_action;
  QAction* _support_action;
  QPointer<SplashDialog> _splash;
  QPointer<BackupRestoreDialog> _backup;
  QPointer<WindowOpacityDialog> _opacity;
  QPointer<AboutDialog> _about;
  QPointer<QDialog> _add_confirmation;
  QPointer<QMessageBox> _delete_confirmation;
  QLineEdit* _layout_name = nullptr;
  QComboBox* _layout_from = nullptr;
  QPushButton* _add_ok = nullptr;
  // Zen mode works on a container detached from its layout, so that its hiding reaches no file.
  QPointer<DockableLayout> _zen_layout;
  bool _zen_touched = false;
  bool _zen_switching = false;
  bool _window_transparency_at_start = false;
};
