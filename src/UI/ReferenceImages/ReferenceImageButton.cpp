/*
 * Lets picture buttons be reordered by drag and drop. The source button writes its picture number
 * into the drag's data, and the target button reads it back, shows a bar on the side under the
 * pointer and at the drop asks the panel to move the picture. _accepts() is tested at enter, move
 * and drop alike, against the project current at that time.
 */
#include "UI/ReferenceImages/ReferenceImageButton.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/ReferenceImages/ReferencesPanel.h"

ReferenceImageButton::ReferenceImageButton(ReferencesPanel* panel, int picture, QWidget* parent)
    : QToolButton(parent), references_panel(panel), _picture(picture) {
  setCheckable(true);
  // The "none" button (-1) takes no drops, and mouseMoveEvent() never starts a drag from it.
  setAcceptDrops(picture >= 0);
  setIconSize(QSize(48, 48));
  setToolButtonStyle(picture >= 0 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
  setMinimumSize(56, 56);
}

// The result is the place after the dragged picture has left the list, so places behind it shift
// down by one. Picture 3 dropped on 1 lands at 1 (left half) or 2 (right half); picture 0 dropped
// on 2 lands at 1 or 2.
int ReferenceImageButton::drop_place(int from, int to, bool right_half) {
  if (right_half) return from > to ? to + 1 : to;
  return from < to ? to - 1 : to;
}

int ReferenceImageButton::dragged_picture(const QMimeData* data, int count) {
  if (!data || !data->hasFormat(MIME_TYPE)) return -1;
  const QStringList parts = QString::fromUtf8(data->data(MIME_TYPE)).split(QLatin1Char('\n'));
  // Exactly two lines are expected, the word and the number. With three pictures, "ReferenceImage"
  // and "2" give 2, while a number of 3 gives -1.
  if (parts.size() != 2 || parts[0] != QLatin1String("ReferenceImage")) return -1;
  bool ok = false;
  const int number = parts[1].toInt(&ok);
  return ok && number >= 0 && number < count ? number : -1;
}

void ReferenceImageButton::mousePressEvent(QMouseEvent* event) {
  _press = event->position().toPoint();
  QToolButton::mousePressEvent(event);
}

void ReferenceImageButton::mouseMoveEvent(QMouseEvent* event) {
  // Until the pointer has moved the system's drag distance from the press, the move is an ordinary
  // one, so a slightly shaky click stays a click.
  if (_picture < 0 || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - _press).manhattanLength() < QApplication::startDragDistance()) {
    QToolButton::mouseMoveEvent(event);
    return;
  }
  // The drag takes over the mouse, so the button may never see the release; without this it would
  // stay drawn as pressed.
  setDown(false);
  auto* data = new QMimeData;
  data->setData(MIME_TYPE, QStringLiteral("ReferenceImage\n%1").arg(_picture).toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(grab());
  drag->exec(Qt::MoveAction);
  // exec() returns when the drag is over, dropped or cancelled, so the bar is cleared in either
  // case.
  if (references_panel) references_panel->hide_drag_highlight();
}

bool ReferenceImageButton::_accepts(const QMimeData* data) const {
  Project* project = Global::instance().current_project();
  if (!project || _picture < 0) return false;
  const int from = dragged_picture(data, int(project->reference_images.size()));
  // A picture can't be dropped on itself, which is why drop_place() needs no case for equal
  // numbers.
  return from >= 0 && from != _picture && _picture < project->reference_images.size();
}

void ReferenceImageButton::dragEnterEvent(QDragEnterEvent* event) {
  if (_accepts(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
    if (references_panel) references_panel->hide_drag_highlight();
  }
}

void ReferenceImageButton::dragMoveEvent(QDragMoveEvent* event) {
  if (!_accepts(event->mimeData())) {
    event->ignore();
    if (references_panel) references_panel->hide_drag_highlight();
    return;
  }
  event->acceptProposedAction();
  const bool right = event->position().x() > width() / 2.0;
  // The bar, 6 pixels wide: 3 pixels inside the left edge, or from 3 pixels left of the right edge.
  const int x = right ? width() - 3 : -3;
  if (references_panel) references_panel->show_drag_highlight(this, x);
}

void ReferenceImageButton::dragLeaveEvent(QDragLeaveEvent* event) {
  QToolButton::dragLeaveEvent(event);
  if (references_panel) references_panel->hide_drag_highlight();
}

void ReferenceImageButton::dropEvent(QDropEvent* event) {
  if (references_panel) references_panel->hide_drag_highlight();
  if (!_accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  Project* project = Global::instance().current_project();
  const int from = dragged_picture(event->mimeData(), int(project->reference_images.size()));
  // The same halfway test as in dragMoveEvent(), so the picture lands on the side where the bar
  // was shown.
  const bool right = event->position().x() > width() / 2.0;
  event->acceptProposedAction();
  if (references_panel)
    references_panel->reorder_reference_image(from, drop_place(from, _picture, right), false);
}
