/*
 * Draws a small view of the current project with its own zoom and steps it from frame to frame.
 * Painting calls draw_preview, which picks the image for _frame_index, corrects an index that no
 * longer fits and, in timeline mode, sets the timer's wait. The timeout handler moves the index,
 * restarts the timer and asks for a repaint. Whether animation_timer is running decides if
 * timeline mode plays or follows the project's current frame.
 */
#include "UI/CanvasPreviewContainer/CanvasPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/TransparentChecker.h"

namespace {

QList<CanvasPreview*>& registry() {
  static QList<CanvasPreview*> list;
  return list;
}

}  // namespace

CanvasPreview::CanvasPreview(Canvas* canvas, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CanvasPreview"));
  setMouseTracking(true);
  // Qt does not clear the background of an opaque widget, so paintEvent has to fill the exposed
  // area itself before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Global& g = Global::instance();
  _canvas = canvas ? canvas : g.canvas.data();
  _camera = new CanvasCamera(CanvasCamera::SMALL, this);
  _checker = new TransparentChecker(false, this);
  _checker->set_in_preview(true);
  _camera->transparent_checker = _checker;
  animation_timer = new QTimer(this);
  animation_timer->setObjectName(QStringLiteral("AnimationTimer"));
  // One shot per wait: the timeout handler sets the next interval and starts the timer again, so
  // frames can have different durations.
  animation_timer->setSingleShot(true);
  connect(animation_timer, &QTimer::timeout, this, &CanvasPreview::_on_animation_timer_timeout);
  connect(&g, &Global::cel_switched, this, [this] { update(); });
  auto repaint = [this] { update(); };
  connect(_camera, &CanvasCamera::zoom_changed, this, repaint);
  connect(_camera, &CanvasCamera::offset_changed, this, repaint);
  connect(_checker, &TransparentChecker::changed, this, repaint);
  if (_canvas) connect(_canvas, &Canvas::frame_changed, this, repaint);
  // A playing preview shows other frames than the canvas: any edit may change them.
  if (_canvas) connect(_canvas, &Canvas::document_changed, this, repaint);
  registry().append(this);
}

CanvasPreview::~CanvasPreview() { registry().removeAll(this); }

QList<CanvasPreview*> CanvasPreview::previews() { return registry(); }

// The value is stored unchecked, so code that indexes with it clamps first, as draw_preview and
// the timeout handler do.
void CanvasPreview::set_frame_index(int value) {
  _frame_index = value;
  if (mode == TIMELINE) {
    Project* project = Global::instance().current_project();
    _uses_canvas_material = project && value == project->current_frame;
  } else {
    _uses_canvas_material = true;
  }
}

QList<QRect> CanvasPreview::split_into_cells(QSize sheet, int h, int v) {
  QList<QRect> cells;
  const int w = sheet.width(), ht = sheet.height();
  if (w <= 0 || ht <= 0) return cells;
  h = std::clamp(h, 1, w);
  v = std::clamp(v, 1, ht);
  // Integer division leaves the remainder outside the grid: a sheet 10 wide cut in 3 gives cells 3
  // wide, and the last pixel column belongs to none.
  const int cw = w / h, ch = ht / v;
  for (int row = 0; row < v; ++row) {
    for (int col = 0; col < h; ++col) cells.append(QRect(col * cw, row * ch, cw, ch));
  }
  return cells;
}

