#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QPointF>
#include <QPointer>

class CanvasView;

// The text tool's editable box: a multi-line field over the main canvas view that follows its
// camera. Its position and size are kept in canvas pixels; the field itself is drawn at the
// camera's zoom, with a white outline.
class TextToolEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextToolEdit(QWidget* parent = nullptr);

  // Canvas pixels.
  QPointF canvas_position;
  QSizeF canvas_size{32, 32};

  // The font at the text size (canvas pixels).
  QFont font() const { return _font; }
  void set_font(const QFont& font);
  void set_font_color(const QColor& color);
  QSizeF minimum_canvas_size() const;
  // Width: font size + the longest line (by characters, the first of equal ones); height:
  // (lines + 1) x the font's height.
  void resize_to_text();
  // Puts the field over the view and follows its camera; null: kept off screen (tests).
  void place(CanvasView* view);
  QRectF canvas_rect() const { return QRectF(canvas_position, canvas_size); }
  void move_by(QPointF delta);
  // Geometry and font from the camera.
  void follow_camera();

 private:
  QFont _font;
  QColor _color = Qt::black;
  QPointer<CanvasView> _view;
};
