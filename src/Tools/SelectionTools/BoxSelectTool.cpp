/*
 * Turns a drag into a box and selects it as a rectangle or an ellipse. draw_move works out _rect
 * from the press and the pointer, the previews read it, and apply_selection writes it with its
 * mirror copies as one undo step. An empty _rect means there is no box yet, and key input,
 * previews and selection code check for that. _reset_tool runs after the base's draw_end, because
 * the box is still needed until then.
 */
#include "Tools/SelectionTools/BoxSelectTool.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/Snapping.h"
#include "UI/Canvas/Canvas.h"

namespace {

// The far corner is exclusive: points (2, 3) and (5, 7) give a 3 by 4 rectangle at (2, 3). Two
// points on one row or column give an empty one.
QRect positive_rect(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

}  // namespace

BoxSelectTool::BoxSelectTool(QWidget* parent) : BaseSelectionTool(parent) {}

QRect BoxSelectTool::_get_result_rect(QPoint origin, QPoint dest) const {
  const QList<TileMapCelInterface*> tiles = _placing_tiles_cels();
  if (!tiles.isEmpty()) {
    // On tiles the box runs along the tile grid's lines, so its corners are grid points.
    const QSize tile = tiles.first()->get_tile_size();
    const QPoint grid(tile.width(), tile.height());
    const QPoint o = tiles.first()->offset();
    // Only the phase of the grid matters: an offset of 19 with 8-pixel tiles gives 3, so lines run
    // at 3, 11, 19. The first cel's grid serves the whole box.
    const QPointF grid_offset(o.x() % grid.x(), o.y() % grid.y());
    Project* project = Tools::instance().project();
    const QSize canvas = project ? project->size() : QSize();
    const auto snap = [&](QPoint p) {
      const QPointF s = Snapping::snap_to_rectangular_grid_boundary(QPointF(p), grid, grid_offset, canvas);
      return QPoint(int(std::floor(s.x())), int(std::floor(s.y())));
    };
    origin = snap(origin);
    dest = snap(dest);
  }
  // origin is moved before dest is worked out from it, so dest ends at the press plus d. With
  // press (10, 10), pointer (13, 11) and _square, d becomes (3, 3), origin (7, 7) and dest (13,
  // 13); the end pixel then makes the box 7 by 7 with the press in the middle.
  if (_expand_from_center) {
    QPoint d = dest - origin;
    if (_square) {
      const int s = std::max(std::abs(d.x()), std::abs(d.y()));
      d = QPoint(s, s);
    }
    origin -= d;
    dest = origin + 2 * d;
  }
  QRect rect;
  if (_square) {
    // The shorter side wins and the corner at the press stays put: from (10, 10) to (4, 7), s is 3
    // and the square starts at (7, 7).
    const int s = std::min(std::abs(origin.x() - dest.x()), std::abs(origin.y() - dest.y()));
    const int x = origin.x() < dest.x() ? origin.x() : origin.x() - s;
    const int y = origin.y() < dest.y() ? origin.y() : origin.y() - s;
    rect = QRect(x, y, s, s);
  } else {
    rect = positive_rect(origin, dest);
  }
  // Grid lines already bound the cells: no extra pixel on tiles.
  if (tiles.isEmpty() && _includes_end_pixel()) rect.setSize(rect.size() + QSize(1, 1));
  return rect;
}

void BoxSelectTool::draw_move(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  pos = snap_position(pos).toPoint();
  BaseSelectionTool::draw_move(pos, input);
  if (_move || _refused || !is_moving) return;
  // _offset still holds the previous pointer position here, so the press shifts by the same step
  // as the pointer and their distance stays the same. It must not be updated before this line.
  if (_displace_origin) _start_pos += pos - _offset;
  _rect = _get_result_rect(_start_pos, pos);
  _set_cursor_text(_rect);
  _offset = pos;
  if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw();
}

void BoxSelectTool::draw_end(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_end(pos, input);
  _reset_tool();
}

void BoxSelectTool::cancel_tool() {
  BaseSelectionTool::cancel_tool();
  _reset_tool();
}

void BoxSelectTool::_reset_tool() {
  _rect = QRect();
  _square = _expand_from_center = _displace_origin = false;
  if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw();
}

void BoxSelectTool::input(QEvent* event) {
  const ShortcutManager* m = Global::instance().shortcuts;
  // Keys count only while a box exists, and a changed flag takes effect at the next draw_move,
  // where _rect is recomputed.
  if (!m || _move || _rect.isEmpty()) return;
  struct Flag {
    const char* action;
    bool* value;
  };
  for (const Flag& f : {Flag{"shape_perfect", &_square}, Flag{"shape_center", &_expand_from_center},
                        Flag{"shape_displace", &_displace_origin}}) {
    if (m->is_action_pressed(QLatin1String(f.action), event))
      *f.value = true;
    else if (m->is_action_released(QLatin1String(f.action), event))
      *f.value = false;
  }
}

QList<QRect> BoxSelectTool::_mirrored_rects(const QRect& rect) const {
  QList<QRect> out;
  Project* project = Tools::instance().project();
  if (!project) return out;
  const Tools& tools = Tools::instance();
  // The second corner lies one past the last pixel, as positive_rect expects. Mirroring can swap
  // the corners: if edges 2 and 5 mirror to 8 and 5, the copy becomes x 5, width 3.
  const QList<QPoint> starts = tools.get_mirrored_positions(rect.topLeft(), *project, 1);
  const QList<QPoint> ends =
      tools.get_mirrored_positions(rect.topLeft() + QPoint(rect.width(), rect.height()), *project, 1);
  for (int i = 0; i < std::min(starts.size(), ends.size()); ++i)
    out.append(positive_rect(starts[i], ends[i]));
  return out;
}

// --- Rectangle ---

RectSelect::RectSelect(QWidget* parent) : BoxSelectTool(parent) {
  setObjectName(QStringLiteral("RectSelect"));
}

// Snapped points are grid positions, so a drag from 0 to 8 spans 8 pixels; unsnapped, a drag from
// 2 to 5 covers 4 pixels and needs the extra one.
bool RectSelect::_includes_end_pixel() const {
  const Global& g = Global::instance();
  return !g.snap_to_rectangular_grid_boundary && !g.snap_to_rectangular_grid_center;
}

void BoxSelectTool::_clear_if_replacing(SelectionInterface& selection, Project& project) {
  if (!_replacing()) return;
  // Read before the clear, which could otherwise hide that there was something to undo. With a
  // non-empty box nothing is committed here, because the caller commits once after writing the
  // shape.
  const bool had = project.has_selection;
  selection.clear_selection();
  if (_rect.isEmpty() && had) {
    project.selection_map_changed();
    selection.commit_undo(QStringLiteral("Select"), undo_data);
  }
}

void RectSelect::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project) return;
  _clear_if_replacing(*s, *project);
  if (_rect.isEmpty() || !project->selection_map) return;
  _select_rect(_rect);
  for (const QRect& r : _mirrored_rects(_rect)) _select_rect(r);
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), undo_data);
}

