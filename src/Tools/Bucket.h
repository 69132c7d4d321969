#pragma once

#include <QPoint>
#include <memory>

#include "Tools/BaseTool.h"
#include "Tools/Engine/BucketFill.h"

class PatternRegistry;
class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

// Fills with the slot's colour or a pattern: the connected area under the pointer, every similar
// pixel of the image, or the whole selection. One press, drag and release is one "Draw" step.
class Bucket : public BaseTool {
  Q_OBJECT
 public:
  explicit Bucket(QWidget* parent = nullptr);
  ~Bucket() override;

  BucketFill& fill() { return _fill; }
  int _fill_area = BucketFill::AREA;
  int _fill_with = BucketFill::COLOR;
  float _tolerance = 0.003f;
  bool _fill_merged_area = false;
  std::shared_ptr<Pattern> _pattern;
  int _offset_x = 0;
  int _offset_y = 0;
  // The area shown while "change_tool_mode" is held; -1 when it is not.
  int _prev_mode = -1;

  void setup() override;
  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void input(QEvent* event) override;

  void set_pattern(const std::shared_ptr<Pattern>& pattern);
  // The patterns popup's registry; without a popup one holding the default pattern only.
  static PatternRegistry& patterns();
  // Opens the patterns popup at the pattern button; its next choice becomes this tool's pattern.
  void _on_PatternType_pressed();

 private:
  void _sync();
  bool _can_fill_at(QPoint pos) const;
  void _fill_at(QPoint pos);
  void _update_canvas();
  void _update_pattern_button();

  BucketFill _fill;
  bool _picking_color = false;
  bool _refreshing = false;

  QComboBox* _area_box = nullptr;
  QComboBox* _with_box = nullptr;
  QWidget* _tolerance_row = nullptr;
  QSlider* _tolerance_slider = nullptr;
  QCheckBox* _merged_box = nullptr;
  QWidget* _pattern_group = nullptr;
  QToolButton* _pattern_button = nullptr;
  QSpinBox* _offset_x_box = nullptr;
  QSpinBox* _offset_y_box = nullptr;
};
