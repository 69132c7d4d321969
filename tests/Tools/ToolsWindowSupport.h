#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include "Services/Tools.h"
#include "Tools/BaseTool.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"

// What the window tests of the tools share: the buttons of the real tool panel, the slots' tools
// and where a canvas pixel is on the screen.
namespace tools_test {

inline ToolButton* tool_button(QWidget& window, const char* name) {
  auto* panel = window.findChild<ToolButtons*>(QStringLiteral("ToolButtons"));
  return panel ? panel->button(QLatin1String(name)) : nullptr;
}

inline QString slot_tool(int button) {
  BaseTool* t = Tools::instance().tool_node(button);
  return t ? t->objectName() : QString();
}

// The centre of a canvas pixel in the view's own coordinates.
inline QPoint on_screen(CanvasView* view, QPointF canvas_pixel) {
  return view->camera()->canvas_transform().map(canvas_pixel + QPointF(0.5, 0.5)).toPoint();
}

}  // namespace tools_test
