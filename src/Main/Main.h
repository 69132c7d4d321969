#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "Main/DropDownload.h"
#include "Platform/Color.h"
#include "Services/MainWindowBase.h"

class AnimationTimeline;
class Canvas;
class DockableContainer;
class DockableLayout;
class FileCommands;
class FrameScheduler;
class HistoryCommands;
class LayoutRestore;
class Project;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QMessageBox;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QVariantAnimation;
class QuitSequence;
class ShortcutManager;
class Tabs;
class TileModeOffsetsDialog;
class UI;
class ViewMenu;

// The main window: menu bar, project tabs and the docking panels. It drives start-up after the
// services are ready (command line, layouts, window geometry, `kavlen_opened`), owns the open and save
// dialogs, and writes the view-menu and file-dialog settings at exit. The quit sequence, the drop and
// download of files and the window's layout restore are classes of their own beside it.
class Main : public MainWindowBase {
  Q_OBJECT

 public:
  struct Options {
    // The command line without the program name, the system options and "--".
    QStringList args;
    // No display: the window is never shown and nothing is written at exit.
    bool headless = false;
    // Quit once the command line has been handled.
    bool quit_after_cli = false;
  };

  explicit Main(QWidget* parent = nullptr);
  explicit Main(const Options& options, QWidget* parent = nullptr);
  ~Main() override;

  // The made-ready steps: the hub's first project, the panels, then the main window's own steps.
  void ready();
  // The canvas shared by the two views and the preview panel.
  Canvas* canvas = nullptr;
  AnimationTimeline* animation_timeline = nullptr;

  // 2.0 from 192 dpi and a short side of 1400 pixels, 1.5 from a short side of 1700, else 1.0.
  static double compute_auto_scale(double dpi, int short_side);

  // --- Members other parts read or set ---
  bool opensprite_file_selected = false;
  bool is_quitting_on_save = false;
  QList<std::shared_ptr<Project>> changed_projects_on_quit;
  QImage cursor_image;
  QString url_to_download;
  QString _last_session_last_project;

  QMenuBar* top_menu_container = nullptr;
  Tabs* tabs = nullptr;
  UI* ui = nullptr;
  DockableContainer* main_ui = nullptr;
  QFileDialog* open_sprite_dialog = nullptr;
  QFileDialog* save_sprite_dialog = nullptr;
  QMessageBox* quit_dialog = nullptr;
  QMessageBox* quit_and_save_dialog = nullptr;
  QMessageBox* restore_session_confirmation_dialog = nullptr;
  QMessageBox* download_confirmation = nullptr;
  QMessageBox* error_dialog = nullptr;
  QMessageBox* unsaved_canvas_dialog = nullptr;
  TileModeOffsetsDialog* tile_mode_offsets_dialog = nullptr;
  // The stand-in View menu (grid, pixel grid, tile mode).
  ViewMenu* view_menu = nullptr;
  QPushButton* exit_without_saving_button = nullptr;
  QLabel* left_cursor = nullptr;
  QLabel* right_cursor = nullptr;
  QNetworkAccessManager* image_request = nullptr;
  // The loaded layouts, in the order of the hub's list.
  QList<DockableLayout*> layouts;

  // Largest accepted download of a dropped web address, and its time-out.
  static constexpr qint64 MAX_DOWNLOAD_BYTES = DropDownload::MAX_DOWNLOAD_BYTES;
  static constexpr int DOWNLOAD_TIMEOUT_MS = DropDownload::DOWNLOAD_TIMEOUT_MS;

  const Options& options() const { return _options; }
  // The colour the window is modulated towards (white, or grey while dimmed).
  Color modulate() const { return _modulate; }
  // True once the quit has been decided; the exit steps run at the end of that frame.
  bool is_quitting() const;
  bool has_exited() const;
  int exit_status() const;

  // --- Operations ---
  void set_display_scale();
  void set_mobile_fullscreen_safe_area() {}
  void set_custom_cursor();
  void load_last_project(bool using_previous_session = false);
  void load_recent_project_file(const QString& path);
  void show_save_dialog(Project* project = nullptr);
  void save_project(const QString& path, bool through_dialog = true);
  void show_quit_dialog();
  QString get_last_project_path() const;
  // Flips `visible` (or `locked`) once per layer holding a selected cel of the current project.
  void toggle_selected_layers(bool lock);

  // --- Handlers ---
  void _on_OpenSprite_files_selected(const QStringList& paths);
  void _on_SaveSprite_file_selected(const QString& path);
  void _on_save_sprite_canceled();
  void _on_open_sprite_visibility_changed();
  void _on_restore_session_confirmation_dialog_confirmed();
  void _on_QuitDialog_confirmed();
  void _on_QuitAndSaveDialog_custom_action(const QString& action);
  void _on_QuitAndSaveDialog_confirmed();
  void _on_download_image_confirmation_dialog_confirmed();
  void _on_image_request_request_completed(QNetworkReply* reply);
  void _on_files_dropped(const QStringList& entries);
  void _on_project_switched();
  void _on_launch_link(const QString& link);

 signals:
  void save_file_dialog_opened(bool opened);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Window title of the shown project; re-attached on every switch.
  void _follow_project_title();
  QList<QMetaObject::Connection> _title_connections;
  friend class QuitSequence;
  QPointer<class LospecClient> _lospec_client;
  QPointer<class SteamManager> _steam_manager;
  void _construct();
  void _build_interface();
  void _ready_tools();
  static QWidget* _scrolled(QWidget* content);
  void _build_dialogs();
  void _build_error_dialog();
  // The headless start-up: the services and the command line, without the interface.
  void _build_headless();
  void _ready_headless();
  void _build_menu();

 public:
  FileCommands* file_commands() const { return _file_commands; }

 private:
  void _handle_command_line();
  void _continue_after_first_frame();
  void _setup_window();
  void _quit(int status = 0);
  void _exit_steps();
  // The settings this window writes at exit (window, view menu, file dialogs).
  void _write_settings();
  void _on_modulate_requested(const Color& target);
  void _on_error_popup_requested(const QString& text);
  void _set_pause(bool paused);
  static int _visible_window_count();
  void _import_lospec_palette(const QString& url);
  QStringList _file_dialog_paths(bool favourites) const;

  Options _options;
  FrameScheduler* _own_scheduler = nullptr;
  QWidget* _dim_overlay = nullptr;
  QVariantAnimation* _dim_animation = nullptr;
  Color _modulate = Color(1, 1, 1, 1);
  bool _closing = false;
  bool _forwarding_key = false;
  bool _paused = false;
  QuitSequence* _quit_sequence = nullptr;
  DropDownload* _drop_download = nullptr;
  std::unique_ptr<LayoutRestore> _layout_restore;
  QMenu* _edit_menu = nullptr;
  QMenu* _file_menu = nullptr;
  QMenu* _select_menu = nullptr;
  HistoryCommands* _history_commands = nullptr;
  class FileCommands* _file_commands = nullptr;
  // Where start-up's brushes and patterns go until the popups that show them exist.
  void _install_import_targets();
  std::unique_ptr<class RegistryImportTargets> _import_targets;
};
