/*
 * Paints one viewport in two stages: what lies under the tools is kept in an image, _under_tools,
 * and the tools' drawings go over it at each paint. Signals from the camera, the checker and the
 * canvas end in _repaint, which adds the area to _pending, and to _stale as well when the kept
 * image no longer matches. render_region first redraws the stale part of the region it is given,
 * then copies that region out. Input takes one path through _input: the camera is asked first, and
 * the canvas gets what the camera does not consume.
 */
#include "UI/Canvas/CanvasView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/Widgets/TextEntryFocus.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ColorIndex.h"
#include "UI/Canvas/OnionSkinning.h"
#include "UI/Canvas/ToolInterface.h"
#include "UI/Canvas/TransparentChecker.h"

CanvasView::CanvasView(Canvas* canvas, int camera_index, QWidget* parent) : QWidget(parent) {
  Global& g = Global::instance();
  _canvas = canvas ? canvas : g.canvas.data();
  setObjectName(camera_index == CanvasCamera::MAIN ? QStringLiteral("CanvasView")
                                                   : QStringLiteral("CanvasView2"));
  setProperty("kavlen_canvas_view", true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TabletTracking);
  grabGesture(Qt::PinchGesture);
  grabGesture(Qt::PanGesture);
  _camera = new CanvasCamera(camera_index, this);
  _checker = new TransparentChecker(camera_index == CanvasCamera::MAIN, this);
  _camera->transparent_checker = _checker;
  if (camera_index == CanvasCamera::MAIN) {
    // The first main view made registers its camera and checker in Global; a later one leaves
    // those in place.
    if (!g.camera) g.camera = _camera;
    if (!g.transparent_checker) g.transparent_checker = _checker;
    connect(&g, &Global::transparent_checker_update_requested, _checker, &TransparentChecker::update_rect);
    if (FrameScheduler* scheduler = FrameScheduler::instance()) {
      // Passing false keeps the copy under the tools valid, so a requested frame costs a copy and
      // the tools' drawing unless something else has marked parts stale.
      connect(scheduler, &FrameScheduler::draw_requested, this, [this] { _repaint(rect(), false); });
    }
  }
  // A camera change moves every canvas pixel on the screen, so the whole view is marked stale and
  // not just a part.
  auto repaint = [this] { _repaint(rect(), true); };
  connect(_camera, &CanvasCamera::zoom_changed, this, repaint);
  connect(_camera, &CanvasCamera::offset_changed, this, repaint);
  connect(_camera, &CanvasCamera::rotation_changed, this, repaint);
  connect(_checker, &TransparentChecker::changed, this, repaint);
  if (_canvas) {
    connect(_canvas, &Canvas::redraw_requested, this, repaint);
    connect(_canvas, &Canvas::area_changed, this,
            [this](const QList<QRect>& rects) { _repaint(_to_view(rects), true); });
    connect(_canvas, &Canvas::overlay_strip_changed, this, [this](const QRectF& area, bool over_copy) {
      const QRectF v = _camera->canvas_transform().mapRect(area).adjusted(-3, -3, 3, 3) & QRectF(rect());
      // When the strip is drawn over the kept copy, the copy below it is still right, hence the
      // negated flag: repaint, but do not mark stale.
      if (!v.isEmpty()) _repaint(QRegion(v.toAlignedRect()), !over_copy);
    });
    connect(_canvas, &Canvas::tool_drawing_changed, this, [this](const QList<QRect>& rects, bool everywhere) {
      // Tool drawings are never part of the kept copy, so moving them leaves _stale alone.
      _repaint(everywhere ? QRegion(rect()) : _to_view(rects), false);
    });
  }
  // Comes after the connections above, so a camera signal raised in here already reaches repaint.
  _camera->_project_switched();
}

CanvasView::~CanvasView() = default;

// Clipping to the widget keeps both regions within the view, and an area wholly outside it asks
// for no paint. The two regions are emptied separately: _pending by what is painted, _stale by
// what is redrawn into the kept image.
void CanvasView::_repaint(const QRegion& region, bool changed) {
  const QRegion r = region & rect();
  if (r.isEmpty()) return;
  if (changed) _stale += r;
  _pending += r;
  update(r);
}

