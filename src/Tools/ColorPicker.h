#pragma once

#include "Tools/BaseTool.h"

class QComboBox;

// Takes a colour from the canvas into the left or right slot.
class ColorPicker : public BaseTool {
  Q_OBJECT
 public:
  enum Mode { TOP_COLOR = 0, CURRENT_LAYER = 1 };
  explicit ColorPicker(QWidget* parent = nullptr);

  int color_slot = 0;  // 0 left, 1 right
  int mode = TOP_COLOR;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  std::optional<QRect> indicator_bounds(bool) const override { return cursor_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void input(QEvent* event) override;
  void _pick_color(QPoint pos) override;

 private:
  QComboBox* _slot_box = nullptr;
  QComboBox* _mode_box = nullptr;
  int _prev_color_slot = -1;  // the shown slot while change_tool_mode is held
};
