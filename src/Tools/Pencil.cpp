/*
 * Draws freehand strokes, straight lines and filled outlines by feeding pointer positions to the
 * stroke engine, with options kept in fields that the check boxes and spin boxes mirror. A press
 * copies the overwrite flag into the colour operation shared with the drawer, moves stamp along
 * the path, and the release may fill the interior before ending the stroke. When filling, the
 * points gathered from press to release form the polygon that is scanned row by row. Image brushes
 * take a separate path that writes pixels directly.
 */
#include "Tools/Pencil.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/Drawer.h"
#include "Tools/Engine/PencilOp.h"

Pencil::Pencil(QWidget* parent) : BaseDrawTool(parent), _op(std::make_shared<PencilOp>()) {
  // The drawer and this tool share one op object, so the flags draw_start sets on _op reach the
  // drawer without another call.
  engine().drawer().color_op = _op;
  _overwrite_box = new QCheckBox(tr("Overwrite"), this);
  _overwrite_box->setObjectName(QStringLiteral("Overwrite"));
  _fill_inside_box = new QCheckBox(tr("Fill Inside"), this);
  _fill_inside_box->setObjectName(QStringLiteral("FillInside"));
  _spacing_mode_box = new QCheckBox(tr("Spacing Mode"), this);
  _spacing_mode_box->setObjectName(QStringLiteral("SpacingMode"));
  auto* spacing = new QWidget(this);
  spacing->setObjectName(QStringLiteral("Spacing"));
  auto* row = new QHBoxLayout(spacing);
  row->setContentsMargins(0, 0, 0, 0);
  _spacing_x = new QSpinBox(spacing);
  _spacing_y = new QSpinBox(spacing);
  for (QSpinBox* box : {_spacing_x, _spacing_y}) {
    box->setRange(0, 16384);
    row->addWidget(box);
  }
  column()->addWidget(_overwrite_box);
  column()->addWidget(_fill_inside_box);
  column()->addWidget(_spacing_mode_box);
  column()->addWidget(spacing);
  column()->addStretch();
  connect(_overwrite_box, &QCheckBox::toggled, this, [this](bool on) {
    _overwrite = on;
    update_config();
    save_config();
  });
  connect(_fill_inside_box, &QCheckBox::toggled, this, [this](bool on) {
    _fill_inside = on;
    update_config();
    save_config();
  });
  connect(_spacing_mode_box, &QCheckBox::toggled, this, [this](bool on) {
    _spacing_mode = on;
    update_config();
    save_config();
  });
  for (QSpinBox* box : {_spacing_x, _spacing_y}) {
    connect(box, &QSpinBox::valueChanged, this, [this] {
      // Both boxes are read on either change, so _spacing holds a complete pair. The boxes already
      // show the value, hence no update_config here.
      _spacing = QPoint(_spacing_x->value(), _spacing_y->value());
      save_config();
    });
  }
}

QVariantMap Pencil::get_config() const {
  QVariantMap config = BaseDrawTool::get_config();
  config[QStringLiteral("overwrite")] = _overwrite;
  config[QStringLiteral("fill_inside")] = _fill_inside;
  config[QStringLiteral("spacing_mode")] = _spacing_mode;
  config[QStringLiteral("spacing")] = QVariant::fromValue(_spacing);
  return config;
}

void Pencil::set_config(const QVariantMap& config) {
  BaseDrawTool::set_config(config);
  if (auto v = bool_in(config, "overwrite")) _overwrite = *v;
  if (auto v = bool_in(config, "fill_inside")) _fill_inside = *v;
  if (auto v = bool_in(config, "spacing_mode")) _spacing_mode = *v;
  const QVariant spacing = config.value(QStringLiteral("spacing"));
  // A spacing of another type, or with a coordinate outside 0 to 16384, is ignored as a whole and
  // the current one stays. The limits match the spin boxes' range, so setValue will not clamp it.
  if (spacing.typeId() == QMetaType::QPoint) {
    const QPoint s = spacing.toPoint();
    if (s.x() >= 0 && s.y() >= 0 && s.x() <= 16384 && s.y() <= 16384) _spacing = s;
  }
}

