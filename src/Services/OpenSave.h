#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "Classes/FileFormats.h"
#include "Services/Model/OpenSaveReaders.h"

class Project;
class QFont;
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

  // --- The open dispatcher ---
  // Folder where opened shader files are copied; "shaders" in the per-user data folder unless set.
  QString SHADERS_DIRECTORY;
  QString shaders_directory() const;
  static inline const QStringList FONT_FILE_EXTENSIONS{"ttf", "otf", "woff", "woff2",
                                                       "pfb", "pfm", "fnt",  "font"};
  // The built-in import options, ids 0 to 10; extension options take ids from 11.
  enum ImageImportOptions {
    NEW_TAB,
    SPRITESHEET_TAB,
    SPRITESHEET_LAYER,
    NEW_FRAME,
    REPLACE_CEL,
    NEW_LAYER,
    NEW_REFERENCE_IMAGE,
    PALETTE,
    BRUSH,
    PATTERN,
    TILESET,
  };
  static inline const QStringList BUILT_IN_IMPORT_NAMES{
      "NEW_TAB",   "SPRITESHEET_TAB",     "SPRITESHEET_LAYER", "NEW_FRAME", "REPLACE_CEL",
      "NEW_LAYER", "NEW_REFERENCE_IMAGE", "PALETTE",           "BRUSH",     "PATTERN",
      "TILESET"};
  // The import preview dialogs open now, oldest first; they remove themselves when they close.
  QList<QPointer<QObject>> preview_dialogs;
  int last_dialog_option = 0;
  // Extension import options in the order registered: name -> id, and id -> scene.
  QList<QPair<QString, int>> custom_import_names;
  QMap<int, QVariant> custom_importer_scenes;

  // Seams to later subsystems, each optional. The import preview dialog: without it an image
  // that would go to the dialog opens as a new project.
  std::function<void(const QString& path, const QImage& image)> show_import_dialog;
  // The extension manager's install_extension; without it a package is only reported.
  std::function<void(const QString& path)> install_extension;
  // The reference images of the canvas: from a path, or from a decoded image (browser build).
  std::function<bool(const QString& path)> add_reference_image_from_path;
  std::function<bool(const QImage& image)> add_reference_image_from_image;

  // Every source of a file ends here: the readers of FileFormats for the extension (latest
  // first), else the fallback readers (the still-image loader), else "Can't load file". False when
  // no reader took the file or the one that did could not open it.
  bool handle_loading_file(const QString& path, bool force_import_dialog_on_images = false);
  // Opens a decoded image as a new project when the only project is untouched (and no dialog is
  // forced), else shows the import preview dialog.
  void handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog = false);
  // PNG, else JPEG, else WebP, else TGA, else BMP; a null image when none accepts the bytes.
  static QImage load_image_from_buffer(const QByteArray& buffer);
  // The id given to the option; the name is made unique with "_1", "_2"...
  int add_import_option(const QString& import_name, const QVariant& import_scene);
  void remove_import_option(int id);
  // The readers of the dispatcher's table and the image reader of new projects, once a run.
  void register_formats();

  // --- Image imports (the operations of ImageImporter, into the session) ---
  void open_image_as_new_tab(const QString& path, const QImage& image);
  void open_image_as_spritesheet_tab(const QString& path, const QImage& image, int horiz, int vert,
                                     bool detect_empty = true);
  void open_image_as_spritesheet_tab_smart(const QString& path, const QImage& image,
                                           const QList<QRect>& sliced_rects, QSize frame_size);
  void open_image_as_spritesheet_layer(const QString& path, const QImage& image, const QString& file_name,
                                       int horizontal, int vertical, int start_frame,
                                       bool detect_empty = true);
  void open_image_as_spritesheet_layer_smart(const QString& path, const QImage& image,
                                             const QString& file_name, const QList<QRect>& sliced_rects,
                                             int start_frame, QSize frame_size);
  void open_image_at_cel(const QImage& image, int layer_index = 0, int frame_index = 0);
  void open_image_as_new_frame(const QImage& image, int layer_index = 0, Project* project = nullptr,
                               bool undo = true);
  void open_image_as_new_layer(const QImage& image, const QString& file_name, int frame_index = 0);
  void import_reference_image_from_path(const QString& path);
  void import_reference_image_from_image(const QImage& image);
  // A freshly built project becomes the current tab, with the source's folder and name as its
  // export target; an untouched project it replaces is closed.
  void set_new_imported_tab(const std::shared_ptr<Project>& project, const QString& path);

  // --- Other openers ---
  // What the animated-PNG reader of the fallback chain answers: not ours (any still PNG, anything
  // else: the chain goes on), or ours with the frames, or ours with a text for the console: why
  // nothing opens, or what a damaged file lost of the frames it kept.
  struct AimgAnswer {
    bool is_animated_png = false;
    QList<OpenSaveReaders::AnimationFrame> frames;
    QString error;
  };
  static AimgAnswer read_animated_png(const QString& path);
  // A new project of animated-PNG frames through set_new_imported_tab; false (with a console line)
  // when the frames make none.
  bool handle_loading_aimg(const QString& path, const QList<OpenSaveReaders::AnimationFrame>& frames);
  // New projects in new tabs; false when the file gives none (the reason on the console).
  bool open_gif_file(const QString& path);
  // A video through the external encoder: its frames as a new project, its sound track as an
  // audio layer. False when the encoder is missing or gives no frame, when the stream is past the
  // readers' bounds, and when the user cancelled (then last_video_cancelled()).
  bool handle_loading_video(const QString& path);
  bool last_video_cancelled() const { return _last_video_cancelled; }
  bool open_ora_file(const QString& path);
  bool open_piskel_file(const QString& path);
  // A sound into the current project's first empty audio layer, else into a new one ("Add Layer").
  void open_audio_file(const QString& path);
  // The font of an outline font file; nullopt when its data is empty (bitmap fonts have none here).
  std::optional<QFont> open_font_file(const QString& path);

  // Written by the ".kvl" writer of FileFormats. False after the error was shown; on failure an
  // existing file stays as it was and the project stays marked changed.
  bool save_kvl_file(const QString& path, bool autosave, bool include_blended = false,
                     Project* project = nullptr);
  void open_kvl_file(const QString& path, bool is_backup = false, bool replace_empty = true);
  // Off while opening files that must not enter the recent list or the last-project path.
  bool record_opens = true;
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
  // Before a project is written, so that edits still waiting reach its records.
  void about_to_save(Project* project);
  void project_saved();
  void reference_image_imported();
  void shader_copied(const QString& file_path);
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
  // Appends a freshly read project, selects its tab and fits the view.
  void _open_new_project(const std::shared_ptr<Project>& project);
  void _after_open(const std::shared_ptr<Project>& project, bool reused, const QString& path, bool is_backup);
  void _remember_folder(const QString& path);
  // Closes a project that a new one replaces (the untouched tab).
  void _close_project(const std::shared_ptr<Project>& project);
  void _copy_into(const QString& source, const QString& folder, QString* copied);
  QTimer* _autosave_timer = nullptr;
  bool _formats_registered = false;
  bool _last_video_cancelled = false;
};
