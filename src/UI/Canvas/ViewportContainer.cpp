/*
 * Hosts one replaceable viewport widget and switches its camera and the tool icons as the pointer
 * comes and goes. The enter and leave events run the two mouse handlers, which reach the camera
 * through dynamic properties, so its class need not be known here.
 */
#include "UI/Canvas/ViewportContainer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Services/Global.h"

ViewportContainer::ViewportContainer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ViewportContainer"));
  setMouseTracking(true);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  // Until the canvas view comes, the viewport is an empty area.
  auto* placeholder = new QLabel(tr("Canvas"), this);
  placeholder->setObjectName(QStringLiteral("CanvasPlaceholder"));
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setMouseTracking(true);
  set_viewport(placeholder);
}

void ViewportContainer::set_viewport(QWidget* viewport) {
  // Without this return, setting the same widget again would schedule it for deletion while still
  // in use.
  if (_viewport == viewport) return;
  if (_viewport) _viewport->deleteLater();
  _viewport = viewport;
  if (_viewport) {
    _viewport->setParent(this);
    layout()->addWidget(_viewport);
  }
  _find_camera();
}

void ViewportContainer::_find_camera() {
  // The constructor's own set_viewport call ends here, as no path can have been set yet.
  if (camera_path.isEmpty()) return;
  camera = findChild<QObject*>(camera_path);
}

void ViewportContainer::_on_ViewportContainer_mouse_entered() {
  // Looks again on entry, since the path or the camera may have come after set_viewport.
  if (!camera) _find_camera();
  if (camera) camera->setProperty("process_input", true);
  const Global& g = Global::instance();
  if (left_cursor) left_cursor->setVisible(g.show_left_tool_icon);
  if (right_cursor) right_cursor->setVisible(g.show_right_tool_icon && !g.single_tool_mode);
  setCursor(g.cross_cursor ? cross_cursor_shape : QCursor(Qt::ArrowCursor));
}

void ViewportContainer::_on_ViewportContainer_mouse_exited() {
  if (camera) {
    camera->setProperty("process_input", false);
    // Clears the drag too, so that it does not outlast the pointer's stay.
    camera->setProperty("drag", false);
  }
  if (left_cursor) left_cursor->hide();
  if (right_cursor) right_cursor->hide();
  setCursor(Qt::ArrowCursor);
}

void ViewportContainer::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  _on_ViewportContainer_mouse_entered();
}

void ViewportContainer::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _on_ViewportContainer_mouse_exited();
}
