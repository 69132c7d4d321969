/*
 * Edits a shared curve through handle widgets laid over a drawing area, and paints the grid, the
 * curve and the tangent lines beneath them. Dragging a handle comes in through _on_point_moved,
 * which writes to the curve but keeps the handles. Changes to the set of points, resizes and the
 * end of a drag go through update_controls, which replaces every handle and sets new drag limits.
 * Both paths emit value_changed. Curve coordinates have y pointing up and screen coordinates have
 * it pointing down, so the two transform methods and the tangent formulas flip the sign.
 */
#include "UI/Nodes/CurveEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/FrameScheduler.h"
#include "UI/Nodes/CurveEditControlPoint.h"
#include "UI/Nodes/CurveEditTangentPoint.h"

// Each point is a position, then its left and right tangents as slopes (change of y per change of
// x). QT_TR_NOOP just marks the names for translation; the constructor passes them through tr()
// when it fills the menu.
const QList<CurveEdit::Preset>& CurveEdit::presets() {
  static const QList<Preset> table = {
      {QT_TR_NOOP("Linear"), {{{0, 0}, 0, 1}, {{1, 1}, 1, 0}}},
      {QT_TR_NOOP("Ease out"), {{{0, 0}, 0, 4}, {{0.292893, 0.707107}, 1, 1}, {{1, 1}, 0, 0}}},
      {QT_TR_NOOP("Ease in out"), {{{0, 0}, 0, 0}, {{0.5, 0.5}, 3, 3}, {{1, 1}, 0, 0}}},
      {QT_TR_NOOP("Ease in"), {{{0, 0}, 0, 0}, {{0.707107, 0.292893}, 1, 1}, {{1, 1}, 4, 0}}},
      {QT_TR_NOOP("Sawtooth"), {{{0, 0}, 0, 2}, {{0.5, 1}, 2, -2}, {{1, 0}, -2, 0}}},
      {QT_TR_NOOP("Bounce"),
       {{{0, 0}, 0, 5},
        {{0.15, 0.65}, 2.45201, 2.45201},
        {{0.5, 1}, 0, 0},
        {{0.85, 0.65}, -2.45201, -2.45201},
        {{1, 0}, -5, 0}}},
      {QT_TR_NOOP("Bevel"),
       {{{0, 0}, 0, 2.38507}, {{0.292893, 0.707107}, 2.34362, 0.428147}, {{1, 1}, 0.410866, 0}}},
  };
  return table;
}

CurveEdit::CurveEdit(QWidget* parent) : QWidget(parent), _curve(std::make_shared<Curve>()) {
  if (minimumSize().isNull()) setMinimumSize(32, 150);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("DrawingArea"));
  _area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The area is a plain QWidget, so its resizes and double clicks are handled in this class's
  // eventFilter.
  _area->installEventFilter(this);
  layout->addWidget(_area, 1);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  _presets_button = new QToolButton(this);
  _presets_button->setObjectName(QStringLiteral("Presets"));
  _presets_button->setText(tr("Presets"));
  _presets_button->setPopupMode(QToolButton::InstantPopup);
  _presets_button->setAutoRaise(false);
  _presets_button->setCursor(Qt::PointingHandCursor);
  _presets_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _presets_menu = new QMenu(_presets_button);
  for (int i = 0; i < presets().size(); ++i) {
    QAction* action = _presets_menu->addAction(tr(presets()[i].name));
    // The object name keeps the untranslated text, so an action can be found by name in any
    // language.
    action->setObjectName(QString::fromLatin1(presets()[i].name));
    connect(action, &QAction::triggered, this, [this, i] { choose_preset(i); });
  }
  _presets_button->setMenu(_presets_menu);
  _invert_button = new QPushButton(tr("Invert"), this);
  _invert_button->setObjectName(QStringLiteral("Invert"));
  _invert_button->setCursor(Qt::PointingHandCursor);
  _invert_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(_invert_button, &QPushButton::clicked, this, &CurveEdit::invert);
  row->addWidget(_presets_button, 1);
  row->addWidget(_invert_button, 1);
  layout->addLayout(row);
  // update_controls emits value_changed, and nothing can be connected to this object while it is
  // still being constructed, so the first build is deferred.
  _schedule_rebuild();
}

