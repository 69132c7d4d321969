#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "Services/Export.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTimer;
class ValueSlider;
class Project;

Q_DECLARE_METATYPE(QList<ProcessedImage>*)

// The Export window. Every option writes the matching setting of Export at once, so the next
// export (also a re-export from the menu) uses it. It hosts the alerts and the progress popup
// that Export calls by name while it writes.
class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExportDialog(QWidget* parent = nullptr);
  ~ExportDialog() override;

  // Whether the external encoder runs; checked once per rebuild of the format list. By default
  // the `ffmpeg_path` program is run with "-version" and must exit with 0.
  static std::function<bool()> encoder_check;
  static bool default_encoder_check();

  // The opening steps, then the dialog is shown centred over its parent and the window dimmed.
  void popup();
  void show_tab();

  // --- Called by Export while it writes ---
  Q_INVOKABLE void open_path_validation_alert_popup(int path_or_name = -1);
  Q_INVOKABLE void open_file_exists_alert_popup(const QString& text);
  Q_INVOKABLE void toggle_export_progress_popup(bool open);
  Q_INVOKABLE void set_export_progress_bar(double value);

  // The list shown in the preview: the very list Export exports.
  QList<ProcessedImage>* _preview_images = nullptr;
  QList<QImage> preview_frames;
  int preview_current_frame = 0;

  // Controls by their names.
  QTabBar* tab_bar = nullptr;
  QWidget* transparent_checker = nullptr;
  QWidget* previews = nullptr;
  QComboBox* orientation = nullptr;
  QSpinBox* lines_count = nullptr;
  QLabel* lines_count_label = nullptr;
  QCheckBox* layers_as_separate_files = nullptr;
  QComboBox* frames = nullptr;
  QComboBox* layers = nullptr;
  QComboBox* direction = nullptr;
  ValueSlider* resize_slider = nullptr;
  QLabel* dimension_label = nullptr;
  QLabel* directory_path_label = nullptr;
  QLineEdit* path_line_edit = nullptr;
  QPushButton* path_button = nullptr;
  QComboBox* file_format = nullptr;
  QComboBox* interpolation = nullptr;
  QLabel* quality_label = nullptr;
  ValueSlider* quality = nullptr;
  QCheckBox* export_json = nullptr;
  QCheckBox* split_layers = nullptr;
  QCheckBox* include_tag_in_filename = nullptr;
  QCheckBox* new_dir_for_each_frame_tag = nullptr;
  QCheckBox* trim_images = nullptr;
  QCheckBox* clip_to_selection = nullptr;
  QLineEdit* separator_character = nullptr;
  QDialog* file_exists_alert = nullptr;
  QLabel* file_exists_label = nullptr;
  QMessageBox* path_validation_alert = nullptr;
  QFileDialog* path_dialog = nullptr;
  QDialog* export_progress_bar = nullptr;
  QProgressBar* progress_bar = nullptr;
  QTimer* frame_timer = nullptr;
  QPushButton* export_button = nullptr;

  // The controls of a group ("ExportImageOptions", "ExportSpritesheetOptions",
  // "ExportMultipleFilesOptions", "ExportMultipleFilesEditableOptions", "NotHTML5", "NotAndroid").
  QList<QWidget*> group(const QString& name) const { return _groups.value(name); }

  // The handlers, each as its control runs it.
  void _on_tab_clicked(int tab);
  void _on_orientation_chosen(int index);
  void _on_lines_count_changed(int value);
  void _on_direction_chosen(int index);
  void _on_resize_changed(double value);
  void _on_quality_changed(double value);
  void _on_interpolation_chosen(int index);
  void _on_split_layers_toggled(bool on);
  void _on_layers_as_separate_files_toggled(bool on);
  void _on_trim_images_toggled(bool on);
  void _on_clip_to_selection_toggled(bool on);
  void _on_frames_chosen(int index);
  void _on_layers_chosen(int index);
  void _on_path_button_pressed();
  void _on_path_dialog_file_selected(const QString& path);
  void _on_file_format_chosen(int index);
  void _on_export_pressed();
  void _on_file_exists_confirmed();
  void _on_file_exists_cancelled();
  // Applying a path typed, chosen in the path dialog or made by a format change.
  void apply_path(const QString& text);
  void set_preview();
  void set_dimensions_label();
  // The animated preview's timer ran out: the next image, for its own duration.
  void _on_frame_timer_timeout();

 signals:
  // The overwrite alert was answered; Export reads stop_export.
  void resume_export_function();
  // Before the preview is rebuilt: "exporter_id", "export_tab" and "preview_images" (a
  // QList<ProcessedImage>* to the list that is shown and exported; listeners may change it).
  void about_to_preview(const QVariantMap& dictionary);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  Project* _project() const;
  void _add_to_groups(QWidget* widget, const QStringList& groups);
  void _rebuild_file_formats();
  void _rebuild_frames_and_layers();
  void _update_layout_controls();
  void _update_multiple_files_groups();
  void _clear_previews();
  QPointer<QLabel> _animated_picture;
  QHash<QString, QList<QWidget*>> _groups;
  bool _answered = false;
};
