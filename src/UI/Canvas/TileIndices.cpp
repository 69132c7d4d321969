/*
 * Draws the text of each cell with a non-zero index over the current tilemap cel while the "ctrl"
 * action is held. input() follows the key and sets the held flag, whose change queues a repaint.
 * paint() then asks labels() for positions in canvas pixels and draws them. While the flag is off
 * labels() returns an empty list, so paint() stops early.
 */
#include "UI/Canvas/TileIndices.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"

namespace {

QFont label_font(int pixel_size) {
  QFont font = Global::instance().theme_font;
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace

TileIndices::TileIndices(QObject* parent) : CanvasOverlay(parent) {
  setObjectName(QStringLiteral("TileIndices"));
}

void TileIndices::set_held(bool held) {
  if (held == _held) return;
  _held = held;
  queue_redraw();
}

// Returns false even for a key it used, so the event stays available to others.
bool TileIndices::input(QEvent* event, QPointF) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  ShortcutManager* manager = CanvasCamera::shortcut_manager();
  const QString ctrl = QStringLiteral("ctrl");
  if (manager && manager->has_action(ctrl)) {
    if (manager->is_action_pressed(ctrl, event)) set_held(true);
    if (manager->is_action_released(ctrl, event)) set_held(false);
  } else if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control) {
    set_held(type == QEvent::KeyPress);
  }
  return false;
}

QList<TileIndices::Label> TileIndices::labels(const Project& project) const {
  QList<Label> out;
  if (!_held) return out;
  const auto cel = project.get_current_cel();
  const auto* tilemap = dynamic_cast<const TileMapCelInterface*>(cel.get());
  if (!tilemap) return out;
  const QSize tile = tilemap->get_tile_size();
  if (tile.width() < 1 || tile.height() < 1) return out;
  // A 16x16 tile gives f = 0.5, so the 16 pixel font is drawn 8 canvas pixels high.
  const double f = std::min(tile.width(), tile.height()) / 32.0;
  const double ascent = QFontMetricsF(label_font(8)).ascent();
  const bool mirror = Global::instance().mirror_view;
  const QHash<QPoint, TileMapCelInterface::Cell> cells = tilemap->cells();
  for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
    if (it->index == 0) continue;
    QPoint pos = tilemap->get_pixel_coords(it.key());
    // In a project 64 wide, a 16 wide tile at x 0 moves to 48; the text itself is not flipped.
    if (mirror) pos.setX(project.size().width() - pos.x() - tile.width());
    // The y is a text baseline, raised from the tile's bottom edge by the scaled ascent.
    out.append(
        Label{QPointF(pos.x(), pos.y() + tile.height() - ascent * f), double(tile.width()), f, it->text()});
  }
  return out;
}

void TileIndices::paint(QPainter& painter, const View& view) {
  if (!view.project) return;
  const QList<Label> list = labels(*view.project);
  if (list.isEmpty()) return;
  const QFont font = label_font(FONT_SIZE);
  const QFontMetricsF metrics(font);
  painter.save();
  painter.setFont(font);
  painter.setPen(Qt::white);
  for (const Label& label : list) {
    // Drawing is scaled by f; the text is centred across the tile width.
    const QRectF cell(label.position, QSizeF(label.width, label.width));
    // Text rises above its baseline, so the tested square is extended by one tile width up and
    // down.
    if (!QRectF(view.visible).intersects(cell.adjusted(0, -label.width, 0, label.width))) continue;
    painter.save();
    painter.translate(label.position);
    painter.scale(label.scale, label.scale);
    // Width in unscaled text units: 16 / 0.5 = 32.
    const double w = label.width / label.scale;
    const double x = (w - metrics.horizontalAdvance(label.text)) / 2.0;
    painter.drawText(QPointF(x, 0), label.text);
    painter.restore();
  }
  painter.restore();
}