CurveEdit::~CurveEdit() = default;

std::shared_ptr<CurveTexture> CurveEdit::to_texture(const std::shared_ptr<Curve>& curve, int width) {
  return std::make_shared<CurveTexture>(curve, width);
}

// Changes the curve without telling any editor that shows it; choose_preset follows it with
// set_curve for that purpose.
void CurveEdit::set_curve_preset(const std::shared_ptr<Curve>& curve, int preset_index) {
  if (!curve || preset_index < 0 || preset_index >= presets().size()) return;
  curve->clear_points();
  for (const CurvePoint& p : presets()[preset_index].points)
    curve->add_point(p.pos, p.left_tangent, p.right_tangent);
}

// The parameter is a copy of the shared pointer, so passing _curve itself, as choose_preset and
// invert do, is fine and serves as a refresh that also emits value_changed.
void CurveEdit::set_curve(std::shared_ptr<Curve> curve) {
  _curve = curve ? std::move(curve) : std::make_shared<Curve>();
  update();
  update_controls();
}

void CurveEdit::set_show_axes(bool show) {
  _show_axes = show;
  update();
}

void CurveEdit::set_default_curve() {
  if (!_curve) _curve = std::make_shared<Curve>();
  choose_preset(0);
}

void CurveEdit::choose_preset(int index) {
  set_curve_preset(_curve, index);
  set_curve(_curve);
}

// Mirrors the curve about y = 0.5. Flipping the values also flips the slopes: a point at y
// 0.707107 with tangents 1 and 1 becomes y 0.292893 with tangents -1 and -1.
void CurveEdit::invert() {
  for (int i = 0; i < _curve->get_point_count(); ++i) {
    _curve->set_point_value(i, 1.0 - _curve->get_point_position(i).y());
    _curve->set_point_left_tangent(i, -_curve->get_point_left_tangent(i));
    _curve->set_point_right_tangent(i, -_curve->get_point_right_tangent(i));
  }
  set_curve(_curve);
}

// An empty area counts as 1 x 1, which keeps the divisions in reverse_transform_point and
// _on_point_moved away from zero.
QSizeF CurveEdit::available_size() const {
  const QSize s = _area->size();
  return s.isEmpty() ? QSizeF(1, 1) : QSizeF(s);
}

// Maps curve space to pixels of the drawing area. In a 200 x 100 area, (0.25, 0.75) becomes (50,
// 25), and reverse_transform_point takes it back.
QPointF CurveEdit::transform_point(const QPointF& p) const {
  const QSizeF s = available_size();
  return QPointF(p.x() * s.width(), (1.0 - p.y()) * s.height());
}

QPointF CurveEdit::reverse_transform_point(const QPointF& p) const {
  const QSizeF s = available_size();
  return QPointF(p.x() / s.width(), 1.0 - p.y() / s.height());
}

