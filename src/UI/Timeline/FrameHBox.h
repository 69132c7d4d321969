#pragma once

#include <QWidget>

#include "UI/Timeline/TouchScreen.h"

class AnimationTimeline;
class Project;

// The frame header as one painted widget: one button per frame, captioned frame + 1, pressed
// where a selected cel lies in that frame. It follows the grid's horizontal scroll.
class FrameHBox : public QWidget {
  Q_OBJECT
 public:
  explicit FrameHBox(AnimationTimeline* timeline, QWidget* parent = nullptr);

  int scroll_offset() const { return _offset; }
  void set_scroll_offset(int offset);
  // Content rectangle of a frame's header (before the scroll offset).
  QRect frame_rect(int frame) const;
  int frame_at(QPoint pos) const;
  void relayout();
  // Read once when made; tests set it.
  bool touch_screen = has_touch_screen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Project* _project() const;
  AnimationTimeline* _timeline;
  int _offset = 0;
  QPoint _press_pos;
  int _press_frame = -1;
  bool _drag_over(QDropEvent* event, bool drop);
  // Drawn down: a selected cel lies in the frame.
  bool _is_pressed(int frame) const;
};
