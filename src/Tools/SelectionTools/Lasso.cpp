#include "Tools/SelectionTools/Lasso.h"

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"

Lasso::Lasso(QWidget* parent) : BaseSelectionTool(parent) { setObjectName(QStringLiteral("Lasso")); }

void Lasso::draw_start(QPoint pos) {
  pos = snap_position(pos).toPoint();
  BaseSelectionTool::draw_start(pos);
  SelectionInterface* s = selection();
  if ((s && s->arrow_key_move()) || _move || _refused) return;
  _draw_points.append(pos);
  _last_position = pos;
}

void Lasso::draw_move(QPoint pos) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_move(pos);
  if (_move || _refused || !is_moving) return;
  pos = snap_position(_get_stabilized_position(pos)).toPoint();
  const QPoint last = _last_position.toPoint();
  if (std::isfinite(_last_position.x())) _draw_points += Geometry::get_line_points(last, pos);
  _draw_points.append(pos);
  _last_position = pos;
  _offset = pos;
  _show_preview();
}

void Lasso::draw_end(QPoint pos) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_end(pos);
  _reset();
}

void Lasso::cancel_tool() {
  BaseSelectionTool::cancel_tool();
  _reset();
}

void Lasso::_reset() {
  _draw_points.clear();
  _last_position = QPointF(qInf(), qInf());
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->previews_sprite = QImage();
    canvas->queue_redraw();
  }
}

void Lasso::_show_preview() { _show_canvas_preview(_points_preview(_draw_points)); }

void Lasso::lasso_selection(const QList<QPoint>& points, Project& project, const SelectionMap& previous) {
  SelectionMap& map = *project.selection_map;
  const QPoint offset = project.selection_offset();
  QList<QPoint> mask_points;
  mask_points.reserve(points.size());
  for (const QPoint& p : points) mask_points.append(selection_ops::to_mask(p, offset));
  selection_ops::MaskWriter writer(map, _combine(false), previous);
  selection_ops::lasso_fill(writer, mask_points);
}

void Lasso::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || !project->selection_map) return;
  const SelectionMap previous = *project->selection_map;
  if (_replacing()) s->clear_selection();
  if (_draw_points.size() > 3) {
    if (_combine(false) == selection_ops::Combine::INTERSECT) project->selection_map->clear();
    lasso_selection(_draw_points, *project, previous);
    for (const QList<QPoint>& copy : mirror_array(_draw_points)) lasso_selection(copy, *project, previous);
  } else {
    // Too short to enclose anything: the selection goes in every mode.
    s->clear_selection();
  }
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), undo_data);
}
