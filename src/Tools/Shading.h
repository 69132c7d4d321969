#pragma once

#include <QMetaObject>
#include <QPoint>
#include <memory>

#include "Tools/BaseDrawTool.h"

class LightenDarkenOp;
class Palette;
class QComboBox;
class QHBoxLayout;
class QLabel;
class ValueSlider;
class QSpinBox;

// Lightens or darkens the pixels it passes over: by an amount, by a hue shift, or by stepping
// along a run of palette swatches. Strokes behave as the eraser's.
class Shading : public BaseDrawTool {
  Q_OBJECT
 public:
  enum ShadingMode { SIMPLE = 0, HUE_SHIFTING = 1, COLOR_REPLACE = 2 };
  enum LightenDarken { LIGHTEN = 0, DARKEN = 1 };

  explicit Shading(QWidget* parent = nullptr);
  ~Shading() override;

  int _shading_mode = SIMPLE;
  int _mode = LIGHTEN;
  int _amount = 10;
  int _hue_amount = 10;
  int _sat_amount = 10;
  int _value_amount = 10;
  int _colors_right = 10;
  bool _changed = false;

  const LightenDarkenOp& op() const { return *_op; }

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  std::optional<QRect> indicator_bounds(bool) const override { return brush_indicator_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void input(QEvent* event) override;

  // The run of swatch colours from the slot's selected swatch of the current palette.
  void _refresh_colors_array();
  void construct_preview();
  void palette_changed();

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override;

 private:
  void _apply_to_op();

  std::shared_ptr<LightenDarkenOp> _op;
  std::weak_ptr<Palette> _old_palette;
  QMetaObject::Connection _palette_connection;

  QComboBox* _shading_mode_box = nullptr;
  QComboBox* _lighten_darken_box = nullptr;
  QWidget* _simple_group = nullptr;
  ValueSlider* _amount_slider = nullptr;
  QWidget* _hue_group = nullptr;
  ValueSlider* _hue_slider = nullptr;
  ValueSlider* _sat_slider = nullptr;
  ValueSlider* _value_slider = nullptr;
  QWidget* _replace_group = nullptr;
  QWidget* _replace_settings = nullptr;
  QSpinBox* _colors_right_box = nullptr;
  QHBoxLayout* _preview_row = nullptr;
  QLabel* _no_swatch_label = nullptr;
};
