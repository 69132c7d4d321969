/*
 * Keeps the crop rectangle in canvas pixels, draws it over the canvas and applies it as a resize.
 * The rectangle returns to the whole project whenever the current project is switched or resized,
 * and when the tool count rises from zero. Mode and locked size are read from the config cache at
 * the start and written back on closing and on destruction.
 */
#include "UI/Canvas/CropRect.h"

#include <QPainter>
#include <QPen>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"

namespace {
const QString kTools = QStringLiteral("tools");
const QString kMode = QStringLiteral("crop_mode");
const QString kLocked = QStringLiteral("crop_locked_size");
}  // namespace

CropRect::CropRect(QObject* parent) : CanvasOverlay(parent) {
  setObjectName(QStringLiteral("CropRect"));
  set_visible(false);
  Global& g = Global::instance();
  read_config();
  connect(this, &CropRect::updated, this, &CropRect::queue_redraw);
  // The configuration is saved after the close announcement: the keys are in by then.
  connect(&g, &Global::kavlen_about_to_close, this, &CropRect::write_config);
  connect(&g, &Global::project_switched, this, &CropRect::_follow_project);
  _follow_project();
}

CropRect::~CropRect() { write_config(); }

void CropRect::_follow_project() {
  // Drops the link to the former project first, so that resizing it later does not reset a
  // rectangle that belongs to another one.
  disconnect(_resized);
  if (Project* project = Global::instance().current_project()) {
    _resized = connect(project, &Project::resized, this, &CropRect::reset);
  }
  reset();
}

void CropRect::read_config() {
  const ConfigFile& cfg = Global::instance().config_cache;
  bool ok = false;
  const int stored = cfg.get_value(kTools, kMode, 0).toInt(&ok);
  mode = (ok && stored == POSITION_SIZE) ? POSITION_SIZE : MARGINS;
  locked_size = cfg.get_value(kTools, kLocked, false).toBool();
}

void CropRect::write_config() const {
  ConfigFile& cfg = Global::instance().config_cache;
  cfg.set_value(kTools, kMode, int(mode));
  cfg.set_value(kTools, kLocked, locked_size);
}

void CropRect::set_tool_count(int count) {
  const int before = _tool_count;
  _tool_count = count;
  // Going from 1 to 2 keeps the rectangle being edited; only the rise from zero starts afresh.
  if (before <= 0 && count > 0) reset();
  set_visible(_tool_count > 0);
}

void CropRect::reset() {
  Project* project = Global::instance().current_project();
  // Without a project it is one pixel, so the rectangle is never empty after a reset.
  rect = project ? QRect(QPoint(0, 0), project->size()) : QRect(0, 0, 1, 1);
  emit updated();
}

void CropRect::apply() {
  if (rect.width() < 1 || rect.height() < 1) return;
  // The offsets are negated: with the rectangle at (5, 3) the content shifts by (-5, -3), which
  // brings that corner to the origin.
  DrawingAlgos::resize_canvas(rect.width(), rect.height(), -rect.x(), -rect.y(),
                              Global::instance().current_project());
}

QList<QRect> CropRect::darkening(const QRect& visible) const {
  const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
  // The rectangles reach BIG pixels away; cut to the view they stay small for the raster engine.
  const QRect parts[4] = {QRect(x - BIG, y - BIG, 2 * BIG + w, BIG), QRect(x - BIG, y + h, 2 * BIG + w, BIG),
                          QRect(x - BIG, y, BIG, h), QRect(x + w, y, BIG, h)};
  QList<QRect> out;
  for (const QRect& r : parts) {
    const QRect cut = r & visible;
    if (!cut.isEmpty()) out.append(cut);
  }
  return out;
}

void CropRect::paint(QPainter& painter, const View& view) {
  painter.save();
  for (const QRect& r : darkening(view.visible)) painter.fillRect(r, QColor(0, 0, 0, 128));
  QPen pen(Qt::white, 1);
  // A cosmetic pen stays one pixel wide on screen at any zoom.
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF r(rect);
  painter.drawRect(r);
  const double l = r.left(), t = r.top(), w = r.width(), h = r.height();
  painter.drawLine(QLineF(l, t + 0.333 * h, l + w, t + 0.333 * h));
  painter.drawLine(QLineF(l, t + 0.667 * h, l + w, t + 0.667 * h));
  painter.drawLine(QLineF(l + 0.333 * w, t, l + 0.333 * w, t + h));
  painter.drawLine(QLineF(l + 0.667 * w, t, l + 0.667 * w, t + h));
  painter.restore();
}
