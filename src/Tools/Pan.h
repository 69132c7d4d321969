#pragma once

#include "Tools/BaseTool.h"

// Drags every view while the button is held.
class Pan : public BaseTool {
  Q_OBJECT
 public:
  explicit Pan(QWidget* parent = nullptr);
  std::optional<QRect> indicator_bounds(bool) const override { return cursor_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
};
