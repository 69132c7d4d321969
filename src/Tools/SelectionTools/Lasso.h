#pragma once

#include <QList>
#include <QPointF>

#include "Tools/SelectionTools/BaseSelectionTool.h"

// "Lasso / Free Select Tool": the closed free stroke and its mirror copies.
class Lasso : public BaseSelectionTool {
  Q_OBJECT
 public:
  explicit Lasso(QWidget* parent = nullptr);

  QPointF _last_position{qInf(), qInf()};
  QList<QPoint> _draw_points;

  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void apply_selection(QPoint pos) override;

  // The stroke closed back to its start, combined into the project's mask (canvas points).
  void lasso_selection(const QList<QPoint>& points, Project& project, const SelectionMap& previous);

 private:
  void _reset();
  void _show_preview();
};
