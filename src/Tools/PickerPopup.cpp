/*
 * Provides the frame, scroll area and button handling that the picker popups share. An opener
 * calls popup_below, which works out position, size and column count and passes them to popup_at;
 * that rebuilds the grids if the columns changed and then shows the frame. Hiding ends the wait
 * for a choice.
 */
#include "Tools/PickerPopup.h"

#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

PickerPopup::PickerPopup(QWidget* parent, const QString& object_name) : QFrame(parent, Qt::Popup) {
  setObjectName(object_name);
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  _body = new QWidget(scroll);
  scroll->setWidget(_body);
}

void PickerPopup::popup_at(QPoint top_left, QSize size, int columns) {
  // The grids are laid out by _columns, so it must be updated before _rebuild. At least 1 is kept
  // because _place divides by it.
  if (columns != _columns) {
    _columns = std::max(1, columns);
    _rebuild();
  }
  // The popup takes the size its opener gives; the grids scroll inside it.
  if (QLayout* l = layout()) l->setSizeConstraint(QLayout::SetNoConstraint);
  setGeometry(QRect(top_left, size));
  show();
}

void PickerPopup::popup_below(QWidget* button, QWidget* tool) {
  QWidget* container = tool->parentWidget() && tool->parentWidget()->parentWidget()
                           ? tool->parentWidget()->parentWidget()
                           : tool;
  const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
  const int bottom = container->mapToGlobal(QPoint(0, container->height())).y();
  // The minimum of 120 keeps the popup usable when the button sits near or below the container's
  // bottom. A width of 180 gives 180 / 36 - 1 = 4 columns.
  const QSize size(std::max(container->width(), 120), std::max(bottom - below.y(), 120));
  popup_at(QPoint(container->mapToGlobal(QPoint(0, 0)).x(), below.y()), size,
           std::max(1, size.width() / 36 - 1));
}

void PickerPopup::hideEvent(QHideEvent* event) {
  _drop_pending_choice();
  QFrame::hideEvent(event);
}

void PickerPopup::_drop_pending_choice() {
  disconnect(_pending_choice);
  _pending_choice = {};
}

void PickerPopup::_place(QGridLayout* grid, QWidget* button, int index) const {
  // With 5 columns, index 7 lands in row 1, column 2.
  grid->addWidget(button, index / _columns, index % _columns);
}

void PickerPopup::_style_button(QToolButton* button) {
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(36, 36);
  button->setIconSize(QSize(32, 32));
}

void PickerPopup::_drop_button(QWidget* button) {
  button->hide();
  button->setParent(nullptr);
  button->deleteLater();
}
