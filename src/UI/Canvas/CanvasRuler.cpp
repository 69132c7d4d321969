/*
 * Draws a ruler along a canvas view and makes guides from presses on it. Zoom, rotation, offset
 * and container size changes trigger a repaint, which recomputes the ticks from the camera's
 * transform. A left press first stores the pointer's canvas position, then creates a guide from
 * it; press, move and release are then passed on to the project's guides. During a drag Qt keeps
 * sending the mouse events to the pressed ruler, so the guides get them even over the canvas.
 */
#include "UI/Canvas/CanvasRuler.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/Numerals.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Guide.h"

namespace {
QList<CanvasRuler*>& registry() {
  static QList<CanvasRuler*> rulers;
  return rulers;
}
}  // namespace

CanvasRuler::CanvasRuler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), _orientation(orientation) {
  registry().append(this);
  // Move events are wanted without a button held too, since mouseMoveEvent updates the cursor.
  setMouseTracking(true);
  // Qt doesn't clear the background with this attribute, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (orientation == Qt::Horizontal) {
    setFixedHeight(RULER_WIDTH);
  } else {
    setFixedWidth(RULER_WIDTH);
  }
  Global& g = Global::instance();
  setVisible(g.show_rulers);
  connect(&g, &Global::rulers_visibility_changed, this, &QWidget::setVisible);
  connect(&g, &Global::project_switched, this, qOverload<>(&QWidget::update));
  connect(&g, &Global::theme_font_changed, this, qOverload<>(&QWidget::update));
}

CanvasRuler::~CanvasRuler() { registry().removeAll(this); }

QList<CanvasRuler*> CanvasRuler::canvas_rulers() { return registry(); }

CanvasCamera* CanvasRuler::camera() const { return view ? view->camera() : nullptr; }

// The event filter is taken off the old container before the pointer is replaced. The view must be
// set before _watch_camera, which finds the camera through it.
void CanvasRuler::set_view(CanvasView* v, QWidget* container) {
  if (viewport_container) viewport_container->removeEventFilter(this);
  view = v;
  viewport_container = container;
  if (container) container->installEventFilter(this);
  _watch_camera();
  update();
}

void CanvasRuler::_watch_camera() {
  // Drops only this ruler's connections to the former camera, which would otherwise go on
  // triggering repaints.
  if (_watched) disconnect(_watched, nullptr, this, nullptr);
  _watched = camera();
  if (!_watched) return;
  connect(_watched, &CanvasCamera::zoom_changed, this, qOverload<>(&QWidget::update));
  connect(_watched, &CanvasCamera::rotation_changed, this, qOverload<>(&QWidget::update));
  connect(_watched, &CanvasCamera::offset_changed, this, qOverload<>(&QWidget::update));
}

bool CanvasRuler::eventFilter(QObject* watched, QEvent* event) {
  // The camera emits nothing when its viewport size changes, so the container's resize is watched
  // here.
  if (watched == viewport_container && event->type() == QEvent::Resize) update();
  return QWidget::eventFilter(watched, event);
}

// Finds the canvas distance between labelled ticks so that they lie at least 100 and less than 500
// screen pixels apart. At zoom 3 the first loop goes from 100 to 50 to 10 (30 pixels), and the
// second goes back up to 50 (150 pixels). A zero, negative or non-finite zoom gives 0, which
// ticks() takes as nothing to draw; the loops might never end on it.
double CanvasRuler::major_spacing(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) return 0;
  double b = 100;
  for (int step = 1; b * zoom > 100; ++step) b /= step % 2 == 1 ? 2 : 5;
  for (int step = 1; b * zoom < 100; ++step) b *= step % 2 == 1 ? 5 : 2;
  return b;
}

// Rounds to one decimal and shows it only when needed: 12.04 becomes 12, while 2.5 stays 2.5.
QString CanvasRuler::label_text(double value) {
  double v = std::round(value * 10) / 10;
  if (v == 0) v = 0;  // no "-0"
  const bool whole = std::abs(v - std::round(v)) < 1e-9;
  return Numerals::localize_digits(QString::number(v, 'f', whole ? 0 : 1));
}

// Ruler zero is the leftmost or topmost of the project's corners on screen. All four are mapped
// because rotation decides which one that is: with the picture turned 90 degrees clockwise, the
// bottom left corner becomes the leftmost.
double CanvasRuler::_origin() const {
  CanvasCamera* cam = camera();
  Project* project = Global::instance().current_project();
  if (!cam || !project) return 0;
  const QTransform t = cam->canvas_transform();
  const QSizeF s(project->size());
  double smallest = 1e300;
  for (const QPointF& c :
       {QPointF(0, 0), QPointF(s.width(), 0), QPointF(0, s.height()), QPointF(s.width(), s.height())}) {
    const QPointF v = t.map(c);
    smallest = std::min(smallest, _orientation == Qt::Horizontal ? v.x() : v.y());
  }
  return smallest;
}

