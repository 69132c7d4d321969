#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

#include "Platform/SpriteSheetSlicer.h"
#include "Services/OpenSave.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class RowColumnLines;
class SmartSlicePreview;
class ValueSlider;
class ValueSliderV2;

// What an extension registers as the scene of its import option: a maker of one scene per dialog.
using ImportSceneFactory = std::function<QWidget*()>;
Q_DECLARE_METATYPE(ImportSceneFactory)

// Asks what an opened image becomes (a new project, a sprite sheet, a frame, a cel, a layer, a
// reference image, a palette, a brush, a pattern, a tileset or an extension's option), with a
// preview of how it will be cut. One dialog per image; several open at once can share their
// settings through ApplyAll. It lives until it closes; only the last option chosen carries over.
class ImportPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  using ImageImportOptions = OpenSave::ImageImportOptions;
  enum BrushTypes { FILE, PROJECT, RANDOM };
  Q_ENUM(BrushTypes)

  explicit ImportPreviewDialog(QWidget* parent = nullptr);
  ~ImportPreviewDialog() override;

  // What handle_loading_image does for an image that goes to a dialog: one dialog under the
  // main window, with a scene per extension option, shown centred, the window dimmed.
  static ImportPreviewDialog* open_for(const QString& path, const QImage& image, QWidget* main_window);
  // Imports a tileset (path, image, rects, frame size when sliced automatically, else columns and
  // rows; tile shape; offset axis; include-empty) into the current project; tests may replace it.
  // Unset, the option imports nothing.
  struct TilesetRequest {
    QString path;
    QImage image;
    bool smart = false;
    QList<QRect> rects;
    QSize frame_size;
    int columns = 1, rows = 1;
    int tile_shape = 0, tile_offset_axis = 0;
    bool include_empty = true;
  };
  static std::function<void(const TilesetRequest&)> tileset_importer;

  // --- Fields ---
  QString path;
  QImage image;
  int current_import_option = OpenSave::NEW_TAB;
  bool smart_slice = false;
  bool recycle_last_slice_result = false;
  std::optional<SpriteSheetSlicer::Result> sliced_rects;
  int spritesheet_horizontal = 1;
  int spritesheet_vertical = 1;
  int tile_shape = 0;
  int tile_offset_axis = 0;
  BrushTypes brush_type = FILE;
  bool opened_once = false;
  bool is_main = false;
  bool hiding = false;
  QMap<int, QPointer<QWidget>> custom_importers;

  // --- Controls by their names ---
  QWidget* aspect_box = nullptr;
  QWidget* picture = nullptr;
  RowColumnLines* row_column_lines = nullptr;
  SmartSlicePreview* smart_slice_preview = nullptr;
  QComboBox* import_option = nullptr;
  QCheckBox* apply_all = nullptr;
  QLabel* image_size_label = nullptr;
  QLabel* frame_size_label = nullptr;
  QWidget* options_area = nullptr;
  QWidget* import_options = nullptr;
  QWidget* spritesheet_options = nullptr;
  QCheckBox* smart_slice_toggle = nullptr;
  QCheckBox* include_empty_area = nullptr;
  QWidget* manual = nullptr;
  ValueSliderV2* frames_divider = nullptr;
  QComboBox* frame_size_option_button = nullptr;
  QWidget* smart = nullptr;
  ValueSlider* threshold = nullptr;
  ValueSlider* merge_dist = nullptr;
  QPushButton* slice_button = nullptr;
  QWidget* tileset_options = nullptr;
  QComboBox* tile_shape_option_button = nullptr;
  QComboBox* tile_offset_axis_button = nullptr;
  QWidget* at_frame = nullptr;
  QSpinBox* at_frame_spinbox = nullptr;
  QWidget* at_layer = nullptr;
  QComboBox* at_layer_option = nullptr;
  QWidget* new_brush_options = nullptr;
  QComboBox* brush_type_option = nullptr;
  QWidget* brush_name = nullptr;
  QLineEdit* brush_name_line_edit = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;

  // --- Operations ---
  void synchronize();
  void obtain_sliced_data();
  void slice_preview();
  void setup_smart_slice(bool enabled);
  void spritesheet_frame_value_changed();
  void add_brush();
  void add_pattern();
  // A file name not yet taken in `folder` of the home data folder: "name", "name (2)", ...
  static QString file_name_replace(const QString& file_name, const QString& folder);

  // --- Handlers ---
  void _on_first_showing();
  // By option id.
  void _on_import_option_chosen(int id);
  void _on_apply_all_toggled(bool pressed);
  void _on_smart_slice_toggled(bool on);
  void _on_threshold_changed();
  void _on_merge_dist_changed();
  void _on_slice_pressed();
  void _on_divider_changed(double columns, double rows);
  void _on_preset_chosen(int index);
  void _on_tile_shape_chosen(int index);
  void _on_tile_offset_axis_chosen(int index);
  void _on_brush_type_chosen(int index);
  void _on_ok();
  void _on_cancel();
  // Performs the chosen option's import with this dialog's image.
  void _import();
  // Clears the overlays and shows them again after the next drawn frame.
  void redraw_overlays();
  // Whether OK can run: the options that write into a pixel layer need one.
  bool can_import() const;
  QStringList frame_size_presets() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QList<ImportPreviewDialog*> _open_dialogs();
  void _hide_quietly();
  void _show_at(QRect geometry);
  void _close_handling();
  void _rebuild_layer_list();
  void _layout_picture();
  void _update_ok();
  QString _layer_name() const;
  bool _quiet_hide = false;
  // The frame count AtFrameSpinbox was last limited to.
  int _frame_maximum = 1;
  quint64 _redraw_generation = 0;
};
