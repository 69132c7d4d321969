#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <memory>

#include "Tools/Engine/Brush.h"
#include "Tools/SelectionTools/BaseSelectionTool.h"

class QToolButton;
class ValueSlider;

// "Select by Drawing": the pixels a brush stroke covers, collected instead of drawn, combined with
// the selection at release.
class PaintSelect : public BaseSelectionTool {
  Q_OBJECT
 public:
  static constexpr int kMaxBrushSize = 1000;
  // An image brush scaled past this many pixels a side is capped before it is made.
  static constexpr int kMaxBrushImageSide = 16384;

  explicit PaintSelect(QWidget* parent = nullptr);

  int _brush_size = 2;
  std::shared_ptr<Brush> _brush;
  QImage _brush_image;
  // The brush button's picture: the image brush itself, else the shape's own icon.
  QImage _brush_texture;
  QImage _indicator;
  QList<QList<QPoint>> _polylines;
  QList<QPoint> _circle_tool_shortcut;
  QPointF _last_position{qInf(), qInf()};
  QList<QPoint> _draw_points;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void apply_selection(QPoint pos) override;
  void draw_indicator(QPainter& painter, double line_width, bool left) override;

  // The stamp at pos: the pixels it adds to the stroke.
  QList<QPoint> draw_tool(QPoint pos);
  // Stamps along the line from the last stamp to pos (only at pos to begin with) and collects the
  // pixels new to the stroke.
  void stamp_to(QPoint pos);
  // Forgets the stroke and its preview.
  void _reset_stroke();
  void paint_selection(Project& project, const SelectionMap& previous, const QList<QPoint>& points);
  void update_brush();
  void set_brush(std::shared_ptr<Brush> brush);
  void _on_BrushSize_value_changed(double value);
  // Opens the brushes popup below the brush button; its next choice goes to this tool only.
  void _on_BrushType_pressed();
  void _on_Brush_selected(const std::shared_ptr<Brush>& brush);
  ValueSlider* size_slider() const { return _size_slider; }
  QToolButton* brush_button() const { return _brush_button; }

 private:
  void _append(const QList<QPoint>& points);
  void _prepare_circle_tool(bool fill);
  void _show_preview();

  // Beside the point list: which pixels the stroke holds already.
  QSet<QPoint> _collected;
  int _circle_table_size = -1;
  bool _circle_table_fill = false;
  ValueSlider* _size_slider = nullptr;
  QToolButton* _brush_button = nullptr;
};
