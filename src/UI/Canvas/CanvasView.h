#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QTransform>
#include <QWidget>

class Canvas;
class CanvasCamera;
class QPainter;
class TransparentChecker;

// One viewport onto the shared canvas, with its own camera and checker: the main canvas
// (camera MAIN, "Camera2D"), the second canvas (SECOND, "Camera2D2"). It paints the checker,
// the onion skins, the composited frame (nearest, no smoothing), the canvas's overlays in
// their fixed order around the index overlay, and the tools' indicators and previews, and passes pointer
// input to its camera and then the canvas.
class CanvasView : public QWidget {
  Q_OBJECT
 public:
  // canvas: the shared canvas (the one in Global when null).
  explicit CanvasView(Canvas* canvas = nullptr, int camera_index = 0, QWidget* parent = nullptr);
  ~CanvasView() override;

  Canvas* canvas() const { return _canvas; }
  CanvasCamera* camera() const { return _camera; }
  TransparentChecker* transparent_checker() const { return _checker; }
  // The viewport's background behind the canvas.
  QColor clear_color{QColor(64, 64, 64)};

  // The canvas rectangle (whole pixels) that the viewport area `view_rect` shows.
  QRect visible_canvas_rect(const QRect& view_rect) const;
  // Paints everything into `painter` afresh for the area `view_rect`.
  void render_view(QPainter& painter, const QRect& view_rect);
  // Paints `region` as paintEvent does: what lies under the tools comes from a copy of the
  // view kept between paints and redone only where something changed, the tools' drawings
  // go over it. The pixels are those of render_view.
  void render_region(QPainter& painter, const QRegion& region);
  // What the view asked to repaint since its last paint (tests and benchmarks paint it when
  // the widget is not shown).
  QRegion pending_region() const { return _pending; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void _input(QEvent* event, QPointF position, bool pointer);
  void _render_under_tools(QPainter& painter, const QRect& view_rect, const QRegion& region = QRegion());
  // region: what is repainted when it is not all of the painter's clip bounds.
  void _render_tools(QPainter& painter, const QRegion& region = QRegion());
  // View pixels that cover a region of canvas pixels, with room for hairlines on its edges.
  QRegion _to_view(const QList<QRect>& canvas_rects) const;
  void _repaint(const QRegion& region, bool changed);
  QImage _under_tools;
  QRegion _stale;
  QTransform _under_tools_transform;
  QRegion _pending;
  Canvas* _canvas = nullptr;
  CanvasCamera* _camera = nullptr;
  TransparentChecker* _checker = nullptr;
};
