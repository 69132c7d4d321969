#include "Tools/Engine/ShapeStroke.h"

ShapeStroke::ShapeStroke() { _drawer.color_op = std::make_shared<Drawer::ColorOp>(); }

bool ShapeStroke::draw_spans(const QList<ShapeRaster::Span>& spans, const QString& action) {
  update_mask(false);
  if (!_prepare_tool()) return false;
  prepare_undo();
  // A shape's points are not a pointer path: no pixel-perfect elbows.
  _drawer.set_pixel_perfect(false);
  _drawer.reset();
  for (const ShapeRaster::Span& s : spans)
    for (int x = s.x0; x <= s.x1; ++x) _set_pixel_no_cache(QPoint(x, s.y));
  _collect_changes();
  draw_end();
  return commit_undo(action);
}