void CurveEdit::update_controls() {
  // Freed handles are hidden now and deleted later: one of them may be delivering the event
  // that led here.
  for (CurveEditControlPoint* p : _points) {
    p->hide();
    p->left_slope()->hide();
    p->right_slope()->hide();
    // A freed handle stays alive until the event loop deletes it. Disconnecting keeps it from
    // reporting an index that may by then mean another point.
    disconnect(p, nullptr, this, nullptr);
    p->deleteLater();
  }
  _points.clear();
  const int n = _curve->get_point_count();
  const QSizeF size = available_size();
  for (int i = 0; i < n; ++i) {
    // All handles are created before the limits are set, because an inner point's limits need the
    // positions of both neighbours.
    auto* handle = new CurveEditControlPoint(_area);
    handle->initialize(_curve, i);
    _points.append(handle);
    connect(handle, &CurveEditControlPoint::moved, this, &CurveEdit::_on_point_moved);
    connect(handle, &CurveEditControlPoint::removed, this, &CurveEdit::_on_point_removed);
    connect(handle, &CurveEditControlPoint::released, this, &CurveEdit::_on_point_released);
    connect(handle, &CurveEditControlPoint::tangent_double_clicked, this,
            &CurveEdit::_on_tangent_double_clicked);
  }
  // Limits apply to a handle's top-left, so they are shifted by OFFSET to let the centre cover the
  // full height: for 150 px, the top-left runs from -3 to 147 and the centre from 0 to 150.
  const double min_y = -CurveEditControlPoint::OFFSET.y();
  const double max_y = size.height() - CurveEditControlPoint::OFFSET.y();
  for (int i = 0; i < n; ++i) {
    CurveEditControlPoint* h = _points[i];
    if (i == 0 || i == n - 1) {
      // Equal x limits pin the end points horizontally, so they can move up and down but keep
      // their offset.
      h->set_constraint(h->position().x(), h->position().x(), min_y, max_y);
    } else {
      const double ox = CurveEditControlPoint::OFFSET.x();
      // Inner points stay at least 1 px from their neighbours' centres, which preserves the point
      // order during a drag. With neighbours at 50 and 150, the top-left may run from 48 to 146,
      // so the centre runs from 51 to 149.
      h->set_constraint(_points[i - 1]->centre().x() + 1 - ox, _points[i + 1]->centre().x() - 1 - ox, min_y,
                        max_y);
    }
    h->show();
    // The outer tangents of the end points lead to no span. Their hidden state is also what makes
    // _on_point_moved and paintEvent skip them.
    h->left_slope()->setVisible(i != 0);
    h->right_slope()->setVisible(i != n - 1);
    h->left_slope()->raise();
    h->right_slope()->raise();
  }
  update();
  emit value_changed(_curve);
}

// Writes a handle's position and visible tangents back to the curve. The handles are not rebuilt
// here, since that would replace the one being dragged; the release does it.
void CurveEdit::_on_point_moved(int index) {
  if (index < 0 || index >= _points.size() || index >= _curve->get_point_count()) return;
  CurveEditControlPoint* h = _points[index];
  const QPointF p = reverse_transform_point(h->centre());
  // The writes below use the index that this call returns, not the one the handle reported.
  int i = _curve->set_point_offset(index, p.x());
  _curve->set_point_value(i, p.y());
  const QSizeF size = available_size();
  for (bool left : {true, false}) {
    CurveEditTangentPoint* t = h->slope(left);
    if (t->isHidden()) continue;
    const double sx = t->relative_position().x() / size.width();
    const double sy = t->relative_position().y() / size.height();
    // A vertical handle has no finite slope, so the stored tangent is kept.
    if (sx == 0.0) continue;
    if (left) {
      // Pixels are scaled to curve units first, and the minus turns screen y upward. In a 200 x
      // 100 area, a left handle at (-20, 20) gives sx -0.1 and sy 0.2, so the tangent is 2; a
      // right handle at (20, -20) gives 2 as well.
      _curve->set_point_left_tangent(i, -sy / sx);
    } else {
      _curve->set_point_right_tangent(i, -sy / sx);
    }
  }
  update();
  emit value_changed(_curve);
}

void CurveEdit::_on_point_removed(int index) {
  // The first point cannot be removed. The others can, and the rebuild then gives the remaining
  // handles their new indices.
  if (index <= 0 || index >= _curve->get_point_count()) return;
  _curve->remove_point(index);
  update();
  update_controls();
}

// A moved point changes the room its neighbours have, so the limits are computed afresh once the
// drag ends.
void CurveEdit::_on_point_released(int) { update_controls(); }

// Aims a tangent straight at the neighbouring point on its side; with mirror, the opposite tangent
// is put on the same line.
void CurveEdit::_on_tangent_double_clicked(int index, bool left, bool mirror) {
  if (index < 0 || index >= _points.size()) return;
  CurveEditControlPoint* h = _points[index];
  const int other = left ? index - 1 : index + 1;
  if (other < 0 || other >= _points.size()) return;
  const QPointF dir = left ? h->centre() - _points[other]->centre() : _points[other]->centre() - h->centre();
  const double len = std::hypot(dir.x(), dir.y());
  if (len <= 0) return;
  CurveEditTangentPoint* t = h->slope(left);
  // dir runs from left to right in both cases, and the last factor turns it back for the left
  // side. With the point at (100, 50), its left neighbour at (40, 130) and a distance of -30, dir
  // is (60, -80) and rel is (-18, 24), towards the neighbour.
  const QPointF rel = dir / len * std::abs(t->distance()) * (left ? -1.0 : 1.0);
  t->set_relative_position(rel);
  if (mirror) h->slope(!left)->set_relative_position(-rel);
  // This emits moved, and _on_point_moved then stores the new slopes in the curve.
  h->update_tangents();
}

