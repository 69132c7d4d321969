#pragma once

#include <QPointF>

#include "Tools/BaseTool.h"

class QComboBox;

// Zooms the views under the pointer by click or by horizontal drag; fits or resets every view.
class Zoom : public BaseTool {
  Q_OBJECT
 public:
  enum ZoomMode { ZOOM_OUT = 0, ZOOM_IN = 1 };
  explicit Zoom(QWidget* parent = nullptr);

  int zoom_mode = ZOOM_OUT;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  std::optional<QRect> indicator_bounds(bool) const override { return cursor_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void input(QEvent* event) override;
  void _on_fit_to_frame_pressed();
  void _on_100_pressed();

 private:
  // The cameras whose viewport holds the pointer, with the pointer in viewport coordinates.
  QList<std::pair<class CanvasCamera*, QPointF>> _cameras_under_pointer() const;
  QComboBox* _mode_box = nullptr;
  int _prev_mode = -1;
  QPointF _last_global;
  bool _has_last = false;
};
