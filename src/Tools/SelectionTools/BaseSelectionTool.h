#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

#include "Classes/SelectionInterface.h"
#include "Tools/BaseTool.h"
#include "Tools/SelectionTools/SelectionMaskOps.h"

class QComboBox;
class QPushButton;
class ValueSlider;
class ValueSliderV2;
class SelectionMap;
class TileMapCelInterface;

// The base of the selection tools. A press inside the selection moves it (or, with the copy
// action held, a copy of its pixels); any other press selects, and the tool builds the new shape
// in apply_selection, combined with the selection of the press by the mode. Every completed
// selection is one "Select" through the selection interface. The panel hosts the live
// transform's sliders, algorithm and confirm/cancel buttons.
class BaseSelectionTool : public BaseTool {
  Q_OBJECT
 public:
  enum Mode { DEFAULT = 0, ADD = 1, SUBTRACT = 2, INTERSECT = 3 };

  explicit BaseSelectionTool(QWidget* parent = nullptr);

  SelectionUndoRecord undo_data;
  bool _move = false;
  QPoint _start_pos;
  QPoint _offset;
  bool _ongoing_selection = false;
  int _mode_selected = DEFAULT;
  bool _add = false;
  bool _subtract = false;
  bool _intersect = false;
  bool _transformation_status_changed = false;
  bool _skip_slider_logic = false;
  // The press hit the selection on a layer that cannot be drawn: press, drag and release do nothing.
  bool _refused = false;

  void setup() override;
  void set_confirm_buttons_visibility();
  void refresh_options();
  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void set_spinbox_values();

  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  // The mode merge; every tool calls it first.
  virtual void apply_selection(QPoint pos);

  QList<std::shared_ptr<BaseCel>> _get_selected_draw_unlocked_cels() const;
  void _on_confirm_button_pressed();
  void _on_cancel_button_pressed();
  void _on_modes_item_selected(int index);
  void _on_algorithm_item_selected(int index);
  void _set_cursor_text(const QRect& rect);
  void _on_position_value_changed(QPointF value);
  void _on_size_value_changed(QPointF value);
  void _on_rotation_value_changed(double degrees);
  void _on_shear_value_changed(double degrees);

  QComboBox* algorithm_option() const { return _algorithm_option; }
  QComboBox* mode_option() const { return _mode_option; }
  ValueSliderV2* position_slider() const { return _position_slider; }
  ValueSliderV2* size_slider() const { return _size_slider; }
  ValueSlider* rotation_slider() const { return _rotation_slider; }
  ValueSlider* shear_slider() const { return _shear_slider; }
  QPushButton* confirm_button() const { return _confirm_button; }
  QPushButton* cancel_button() const { return _cancel_button; }

 protected:
  static SelectionInterface* selection();
  // `exact`: the held modifiers must be exactly the binding's (the mode and quick-copy actions).
  static bool _held(const char* action, bool exact = false);
  // How the new shape combines, after the mode merge. `subtract_first` is the tool's precedence
  // when both subtract and intersect are held.
  selection_ops::Combine _combine(bool subtract_first) const;
  SelectionInterface::SelectionOperation _operation(bool subtract_first) const;
  bool _replacing() const { return !_add && !_subtract && !_intersect; }
  // --- Tiles ---
  // While tiles are being placed, the selected draw cels that are tilemap cels (the current one
  // first); empty otherwise. Cels take part through their tilemap interface alone.
  QList<TileMapCelInterface*> _placing_tiles_cels() const;
  // The pixel position (cell coordinates times the tile size) of the cell under a canvas pixel.
  static QPoint _cell_position_at(const TileMapCelInterface& cel, QPoint canvas_pixel);
  // The cell's rectangle at cell_position plus the cel's offset, written in the writer's way.
  static void select_tilemap_cell(const TileMapCelInterface& cel, QPoint cell_position,
                                  selection_ops::MaskWriter& writer, QPoint selection_offset);
  // The panel's tool-specific controls go between the mode option and the transform controls.
  void _add_option_widget(QWidget* widget);
  // A shape's preview: its points and their mirror copies in white over the project's size, x
  // flipped in mirror view. Null without a project or points.
  QImage _points_preview(const QList<QPoint>& points) const;
  // Shows an image as the canvas's preview sprite at the origin (a null image clears it).
  static void _show_canvas_preview(const QImage& image);
  // Writes a stroke of canvas points into the project's mask.
  using StrokeWriter =
      std::function<void(const QList<QPoint>& points, Project& project, const SelectionMap& previous)>;
  // After the mode merge, the end of a stroke tool's selection: `write` of the points and of each
  // mirror copy, combined with the mask of the press (cleared first for intersect), then one
  // "Select". Fewer than `min_points` points clear the selection in every mode instead.
  void _commit_stroke(const QList<QPoint>& points, qsizetype min_points, const StrokeWriter& write);

 private:
  void _build_panel();
  int _insert_at = 0;
  QMetaObject::Connection _project_watch;
  QComboBox* _algorithm_option = nullptr;
  QComboBox* _mode_option = nullptr;
  ValueSliderV2* _position_slider = nullptr;
  ValueSliderV2* _size_slider = nullptr;
  ValueSlider* _rotation_slider = nullptr;
  ValueSlider* _shear_slider = nullptr;
  QPushButton* _confirm_button = nullptr;
  QPushButton* _cancel_button = nullptr;
};