void CurveEdit::_schedule_rebuild() {
  if (FrameScheduler* s = FrameScheduler::instance()) {
    s->call_deferred([this] { update_controls(); }, this);
  } else {
    QTimer::singleShot(0, this, [this] { update_controls(); });
  }
}

bool CurveEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _area) {
    if (event->type() == QEvent::Resize) {
      update();
      update_controls();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        // The event position is already relative to the area, as the transform expects. The new
        // point starts with flat tangents.
        _curve->add_point(reverse_transform_point(me->position()), 0.0, 0.0);
        update();
        update_controls();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

QColor CurveEdit::_background() const { return palette().color(QPalette::Window); }

QColor CurveEdit::_foreground() const { return palette().color(QPalette::WindowText); }

// Paints on the editor itself using drawing area coordinates. The two agree because the area is
// the first item of a layout without margins, so its origin is the editor's origin.
void CurveEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor bg = _background(), fg = _foreground();
  auto mix = [&](double t) {
    return QColor::fromRgbF(bg.redF() + (fg.redF() - bg.redF()) * t,
                            bg.greenF() + (fg.greenF() - bg.greenF()) * t,
                            bg.blueF() + (fg.blueF() - bg.blueF()) * t);
  };
  const QSizeF size = available_size();
  p.fillRect(QRectF(QPointF(), size), bg);
  if (_show_axes) {
    p.setPen(QPen(mix(0.25), 1));
    for (int k = 0; k <= 4; ++k) {
      // Five lines each way, with the last one on the final pixel: a width of 201 gives x = 0, 50,
      // 100, 150 and 200.
      const double x = k / 4.0 * (size.width() - 1), y = k / 4.0 * (size.height() - 1);
      p.drawLine(QPointF(x, 0), QPointF(x, size.height() - 1));
      p.drawLine(QPointF(0, y), QPointF(size.width() - 1, y));
    }
  }
  // The curve as one polyline of spans cut into pieces about 5 px wide.
  QList<QPointF> line;
  const int n = _curve->get_point_count();
  if (n > 0) line.append(transform_point(_curve->get_point_position(0)));
  for (int i = 0; i + 1 < n; ++i) {
    const QPointF a = _curve->get_point_position(i), b = _curve->get_point_position(i + 1);
    // Each span is a cubic Bezier whose inner control points lie a third of the way in from each
    // end, so x is linear in t and just y needs the cubic. For the Linear preset, d is 1/3 and the
    // control values are 0, 1/3, 2/3 and 1, a straight line.
    const double d = (b.x() - a.x()) / 3.0;
    const double y0 = a.y(), y1 = a.y() + d * _curve->get_point_right_tangent(i);
    const double y2 = b.y() - d * _curve->get_point_left_tangent(i + 1), y3 = b.y();
    // A 100 px span is cut into 20 pieces, and a span under 5 px still gets one.
    const int count = std::max(1, int((transform_point(b).x() - transform_point(a).x()) / 5.0));
    for (int k = 1; k <= count; ++k) {
      const double t = double(k) / count, u = 1.0 - t;
      const double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
      // An infinite tangent makes y infinite or NaN; such samples are left out of the polyline.
      if (std::isfinite(y)) line.append(transform_point(QPointF(a.x() + (b.x() - a.x()) * t, y)));
    }
  }
  p.setRenderHint(QPainter::Antialiasing);
  if (line.size() >= 2) {
    p.setPen(QPen(mix(0.75), 1));
    p.drawPolyline(line.constData(), int(line.size()));
  }
  // Lines from each point to its visible tangent handles.
  p.setPen(QPen(fg, 1));
  for (CurveEditControlPoint* h : _points) {
    for (CurveEditTangentPoint* t : {h->left_slope(), h->right_slope()}) {
      if (t->isHidden()) continue;
      // Adding 3 to x and y leads from the tangent handle's top-left to the centre of its dot.
      p.drawLine(h->centre(), h->position() + t->relative_position() + QPointF(3, 3));
    }
  }
}
