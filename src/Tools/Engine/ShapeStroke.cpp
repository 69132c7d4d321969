/*
 * Writes a finished shape into the drawable images in one pass, as row spans through the drawer or
 * as an image stamped through the base engine's brush path. Both routes keep one order: mask,
 * _prepare_tool, undo snapshot, pixels, _collect_changes, draw_end, commit_undo. _prepare_tool
 * comes ahead of prepare_undo, so a layer that can't be drawn ends the call with no snapshot
 * taken. The snapshot in turn has to precede the first pixel, or undo would restore the new shape.
 */
#include "Tools/Engine/ShapeStroke.h"

#include "Classes/ImageExtended.h"
#include "Tools/Engine/ToolsState.h"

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

bool ShapeStroke::stamp_image(const QImage& image, QPoint top_left, const QString& action) {
  if (image.isNull()) return false;
  update_mask(false);
  if (!_prepare_tool()) return false;
  prepare_undo();
  _brush_image = image.convertToFormat(QImage::Format_RGBA8888);
  update_mirror_brush();
  // The stamp is centred on its position: the centre that puts the corner at top_left.
  draw_tool_brush(top_left + QPoint(_brush_image.width() / 2, _brush_image.height() / 2));
  // draw_end rebuilds a file brush when this image is null; a leftover stamp could pass the key
  // check in _rebuild_image_brush and stay as the brush.
  _brush_image = QImage();
  _collect_changes();
  draw_end();
  return commit_undo(action);
}

void ShapeStroke::_draw_brush_image(const QImage& brush, const QRect& src_rect, QPoint dst) {
  const QImage image = brush.convertToFormat(QImage::Format_RGBA8888);
  const bool alpha_lock = tools && tools->alpha_locked;
  for (const auto& target : _get_selected_draw_images()) {
    QImage& pixels = target->image;
    for (int y = 0; y < src_rect.height(); ++y) {
      for (int x = 0; x < src_rect.width(); ++x) {
        const QPoint s = src_rect.topLeft() + QPoint(x, y);
        const QPoint d = dst + QPoint(x, y);
        // Mirror copies reach here unclipped, so both ends are tested before the raw row access.
        if (!image.rect().contains(s) || !pixels.rect().contains(d)) continue;
        const uchar* b = image.constScanLine(s.y()) + s.x() * 4;
        if (b[3] == 0) continue;
        const Color under = Drawer::read_pixel(*target, d);
        if (alpha_lock && under.a8() == 0) continue;
        const Color out = under.blend(Color::from_rgba8(b[0], b[1], b[2], b[3]));
        uchar* q = pixels.scanLine(d.y()) + d.x() * 4;
        q[0] = out.r8();
        q[1] = out.g8();
        q[2] = out.b8();
        q[3] = out.a8();
      }
    }
    if (target->is_indexed) target->convert_rgb_to_indexed();
    target->mark_changed(QRect(dst, src_rect.size()));
  }
}