QImage CanvasPreview::draw_preview(QRect* shown_rect) {
  Project* project = Global::instance().current_project();
  if (!project || project->frames.isEmpty()) return QImage();
  if (mode == TIMELINE) {
    // With the timer stopped the preview snaps back to the project's current frame; a playing one
    // does so only when its index is past the last frame.
    if (_frame_index >= project->frames.size() || !animation_timer->isActive()) {
      set_frame_index(project->current_frame);
    }
    const int f = std::clamp(_frame_index, 0, int(project->frames.size()) - 1);
    animation_timer->setInterval(int(project->frames[f]->get_duration_in_seconds(project->fps()) * 1000));
    if (shown_rect) *shown_rect = QRect(QPoint(0, 0), project->size());
    if (_uses_canvas_material && _canvas) {
      _canvas->draw();
      return _canvas->has_drawable_cel() ? _canvas->currently_visible_frame : QImage();
    }
    if (!project->find_first_drawable_cel(f)) return QImage();
    return Canvas::composite_frame(*project, f);
  }
  // Sprite-sheet mode: the current frame's bottom cel gives the sheet size.
  const auto& cels = project->frames[project->current_frame]->cels;
  QSize sheet = project->size();
  if (!cels.isEmpty() && cels.first()) {
    if (auto image = cels.first()->get_image()) sheet = image->size();
  }
  const QList<QRect> cells = split_into_cells(sheet, h_frames, v_frames);
  if (cells.isEmpty()) return QImage();
  // A sheet smaller than the requested grid yields fewer cells than h_frames times v_frames, so
  // the end is lowered to a cell that exists.
  if (end_sprite_sheet_frame > cells.size()) end_sprite_sheet_frame = int(cells.size());
  if (start_sprite_sheet_frame < 0) start_sprite_sheet_frame = 0;
  // The frame bounds count from 1 and the index from 0. With start 2 and end 4 the indexes 1, 2
  // and 3 are shown, and index 4 wraps back to 1.
  if (_frame_index >= end_sprite_sheet_frame) set_frame_index(start_sprite_sheet_frame - 1);
  const QRect cell = cells[std::clamp(_frame_index, 0, int(cells.size()) - 1)];
  _checker->fit_rect(QRectF(QPointF(0, 0), QSizeF(cell.size())));
  if (shown_rect) *shown_rect = QRect(QPoint(0, 0), cell.size());
  if (!_canvas) return QImage();
  _canvas->draw();
  if (!_canvas->has_drawable_cel()) return QImage();
  return _canvas->currently_visible_frame.copy(cell);
}

void CanvasPreview::_on_animation_timer_timeout() {
  Project* project = Global::instance().current_project();
  if (!project || project->frames.isEmpty()) return;
  if (mode == TIMELINE) {
    int first = 0;
    int last = int(project->frames.size()) - 1;
    if (Global::instance().play_only_tags) {
      for (const auto& tag : project->animation_tags()) {
        // Tags count frames from 1, ends included. With current_frame 3 a tag from 3 to 5 matches,
        // giving first 2 and last 4. If several tags match, the last in the list wins.
        if (tag->from <= project->current_frame + 1 && project->current_frame + 1 <= tag->to) {
          first = tag->from - 1;
          last = std::min(int(project->frames.size()) - 1, tag->to - 1);
        }
      }
    }
    if (_frame_index < first || _frame_index >= last) {
      set_frame_index(first);
    } else {
      set_frame_index(_frame_index + 1);
    }
    const int f = std::clamp(_frame_index, 0, int(project->frames.size()) - 1);
    animation_timer->setInterval(int(project->frames[f]->get_duration_in_seconds(project->fps()) * 1000));
  } else {
    // The index may run past the end here; draw_preview wraps it on the repaint.
    set_frame_index(_frame_index + 1);
    animation_timer->setInterval(int(1000.0 / project->fps()));
  }
  animation_timer->start();
  update();
}

QPointF CanvasPreview::double_click_target(QPointF canvas_position) const {
  QPointF target = canvas_position - _checker->rect().topLeft();
  if (mode == SPRITESHEET && h_frames > 0) {
    const QSizeF cell = _checker->rect().size();
    // Turns a point in the cell into a point on the sheet: with 4 columns, index 6 and cells of 16
    // by 16, column 2 and row 1 add (32, 16).
    target += QPointF((_frame_index % h_frames) * cell.width(), (_frame_index / h_frames) * cell.height());
  }
  return target;
}

void CanvasPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _camera->set_viewport_size(QSizeF(size()));
}

void CanvasPreview::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  QRect shown;
  // This has to run before the checker is painted, since in sprite-sheet mode it fits the checker
  // to the cell.
  const QImage image = draw_preview(&shown);
  const QTransform t = _camera->canvas_transform();
  _checker->paint(painter, t);
  if (image.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setTransform(t);
  painter.drawImage(shown.topLeft(), image);
}

void CanvasPreview::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPointF pos = _camera->screen_to_canvas(event->position());
  const QRectF area = _checker->rect();
  // Edges included.
  if (pos.x() < area.left() || pos.y() < area.top() || pos.x() > area.right() || pos.y() > area.bottom())
    return;
  if (CanvasCamera* main = Global::instance().camera) {
    main->set_offset(double_click_target(pos));
  }
}

void CanvasPreview::wheelEvent(QWheelEvent* event) { _camera->handle_input(event); }

void CanvasPreview::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  _camera->process_input = true;
}

// Clearing drag as well keeps a drag begun here from still being set when the pointer comes back.
void CanvasPreview::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _camera->process_input = false;
  _camera->drag = false;
}
