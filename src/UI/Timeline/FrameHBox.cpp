/*
 * Paints the row of frame headers and turns mouse and drag events on it into timeline actions.
 * Headers are not widgets: a frame is found from the pointer's x plus the scroll offset, and a
 * short-lived FrameButton supplies caption, tooltip and click. A left press remembers its frame so
 * that a later move can start a drag, while clicks, the menu and deletion act on release. Hovering
 * and dropping share one routine, so a drop passes the same checks as the highlight shown before
 * it.
 */
#include "UI/Timeline/FrameHBox.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/FrameButton.h"

FrameHBox::FrameHBox(AnimationTimeline* timeline, QWidget* parent) : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("FrameHBox"));
  // Qt clears nothing behind an opaque widget, so paintEvent has to cover the exposed area itself;
  // it fills it even when there is no project.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
}

Project* FrameHBox::_project() const { return Global::instance().current_project(); }

void FrameHBox::set_scroll_offset(int offset) {
  if (offset == _offset) return;
  _offset = offset;
  update();
}

// The result ignores scrolling; code that needs widget coordinates shifts it by -_offset.
QRect FrameHBox::frame_rect(int frame) const {
  const int cs = _timeline->cel_size;
  return QRect(frame * cs, 0, cs, height());
}

// With cel size 36 and offset 100, a point at x = 10 gives 110 / 36 = frame 3. Negative x is
// refused before the division, which would round -5 / 36 to frame 0. The y of the point is not
// looked at.
int FrameHBox::frame_at(QPoint pos) const {
  Project* project = _project();
  const int x = pos.x() + _offset;
  if (!project || x < 0 || _timeline->cel_size <= 0) return -1;
  const int frame = x / _timeline->cel_size;
  return frame < project->frames.size() ? frame : -1;
}

void FrameHBox::relayout() {
  setMinimumHeight(qMax(fontMetrics().height() + 8, 24));
  update();
}

void FrameHBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.fillRect(event->rect(), pal.color(QPalette::Window));
  Project* project = _project();
  if (!project) return;
  const int cs = _timeline->cel_size;
  const int frames = int(project->frames.size());
  // Limits the loop to the exposed columns: cel size 36, offset 100 and an exposed span of 0 to
  // 199 give frames 100 / 36 = 2 to 299 / 36 = 8, the latter capped at the last frame.
  const int f0 = qMax(0, (event->rect().left() + _offset) / cs);
  const int f1 = qMin(frames - 1, (event->rect().right() + _offset) / cs);
  // Gathered once per paint, so that the selection is not searched again for each header as
  // _is_pressed() would do.
  QSet<int> pressed;
  for (const QPoint& p : project->selected_cels) pressed.insert(p.x());
  for (int f = f0; f <= f1; ++f) {
    const QRect r = frame_rect(f).translated(-_offset, 0);
    const FrameButton button(project, f);
    const bool down = pressed.contains(f);
    painter.fillRect(r, down ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(down ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    painter.drawText(r.adjusted(2, 0, -3, 0), int(button.alignment()), button.text());
    // Painted last and half transparent, so the caption and the pressed state show through.
    if (_timeline->highlighted_frames.contains(f)) painter.fillRect(r, QColor(0, 140, 255, 110));
  }
}

bool FrameHBox::_is_pressed(int frame) const {
  const Project* project = _project();
  if (!project) return false;
  for (const QPoint& p : project->selected_cels) {
    if (p.x() == frame) return true;
  }
  return false;
}

void FrameHBox::mousePressEvent(QMouseEvent* event) {
  _press_pos = event->position().toPoint();
  // Any other button stores -1, which keeps mouseMoveEvent from starting a drag.
  _press_frame = event->button() == Qt::LeftButton ? frame_at(_press_pos) : -1;
  event->accept();
}

void FrameHBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || _press_frame < 0) return;
  if ((event->position().toPoint() - _press_pos).manhattanLength() < QApplication::startDragDistance())
    return;
  const int frame = _press_frame;
  // Cleared before the drag starts, so one press starts at most one drag. The touch check below
  // also relies on it: a refused frame is not tried again until the next press.
  _press_frame = -1;
  if (touch_screen && !_is_pressed(frame)) return;
  TimelineDragData data = _timeline->new_drag_data(QStringLiteral("Frame"));
  data.indices = _timeline->frame_targets(frame);
  _timeline->start_drag(this, data, grab(frame_rect(frame).translated(-_offset, 0)));
}

