/*
 * Keeps the checkerboard's rectangle and pattern settings and paints it with a cached tile.
 * Callers change the state through the update and fit methods, which emit changed; paint then
 * reads that state. Checkers marked as previews share one list, through which the main checker
 * passes on its own updates.
 */
#include "UI/Canvas/TransparentChecker.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <algorithm>

#include "Classes/Project.h"
#include "Services/Global.h"

namespace {

// A function-local static, so the list is built on first use, whatever the order of static
// initialisation.
QList<TransparentChecker*>& previews() {
  static QList<TransparentChecker*> list;
  return list;
}

}  // namespace

TransparentChecker::TransparentChecker(bool main, QObject* parent) : QObject(parent), _main(main) {
  setObjectName(QStringLiteral("TransparentChecker"));
  if (_main) connect(&Global::instance(), &Global::checker_changed, this, &TransparentChecker::update_rect);
  update_rect();
}

// Leaves the list, which holds raw pointers, so that the main checker's next update_rect does not
// call a destroyed object.
TransparentChecker::~TransparentChecker() { previews().removeAll(this); }

QList<TransparentChecker*> TransparentChecker::preview_checkers() { return previews(); }

void TransparentChecker::set_in_preview(bool in_preview) {
  _in_preview = in_preview;
  // Removing first keeps a checker from being listed twice when this is called again with true.
  previews().removeAll(this);
  if (in_preview) previews().append(this);
}

void TransparentChecker::update_rect() {
  Project* project = Global::instance().current_project();
  if (project && in_canvas_viewport) {
    _rect = QRectF(QPointF(0, 0), QSizeF(project->size()));
  }
  if (_main) {
    // Replaces the project-sized rectangle set above, so for the main checker the tile bounds win.
    if (project) _rect = QRectF(project->tiles.get_bounding_rect());
    for (TransparentChecker* preview : previews()) {
      // Skipping itself prevents endless recursion if the main checker is in the list.
      if (preview != this) preview->update_rect();
    }
  }
  _push_preferences();
  emit changed();
}

void TransparentChecker::_push_preferences() {
  const Global& prefs = Global::instance();
  size = prefs.checker_size;
  color1 = prefs.checker_color_1;
  color2 = prefs.checker_color_2;
  follow_movement = prefs.checker_follow_movement;
  follow_scale = prefs.checker_follow_scale;
}

void TransparentChecker::update_offset(QPointF new_offset, QPointF canvas_scale) {
  offset = new_offset;
  scale = canvas_scale;
  emit changed();
}

void TransparentChecker::set_bounds(QPointF bounds) {
  _rect.setRight(bounds.x());
  _rect.setBottom(bounds.y());
  emit changed();
}

void TransparentChecker::fit_rect(const QRectF& rect) {
  _rect = rect;
  emit changed();
}

void TransparentChecker::update_transparency(double value) {
  transparent_background = value != 1.0;
  // The board never fades below a tenth: 0 gives alpha 0.1 with a transparent background, while
  // 1.0 gives an opaque one.
  alpha = std::clamp(value, 0.1, 1.0);
  emit changed();
}

void TransparentChecker::paint(QPainter& painter, const QTransform& canvas_to_view) const {
  if (_rect.isEmpty()) return;
  const int side = std::max(1, size);
  // One tile of 2 x 2 squares, made again only when its size or colours change; the brush
  // repeats it over the rectangle.
  const QColor c1 = color1.to_qcolor(), c2 = color2.to_qcolor();
  // With size 10 the tile is 20 x 20 pixels: color1 fills it, then color2 covers the top-right and
  // bottom-left squares.
  if (_tile.isNull() || _tile_side != side || _tile_colors[0] != c1 || _tile_colors[1] != c2) {
    _tile = QPixmap(side * 2, side * 2);
    _tile.fill(c1);
    QPainter p(&_tile);
    p.fillRect(side, 0, side, side, c2);
    p.fillRect(0, side, side, side, c2);
    _tile_side = side;
    _tile_colors = {c1, c2};
  }
  QBrush brush(_tile);
  QTransform pattern;
  if (follow_movement) pattern.translate(offset.x(), offset.y());
  // Scaling applies to the tile before the translation, so the offset itself is not scaled: at
  // scale 2 and offset 5, tile x 10 lands at 25.
  if (follow_scale) pattern.scale(scale.x(), scale.y());
  brush.setTransform(pattern);
  painter.save();
  painter.setOpacity(painter.opacity() * alpha);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  // Mapped as a polygon because a rotated view turns the rectangle into a shape that drawRect
  // could not follow.
  painter.drawPolygon(canvas_to_view.map(QPolygonF(_rect)));
  painter.restore();
}