void Pencil::update_config() {
  BaseDrawTool::update_config();
  // Without the blockers, setting a box would fire its handler, which saves the config and, for
  // the check boxes, calls this method again.
  const QSignalBlocker b1(_overwrite_box), b2(_fill_inside_box), b3(_spacing_mode_box), b4(_spacing_x),
      b5(_spacing_y);
  _overwrite_box->setChecked(_overwrite);
  _fill_inside_box->setChecked(_fill_inside);
  _spacing_mode_box->setChecked(_spacing_mode);
  _spacing_x->setValue(_spacing.x());
  _spacing_y->setValue(_spacing.y());
  // The parent of the spin boxes is the row widget, so both appear and vanish together with
  // spacing mode.
  _spacing_x->parentWidget()->setVisible(_spacing_mode);
}

void Pencil::input(QEvent* event) {
  BaseDrawTool::input(event);
  // Overwrite flips while change_tool_mode is held; the box shows it without saving.
  if (const std::optional<int> mode = _tool_mode_swap(event, _overwrite_box->isChecked() ? 1 : 0)) {
    // The toggled handler is bypassed, so _overwrite must be set by hand below. The op receives
    // the flag at the next draw_start.
    const QSignalBlocker block(_overwrite_box);
    _overwrite_box->setChecked(*mode != 0);
    _overwrite = *mode != 0;
  }
}

void Pencil::draw_start(QPoint pos, const ToolInput& input) {
  // A straight line turns _spacing_mode off for its stroke; draw_end restores the user's setting
  // from this copy.
  _old_spacing_mode = _spacing_mode;
  if (!_press_or_pick(pos, input)) return;
  StrokeEngine& e = engine();
  _changed = false;
  _op->changed = false;
  _op->overwrite = _overwrite;
  _draw_points.clear();
  // The argument is false only when a translucent colour is blended: alpha 0.5 without overwrite
  // gives false, while alpha 1 or overwrite gives true.
  _begin_stroke(!(e.color.a < 1.0f && !_overwrite));
  if (_draw_line) {
    _spacing_mode = false;
    e.set_spacing_mode(false);
  } else if (_fill_inside) {
    // Points are gathered only for freehand strokes, since a straight line encloses nothing. The
    // rectangle starts as the single pressed pixel and draw_move widens it.
    _draw_points.append(pos);
    _fill_inside_rect = QRect(pos, QSize(1, 1));
  }
  _start_line_or_stamp(pos);
}

void Pencil::draw_move(QPoint pos, const ToolInput& input) {
  if (!_move_or_pick(pos, input)) return;
  if (_draw_line) engine().set_spacing_mode(false);
  if (_move_line_end(pos)) return;
  _stamp_to(pos);
  if (_fill_inside) {
    _draw_points.append(pos);
    _fill_inside_rect |= QRect(pos, QSize(1, 1));
  }
}

