#pragma once

#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>

#include "Platform/Color.h"

class BaseLayer;
class CelTileMap;
class LayerTileMap;
class PropertyEdit;
class Project;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValueSlider;
class ValueSliderV2;
class QVector2D;
namespace widgets {
class ColorPickerButton;
}

// Properties of one or several layers at once; every change applies as the control changes,
// to every listed layer, and (except the two audio settings) as one named undo action.
class LayerProperties : public QDialog {
  Q_OBJECT
 public:
  explicit LayerProperties(QWidget* parent = nullptr);

  // Ascending layer indices; the first is the one whose values the controls show. Emptied when
  // the dialog hides.
  QList<int> layer_indices;

  void _fill_blend_modes_option_button();
  void _on_name_line_edit_text_changed(const QString& text);
  void _on_opacity_slider_value_changed(double value);
  void _on_blend_mode_option_button_item_selected(int index);
  void _on_onion_ignore_button_toggled(bool on);
  void _on_user_data_text_edit_text_changed();
  void _on_ui_color_picker_button_color_changed(const Color& color);
  void _on_play_at_frame_slider_value_changed(double value);
  // The chosen sound file; a file that is not WAV or MP3 or cannot be read changes nothing.
  void _on_audio_file_dialog_file_selected(const QString& path);
  void _on_tileset_option_button_item_selected(int index);
  // Turning it on asks first; the switch stays off until the change is confirmed.
  void _on_place_only_mode_check_button_toggled(bool on);
  void _on_place_only_confirmation_dialog_confirmed();
  void _on_tile_size_slider_value_changed(const QVector2D& value);
  void _on_tile_shape_option_button_item_selected(int index);
  void _on_tile_layout_option_button_item_selected(int index);
  void _on_tile_offset_axis_button_item_selected(int index);

  QLineEdit* name_line_edit = nullptr;
  ValueSlider* opacity_slider = nullptr;
  QComboBox* blend_mode_option_button = nullptr;
  QCheckBox* onion_ignore_button = nullptr;
  QPlainTextEdit* user_data_text_edit = nullptr;
  widgets::ColorPickerButton* ui_color_picker_button = nullptr;
  ValueSlider* play_at_frame_slider = nullptr;
  QPushButton* audio_file_button = nullptr;
  QFileDialog* audio_file_dialog = nullptr;
  QComboBox* tileset_option_button = nullptr;
  QCheckBox* place_only_mode_check_button = nullptr;
  ValueSliderV2* tile_size_slider = nullptr;
  QComboBox* tile_shape_option_button = nullptr;
  QComboBox* tile_layout_option_button = nullptr;
  QComboBox* tile_offset_axis_button = nullptr;
  QDialog* place_only_confirmation_dialog = nullptr;
  QWidget* visual_layers = nullptr;
  QWidget* tilemap_layers = nullptr;
  QWidget* audio_layers = nullptr;
  QWidget* tilemap_layers_place_only = nullptr;

 signals:
  void layer_property_changed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  using Layers = QList<std::shared_ptr<BaseLayer>>;
  // The listed layers still in the project, resolved when the dialog opened.
  Layers _live_layers() const;
  // A slider drag or typing merges into the step before it over the same layers.
  static void _merge_over(PropertyEdit& edit, const Layers& layers);
  void _add_signal_steps(PropertyEdit& edit, bool undo_side);
  // The tile grid of a tilemap layer or cel, changed one field at a time.
  struct TileGeometry {
    QSize size;
    int shape = 0;
    int layout = 0;
    int offset_axis = 0;
  };
  using TilemapLayers = QList<std::shared_ptr<LayerTileMap>>;
  TilemapLayers _live_tilemap_layers() const;
  static QList<std::shared_ptr<CelTileMap>> _cels_of(const Project& project, const LayerTileMap& layer);
  void _change_tile_geometry(const std::function<void(TileGeometry&)>& change);
  void _fill_tilemap_controls(const LayerTileMap* layer);
  std::weak_ptr<Project> _project;
  QList<std::weak_ptr<BaseLayer>> _layers;
  bool _filling = false;
};
