#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class BaseLayer;
class Project;
class QComboBox;
class QLineEdit;
class ValueSliderV2;

// Adds a tilemap layer on a new tileset or on one of the project's tilesets.
class NewTileMapLayerDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewTileMapLayerDialog(QWidget* parent = nullptr);

  // The project the layer goes to (read when the dialog appears and on confirmation).
  Project* project = nullptr;
  // The timeline's "Add Layer" edit.
  std::function<void(const std::shared_ptr<BaseLayer>&, Project*)> add_layer;

  QLineEdit* name_line_edit = nullptr;
  QComboBox* tileset_option_button = nullptr;
  QLineEdit* tileset_name_line_edit = nullptr;
  ValueSliderV2* tile_size_slider = nullptr;
  QComboBox* tile_shape_option_button = nullptr;
  QComboBox* tile_offset_axis_button = nullptr;

  void _on_tileset_option_button_item_selected(int index);
  void _on_confirmed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
};