QList<QPoint> Pencil::points_inside(const QList<QPoint>& polygon, const QRect& rect) {
  QList<QPoint> out;
  const int n = int(polygon.size());
  if (n < 3 || rect.width() <= 0 || rect.height() <= 0) return out;
  QList<double> crossings;
  // The far edges are excluded: the rectangle spans [x, x + w) by [y, y + h).
  const int x0 = rect.x(), y0 = rect.y(), w = rect.width(), h = rect.height();
  for (int y = y0; y < y0 + h; ++y) {
    crossings.clear();
    // j trails i by one and starts at the last point, so the edge closing the polygon is included.
    for (int i = 0, j = n - 1; i < n; j = i++) {
      const QPointF a = polygon[i], b = polygon[j];
      // An edge counts only if its ends lie on different sides of the row, with an end exactly on
      // the row taken as not below it. A vertex between two edges is thus not counted twice on a
      // pass through, and horizontal edges are skipped, which keeps the division below from being
      // by zero.
      if ((a.y() > y) == (b.y() > y)) continue;
      crossings.append(a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
    }
    std::sort(crossings.begin(), crossings.end());
    // A point is inside when an odd number of crossings lie to its right.
    for (int k = 0; k + 1 < crossings.size(); k += 2) {
      // Crossings at 1.5 and 4 give columns 2 to 3: the left end is rounded up, and a pixel
      // exactly on the right crossing is left out.
      const int from = std::max(x0, int(std::ceil(crossings[k])));
      const int to = std::min(x0 + w - 1, int(std::ceil(crossings[k + 1])) - 1);
      for (int x = from; x <= to; ++x) out.append(QPoint(x, y));
    }
  }
  return out;
}

void Pencil::draw_end(QPoint pos, const ToolInput& input) {
  if (!_release_or_pick(pos, input)) return;
  StrokeEngine& e = engine();
  if (!_finish_line() && _fill_inside) {
    _draw_points.append(pos);
    // A plain click records only its press and release points, so it fills nothing; at least four
    // points are needed.
    if (_draw_points.size() > 3) {
      // The interior is stamped without the pixel-perfect correction: it would take back
      // interior pixels as elbows.
      Tools& tools = Tools::instance();
      const bool pixel_perfect = tools.pixel_perfect;
      tools.pixel_perfect = false;
      // The rectangle grew by whole pixels from a zero-size start; its far edges stay out.
      const QRect rect(_fill_inside_rect.topLeft(), _fill_inside_rect.size() - QSize(1, 1));
      // For a stroke spanning columns 2 to 5 the gathered rectangle is 4 wide and the trimmed one
      // 3, so columns 2 to 4 are scanned.
      for (const QPoint& p : points_inside(_draw_points, rect))
        e.draw_tool(_spacing_mode ? get_spacing_position(p) : p);
      // pixel_perfect is shared by all tools, so it must be put back before the stroke ends.
      tools.pixel_perfect = pixel_perfect;
    }
  }
  _fill_inside_rect = QRect();
  _end_stroke(pos);
  _spacing_mode = _old_spacing_mode;
}

void Pencil::_draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) {
  StrokeEngine& e = engine();
  Project* p = e.project;
  const bool alpha_lock = Tools::instance().alpha_locked;
  // Converting once fixes the byte order to red, green, blue, alpha, which the pointer reads below
  // rely on.
  const QImage brush = image.convertToFormat(QImage::Format_RGBA8888);
  for (const auto& target : e.selected_draw_images()) {
    QImage& pixels = target->image;
    for (int y = 0; y < src_rect.height(); ++y) {
      for (int x = 0; x < src_rect.width(); ++x) {
        const QPoint s = src_rect.topLeft() + QPoint(x, y);
        const QPoint d = dst + QPoint(x, y);
        // Source and destination are both checked per pixel, so a brush hanging over the canvas
        // edge is clipped instead of reading or writing outside an image.
        if (!brush.rect().contains(s) || !pixels.rect().contains(d)) continue;
        // A copied region would also clear the unselected pixels under it.
        if (p && !p->can_pixel_get_drawn(d)) continue;
        const Color under = Drawer::read_pixel(*target, d);
        if (alpha_lock && under.a8() == 0) continue;
        const uchar* b = brush.constScanLine(s.y()) + s.x() * 4;
        const Color over = Color::from_rgba8(b[0], b[1], b[2], b[3]);
        // Overwrite takes the brush pixel with its alpha, so a transparent brush pixel erases;
        // otherwise it is blended over what is there.
        const Color out = _overwrite ? over : under.blend(over);
        uchar* q = pixels.scanLine(d.y()) + d.x() * 4;
        q[0] = out.r8();
        q[1] = out.g8();
        q[2] = out.b8();
        q[3] = out.a8();
      }
    }
    // Indices are derived from the finished colours, so this waits until every pixel of the target
    // is written.
    if (target->is_indexed) target->convert_rgb_to_indexed();
    target->mark_changed(QRect(dst, src_rect.size()));
  }
}
