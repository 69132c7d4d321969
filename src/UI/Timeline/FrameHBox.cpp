#include "UI/Timeline/FrameHBox.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/FrameButton.h"

FrameHBox::FrameHBox(AnimationTimeline* timeline, QWidget* parent) : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("FrameHBox"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

Project* FrameHBox::_project() const { return Global::instance().current_project(); }

void FrameHBox::set_scroll_offset(int offset) {
  if (offset == _offset) return;
  _offset = offset;
  update();
}

QRect FrameHBox::frame_rect(int frame) const {
  const int cs = _timeline->cel_size;
  return QRect(frame * cs, 0, cs, height());
}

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
  const int f0 = qMax(0, (event->rect().left() + _offset) / cs);
  const int f1 = qMin(frames - 1, (event->rect().right() + _offset) / cs);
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
  }
}

void FrameHBox::mouseReleaseEvent(QMouseEvent* event) {
  const int frame = frame_at(event->position().toPoint());
  if (frame < 0 || !rect().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) FrameButton(_project(), frame).press(event->modifiers());
  // The right (menu) and middle (delete frames) buttons come with the frame edits.
  event->accept();
}

bool FrameHBox::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int frame = frame_at(help->pos());
    if (frame >= 0) {
      QToolTip::showText(help->globalPos(), FrameButton(_project(), frame).tooltip(), this,
                         frame_rect(frame).translated(-_offset, 0));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}
