/*
 * Starts a drag from a header button once the pointer has moved far enough with the left button
 * held, and turns a drop on another header into a pair of indices. The dragged index travels as
 * text in the mime data, and _source_index decides for enter, move and drop whether it is
 * acceptable. The button changes no list itself: it emits dropped, highlight_requested and
 * drag_ended, and its owner acts on them.
 */
#include "UI/Timeline/LayerEffects/LayerEffectButton.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

LayerEffectButton::LayerEffectButton(int index_, const QString& text, QWidget* parent)
    : QToolButton(parent), index(index_) {
  setObjectName(QStringLiteral("LayerEffectButton"));
  setText(text);
  setCheckable(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setArrowType(Qt::RightArrow);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAcceptDrops(true);
  connect(this, &QToolButton::toggled, this,
          [this](bool on) { setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
}

QRect LayerEffectButton::drop_band(int width, int height, bool upper_half) {
  // For height 30 the upper band starts at -3 and is 3 + 4 = 7 high; the lower one starts at 25
  // and is 33 - 25 = 8 high, as integer division drops the fractions.
  if (upper_half) return QRect(0, -height / 10, width, height / 10 + height * 15 / 100);
  return QRect(0, height * 85 / 100, width, height * 110 / 100 - height * 85 / 100);
}

int LayerEffectButton::drop_index(int from_index, int target_index, bool upper_half) {
  int to = upper_half ? target_index : target_index + 1;
  // Taking the row out shifts the later ones down by one: from 0 onto the lower half of 2 gives 3,
  // then 2.
  if (from_index < to) --to;
  return to;
}

void LayerEffectButton::mousePressEvent(QMouseEvent* event) {
  _press_position = event->position().toPoint();
  QToolButton::mousePressEvent(event);
}

void LayerEffectButton::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - _press_position).manhattanLength() < QApplication::startDragDistance()) {
    QToolButton::mouseMoveEvent(event);
    return;
  }
  // The drag swallows the release, so the button is raised here or it would stay drawn pressed.
  setDown(false);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(MIME_TYPE), QByteArray("LayerEffect:") + QByteArray::number(index));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(grab());
  drag->exec(Qt::MoveAction);
  emit drag_ended();
}

int LayerEffectButton::_source_index(const QMimeData* data) const {
  if (!data || !data->hasFormat(QString::fromLatin1(MIME_TYPE))) return -1;
  const QByteArray bytes = data->data(QString::fromLatin1(MIME_TYPE));
  if (!bytes.startsWith("LayerEffect:")) return -1;
  bool ok = false;
  const int from = bytes.mid(12).toInt(&ok);
  // A row dropped on its own header is refused like foreign data.
  if (!ok || from < 0 || from == index) return -1;
  return from;
}

void LayerEffectButton::dragEnterEvent(QDragEnterEvent* event) {
  if (_source_index(event->mimeData()) < 0) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void LayerEffectButton::dragMoveEvent(QDragMoveEvent* event) {
  if (_source_index(event->mimeData()) < 0) {
    event->ignore();
    emit highlight_requested(this, QRect());
    return;
  }
  event->acceptProposedAction();
  const bool upper = event->position().y() < height() / 2.0;
  emit highlight_requested(this, drop_band(width(), height(), upper));
}

void LayerEffectButton::dragLeaveEvent(QDragLeaveEvent* event) {
  emit highlight_requested(this, QRect());
  QToolButton::dragLeaveEvent(event);
}

void LayerEffectButton::dropEvent(QDropEvent* event) {
  const int from = _source_index(event->mimeData());
  emit highlight_requested(this, QRect());
  if (from < 0) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const bool upper = event->position().y() < height() / 2.0;
  emit dropped(from, drop_index(from, index, upper));
}
