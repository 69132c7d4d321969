#pragma once

#include <QImage>
#include <QPoint>
#include <memory>

#include "Tools/BaseDrawTool.h"

class EraseOp;
class ValueSlider;

// Lowers the alpha of the pixels under the brush by its strength; at full strength it clears them.
class Eraser : public BaseDrawTool {
  Q_OBJECT
 public:
  explicit Eraser(QWidget* parent = nullptr);

  bool _changed = false;
  QImage _clear_image;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  // The eraser has no colour to pull an image brush toward.
  void update_brush() override;
  std::optional<QRect> indicator_bounds(bool) const override { return brush_indicator_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override;

 private:
  std::shared_ptr<EraseOp> _op;
  ValueSlider* _opacity = nullptr;
};