void FrameHBox::mouseReleaseEvent(QMouseEvent* event) {
  _press_frame = -1;
  const int frame = frame_at(event->position().toPoint());
  // frame_at() knows nothing of the widget's edges, so a release below the header or beyond its
  // right side could still yield a frame; the rectangle test turns it into no click.
  if (frame < 0 || !rect().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) {
    FrameButton(_project(), frame).press(event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    _timeline->popup_frame_menu(frame, event->globalPosition().toPoint());
  } else if (event->button() == Qt::MiddleButton) {
    _timeline->delete_frames(_timeline->frame_targets(frame));
  }
  event->accept();
}

bool FrameHBox::_drag_over(QDropEvent* event, bool drop) {
  const QPoint pos = event->position().toPoint();
  const int frame = frame_at(pos);
  const auto data = _timeline->accepted_drag(event->mimeData(), QStringLiteral("Frame"));
  const bool swap = event->modifiers() & Qt::ControlModifier;
  // The order matters: data is tested first because can_drop_frames() reads its indices.
  if (!data || frame < 0 || !_timeline->can_drop_frames(data->indices, frame, swap)) {
    _timeline->hide_drag_highlight();
    event->ignore();
    return false;
  }
  const QRect r = frame_rect(frame).translated(-_offset, 0);
  // The half under the pointer picks the side of the frame for an insertion; at width 36 the right
  // half starts 18 pixels in.
  const bool right_half = pos.x() >= r.left() + r.width() / 2;
  if (drop) {
    _timeline->hide_drag_highlight();
    _timeline->drop_frames(data->indices, frame, right_half, swap);
    event->acceptProposedAction();
    return true;
  }
  _timeline->ensure_frame_visible(right_half ? frame + 1 : std::max(0, frame - 1));
  if (swap) {
    // Shifts the dragged set so that its lowest frame lands on the target: frames 3 and 5 over
    // frame 6 give an offset of 3 and highlight 6 and 8.
    const int offset = frame - *std::min_element(data->indices.begin(), data->indices.end());
    _timeline->highlighted_frames.clear();
    for (int d : data->indices) _timeline->highlighted_frames.append(d + offset);
    _timeline->drag_highlight->hide();
    update();
  } else {
    const int w = r.width();
    // Centres a strip of a quarter width on the frame's edge: at width 40 it is 10 wide and spans
    // 35 to 45 for the right edge, -5 to 5 for the left.
    const int x = right_half ? r.left() + w * 7 / 8 : r.left() - w / 8;
    _timeline->show_drag_highlight(
        QRect(mapToGlobal(QPoint(x, r.top())), QSize(std::max(2, w / 4), r.height())));
  }
  event->acceptProposedAction();
  return true;
}

void FrameHBox::dragEnterEvent(QDragEnterEvent* event) { _drag_over(event, false); }

void FrameHBox::dragMoveEvent(QDragMoveEvent* event) { _drag_over(event, false); }

void FrameHBox::dragLeaveEvent(QDragLeaveEvent*) { _timeline->hide_drag_highlight(); }

void FrameHBox::dropEvent(QDropEvent* event) { _drag_over(event, true); }

bool FrameHBox::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int frame = frame_at(help->pos());
    if (frame >= 0) {
      // Passing the header's rectangle makes Qt drop the tip once the pointer leaves it, so the
      // neighbouring frame gets its own text.
      QToolTip::showText(help->globalPos(), FrameButton(_project(), frame).tooltip(), this,
                         frame_rect(frame).translated(-_offset, 0));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}
