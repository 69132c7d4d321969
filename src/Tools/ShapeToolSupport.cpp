/*
 * Gives the shape tools one shared set of free functions, so their own press, move and input
 * handlers stay short. A press goes through press_picks and each move through move_picks, which
 * snap the position, run the base handler and say whether the stroke is a colour pick instead of a
 * shape. While a shape is dragged, its spans are mirrored, rendered and handed to the canvas as a
 * preview sprite, which clear_preview takes away again. No state is kept here: flags, positions
 * and images belong to the caller and come in by reference.
 */
#include "Tools/ShapeToolSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/BaseTool.h"
#include "Tools/Engine/ShapeStroke.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Nodes/ValueSlider.h"

namespace shape_tool {

ValueSlider* make_thickness_slider(BaseTool* tool, int value) {
  auto* slider = new ValueSlider(tool);
  slider->setObjectName(QStringLiteral("ThicknessSlider"));
  slider->set_min_value(1);
  slider->set_max_value(100);
  slider->set_step(1);
  slider->set_allow_greater(true);
  slider->set_prefix(QCoreApplication::translate("ShapeTools", "Thickness:"));
  slider->set_suffix(QStringLiteral("px"));
  slider->set_value_no_signal_update_display(value);
  tool->use_size_shortcuts(slider);
  return slider;
}

bool held(const char* action, bool exact) {
  const ShortcutManager* m = Global::instance().shortcuts;
  return m && m->is_action_held(QLatin1String(action), exact);
}

QPoint to_view(QPoint pos) { return Tools::instance().context().view.mirrored(pos); }

void points_to_view(std::initializer_list<QPoint*> points, int thickness) {
  // Without this return, an even thickness would shift the points in an unmirrored view too.
  if (!Tools::instance().context().view.mirror) return;
  for (QPoint* p : points) {
    *p = to_view(*p);
    // Added after the mirroring, so it is one pixel to the right in view terms: thickness 2 moves
    // each point by one, thickness 3 by none.
    if (thickness % 2 == 0) *p += QPoint(1, 0);
  }
}

void paint_outline(QPainter& painter, const QList<QList<QPoint>>& lines, QPoint corner, bool left,
                   double line_width) {
  const Global& g = Global::instance();
  painter.save();
  QPen pen((left ? g.left_tool_color : g.right_tool_color).to_qcolor());
  pen.setWidthF(line_width);
  painter.setPen(pen);
  for (const QList<QPoint>& line : lines) {
    QPolygonF poly;
    for (const QPoint& p : line) poly.append(QPointF(p + corner));
    painter.drawPolyline(poly);
  }
  painter.restore();
}

// The base handler is called by its qualified name because a virtual call would land in the tool's
// own override and recurse if that override is the caller. pos comes back snapped, for the shape
// to start from.
bool press_picks(BaseTool& tool, QPoint& pos, bool& picking, const ToolInput& input) {
  pos = tool.snap_position(pos).toPoint();
  tool.BaseTool::draw_start(pos, input);
  picking = held("draw_color_picker", true);
  if (picking)
    tool._pick_color(pos);
  else
    BaseTool::confirm_selection_transform();
  return picking;
}

bool move_picks(BaseTool& tool, QPoint& pos, bool picking, const ToolInput& input) {
  pos = tool.snap_position(pos).toPoint();
  tool.BaseTool::draw_move(pos, input);
  // The test is not exact here, unlike at the press, so a modifier added during the drag does not
  // stop the picking. Once the action is released nothing more is picked, yet true is still
  // returned, so the rest of the drag draws no shape.
  if (picking && held("draw_color_picker")) tool._pick_color(pos);
  return picking;
}

void follow_thickness_drag(const BaseTool& tool, QEvent* event, ValueSlider* slider) {
  const Global& g = Global::instance();
  if (!g.shortcuts || !slider || event->type() != QEvent::MouseMove) return;
  if (tool.button() == Tools::RIGHT && g.share_options_between_tools) return;
  const double d = g.shortcuts->get_action_distance(QStringLiteral("mm_change_brush_size"),
                                                    *static_cast<QMouseEvent*>(event));
  // The cast drops the fraction: 2.7 adds 2, and anything between -1 and 1 leaves the slider
  // alone.
  if (int(d) != 0) slider->set_value(slider->value() + int(d));
}

void follow_displace(const ShortcutManager& shortcuts, QEvent* event, bool& displace) {
  if (shortcuts.is_action_pressed(QStringLiteral("shape_displace"), event))
    displace = true;
  else if (shortcuts.is_action_released(QStringLiteral("shape_displace"), event))
    displace = false;
}

void follow_input(const BaseTool& tool, QEvent* event, bool drawing, bool& displace, ValueSlider* slider) {
  ShortcutManager* m = Global::instance().shortcuts;
  if (!m) return;
  if (drawing)
    follow_displace(*m, event, displace);
  else
    follow_thickness_drag(tool, event, slider);
}

// Colour and mirror state are read at the time of the call, so a later change reaches the engine
// only through another call.
void prepare_engine(ShapeStroke& engine, const BaseTool& tool) {
  Tools& tools = Tools::instance();
  engine.tools = &tools;
  engine.project = tools.project();
  engine.color = tools.get_assigned_color(tool.button());
  engine.mirror_view = tools.context().view.mirror;
}

void show_preview(const QImage& preview, QPoint position) {
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->previews_sprite = preview;
    canvas->previews_sprite_position = position;
    canvas->queue_redraw();
  }
}

void show_spans(const QList<ShapeRaster::Span>& spans, const Project& project, QImage& preview,
                QPoint& position) {
  const QList<ShapeRaster::Span> all =
      ShapeRaster::with_mirror_copies(spans, static_cast<const Mirroring&>(Tools::instance()), project);
  preview = ShapeRaster::preview_image(all, project.size(), &position);
  show_preview(preview, position);
}

void clear_preview() {
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->previews_sprite = QImage();
    canvas->queue_redraw();
  }
}

}  // namespace shape_tool
