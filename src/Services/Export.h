#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "Classes/FileFormats.h"
#include "Platform/ImageOps.h"

class Frame;
class Project;
class QEventLoop;
class ZipArchive;

// One output image of an export.
struct ProcessedImage {
  ProcessedImage() = default;
  ProcessedImage(const QImage& image, int frame_index, double duration = 1.0)
      : image(image), frame_index(frame_index), duration(duration) {}
  QImage image;
  // Position in the project's frame list of the frame it shows; 0 for a sprite sheet.
  int frame_index = 0;
  // Seconds; 1.0 for a sprite sheet.
  double duration = 1.0;
};
Q_DECLARE_METATYPE(ProcessedImage)

// The export service: its settings (shared by all projects, kept for the run), the frames and
// layers they choose, the composites and the processed images built from them, the naming of
// the outputs and their writing. Every operation works on the project it is given, never on
// the current one, and composites through DrawingAlgos::blend_layers, the one compositor.
// Every format is written by the exporter FileFormats holds for its id. GIF and animated PNG run on
// the one export worker (gif_export_thread) with their own copy of the images, so the caller goes
// on at once; a new animated export, an extension's exporter and the teardown wait for a running
// one, and the success steps (notification, menu text, remembered folder) come once the file is
// written. Video runs on the main thread until the encoder ends. Everything else: main thread only.
//
// Progress of an animated export, for the export dialog's popup: the signals
// export_progress_popup_toggled(open), export_progress_changed(percent) and
// animated_export_finished(succeeded), all on the main thread; a dialog that has
// toggle_export_progress_popup(bool) and set_export_progress_bar(double) is also called by name.
//
// The export dialog is reached as a plain object: it is asked for
// open_path_validation_alert_popup(int) and open_file_exists_alert_popup(QString) by name and
// answers the overwrite question with its signal resume_export_function(), setting stop_export
// first. Without a dialog the path alert goes to the shared error dialog and nothing is asked.
class Export : public QObject {
  Q_OBJECT

 public:
  enum ExportTab { IMAGE, SPRITESHEET };
  Q_ENUM(ExportTab)
  enum Orientation { COLUMNS, ROWS, TAGS_BY_ROW, TAGS_BY_COLUMN };
  Q_ENUM(Orientation)
  enum ExportFrames { ALL_FRAMES = 0, SELECTED_FRAMES = 1 };
  Q_ENUM(ExportFrames)
  enum ExportLayers { VISIBLE_LAYERS = 0, SELECTED_LAYERS = 1 };
  enum AnimationDirection { FORWARD, BACKWARDS, PING_PONG };
  Q_ENUM(AnimationDirection)
  enum FileFormat { PNG, WEBP, JPEG, EXR, GIF, APNG, MP4, AVI, OGV, MKV, WEBM };
  Q_ENUM(FileFormat)
  static constexpr int CUSTOM_FORMATS_START = WEBM + 1;

  static Export& instance();

  // --- Settings ---
  ExportTab current_tab = IMAGE;
  // ALL_FRAMES, SELECTED_FRAMES, or 2 + the index of a tag.
  int frame_current_tag = ALL_FRAMES;
  // VISIBLE_LAYERS, SELECTED_LAYERS, or 2 + the index of a layer.
  int export_layers = VISIBLE_LAYERS;
  AnimationDirection direction = FORWARD;
  bool split_layers = false;
  bool sheet_layers_as_separate_files = false;
  bool trim_images = false;
  bool erase_unselected_area = false;
  Orientation orientation = COLUMNS;
  int lines_count = 1;
  int number_of_frames = 1;
  // Whole percentage.
  int resize = 100;
  ImageOps::Interpolation interpolation = ImageOps::Interpolation::NEAREST;
  double save_quality = 0.75;
  bool export_json = false;
  bool include_tag_in_filename = false;
  bool new_dir_for_each_frame_tag = false;
  int number_of_digits = 4;
  QString separator_character = QStringLiteral("_");
  bool stop_export = false;

  // --- Run-time state ---
  // Each chosen frame's composite, once per frame.
  QHash<const Frame*, QImage> blended_frames;
  // The last build; the dialog's preview shares it. Never scaled: scaling works on copies.
  QList<ProcessedImage> processed_images;

  // --- Registries ---
  // The formats the dialog offers on each tab.
  QList<int> image_exports;
  QList<int> spritesheet_exports;
  QList<int> animated_formats;
  QList<int> ffmpeg_formats;
  // Name to id of the formats extensions registered, and id to [exporter object, extension].
  QMap<QString, int> custom_file_formats;
  QMap<int, QPair<QPointer<QObject>, QString>> custom_exporter_generators;

  // --- The engine ---
  // Composites the chosen frames, builds the processed images and writes them without asking
  // about existing files; false (reported) on failure.
  bool external_export(Project* project);
  // Composites what is missing in blended_frames, then builds the images of the current tab.
  void process_data(Project* project);
  void cache_blended_frames(Project* project);
  void process_animation(Project* project);
  void process_spritesheet(Project* project);
  int frames_divided_by_spritesheet_lines() const;
  // The frames to export in order; a ping-pong repeats frames.
  QList<std::shared_ptr<Frame>> _calculate_frames(Project* project);
  // Draws the composite of one frame for the current layer choice onto `image` at `origin`.
  void _blend_layers(QImage& image, const Frame* frame, QPoint origin, Project* project);

