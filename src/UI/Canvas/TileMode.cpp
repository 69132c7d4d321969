/*
 * Repeats the canvas frame around itself at the offsets of the tiled axes. paint() takes the
 * offsets from get_tile_positions() and one shared image from modulated_frame(). Below full
 * opacity that image is a cache: frame changes collect in _stale, and the next modulated_frame()
 * recomputes just that rectangle.
 */
#include "UI/Canvas/TileMode.h"

#include <QPainter>
#include <algorithm>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"

TileMode::TileMode(Canvas* canvas, QObject* parent) : CanvasOverlay(parent), _canvas(canvas) {
  setObjectName(QStringLiteral("TileMode"));
  connect(&Global::instance(), &Global::tile_mode_redraw_requested, this, &TileMode::queue_redraw);
  if (_canvas) {
    // Several changes between two paints merge into one bounding rectangle.
    connect(_canvas, &Canvas::frame_changed, this, [this](const QRect& rect) { _stale |= rect; });
  }
}

Tiles* TileMode::_tiles() const {
  if (tiles) return tiles;
  Project* project = Global::instance().current_project();
  return project ? &project->tiles : nullptr;
}

QList<QPoint> TileMode::get_tile_positions() const {
  QList<QPoint> out;
  const Tiles* t = _tiles();
  if (!t) return out;
  const bool x_tiled = t->mode == Tiles::BOTH || t->mode == Tiles::X_AXIS;
  const bool y_tiled = t->mode == Tiles::BOTH || t->mode == Tiles::Y_AXIS;
  for (int r = -1; r <= 1; ++r) {
    if (!y_tiled && r != 0) continue;
    for (int c = -1; c <= 1; ++c) {
      if (!x_tiled && c != 0) continue;
      if (r == 0 && c == 0 && !draw_center) continue;
      // With both axes tiled and bases (32, 0) and (0, 32) this gives eight offsets, from (-32,
      // -32) to (32, 32), or nine with draw_center.
      out.append(r * t->y_basis + c * t->x_basis);
    }
  }
  return out;
}

const QImage& TileMode::modulated_frame() {
  static const QImage empty;
  if (!_canvas) return empty;
  const double o = Global::instance().tilemode_opacity;
  // _stale is kept here, so the cache can catch up when the opacity drops again.
  if (o >= 1.0) return _canvas->display_image();
  const QImage& straight = _canvas->currently_visible_frame;
  if (straight.isNull()) return empty;
  QRect todo = _stale & straight.rect();
  // A new QImage starts uninitialised, so all of it must be filled, not just the stale part.
  if (_modulated.size() != straight.size() || _modulated_opacity != o) {
    _modulated = QImage(straight.size(), QImage::Format_ARGB32_Premultiplied);
    _modulated_opacity = o;
    todo = straight.rect();
  }
  _stale = QRect();
  // The modulation (o, o, o, o) of the straight colour, then premultiplied: colour fades
  // twice, unlike a painter opacity, which fades only alpha.
  const uint f = uint(std::clamp(o, 0.0, 1.0) * 255.0 + 0.5);
  for (int y = todo.top(); y <= todo.bottom(); ++y) {
    const uchar* src = straight.constScanLine(y);
    auto* dst = reinterpret_cast<quint32*>(_modulated.scanLine(y));
    for (int x = todo.left(); x <= todo.right(); ++x) {
      // At opacity 0.5 f is 128: an opaque red of 200 gets alpha 128, fades to 100 and is stored
      // premultiplied as 50.
      const uint a = (src[x * 4 + 3] * f + 127) / 255;
      auto ch = [&](int i) { return (((src[x * 4 + i] * f + 127) / 255) * a + 127) / 255; };
      dst[x] = (a << 24) | (ch(0) << 16) | (ch(1) << 8) | ch(2);
    }
  }
  return _modulated;
}

void TileMode::paint(QPainter& painter, const View& view) {
  if (!_canvas || !_canvas->has_drawable_cel() || !view.project) return;
  const QList<QPoint> positions = get_tile_positions();
  if (positions.isEmpty()) return;
  const QImage& frame = modulated_frame();
  if (frame.isNull()) return;
  const int width = view.project->size().width();
  const bool mirror = Global::instance().mirror_view;
  painter.save();
  // The flip stands on the left of the product, so it applies before the painter's own transform.
  if (mirror) painter.setTransform(QTransform(-1, 0, 0, 1, width, 0) * painter.transform());
  QRect visible = view.visible;
  // The visible area is flipped too, to compare it with unflipped tile positions.
  if (mirror) visible = QRect(width - visible.right() - 1, visible.top(), visible.width(), visible.height());
  for (const QPoint& pos : positions) {
    // Copies the view does not show are skipped; the others are drawn whole and cut by the
    // clip, so that a view pixel samples the same source pixel in any partial repaint.
    if (!visible.intersects(frame.rect().translated(pos))) continue;
    painter.drawImage(pos, frame);
  }
  painter.restore();
}
