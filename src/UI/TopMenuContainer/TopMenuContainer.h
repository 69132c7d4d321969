#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;
class QToolButton;
class Project;
class SelectionNode;
class ShortcutManager;
class UndoHistoryDialog;
class ValueSlider;
class QuickAccessButtons;

// The main window's menu bar: the eight menus in their order, the collapse button that takes them
// when the main menu is collapsed, the status labels and the undo history dialog. Every item with
// an action is the shortcut manager's QAction for it, which runs and enables through Commands;
// the bar only orders them. Menus are refilled when commands come or go, so items of commands
// registered elsewhere (dialogs, extensions) join without code here.
class TopMenuContainer : public QMenuBar {
  Q_OBJECT

 public:
  enum ColorModes { RGBA = 0, INDEXED = 1 };

  explicit TopMenuContainer(QWidget* main_window);
  ~TopMenuContainer() override;

  // The eight menus, by the object names extensions look for.
  static const QStringList& menu_names();

  QMenu* file_menu = nullptr;
  QMenu* edit_menu = nullptr;
  QMenu* select_menu = nullptr;
  QMenu* project_menu = nullptr;
  QMenu* effects_menu = nullptr;
  QMenu* view_menu = nullptr;
  QMenu* window_menu = nullptr;
  QMenu* help_menu = nullptr;
  QMenu* recent_projects_submenu = nullptr;
  QMenu* color_mode_submenu = nullptr;
  QMenu* effects_transform_submenu = nullptr;
  QMenu* effects_color_submenu = nullptr;
  QMenu* effects_procedural_submenu = nullptr;
  QMenu* effects_blur_submenu = nullptr;
  QToolButton* main_menu_button = nullptr;
  ValueSlider* zoom_slider = nullptr;
  ValueSlider* rotation_slider = nullptr;
  QLabel* cursor_position_label = nullptr;
  QLabel* current_frame_mark = nullptr;
  UndoHistoryDialog* undo_history_dialog = nullptr;
  QuickAccessButtons* quick_access_buttons = nullptr;
  // False while the save-project dialog is open: the File menu then ignores every id.
  bool can_save = true;

  // Runs the item at `id` of the menu exactly as a press would; extension items get their
  // metadata's menu_item_clicked.
  void file_menu_id_pressed(int id);
  void edit_menu_id_pressed(int id);
  void select_menu_id_pressed(int id);
  void project_menu_id_pressed(int id);
  void effects_menu_id_pressed(int id);
  void view_menu_id_pressed(int id);
  void window_menu_id_pressed(int id);
  void help_menu_id_pressed(int id);

  // Rebuilds the items of every menu from the registered commands.
  void refill();
  // An item that is no command (a submenu's action, a plain item) for the tables to place by
  // `name`; null takes it back. Takes effect at the next refill.
  void set_entry(const QString& name, QAction* action);
  void handle_main_menu_collapse();
  void update_recent_projects_submenu();
  void set_selection_node(SelectionNode* node);
  // The main canvas camera drives "ZoomSlider" and "RotationSlider".
  void connect_main_camera();
  void set_save_file_dialog_opened(bool opened) { can_save = !opened; }

  // The colour-mode conversion, one "Change color mode" step.
  void _color_mode_submenu_id_pressed(int id);
  void _check_color_mode_submenu_item(const Project* project);
  // Converts every pixel cel of `project` to the mode as one undo step; false without history.
  static bool change_color_mode(Project& project, int mode, const std::function<void()>& on_both_sides = {});

  // Digits in the interface language's numerals.
  static QString localize_digits(const QString& text);

 signals:
  // An item of File > Recent projects was chosen; the main window opens it.
  void recent_project_chosen(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _id_pressed(QMenu* menu, int id);
  void _handle_metadata(QMenu* menu, int id);
  void _fill(QMenu* menu, const QStringList& table, const QString& group);
  void _fill_effects();
  QAction* _item(const QString& command);
  void _on_project_switched();
  void _refresh_frame_mark();
  void _show_canvas_size();
  void _update_file_menu_buttons();
  void _relabel();
  static bool _keeps_title(const QString& command);
  static void _import_clipboard_palette_link();
  void _register_commands();

  QPointer<QWidget> _main_window;
  QPointer<SelectionNode> _selection;
  QList<QMenu*> _menus;
  QMetaObject::Connection _resized;
  bool _collapsed = false;
  QSet<QString> _titled;
  QHash<QString, QPointer<QAction>> _entries;
  QPointer<ShortcutManager> _shortcuts;
};
