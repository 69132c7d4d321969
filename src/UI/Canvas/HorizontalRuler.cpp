/*
 * Turns presses on the upper ruler into guides, remembering where each press fell to tell the
 * corner square from the rest.
 */
#include "UI/Canvas/HorizontalRuler.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <cmath>

#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/VerticalRuler.h"

HorizontalRuler::HorizontalRuler(QWidget* parent) : CanvasRuler(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("HorizontalRuler"));
}

void HorizontalRuler::mousePressEvent(QMouseEvent* event) {
  // Stored before the base handler, so a create_guide() started from there sees this press.
  _press_local = event->position();
  CanvasRuler::mousePressEvent(event);
}

void HorizontalRuler::create_guide() {
  if (!Global::instance().show_guides) return;
  // In the corner, a press at x = 10 makes the other ruler's guide as well as this one's.
  if (_press_local.x() < RULER_WIDTH && vertical_ruler) vertical_ruler->create_guide();
  _make_guide(VerticalRuler::along_axis(camera()) ? Guide::HORIZONTAL : Guide::VERTICAL);
}

void HorizontalRuler::_update_cursor(QPointF local) {
  setCursor(local.x() < RULER_WIDTH ? Qt::SizeFDiagCursor : Qt::SplitVCursor);
}

void HorizontalRuler::enterEvent(QEnterEvent* event) {
  CanvasRuler::enterEvent(event);
  _on_HorizontalRuler_mouse_entered(event->position());
}