void RectSelect::_select_rect(const QRect& rect) {
  // With subtract and intersect both held, the rectangle subtracts, while set_ellipse passes false
  // and gives intersect precedence.
  if (SelectionInterface* s = selection()) s->select_rect(rect, _operation(true));
}

void RectSelect::draw_preview(QPainter& painter, double line_width) {
  Project* project = Tools::instance().project();
  if (_move || _rect.isEmpty() || !project) return;
  painter.save();
  if (context().view.mirror) {
    painter.translate(project->size().width(), 0);
    painter.scale(-1, 1);
  }
  QPen pen(Qt::black);
  pen.setWidthF(line_width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(_rect));
  for (const QRect& r : _mirrored_rects(_rect)) painter.drawRect(QRectF(r));
  painter.restore();
}

// --- Ellipse ---

EllipseSelect::EllipseSelect(QWidget* parent) : BoxSelectTool(parent) {
  setObjectName(QStringLiteral("EllipseSelect"));
}

void EllipseSelect::draw_move(QPoint pos, const ToolInput& input) {
  BoxSelectTool::draw_move(pos, input);
  Canvas* canvas = Tools::instance().canvas();
  if (!canvas || _move || _rect.isEmpty()) return;
  _show_canvas_preview(_preview_image());
}

void EllipseSelect::_reset_tool() {
  BoxSelectTool::_reset_tool();
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->previews_sprite = QImage();
    canvas->queue_redraw();
  }
}

QImage EllipseSelect::_preview_image() const {
  if (_rect.isEmpty()) return {};
  QList<QPoint> points = DrawingAlgos::get_ellipse_points(QPoint(0, 0), _rect.size());
  for (QPoint& p : points) p += _rect.topLeft();
  return _points_preview(points);
}

void EllipseSelect::set_ellipse(SelectionMap& map, QPoint pos, QPoint selection_offset) {
  // Copied before the map is cleared: for intersect the writer needs the old mask to decide which
  // pixels of the ellipse survive.
  const SelectionMap previous = map;
  const auto combine = _combine(false);
  if (combine == selection_ops::Combine::INTERSECT) map.clear();
  selection_ops::MaskWriter writer(map, combine, previous);
  const QPoint at = selection_ops::to_mask(pos, selection_offset);
  for (const ShapeRaster::Span& span : selection_ops::ellipse_spans(_rect.size()))
    writer.set_span(span.y + at.y(), span.x0 + at.x(), span.x1 + at.x());
}

void EllipseSelect::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || !project->selection_map) return;
  // The clear comes before the empty check so that a click without a drag still deselects.
  _clear_if_replacing(*s, *project);
  if (_rect.isEmpty()) return;
  if (!_placing_tiles_cels().isEmpty()) {
    // On tiles whole cells are taken: the box itself, as the rectangle tool does.
    const auto operation = _operation(true);
    s->select_rect(_rect, operation);
    for (const QRect& r : _mirrored_rects(_rect)) s->select_rect(r, operation);
    project->selection_map_changed();
    s->commit_undo(QStringLiteral("Select"), undo_data);
    return;
  }
  SelectionMap& map = *project->selection_map;
  set_ellipse(map, _rect.topLeft(), project->selection_offset());
  for (const QRect& r : _mirrored_rects(_rect)) set_ellipse(map, r.topLeft(), project->selection_offset());
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), undo_data);
}
