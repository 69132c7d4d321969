#pragma once

#include "UI/Canvas/CanvasRuler.h"

// The ruler on the left of the canvas view.
class VerticalRuler : public CanvasRuler {
  Q_OBJECT
 public:
  explicit VerticalRuler(QWidget* parent = nullptr);

  void create_guide() override;
  void _on_VerticalRuler_pressed() { create_guide(); }
  // Whether the rulers still run along the canvas axes: the camera turned less than 45 or
  // more than 135 degrees. Between, each ruler runs along the other axis and makes the other kind.
  static bool along_axis(const CanvasCamera* camera);

 protected:
  void _update_cursor(QPointF) override { setCursor(Qt::SplitHCursor); }
};
