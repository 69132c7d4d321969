/*
 * Panning is a flag on each camera in CanvasCamera::cameras(), set on press and cleared on release
 * or cancel; the tool itself computes no movement.
 */
#include "Tools/Pan.h"

#include <QVBoxLayout>

#include "UI/Canvas/CanvasCamera.h"

Pan::Pan(QWidget* parent) : BaseTool(parent) { column()->addStretch(); }

void Pan::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  for (CanvasCamera* camera : CanvasCamera::cameras()) camera->drag = true;
}

void Pan::draw_end(QPoint pos, const ToolInput& input) {
  BaseTool::draw_end(pos, input);
  for (CanvasCamera* camera : CanvasCamera::cameras()) camera->drag = false;
}

// Without this the flag would stay set after an abandoned press.
void Pan::cancel_tool() {
  BaseTool::cancel_tool();
  for (CanvasCamera* camera : CanvasCamera::cameras()) camera->drag = false;
}