  // --- The animated export worker ---
  // Percent per written frame, and the running value.
  double export_progress_fraction = 0.0;
  double export_progress = 0.0;
  // The one worker: watches the run of the animated exporter on the thread pool.
  QFutureWatcher<std::pair<bool, QString>> gif_export_thread;
  bool is_animated_export_running() const { return _animated.has_value(); }
  // Blocks until a running animated export has ended and its result is handled (reported, the
  // success steps done); its result, or true when none was running.
  bool wait_for_animated_export();
  // Writes one animated file with `writer` on the worker, after a running export has ended: the
  // popup opens, the bar moves once per frame, and when the file is written the popup closes and
  // the success steps follow (with `bookkeeping`), or the failure is reported. Returns at once.
  void export_animated(ExportJob job, std::shared_ptr<FileExporter> writer, QObject* export_dialog,
                       bool content_uri = false, bool bookkeeping = true);
  // Whether the encoder program of ffmpeg_path answers "-version" with exit code 0.
  bool is_ffmpeg_installed() const;

  // --- The outputs ---
  // Checks the folder and the name, makes the paths, asks about existing files (unless
  // ignore_overwrites) and writes processed_images; true when written or handed over.
  bool export_processed_images(bool ignore_overwrites, QObject* export_dialog, Project* project);
  int add_custom_file_format(const QString& format_name, const QString& extension,
                             QObject* exporter_generator, int tab, bool is_animated);
  void remove_custom_file_format(int id);
  QString file_format_string(int id) const;
  QString file_format_description(int id) const;
  // With or without the leading "."; ignores case; built-in formats first, then the registered
  // ones; PNG when nothing matches.
  static int get_file_format_from_extension(const QString& extension);
  bool is_single_file_format(const Project* project) const;
  bool is_using_ffmpeg(int format) const { return ffmpeg_formats.contains(format); }
  QString _create_export_path(bool multifile, Project* project, int frame = 0, int layer = -1,
                              int actual_frame_index = 0) const;
  // [tag name, tag from] of the first tag holding the frame (from 0), or empty.
  QVariantList _get_processed_image_tag_name_and_start_id(const Project* project,
                                                          int processed_image_id) const;
  // Copies of processed_images at the resize percentage; the shared list stays as it is.
  QList<ProcessedImage> _scale_processed_images() const;

  // ".png", ".webp", ... in FileFormat order.
  static const QStringList& file_format_extensions();
  static QString direction_name(AnimationDirection direction);
  // A file name the system accepts: not empty, no blank at either end, not dots alone, no NUL and
  // none of :/\?*"|%<>.
  static bool is_valid_file_name(const QString& name);
  // A separator of name parts that cannot reach another folder: no "/", backslash, NUL or "..".
  static bool is_valid_separator(const QString& separator);

  // Back to the defaults (tests, and a new run of the command line); registries stay.
  void reset_settings();

 signals:
  // The File menu's Export item after a successful export: "Export name.png" or "Overwrite ...".
  void export_menu_text_changed(const QString& text);
  // The progress popup of an animated export opens (true) or closes (false).
  void export_progress_popup_toggled(bool open);
  // 0 to 100, once per written frame.
  void export_progress_changed(double percent);
  // An animated export ended; failures are already reported.
  void animated_export_finished(bool succeeded);
  // From the worker: one frame of run `run` is written (queued to the main thread).
  void _frame_written(int run);

 private slots:
  void _on_resume_export();
  void _on_frame_written(int run);
  void _finish_animated_export();

 private:
  Export();
  ~Export() override;
  // The single layer of export_layers (after checking it), else null.
  int _single_layer_index(Project* project);
  // The cel of a layer after its effects; group and audio cels give a transparent canvas.
  QImage _layer_image(Project* project, int frame_index, int layer_index) const;
  // The composite stored in the project's file for a frame, when the file is still the one the
  // project last saved or opened and the entry holds exactly the canvas' bytes; else null.
  QImage _saved_composite(Project* project, int frame_index);
  // _blend_layers without the stored composites: reads the project and the settings only, so
  // different frames may be composited at the same time (see cache_blended_frames).
  void _blend_frame_layers(QImage& image, int frame_index, QPoint origin, Project* project) const;
  void _path_alert(QObject* dialog, int path_or_name);
  // Whether `path` names a file inside `folder` itself or one of its subfolders.
  static bool _is_inside_folder(const QString& path, const QString& folder);
  bool _ask_overwrite(QObject* dialog, const QStringList& existing);
  bool _write_json(Project* project, QString* error);
  // Adds one frame's step to the progress and shows it.
  void _increase_export_progress(QObject* export_dialog);
  void _toggle_progress_popup(QObject* export_dialog, bool open);
  // Step 10: notification, was_exported, menu text, remembered folder.
  void _export_succeeded(Project* project, const QStringList& paths, bool content_uri);

  // The animated export in flight.
  struct AnimatedRun {
    int run = 0;
    QPointer<Project> project;
    QPointer<QObject> export_dialog;
    QStringList paths;
    bool content_uri = false;
    // Extension formats get no success steps.
    bool bookkeeping = true;
    // Frames the worker has written, and those the bar shows.
    std::shared_ptr<std::atomic<int>> written;
    int shown = 0;
  };
  // Moves the bar up to the frames written so far.
  void _catch_up_progress();
  std::optional<AnimatedRun> _animated;
  int _run_counter = 0;
  bool _last_animated_result = true;

  // The overwrite question waits here for resume_export_function.
  QEventLoop* _resume_loop = nullptr;
  bool _resumed = false;
  // The project file opened during one compositing pass.
  std::unique_ptr<ZipArchive> _saved_archive;
  Project* _saved_archive_project = nullptr;
};