QList<CanvasRuler::Tick> CanvasRuler::ticks() {
  QList<Tick> out;
  CanvasCamera* cam = camera();
  if (!cam) return out;
  const double z = _orientation == Qt::Horizontal ? cam->zoom().x() : cam->zoom().y();
  const double b = major_spacing(z);
  if (b <= 0) return out;
  const int minors = major_subdivision * minor_subdivision;
  // Screen pixels between neighbouring ticks. At zoom 3 with b = 50 and 10 minors this is 15.
  const double step = z * b / minors;
  const double origin = _origin() + _shift();
  const double length = _orientation == Qt::Horizontal ? width() : height();
  first = (0 - origin) / step;
  last = (length - origin) / step;
  // Whole tick numbers inside the ruler; a tick exactly at the far end is left out. A last of 50.0
  // ends at 49, one of 50.2 at 50.
  const double from = std::ceil(first), to = std::ceil(last) - 1;
  // A view far from the canvas could ask for any number of ticks; a ruler holds a few hundred.
  if (!(to - from < 100000)) return out;
  for (double j = from; j <= to; ++j) {
    Tick t;
    t.at = origin + j * step;
    const long long n = (long long)j;
    // Ticks before the origin have negative numbers, and the test still works because their
    // remainder is also 0 on a multiple.
    if (n % minors == 0) {
      t.kind = 0;
      t.label = label_text(j * b / minors);
    } else if (n % minor_subdivision == 0) {
      t.kind = 1;
    } else {
      t.kind = 2;
    }
    out.append(t);
  }
  return out;
}

void CanvasRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Dark under the white ticks, a shade below the view's background.
  painter.fillRect(rect(), (view ? view->clear_color : QColor(64, 64, 64)).darker(140));
  const QList<Tick> list = ticks();
  QFont font = Global::instance().theme_font;
  // QFont doesn't accept a pixel size of zero or less.
  font.setPixelSize(std::max(1, Global::instance().font_size));
  painter.setFont(font);
  const double fh = QFontMetricsF(font).height();
  painter.setPen(Qt::white);
  const double w = RULER_WIDTH;
  const bool rtl = isRightToLeft();
  for (const Tick& t : list) {
    const double from = t.kind == 0 ? 0 : t.kind == 1 ? w * 0.33 : w * 0.66;
    if (_orientation == Qt::Horizontal) {
      painter.drawLine(QPointF(t.at, from), QPointF(t.at, w));
      if (!t.label.isEmpty()) painter.drawText(QPointF(t.at + 2, fh - 4), t.label);
    } else {
      painter.drawLine(QPointF(from, t.at), QPointF(w, t.at));
      if (t.label.isEmpty()) continue;
      // Each label moves and turns the painter, so its state is restored before the next tick is
      // drawn.
      painter.save();
      if (rtl) {
        painter.translate(fh - 18, t.at + 2);
        painter.rotate(90);
      } else {
        painter.translate(fh - 4, t.at - 2);
        painter.rotate(-90);
      }
      painter.drawText(QPointF(0, 0), t.label);
      painter.restore();
    }
  }
}

// Goes from global to view to canvas coordinates, so the result also holds for a pointer over the
// ruler, outside the view. Without a view or camera it is (0, 0).
QPointF CanvasRuler::canvas_position(QPointF global) const {
  if (!view || !view->camera()) return QPointF();
  return view->camera()->screen_to_canvas(view->mapFromGlobal(global));
}

// Takes the position from canvas->current_pixel, not from an event, so that value has to be
// current beforehand. Returns null without a canvas or an open project.
Guide* CanvasRuler::_make_guide(int type) {
  Global& g = Global::instance();
  Canvas* canvas = g.canvas.data();
  if (!canvas && view) canvas = view->canvas();
  if (!canvas || !g.current_project()) return nullptr;
  const QPointF at = canvas->current_pixel;
  auto* guide = new Guide(canvas);
  guide->type = Guide::Types(type);
  if (type == Guide::HORIZONTAL) {
    guide->add_point(QPointF(-Guide::RULER_EXTENT, at.y()));
    guide->add_point(QPointF(Guide::RULER_EXTENT, at.y()));
  } else {
    guide->add_point(QPointF(at.x(), -Guide::RULER_EXTENT));
    guide->add_point(QPointF(at.x(), Guide::RULER_EXTENT));
  }
  guide->has_focus = true;
  guide->ready(canvas);
  update();
  return guide;
}

void CanvasRuler::_forward(QMouseEvent* event) {
  Project* project = Global::instance().current_project();
  if (!project) return;
  const QPointF at = canvas_position(event->globalPosition());
  // Guides may go (a release off the canvas) while they are told.
  const QList<QPointer<QObject>> guides = project->guides;
  for (const QPointer<QObject>& object : guides) {
    // A guide that was destroyed meanwhile leaves a null QPointer; the cast then gives null and it
    // is skipped.
    if (auto* guide = qobject_cast<Guide*>(object.data())) guide->force_input(event, at);
  }
}

void CanvasRuler::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The canvas's last pointer position is where the pointer is now, through the main view.
    Global& g = Global::instance();
    if (Canvas* canvas = g.canvas.data() ? g.canvas.data() : (view ? view->canvas() : nullptr))
      canvas->current_pixel = canvas_position(event->globalPosition());
    // Runs before _forward, so that a newly made guide can already receive this same press.
    create_guide();
  }
  _forward(event);
  event->accept();
}

void CanvasRuler::mouseMoveEvent(QMouseEvent* event) {
  _update_cursor(event->position());
  _forward(event);
  event->accept();
}

void CanvasRuler::mouseReleaseEvent(QMouseEvent* event) {
  _forward(event);
  update();
  event->accept();
}