// With a rotated camera mapRect gives the bounding box of the turned rectangle, so the result may
// cover more than the pixels themselves but not less. At zoom 4 with no offset or rotation, the
// pixel at (10, 10) maps to (40, 40) with size 4, and the margin makes it (38, 38) with size 8.
QRegion CanvasView::_to_view(const QList<QRect>& canvas_rects) const {
  QRegion out;
  const QTransform t = _camera->canvas_transform();
  const QRectF bounds(rect());
  for (const QRect& r : canvas_rects) {
    // Outlines on the region's edges reach a screen pixel or so past it.
    const QRectF v = t.mapRect(QRectF(r)).adjusted(-2, -2, 2, 2) & bounds;
    if (!v.isEmpty()) out += v.toAlignedRect();
  }
  return out;
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Assigned and not added to, because the old region may reach outside the new size.
  _stale = rect();
  _camera->set_viewport_size(QSizeF(size()));
  _camera->update_transparent_checker_offset();
}

void CanvasView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _camera->viewport_visible = true;
}

void CanvasView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _camera->viewport_visible = false;
}

// Rounds outward, and QRect's two-corner constructor counts the second corner as inside. An area
// from 0.5 to 9.5 therefore gives columns 0 to 10, slightly more than is shown, so no partly
// visible pixel is missed.
QRect CanvasView::visible_canvas_rect(const QRect& view_rect) const {
  const QRectF area = _camera->canvas_transform().inverted().mapRect(QRectF(view_rect));
  QRect r(QPoint(int(std::floor(area.left())), int(std::floor(area.top()))),
          QPoint(int(std::ceil(area.right())), int(std::ceil(area.bottom()))));
  return r;
}

void CanvasView::_render_under_tools(QPainter& painter, const QRect& view_rect, const QRegion& region) {
  Global& g = Global::instance();
  // Filled before the early return, so that without a project the area still gets defined pixels;
  // the widget is declared opaque and Qt does not clear it first.
  painter.fillRect(view_rect, clear_color);
  Project* project = g.current_project();
  if (!_canvas || !project) return;
  const QTransform t = _camera->canvas_transform();
  const QRect visible = visible_canvas_rect(view_rect);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  _checker->paint(painter, t);
  const bool onion = g.onion_skinning;
  if (onion) {
    for (OnionSkinning* side : {_canvas->onion_past, _canvas->onion_future}) {
      // Each side is painted once: here under the frame, or after the frame when its above_canvas
      // is set.
      if (!side->above_canvas) side->paint(painter, *project, t, _canvas->move_preview_location, visible);
    }
  }
  CanvasOverlay::View overlay_view;
  overlay_view.project = project;
  overlay_view.visible = visible;
  overlay_view.scale = std::max(1e-6, _camera->zoom().x());
  overlay_view.canvas_to_view = t;
  overlay_view.view_rect = view_rect;
  // A region of one rectangle is the same as view_rect, so it is passed on only when it says more
  // than its bounds do.
  if (region.rectCount() > 1) overlay_view.region = region;
  overlay_view.viewport = rect();
  overlay_view.camera_index = _camera->index;
  auto paint_layers = [&](CanvasOverlay::Layer from, CanvasOverlay::Layer to) {
    for (int layer = from; layer <= to; ++layer) {
      for (CanvasOverlay* overlay : _canvas->overlays(CanvasOverlay::Layer(layer))) {
        if (!overlay->is_visible()) continue;
        // Saved and restored around each overlay, so that a pen, clip or transform one of them
        // sets does not leak into the next.
        painter.save();
        painter.setTransform(t);
        painter.setRenderHint(QPainter::Antialiasing, false);
        overlay->paint(painter, overlay_view);
        painter.restore();
      }
    }
  };
  paint_layers(CanvasOverlay::REFERENCE_IMAGES, CanvasOverlay::REFERENCE_IMAGES);
  QTransform frame_t = t;
  // The flip is the left factor, so it is applied in canvas pixels before the camera's mapping: x
  // becomes width - x, and in a 64 pixel wide project column 0 is shown in column 63. The overlays
  // still get the unflipped transform.
  if (g.mirror_view) frame_t = QTransform(-1, 0, 0, 1, project->size().width(), 0) * t;
  const QImage& frame = _canvas->display_image();
  if (_canvas->has_drawable_cel() && !frame.isNull() &&
      visible.intersects(QRect(QPoint(0, 0), project->size()))) {
    // Always the whole image, cut by the clip: the scaler then picks the same source pixel for
    // a view pixel however the view is split into repaints.
    painter.save();
    painter.setTransform(frame_t);
    painter.drawImage(QPointF(0, 0), frame);
    painter.restore();
  }
  if (onion) {
    for (OnionSkinning* side : {_canvas->onion_past, _canvas->onion_future}) {
      if (side->above_canvas) side->paint(painter, *project, t, _canvas->move_preview_location, visible);
    }
  }
  paint_layers(CanvasOverlay::TILE_COPIES, CanvasOverlay::TILE_COPIES);
  _canvas->color_index->paint(painter, *project, _camera->zoom().x(), t, visible);
  // The mouse guides move with every pointer motion: they go over the kept copy with the tools.
  paint_layers(CanvasOverlay::PIXEL_GRID, CanvasOverlay::GUIDES);
  paint_layers(CanvasOverlay::GIZMOS_3D, CanvasOverlay::MEASUREMENTS);
}

