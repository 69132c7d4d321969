#pragma once

#include <qnamespace.h>

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector2D>
#include <memory>
#include <optional>

class BaseCel;
class Canvas;
class Project;
class QEvent;
class QPainter;

// How the view shows the image. Mirror view flips x about the image's vertical centre line;
// this is the one place that flip is computed, for tools and for what the views paint.
struct ViewTransform {
  bool mirror = false;
  int width = 0;      // the image's width
  double zoom = 1.0;  // screen pixels per image pixel of the main view
  // The same flip both ways: an image pixel as shown, or a shown pixel in the image.
  QPoint mirrored(QPoint pixel) const { return mirror ? QPoint(width - 1 - pixel.x(), pixel.y()) : pixel; }
  QRect mirrored(const QRect& rect) const {
    return mirror ? QRect(width - rect.right() - 1, rect.top(), rect.width(), rect.height()) : rect;
  }
};

// What a tool works on for one event: the document, its current cel and the view.
struct ToolContext {
  Project* project = nullptr;
  std::shared_ptr<BaseCel> cel;
  Canvas* canvas = nullptr;
  ViewTransform view;
};

// One pointer event as the canvas decoded it. Positions are image pixels as under the pointer
// (not mirrored); the tool manager adds the context and the drawing position.
struct ToolInput {
  enum Kind { PRESS, MOTION, RELEASE };
  Kind kind = MOTION;
  QPointF position;  // exact
  QPoint pixel;      // rounded down on both axes (-0.5 gives -1)
  // Which tool action a press or release is: the left one, the right one (either may be both
  // when bindings overlap).
  bool left_pressed = false, left_released = false;
  bool right_pressed = false, right_released = false;
  bool pointer_motion = false;  // a mouse, pen or touch motion (not a gesture)
  bool gesture = false;
  bool tablet = false;
  // A pen's pressure; a mouse gives 1 while a button is held, 0 hovering.
  double pressure = 1.0;
  bool inverted = false;  // the pen's eraser end
  Qt::MouseButtons buttons;
  QPointF screen_position;
  QVector2D velocity;  // as the device reports it (zero for most mice)
  QEvent* event = nullptr;
  // Filled in by the tool manager.
  QPoint draw_pixel;  // `pixel` in the image: mirrored with the view
  ToolContext context;
};

// What the canvas asks of the tool manager. The canvas filters its input and calls handle with
// the decoded event, which by default calls press, motion or release with the pointer pixel (the position
// rounded down; the exact one is Canvas::current_pixel) and the event that led there: a mouse, tablet or
// touch event, or a key bound to a tool action. A press of either tool action is a press, its release a
// release, everything else that passes the filter is motion.
class ToolInterface {
 public:
  virtual ~ToolInterface() = default;

  // Every event that passes the filter, decoded once; by default handed on by its kind.
  virtual void handle(const ToolInput& input) {
    switch (input.kind) {
      case ToolInput::PRESS:
        press(input.pixel, input.event);
        break;
      case ToolInput::RELEASE:
        release(input.pixel, input.event);
        break;
      case ToolInput::MOTION:
        motion(input.pixel, input.event);
        break;
    }
  }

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
