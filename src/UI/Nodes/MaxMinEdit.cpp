/*
 * Lets the user drag two handles over a bar to choose a zone, with the gradient's stops 1 and 2
 * holding the result. make_ready() fills the gradient from the start, end and colour fields, then
 * builds the handles from it. A drag runs the other way: handle positions are written back into
 * the gradient, the strip is repainted from it and updated() is emitted. The strip has no paint
 * code of its own; eventFilter draws it.
 */
#include "UI/Nodes/MaxMinEdit.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "UI/Nodes/GradientCursor.h"

namespace {
// See GradientEditNode: a pixel product a hair under a whole number keeps that pixel.
double floor_pixel(double x) { return std::floor(x + 1e-6); }
}  // namespace

MaxMinEdit::MaxMinEdit(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MaxMinEdit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _strip = new QWidget(this);
  _strip->setObjectName(QStringLiteral("TextureRect"));
  _strip->setFixedHeight(30);
  _strip->installEventFilter(this);
  layout->addWidget(_strip);
  _label = new QLabel(QStringLiteral("Value"), _strip);
  _label->setObjectName(QStringLiteral("Value"));
  _label->setAttribute(Qt::WA_TransparentForMouseEvents);
  _label->hide();
  // The layout's texture: three stops that make_ready() sets from start, end and the colours.
  auto gradient = std::make_shared<Gradient>();
  gradient->set_points({0.0, 0.0, 1.0}, {Color(), Color(), Color()});
  _texture = std::make_shared<GradientTexture>(gradient, 64, 1);
}

MaxMinEdit::~MaxMinEdit() = default;

void MaxMinEdit::make_ready() {
  if (_ready) return;
  // Also opens the way for resizeEvent to rebuild the handles, which before this point would read
  // the placeholder stops.
  _ready = true;
  auto g = _texture->gradient()->duplicate();
  while (g->get_point_count() < 3) g->add_point(1.0, Color());
  g->set_offset(1, _start);
  g->set_offset(2, _end);
  // Each stop's colour holds until the next stop. With start 0.2 and end 0.6 the bar is background
  // up to 0.2, zone up to 0.6, then background.
  g->set_interpolation_mode(Gradient::GRADIENT_INTERPOLATE_CONSTANT);
  g->set_color(0, _background_col);
  g->set_color(1, _zone_col);
  g->set_color(2, _background_col);
  _texture->set_gradient(g);
  // Comes last, since the handles take their positions from the gradient just installed.
  _create_handles();
}

void MaxMinEdit::showEvent(QShowEvent* event) {
  make_ready();
  QWidget::showEvent(event);
}

void MaxMinEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_ready) _create_handles();
}

void MaxMinEdit::_create_handles() {
  for (GradientCursor* h : _handles) {
    h->hide();
    disconnect(h, nullptr, this, nullptr);
    // Deletion waits for the event loop, so the old handle is hidden and disconnected first and
    // can neither show nor report in the meantime.
    h->deleteLater();
  }
  _handles.clear();
  const auto g = _texture->gradient();
  for (int i = 1; i <= 2 && i < g->get_point_count(); ++i) {
    auto* h = new GradientCursor(_strip, GradientCursor::HOUSE);
    h->set_color(_zone_col);
    // Placed from the stored offset and not from the old pixel position, so a resize keeps the
    // zone's share of the bar.
    h->set_x_position(g->get_offset(i) * track_width());
    connect(
        h, &GradientCursor::pressed, this,
        [this](GradientCursor* c, Qt::MouseButton b, Qt::KeyboardModifiers) { _on_handle_pressed(c, b); });
    connect(h, &GradientCursor::released, this, &MaxMinEdit::_on_handle_released);
    connect(h, &GradientCursor::dragged, this, &MaxMinEdit::_on_handle_dragged);
    h->show();
    _handles.append(h);
  }
}

void MaxMinEdit::_show_offset(GradientCursor* handle) {
  _label->setText(QString::asprintf("%.03f", handle->get_cursor_offset()));
  // The label must take its new text's size before its width is used for centring.
  _label->adjustSize();
  _label->move((_strip->width() - _label->width()) / 2, 0);
}

void MaxMinEdit::_on_handle_pressed(GradientCursor* handle, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  handle->set_sliding(true);
  _show_offset(handle);
  _label->show();
}

void MaxMinEdit::_on_handle_released(GradientCursor* handle, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  handle->set_sliding(false);
  _label->hide();
}

void MaxMinEdit::_on_handle_dragged(GradientCursor* handle, double strip_x, Qt::KeyboardModifiers modifiers) {
  // Only a left press sets sliding, so drags with other buttons stop here; both handles are needed
  // below.
  if (!handle->sliding() || _handles.size() < 2) return;
  const double track = std::max(1, _strip->width() - GradientCursor::WIDTH);
  double x = strip_x;
  // Ctrl snaps to steps of 0.05. On a track of 200, x = 47 is 4.7 steps, rounds to 5 and becomes
  // 50.
  if (modifiers & Qt::ControlModifier) x = std::round(x / track / 0.05) * 0.05 * track;
  handle->set_x_position(std::clamp(floor_pixel(x), 0.0, track));
  const auto g = _texture->gradient();
  const Color stop0 = g->get_color(0);
  const double first0 = g->get_offset(0);
  const double p1 = _handles[0]->get_cursor_offset(), p2 = _handles[1]->get_cursor_offset();
  const bool second_right = _handles[1]->x_position() > _handles[0]->x_position();
  // The handles may cross. The left one always gets the zone colour and the right one the
  // background: with p1 = 0.7 and p2 = 0.3, the stop at 0.3 starts the zone and the one at 0.7
  // ends it.
  g->set_points({first0, p1, p2}, {stop0, second_right ? _zone_col : _background_col,
                                   second_right ? _background_col : _zone_col});
  _strip->update();
  emit updated(g->get_offset(1), g->get_offset(2));
  _show_offset(handle);
}

bool MaxMinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _strip && event->type() == QEvent::Paint) {
    QPainter p(_strip);
    // Rendered one pixel high at the strip's current width and stretched down, so zone edges
    // follow the strip's pixels and not the texture's 64. Returning true then skips the strip's
    // own paint handling.
    p.drawImage(QRect(QPoint(0, 0), _strip->size()),
                GradientTexture::render(*_texture->gradient(), _strip->width(), 1));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
