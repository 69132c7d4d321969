#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "Classes/FileFormats.h"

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

  // The open dispatcher as far as it is built: the readers FileFormats holds for the file's
  // extension, latest first, until one takes the file.
  void handle_loading_file(const QString& path, bool force_import_dialog_on_images = false);
  // The image readers of FileFormats, latest first; the first project made opens in a new tab.
  void handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog = false);
  // PNG, else JPEG, else WebP, else TGA, else BMP; a null image when none accepts the bytes.
  static QImage load_image_from_buffer(const QByteArray& buffer);

  // Written by the ".kvl" writer of FileFormats. False after the error was shown; on failure an
  // existing file stays as it was and the project stays marked changed.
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
  // What a reader gave, into the session: a project into a tab (replacing `reused` when it is
  // that project), an image to the image routing, a failure to the error dialog.
  void _open_read_result(const ReadResult& result, const std::shared_ptr<Project>& reused,
                         const QString& path, bool is_backup, bool force_import_dialog_on_images);
  void _open_in_tab(const std::shared_ptr<Project>& project, bool reused);
  void _after_open(const std::shared_ptr<Project>& project, bool reused, const QString& path, bool is_backup);
  void _remember_folder(const QString& path);
  QTimer* _autosave_timer = nullptr;
};
