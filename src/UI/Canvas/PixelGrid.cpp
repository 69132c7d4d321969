/*
 * Builds the lines between canvas pixels and strokes them in a view. The paint method picks the
 * zoom, segments decides whether the grid shows and which lines it needs, and an empty list ends
 * the paint early. Switch, threshold and colour are read from Global at paint time, so its change
 * signals just queue a redraw.
 */
#include "UI/Canvas/PixelGrid.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"

PixelGrid::PixelGrid(QObject* parent) : CanvasOverlay(parent) {
  setObjectName(QStringLiteral("PixelGrid"));
  Global& g = Global::instance();
  connect(&g, &Global::pixel_grid_changed, this, &PixelGrid::queue_redraw);
  connect(&g, &Global::tile_mode_redraw_requested, this, &PixelGrid::queue_redraw);
}

QList<QLineF> PixelGrid::segments(const Project& project, double main_zoom, const QRect& visible) {
  QList<QLineF> out;
  const Global& g = Global::instance();
  if (!g.draw_pixel_grid) return out;
  if (100.0 * main_zoom < g.pixel_grid_show_at_zoom) return out;
  const QRect r = project.tiles.get_bounding_rect();
  if (r.width() <= 0 || r.height() <= 0) return out;
  const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
  // Past the threshold a view spans few pixels: only the lines it shows are made.
  int x0 = left, x1 = right, y0 = top, y1 = bottom;
  if (!visible.isNull()) {
    x0 = std::max(left, visible.left()), x1 = std::min(right, visible.right() + 1);
    y0 = std::max(top, visible.top()), y1 = std::min(bottom, visible.bottom() + 1);
  }
  for (int x = x0; x <= x1; ++x) out.append(QLineF(x, top, x, bottom));
  for (int y = y0; y <= y1; ++y) out.append(QLineF(left, y, right, y));
  return out;
}

void PixelGrid::paint(QPainter& painter, const View& view) {
  if (!view.project) return;
  // The threshold follows the main camera, whichever view paints.
  double zoom = view.scale;
  if (CanvasCamera* main = Global::instance().camera) zoom = main->zoom().x();
  const QList<QLineF> lines = segments(*view.project, zoom, view.visible);
  if (lines.isEmpty()) return;
  painter.save();
  QPen pen(Global::instance().pixel_grid_color.to_qcolor(), 1);
  // Keeps the line one device pixel wide whatever scale the painter's transform has.
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.drawLines(lines);
  painter.restore();
}
