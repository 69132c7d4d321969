#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QEvent;
class QPainter;

// What the canvas asks of the tool manager. The canvas filters its input and calls press,
// motion or release with the pointer pixel (the position rounded down; the exact one is
// Canvas::current_pixel) and the event that led there: a mouse, tablet or touch event, or a
// key bound to a tool action. A press of either tool action is a press, its release a release,
// everything else that passes the filter is motion.
class ToolInterface {
 public:
  virtual ~ToolInterface() = default;

  virtual void press(QPoint pixel, QEvent* event) = 0;
  virtual void motion(QPoint pixel, QEvent* event) = 0;
  virtual void release(QPoint pixel, QEvent* event) = 0;
  // A double click over the canvas that no overlay took.
  virtual void double_click(QPoint pixel, QEvent* event) {
    (void)pixel;
    (void)event;
  }
  // Painted in canvas pixels over the frame while drawing is allowed; line_width keeps outlines
  // one screen pixel wide. Previews are painted below the indicators.
  virtual void draw_indicator(QPainter& painter, double line_width) {
    (void)painter;
    (void)line_width;
  }
  virtual void draw_preview(QPainter& painter, double line_width) {
    (void)painter;
    (void)line_width;
  }
  // Canvas pixels that cover everything the two drawings above paint now, so that a pointer
  // motion repaints only where the old and new ones lie; nullopt (unknown) repaints the view.
  virtual std::optional<QRect> indicator_bounds() { return std::nullopt; }
};
