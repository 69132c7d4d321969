#pragma once

#include <QColor>
#include <QWidget>

#include "Platform/Color.h"

// A stop on a gradient strip (and the handle of the range editor): WIDTH pixels wide, placed by
// its left edge, which is kept as a real. The owner decides what presses, drags and drops mean;
// the stop only reports them and draws itself.
class GradientCursor : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 10;
  // The gradient editor's five-sided marker in the lower half, or the range editor's house.
  enum Shape { MARKER, HOUSE };

  explicit GradientCursor(QWidget* strip, Shape shape = MARKER);

  Color color() const { return _color; }
  void set_color(const Color& color);
  bool sliding() const { return _sliding; }
  void set_sliding(bool sliding) { _sliding = sliding; }
  bool active() const { return _active; }
  void set_active(bool active);

  double x_position() const { return _x; }
  void set_x_position(double x);
  // x / (strip width - WIDTH).
  double get_cursor_offset() const;
  // Black outline for light colours, white for dark ones.
  QColor outline_color() const;

 signals:
  void pressed(GradientCursor* cursor, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void released(GradientCursor* cursor, Qt::MouseButton button);
  // `strip_x` is the pointer in strip coordinates.
  void dragged(GradientCursor* cursor, double strip_x, Qt::KeyboardModifiers modifiers);
  void double_clicked(GradientCursor* cursor, QPoint global_position);
  void color_dropped(GradientCursor* cursor, const Color& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  Shape _shape;
  Color _color;
  bool _sliding = false;
  bool _active = false;
  double _x = 0.0;
};