void CanvasView::_render_tools(QPainter& painter, const QRegion& region) {
  Global& g = Global::instance();
  if (!_canvas || !g.current_project()) return;
  // Read before the camera's transform is set: clipBoundingRect answers in the painter's current
  // coordinates, which would be canvas pixels afterwards. Without a clip the whole view counts as
  // painted.
  const QRect painted = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() & rect() : rect();
  painter.save();
  painter.setTransform(_camera->canvas_transform());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (!_canvas->previews_sprite.isNull())
    painter.drawImage(_canvas->previews_sprite_position, _canvas->previews_sprite);
  const QList<CanvasOverlay*> mouse_guides = _canvas->overlays(CanvasOverlay::MOUSE_GUIDES);
  if (!mouse_guides.isEmpty()) {
    CanvasOverlay::View view;
    view.project = g.current_project();
    view.scale = std::max(1e-6, _camera->zoom().x());
    view.canvas_to_view = _camera->canvas_transform();
    view.viewport = rect();
    view.view_rect = painted;
    // The mouse guides copy their cached strips only into the repainted rectangles.
    if (region.rectCount() > 1) view.region = region & painted;
    view.camera_index = _camera->index;
    for (CanvasOverlay* overlay : mouse_guides) {
      if (overlay->is_visible()) overlay->paint(painter, view);
    }
  }
  if (g.can_draw) {
    // One screen pixel in canvas units, 0.125 at zoom 8. The lower bound on the zoom prevents a
    // division by zero.
    const double width = 1.0 / std::max(1e-6, _camera->zoom().x());
    if (ToolInterface* tool = _canvas->tool()) {
      tool->draw_preview(painter, width);
      tool->draw_indicator(painter, width);
    }
  }
  painter.restore();
}

// Draws straight into the painter without the kept image, so the result does not depend on what
// _stale holds.
void CanvasView::render_view(QPainter& painter, const QRect& view_rect) {
  if (_canvas) _canvas->draw();
  _render_under_tools(painter, view_rect);
  _render_tools(painter);
}

