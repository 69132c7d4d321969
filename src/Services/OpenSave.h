#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Project;
class QTimer;

// Opening and saving native project files, the autosave timer with this run's backup folder,
// and the list of recent project files. One object for the whole run; ready() after Global.
class OpenSave : public QObject {
  Q_OBJECT
 public:
  static OpenSave& instance();

  static constexpr int MAX_RECENT_PROJECTS = 5;
  // Folder of the per-run backups; "backups" in the per-user data folder unless set.
  QString BACKUPS_DIRECTORY;
  QString backups_directory() const;

  QString current_session_backup;
  bool had_backups_on_startup = false;
  // Paths, oldest first; mirrored in section "data", key "recent_projects".
  QStringList recent_projects;

  // Start-up: timer, removal of empty backup folders, this run's folder, the folder limit.
  void ready();

  // The open dispatcher as far as it is built: file_loader when installed, else ".kvl" files.
  void handle_loading_file(const QString& path, bool force_import_dialog_on_images = false);
  void handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog = false);
  // PNG, else JPEG, else WebP, else TGA, else BMP; a null image when none accepts the bytes.
  static QImage load_image_from_buffer(const QByteArray& buffer);
  // Hooks for the dispatcher still to come and for tests; kvl_writer replaces save_kvl_file.
  std::function<void(const QString& path, bool force_import_dialog_on_images)> file_loader;
  std::function<void(const QString& path, const QImage& image, bool force_import_dialog)> image_loader;
  std::function<bool(const QString& path, bool autosave, bool include_blended, Project* project)> kvl_writer;

  // False after the error was shown; on failure an existing file stays as it was and the
  // project stays marked changed.
  bool save_kvl_file(const QString& path, bool autosave, bool include_blended = false,
                     Project* project = nullptr);
  void open_kvl_file(const QString& path, bool is_backup = false, bool replace_empty = true);
  // The legacy layout into the current project (empty_project) or a new one; null on failure.
  std::shared_ptr<Project> open_v0_kvl_file(const QString& path, bool empty_project);

  void enforce_backed_sessions_limit();
  void update_autosave();
  void _on_Autosave_timeout();
  void save_project_to_recent_list(const QString& path);

  // The run's folder name for a local start time: year_month_day_hour_minute_second.
  static QString session_folder_name(const QDateTime& start);
  // "(" file name " backup)-" Unix time "-" position, reduced to a safe base name.
  static QString backup_file_name(const QString& file_name, double unix_time, int position);
  QTimer* autosave_timer() const { return _autosave_timer; }

 signals:
  void project_saved();
  // The menu bar rebuilds File > Recent projects from recent_projects (newest first).
  void recent_projects_changed();
  // The File menu's Save and Export item texts.
  void file_menu_texts_changed(const QString& save_text, const QString& export_text);

 private:
  OpenSave() = default;
  void _open_kvl_file(const QString& path, bool is_backup, bool replace_empty);
  std::shared_ptr<Project> _open_v0_kvl_file(const QString& path, bool empty_project);
  // The error dialog for a file that could not be opened, with the reason.
  void _open_failed(const QString& reason);
  void _after_open(const std::shared_ptr<Project>& project, bool reused, const QString& path, bool is_backup);
  void _remember_folder(const QString& path);
  QTimer* _autosave_timer = nullptr;
};
