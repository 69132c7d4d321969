/*
 * Collects the points of a freehand drag and fills the area they enclose. draw_start and draw_move
 * append to _draw_points, the preview shows them, and apply_selection hands them to
 * _commit_stroke, which calls back into lasso_selection for the stroke and its mirror copies. The
 * list has to survive until the base's draw_end is done; _reset then empties it.
 */
#include "Tools/SelectionTools/Lasso.h"

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"

Lasso::Lasso(QWidget* parent) : BaseSelectionTool(parent) { setObjectName(QStringLiteral("Lasso")); }

void Lasso::draw_start(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  BaseSelectionTool::draw_start(pos, input);
  SelectionInterface* s = selection();
  if ((s && s->arrow_key_move()) || _move || _refused) return;
  _draw_points.append(pos);
  _last_position = pos;
}

void Lasso::draw_move(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_move(pos, input);
  if (_move || _refused || !is_moving) return;
  pos = snap_position(_get_stabilized_position(pos)).toPoint();
  const QPoint last = _last_position.toPoint();
  // Pointer events can be pixels apart, and the line closes the gap so the outline stays
  // connected. An infinite _last_position marks that there is no earlier point to join.
  if (std::isfinite(_last_position.x())) _draw_points += Geometry::get_line_points(last, pos);
  _draw_points.append(pos);
  _last_position = pos;
  _offset = pos;
  _show_preview();
}

void Lasso::draw_end(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_end(pos, input);
  _reset();
}

void Lasso::cancel_tool() {
  BaseSelectionTool::cancel_tool();
  _reset();
}

void Lasso::_reset() {
  _draw_points.clear();
  _last_position = QPointF(qInf(), qInf());
  _show_canvas_preview(QImage());
}

void Lasso::_show_preview() { _show_canvas_preview(_points_preview(_draw_points)); }

void Lasso::lasso_selection(const QList<QPoint>& points, Project& project, const SelectionMap& previous) {
  SelectionMap& map = *project.selection_map;
  const QPoint offset = project.selection_offset();
  QList<QPoint> mask_points;
  mask_points.reserve(points.size());
  for (const QPoint& p : points) mask_points.append(selection_ops::to_mask(p, offset));
  // The map is not cleared here for intersect, because _commit_stroke has done so by then and
  // passes the mask of the press as previous.
  selection_ops::MaskWriter writer(map, _combine(false), previous);
  selection_ops::lasso_fill(writer, mask_points);
}

void Lasso::apply_selection(QPoint pos) {
  // The mode merge comes first because _combine depends on its flags.
  BaseSelectionTool::apply_selection(pos);
  // Three points or fewer enclose nothing: the selection goes in every mode.
  _commit_stroke(_draw_points, 4,
                 [this](const QList<QPoint>& points, Project& project, const SelectionMap& previous) {
                   lasso_selection(points, project, previous);
                 });
}