void CanvasView::render_region(QPainter& painter, const QRegion& region) {
  // Taken off before the draw pass, so that an area this pass asks to repaint stays pending and is
  // not wiped with the rest.
  _pending -= region;
  // The draw pass first: a composite wider than asked marks more of the copy stale.
  if (_canvas) _canvas->draw();
  const qreal dpr = devicePixelRatioF();
  const QSize device_size = (QSizeF(size()) * dpr).toSize();
  const QTransform t = _camera->canvas_transform();
  // The kept image fits one size, pixel ratio and camera transform. Comparing the transform here
  // catches a camera change even when no repaint marked it.
  if (_under_tools.size() != device_size || _under_tools.devicePixelRatio() != dpr ||
      _under_tools_transform != t) {
    _under_tools = QImage(device_size, QImage::Format_ARGB32_Premultiplied);
    _under_tools.setDevicePixelRatio(dpr);
    _under_tools_transform = t;
    // The new image starts with undefined pixels. Marking the whole view stale makes sure that
    // each part is drawn before it is first copied out, even when this paint asks for a small
    // region.
    _stale = rect();
  }
  const QRegion todo = _stale & region;
  if (!todo.isEmpty()) {
    // One pass over the region's bounds, cut by the region: every layer is set up once however
    // many rectangles an edit, its tile copies and the tool's outline make.
    QPainter cache(&_under_tools);
    cache.setClipRegion(todo);
    _render_under_tools(cache, todo.boundingRect(), todo);
    // Stale parts outside the region stay marked and are redrawn when a paint asks for them.
    _stale -= todo;
  }
  painter.save();
  // A few rectangles one by one, each copying only its own pixels of the copy (it is opaque): a
  // copy of the whole image cut by a region of thin strips across the view (guide lines) makes
  // the painter walk every row of the image.
  if (region.rectCount() > 1 && region.rectCount() <= 16) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
      const QRect part = r & rect();
      // The target is in view pixels and the source in the image's own pixels: at a ratio of 2,
      // the part at (10, 10) with size 5 is read from (20, 20) with size 10.
      painter.drawImage(QRectF(part), _under_tools,
                        QRectF(QPointF(part.topLeft()) * dpr, QSizeF(part.size()) * dpr));
    }
    // The tools blend over the copy, so the normal mode has to be back before they draw. The clip
    // is set after the copies, which are already limited to their rectangles.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRegion(region, Qt::IntersectClip);
  } else {
    painter.setClipRegion(region, Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), _under_tools);
  }
  _render_tools(painter, region);
  painter.restore();
}

void CanvasView::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    render_region(painter, event->region());
  }
  // The main view's paint is the drawn frame that "after the next drawn frame" calls wait for;
  // they run once the paint is over, never inside it.
  if (_camera->index != CanvasCamera::MAIN) return;
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    // The scheduler is also the timer's context object, so the call is dropped if it is destroyed
    // before the event loop gets there.
    QTimer::singleShot(0, scheduler, [scheduler] { scheduler->frame_drawn(); });
  }
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // A press an overlay owns does not outlive the focus.
  if (_canvas) _canvas->release_pointer();
}

void CanvasView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  _camera->process_input = true;
}

void CanvasView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _camera->process_input = false;
  // Cleared on leaving, so that a drag flag does not carry over to the pointer's next entry.
  _camera->drag = false;
}

// position is in view pixels; the canvas gets it in canvas pixels. pointer is true for mouse and
// tablet events and false for wheel, gestures and keys. A non-zero answer from the canvas is a
// shift in view pixels, by which the system cursor is then moved.
void CanvasView::_input(QEvent* event, QPointF position, bool pointer) {
  if (_camera->handle_input(event)) return;
  if (!_canvas) return;
  const QPointF move = _canvas->handle_input(event, _camera->screen_to_canvas(position), pointer);
  if (!move.isNull()) {
    const QPoint target = mapToGlobal(position.toPoint() + move.toPoint());
    QCursor::setPos(target);
  }
}

bool CanvasView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      _input(event, e->position(), true);
      return true;
    }
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: {
      auto* e = static_cast<QTabletEvent*>(event);
      _input(event, e->position(), true);
      // Qt makes a mouse event out of a tablet event that is not accepted, and the same motion
      // would then reach _input twice.
      e->accept();
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      _input(event, e->position(), false);
      return true;
    }
    case QEvent::Gesture:
      // No position is taken from the gesture event itself, so the cursor's place stands in for
      // it, as it does for keys.
      _input(event, mapFromGlobal(QCursor::pos()), false);
      return true;
    case QEvent::NativeGesture: {
      auto* e = static_cast<QNativeGestureEvent*>(event);
      _input(event, e->position(), false);
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Keys handed on while a text field edits (the text tool's box) are not the canvas's: no
      // shortcut, and no camera that takes the focus from the field.
      if (!TextEntryFocus::active()) _input(event, mapFromGlobal(QCursor::pos()), false);
      // Keys go on to QWidget as well, which handles focus changes with Tab.
      return QWidget::event(event);
    }
    default:
      return QWidget::event(event);
  }
}
