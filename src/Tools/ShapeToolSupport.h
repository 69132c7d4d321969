#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <initializer_list>

#include "Tools/Engine/ShapeRaster.h"
#include "UI/Canvas/ToolInterface.h"

class BaseTool;
class Project;
class QEvent;
class QPainter;
class QWidget;
class ShapeStroke;
class ShortcutManager;
class ValueSlider;

// What the shape tools share: their thickness slider, the held-action test, the mirror view's
// position conversion, the canvas preview and the engine set up for the tool's slot.
namespace shape_tool {

// The "ThicknessSlider" of a shape tool's panel: 1 to 100 pixels, more when typed; the size keys
// step it.
ValueSlider* make_thickness_slider(BaseTool* tool, int value);
// With `exact`, the modifiers down must be exactly those of one of its bindings.
bool held(const char* action, bool exact = false);
// A canvas position as the mirrored view shows it (unchanged without mirror view).
QPoint to_view(QPoint pos);
// The points of a finished shape into view positions. The view's pixel grid is offset by one for
// an even thickness, so the drawn pixels are those of the preview.
void points_to_view(std::initializer_list<QPoint*> points, int thickness);
// The brush outline in the slot's colour, one screen pixel wide, its polylines offset by corner.
void paint_outline(QPainter& painter, const QList<QList<QPoint>>& lines, QPoint corner, bool left,
                   double line_width);
// The press preamble of the shape tools: pos snapped, the base press, and the quick colour pick
// while "draw_color_picker" is held. Sets picking and gives true when the press only picks;
// otherwise an open selection transform is confirmed, since the shape will edit pixels.
bool press_picks(BaseTool& tool, QPoint& pos, bool& picking, const ToolInput& input = {});
// The move preamble: pos snapped, the base move; true when the move belongs to a pick (it picks
// again while the action stays held).
bool move_picks(BaseTool& tool, QPoint& pos, bool picking, const ToolInput& input = {});
// While no shape is being drawn, a drag under "mm_change_brush_size" changes the thickness
// slider (not the right slot's while the slots share their options).
void follow_thickness_drag(const BaseTool& tool, QEvent* event, ValueSlider* slider);
// While a shape is being drawn, "shape_displace" held moves it instead of resizing it.
void follow_displace(const ShortcutManager& shortcuts, QEvent* event, bool& displace);
// The input of a drag-drawn shape: follow_displace while drawing, else follow_thickness_drag.
void follow_input(const BaseTool& tool, QEvent* event, bool drawing, bool& displace, ValueSlider* slider);

// The engine made ready to draw with the tool's slot colour into the current project.
void prepare_engine(ShapeStroke& engine, const BaseTool& tool);
// The canvas shows `preview` at `position` as the tool's preview sprite.
void show_preview(const QImage& preview, QPoint position);
// The spans and their mirror copies rendered into `preview` (only their bounding rectangle, placed
// at `position`) and shown.
void show_spans(const QList<ShapeRaster::Span>& spans, const Project& project, QImage& preview,
                QPoint& position);
// The canvas's preview sprite removed.
void clear_preview();

}  // namespace shape_tool
