#pragma once

#include <QList>
#include <QPoint>
#include <initializer_list>

class QEvent;
class QPainter;
class QWidget;
class ShortcutManager;
class ValueSlider;

// What the shape tools share: their thickness slider, the held-action test and the mirror view's
// position conversion.
namespace shape_tool {

// The "ThicknessSlider" of a shape tool's panel: 1 to 100 pixels, more when typed.
ValueSlider* make_thickness_slider(QWidget* parent, int value);
bool held(const char* action);
// A canvas position as the mirrored view shows it (unchanged without mirror view).
QPoint to_view(QPoint pos);
// The points of a finished shape into view positions. The view's pixel grid is offset by one for
// an even thickness, so the drawn pixels are those of the preview.
void points_to_view(std::initializer_list<QPoint*> points, int thickness);
// The brush outline in the slot's colour, one screen pixel wide, its polylines offset by corner.
void paint_outline(QPainter& painter, const QList<QList<QPoint>>& lines, QPoint corner, bool left,
                   double line_width);
// While a shape is being drawn, "shape_displace" held moves it instead of resizing it.
void follow_displace(const ShortcutManager& shortcuts, QEvent* event, bool& displace);

}  // namespace shape_tool
