#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

class Canvas;
class CanvasCamera;
class QTimer;
class TransparentChecker;

// The small view of the canvas preview panel. In timeline mode it shows the current frame, or
// plays the animation on its own timer; in sprite-sheet mode it cuts the current frame into a
// grid of equal cells and shows one cell at a time. It has its own camera ("CameraPreview")
// and checker, and belongs to the node group "CanvasPreviews".
class CanvasPreview : public QWidget {
  Q_OBJECT
 public:
  enum Mode { TIMELINE, SPRITESHEET };
  Q_ENUM(Mode)

  explicit CanvasPreview(Canvas* canvas = nullptr, QWidget* parent = nullptr);
  ~CanvasPreview() override;

  // The node group "CanvasPreviews".
  static QList<CanvasPreview*> previews();

  Mode mode = TIMELINE;
  int h_frames = 1;
  int v_frames = 1;
  int start_sprite_sheet_frame = 1;
  int end_sprite_sheet_frame = 1;
  QTimer* animation_timer = nullptr;

  int frame_index() const { return _frame_index; }
  void set_frame_index(int value);
  // Whether the shown frame is the canvas's current composite (nothing is built then).
  bool uses_canvas_material() const { return _uses_canvas_material; }

  CanvasCamera* camera() const { return _camera; }
  TransparentChecker* transparent_checker() const { return _checker; }

  // Cells of a sheet of `sheet` split into h x v: h is lowered to the width and v to the
  // height when larger; cells are width div h by height div v, row by row from the top left.
  static QList<QRect> split_into_cells(QSize sheet, int h, int v);

  // The draw step: what the preview shows now (and the timer's next wait). The rectangle is
  // where the image lies in canvas pixels.
  QImage draw_preview(QRect* shown_rect = nullptr);
  void _on_animation_timer_timeout();
  // Main-camera offset a double-click at `canvas_position` (canvas pixels relative to the
  // checker) leads to.
  QPointF double_click_target(QPointF canvas_position) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Canvas* _canvas = nullptr;
  CanvasCamera* _camera = nullptr;
  TransparentChecker* _checker = nullptr;
  int _frame_index = 0;
  bool _uses_canvas_material = true;
};
