/*
 * Hosts one panel in a tool window and reports moves, resizes and close attempts as signals,
 * leaving the reaction to the receiver. Once take_panel() has run, the window is empty and a close
 * attempt emits nothing.
 */
#include "Platform/Widgets/DockableFloatingWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

DockableFloatingWindow::DockableFloatingWindow(QWidget* panel, QWidget* owner)
    : QWidget(owner, Qt::Tool), _panel(panel) {
  setObjectName(panel->objectName() + QStringLiteral("Window"));
  setWindowTitle(panel->windowTitle().isEmpty() ? panel->objectName() : panel->windowTitle());
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(panel);
  panel->show();
}

QWidget* DockableFloatingWindow::take_panel() {
  QWidget* p = _panel;
  _panel = nullptr;
  if (p) {
    layout()->removeWidget(p);
    // While still a child of this window, the panel would be deleted together with it.
    p->setParent(nullptr);
  }
  return p;
}

void DockableFloatingWindow::closeEvent(QCloseEvent* event) {
  // The container decides what becomes of the window; it is not closed by itself.
  event->ignore();
  if (_panel) emit dock_requested(_panel);
}

void DockableFloatingWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  emit geometry_changed();
}

void DockableFloatingWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit geometry_changed();
}
