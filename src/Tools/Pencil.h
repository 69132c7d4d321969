#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <memory>

#include "Tools/BaseDrawTool.h"

class PencilOp;
class QCheckBox;
class QSpinBox;

// Freehand drawing in the slot colour, over the pixels or in place of them (overwrite), with a
// straight-line mode, filling the inside of a closed stroke and a spacing lattice.
class Pencil : public BaseDrawTool {
  Q_OBJECT
 public:
  explicit Pencil(QWidget* parent = nullptr);

  bool _overwrite = false;
  bool _fill_inside = false;
  QRect _fill_inside_rect;
  QList<QPoint> _draw_points;
  bool _old_spacing_mode = false;
  bool _changed = false;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void input(QEvent* event) override;
  std::optional<QRect> indicator_bounds(bool) const override { return brush_indicator_bounds(); }
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;

  // The interior points of the polygon within `rect` (far edges excluded), row by row: each row
  // from the crossings of the polygon's edges with it.
  static QList<QPoint> points_inside(const QList<QPoint>& polygon, const QRect& rect);

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override;

 private:
  std::shared_ptr<PencilOp> _op;
  QCheckBox* _overwrite_box = nullptr;
  QCheckBox* _fill_inside_box = nullptr;
  QCheckBox* _spacing_mode_box = nullptr;
  QSpinBox* _spacing_x = nullptr;
  QSpinBox* _spacing_y = nullptr;
};
