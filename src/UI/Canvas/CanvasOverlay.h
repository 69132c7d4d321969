#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QTransform>

class Project;
class QEvent;
class QPainter;

// Something the canvas draws over (or under) the frame and that may take part in its input:
// grids, tile copies, the crop rectangle, measurements, later guides and reference images.
// The canvas holds overlays by layer; every view paints the layers in one fixed order.
class CanvasOverlay : public QObject {
  Q_OBJECT
 public:
  // The paint order, bottom to top. The frame lies between REFERENCE_IMAGES and TILE_COPIES;
  // the palette-index overlay between TILE_COPIES and PIXEL_GRID; tool previews and indicators
  // above everything.
  enum Layer {
    REFERENCE_IMAGES,
    TILE_COPIES,
    PIXEL_GRID,
    GRID,
    SELECTION,
    CROP,
    GUIDES,
    MOUSE_GUIDES,
    GIZMOS_3D,
    MEASUREMENTS,
    LAYER_COUNT
  };

  // What one view shows.
  struct View {
    Project* project = nullptr;
    // The canvas pixels the view shows (whole pixels); overlays draw only what meets it.
    QRect visible;
    // Screen pixels per canvas pixel on x; widths that look constant are divided by it.
    double scale = 1.0;
    QTransform canvas_to_view;
    // The area of the view being painted, in view pixels.
    QRect view_rect;
    // The part of view_rect actually painted when it is not all of it (a repaint of several
    // rectangles passes their bounds as view_rect); empty means all of view_rect.
    QRegion region;
    // The whole view, in view pixels (what a per-view cache covers).
    QRect viewport;
    int camera_index = 0;
  };

  explicit CanvasOverlay(QObject* parent = nullptr) : QObject(parent) {}

  // The painter maps canvas pixels to the view (a whole number is a pixel edge) and draws
  // without antialiasing; hairlines are cosmetic 1-pixel pens.
  virtual void paint(QPainter& painter, const View& view) = 0;
  // An input handler sees each event before the later handlers and the tool; returning true
  // keeps the event from them. canvas_position is the pointer in canvas pixels.
  virtual bool input(QEvent* event, QPointF canvas_position) {
    (void)event;
    (void)canvas_position;
    return false;
  }
  // The pointer this overlay took (Canvas::take_pointer) is back with the tools: the press
  // ended by release, focus loss, a project switch or the overlay's removal.
  virtual void pointer_released() {}

  bool is_visible() const { return _visible; }
  void set_visible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    emit redraw_requested();
  }
  void queue_redraw() { emit redraw_requested(); }

 signals:
  void redraw_requested();

 private:
  bool _visible = true;
};
