#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Recorder/RecorderSource.h"
#include "UI/Recorder/RecorderWriter.h"

class Project;
class QCheckBox;
class QComboBox;
class QDialog;
class QFileDialog;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class AspectRatioContainer;
class ValueSlider;
class ValueSliderV2;

// The time-lapse recorder: while a project is recorded, its snapshots (the blended current frame,
// or a region of a screen or window with the pointer drawn in) go as numbered PNG files into a
// folder of their own; when the recording ends they can become a GIF through two FFmpeg runs.
// One recording per project; only the current project captures.
class RecorderPanel : public QWidget {
  Q_OBJECT

 public:
  enum CaptureMethod { ACTIONS = 0, MOUSE_MOTION = 1, SECONDS = 2 };
  enum RecordType { CANVAS = 0, REGION = 1 };
  enum FFmpegExportBy { FPS_DETERMINES_DURATION = 0, DURATION_DETERMINES_FPS = 1 };

  // Snapshot sides never exceed this; the enlargement factor is lowered to fit.
  static constexpr int MAX_SIDE = 16384;
  // Below this much free space on the folder's volume a recording ends.
  static constexpr qint64 MIN_FREE_BYTES = qint64(512) << 20;

  // One running recording.
  class Recorder : public QObject {
   public:
    Recorder(Project* project, RecorderPanel* panel);
    ~Recorder() override;
    // Re-wires capture_frame to the trigger of the panel's capture method.
    void update_settings();
    void capture_frame();

    Project* project;
    RecorderPanel* recorder_panel;
    int actions_done = -1;
    // Numbers handed out so far; the writer's count says how many are on disk.
    int frames_captured = 0;
    QString save_directory;
    // The files' name, fixed at the start so that a rename cannot split the numbering.
    QString file_stem;
    QImage cursor_image;
    QPoint last_pointer{INT_MAX / 2, INT_MAX / 2};
    QSize start_size;
    RecorderWriter writer;

   private:
    QMetaObject::Connection _trigger;
    QMetaObject::Connection _removed;
  };

  explicit RecorderPanel(QWidget* parent = nullptr, std::shared_ptr<RecorderSource> source = nullptr);
  ~RecorderPanel() override;

  // --- Settings (saved as one dictionary) ---
  int start_after_delay_seconds = 0;
  int capture_method = ACTIONS;
  int action_interval = 1;
  int mouse_displacement = 100;
  double seconds_interval = 1.0;
  int record_type = CANVAS;
  int target_window_idx = 0;
  QRect record_area;
  bool area_follows_mouse = false;
  bool scaling_enabled = true;
  int scale_percent = 100;
  bool should_export_gif = false;
  int export_by = FPS_DETERMINES_DURATION;
  double export_fps = 10.0;
  double export_duretion = 20.0;

  QString chosen_dir() const { return _chosen_dir; }
  // One trailing "/" is removed.
  void set_chosen_dir(const QString& dir);
  QHash<Project*, std::shared_ptr<Recorder>> recorded_projects;
  int _gif_start_frame = 0;
  int _gif_end_frame = -1;
  // The local clock, for the folder names.
  std::function<QTime()> now = [] { return QTime::currentTime(); };

  void initialize_recording();
  void finalize_recording(Project* project = nullptr);
  // False when no GIF was made (nothing to encode, or an encoder run failed).
  bool export_gif(Project* project);
  QVariantMap get_config() const;
  // Every key is checked for its type and range; wrong ones keep the current value.
  void set_config(const QVariantMap& config);
  void save_config();
  void update_config();
  void repopulate_screen_options();
  void update_preview(bool reset_region = false);

  // The two encoder argument lists; nullopt when fewer than one frame would go in.
  struct GifRuns {
    QStringList palette;
    QStringList gif;
    int frame_count = 0;
    QString frame_rate;
  };
  static std::optional<GifRuns> gif_arguments(const QString& folder, const QString& stem, int saved,
                                              int start_frame, int end_frame, int export_by, double fps,
                                              double duration);
  // The canvas snapshot of the main thread: the current frame blended, brought to `start_size`
  // and enlarged by the whole factor of `scale_percent` (when on), sides at most MAX_SIDE.
  static QImage canvas_snapshot(Project* project, QSize start_size, bool scaling, int scale_percent);
  // Brings a snapshot to the start size and enlarges it (nearest neighbour).
  static QImage fit_snapshot(QImage image, QSize start_size, bool scaling, int scale_percent);

  RecorderSource& source() const { return *_source; }
  QList<RecorderSource::Target> targets() const { return _targets; }

  // Controls (the tests drive them).
  QToolButton* start_button = nullptr;
  QLabel* captured_label = nullptr;
  QLineEdit* path_field = nullptr;
  QDialog* options_dialog = nullptr;
  QString icon_name() const { return _icon_name; }

  void _on_start_recording_toggled(bool pressed);
  void _on_settings_pressed();
  void _on_open_folder_pressed();
  void _on_Choose_pressed();
  void _on_path_dialog_dir_selected(const QString& dir);
  void _on_project_switched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A message that the user must see (the shared error dialog shows it).
  void error_reported(const QString& text);

 private:
  void _build_panel();
  void _build_options_dialog();
  void _on_options_dialog_visibility_changed(bool visible);
  void _update_follow_mouse_preview();
  void _setting_changed();
  void _begin_recording();
  void _set_icon(const QString& name);
  void _report(const QString& text);
  QRect _region_for(const QImage& image, QPoint offset) const;
  QWidget* _host_window() const;
  bool _run_encoder(const QStringList& arguments);

  std::shared_ptr<RecorderSource> _source;
  QList<RecorderSource::Target> _targets;
  QString _chosen_dir;
  QString _icon_name;
  QTimer _capture_timer;
  QTimer _preview_timer;
  QTimer _start_delay;
  QRect _last_preview_region;
  QPoint _last_follow_pointer{INT_MAX / 2, INT_MAX / 2};
  QPointer<QFileDialog> _path_dialog;
  QList<QWidget*> _hidden_during_recording;

  // Options dialog controls.
  ValueSlider* _start_delay_slider = nullptr;
  QComboBox* _capture_method_option = nullptr;
  ValueSlider* _action_interval = nullptr;
  ValueSlider* _mouse_distance = nullptr;
  ValueSlider* _seconds_interval = nullptr;
  QComboBox* _record_type_option = nullptr;
  QComboBox* _target_screen = nullptr;
  QWidget* _area_options = nullptr;
  ValueSliderV2* _rect_position = nullptr;
  ValueSliderV2* _rect_size = nullptr;
  QCheckBox* _follow_mouse = nullptr;
  QCheckBox* _scale_output = nullptr;
  ValueSlider* _output_scale = nullptr;
  QLabel* _size_label = nullptr;
  QWidget* _scale_container = nullptr;
  QGroupBox* _encoder_options = nullptr;
  QCheckBox* _export_gif = nullptr;
  QComboBox* _export_by_option = nullptr;
  ValueSlider* _fps_value = nullptr;
  ValueSlider* _seconds_slider = nullptr;
  ValueSlider* _gif_start = nullptr;
  ValueSlider* _gif_end = nullptr;
  QLabel* _preview = nullptr;
  QFormLayout* _options_form = nullptr;
  AspectRatioContainer* _preview_container = nullptr;

  friend class Recorder;
};
