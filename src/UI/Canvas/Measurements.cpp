#include "UI/Canvas/Measurements.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <optional>

#include "Platform/Geometry.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Platform/Numerals.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/SelectionNode.h"

namespace {
const QString kAction = QStringLiteral("change_layer_automatically");
}

Measurements::Measurements(Canvas* canvas, QObject* parent) : CanvasOverlay(parent), _canvas(canvas) {
  setObjectName(QStringLiteral("Measurements"));
  // Taken once: later changes of the preference do not reach it.
  line_color = Global::instance().guide_color.to_qcolor();
  font = Global::instance().theme_font;
  // Views repaint only what an edit changed; lines that move with the content ask for more.
  if (_canvas) connect(_canvas, &Canvas::frame_changed, this, &Measurements::_redraw_if_changed);
}

void Measurements::update_measurement(GlobalEnums::MeasurementMode mode_idx) {
  mode = mode_idx;
  queue_redraw();
}

bool Measurements::input(QEvent* event, QPointF canvas_position) {
  if (CanvasCamera* camera = Global::instance().camera) {
    apparent_width = WIDTH / std::max(1e-6, camera->zoom().x());
  }
  ShortcutManager* manager = CanvasCamera::shortcut_manager();
  if (manager && manager->has_action(kAction)) {
    if (manager->is_action_released(kAction, event)) {
      update_measurement(GlobalEnums::NONE);
      return false;
    }
    if (manager->is_action_pressed(kAction, event, true)) {
      update_measurement(GlobalEnums::DISPLAY_RECT);
      return false;
    }
  }
  const QEvent::Type type = event->type();
  if (mode == GlobalEnums::DISPLAY_RECT && (type == QEvent::MouseMove || type == QEvent::TabletMove) &&
      _canvas) {
    // The canvas takes the new pointer only after its handlers; the read-out follows it now.
    const QPointF before = _canvas->current_pixel;
    _canvas->current_pixel = canvas_position;
    _redraw_if_changed();
    _canvas->current_pixel = before;
  }
  return false;
}

void Measurements::_redraw_if_changed() {
  if (mode == GlobalEnums::NONE || !is_visible()) return;
  const Reading now = reading();
  if (now.box == _shown.box && now.lines == _shown.lines && now.dashed == _shown.dashed) return;
  _shown = now;
  queue_redraw();
}

namespace {

// The used rectangle after pixels changed inside `dirty` only, from the one before: what the
// change holds joins it, and an edge the change touched must still hold something, or the
// whole image is scanned again.
QRect updated_used_rect(const QImage& image, const QRect& before, const QRect& dirty) {
  const QRect d = dirty & image.rect();
  if (d.isEmpty()) return before;
  const QRect inside = ImageOps::get_used_rect(image, d);
  if (before.isEmpty()) return inside;
  const QRect edges[4] = {QRect(before.left(), before.top(), 1, before.height()),
                          QRect(before.right(), before.top(), 1, before.height()),
                          QRect(before.left(), before.top(), before.width(), 1),
                          QRect(before.left(), before.bottom(), before.width(), 1)};
  for (const QRect& edge : edges) {
    if (edge.intersects(d) && ImageOps::get_used_rect(image, edge).isEmpty())
      return ImageOps::get_used_rect(image);
  }
  return before | inside;
}

}  // namespace

QRect Measurements::used_rect(const std::shared_ptr<ImageExtended>& image) {
  if (!image) return QRect();
  Cached& c = _used[image.get()];
  const bool same = c.image.lock() == image && c.size == image->image.size();
  if (!same || c.revision != image->revision()) {
    const auto dirty = same ? image->changed_since(c.revision) : std::nullopt;
    c.rect = dirty ? updated_used_rect(image->image, c.rect, *dirty) : ImageOps::get_used_rect(image->image);
  } else if (c.key != image->image.cacheKey()) {
    // Written without a revision: nothing says where.
    c.rect = ImageOps::get_used_rect(image->image);
  }
  c.image = image;
  c.size = image->image.size();
  c.key = image->image.cacheKey();
  c.revision = image->revision();
  // Entries of freed images go once the table grows.
  if (_used.size() > 256) {
    for (auto it = _used.begin(); it != _used.end();) it = it->image.expired() ? _used.erase(it) : ++it;
  }
  return c.rect;
}

void Measurements::_content_rect() {
  Project* project = Global::instance().current_project();
  if (!project || !_canvas) return;
  QPoint pos(int(std::floor(_canvas->current_pixel.x())), int(std::floor(_canvas->current_pixel.y())));
  if (Global::instance().mirror_view) pos.setX(project->size().width() - pos.x() - 1);
  const auto current = project->get_current_cel();
  rect_bounds = current ? used_rect(current->get_image()) : QRect();
  if (project->current_frame < 0 || project->current_frame >= project->frames.size()) return;
  const auto& cels = project->frames[project->current_frame]->cels;
  if (!current || !current->get_image() || !current->get_image()->image.rect().contains(pos)) return;
  for (qsizetype i = std::min(project->layers.size(), cels.size()) - 1; i >= 0; --i) {
    if (!project->layers[i]->is_visible_in_hierarchy() || !cels[i]) continue;
    const auto image = cels[i]->get_image();
    if (!image || !image->image.rect().contains(pos)) continue;
    if (image->image.pixelColor(pos).alpha() == 0) continue;
    rect_bounds = used_rect(image);
    return;
  }
}

void Measurements::_moved_rect() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  const auto current = project->get_current_cel();
  const bool placing_tiles =
      TileMapCelInterface::placing_tiles && dynamic_cast<TileMapCelInterface*>(current.get());
  if (project->has_selection && !placing_tiles) {
    QRect r;
    if (_canvas && _canvas->selection) {
      if (const auto map = _canvas->selection->preview_selection_map()) r = map->get_used_rect();
      const QTransform t = _canvas->selection->preview_transform();
      r.translate(int(t.dx()), int(t.dy()));
    }
    if (r.isEmpty() && project->selection_map)
      r = project->selection_map->get_selection_rect(project->selection_offset());
    rect_bounds = r;
    return;
  }
  if (!rect_bounds.isEmpty()) return;
  QList<int> frames;
  for (const QPoint& fl : project->selected_cels) {
    if (!frames.contains(fl.x())) frames.append(fl.x());
  }
  QRect all;
  for (int f : frames) {
    if (f < 0 || f >= project->frames.size()) continue;
    for (const QPoint& fl : project->selected_cels) {
      if (fl.x() != f || fl.y() < 0 || fl.y() >= project->frames[f]->cels.size()) continue;
      const auto cel = std::dynamic_pointer_cast<PixelCel>(project->frames[f]->cels[fl.y()]);
      if (cel) all |= used_rect(cel->image());
    }
  }
  rect_bounds = all.isEmpty() ? QRect(QPoint(0, 0), project->size()) : all;
}

Measurements::Reading Measurements::reading() {
  Reading out;
  switch (mode) {
    case GlobalEnums::DISPLAY_RECT:
      _content_rect();
      break;
    case GlobalEnums::MOVE:
      _moved_rect();
      break;
    default:
      rect_bounds = QRect();
      return out;
  }
  Project* project = Global::instance().current_project();
  // Nothing to measure: no lines at the origin.
  if (!project || rect_bounds.isEmpty()) return out;
  const double W = project->size().width(), H = project->size().height();
  QRect b = rect_bounds.translated(_canvas ? _canvas->move_preview_location : QPoint());
  if (Global::instance().mirror_view) b.moveLeft(int(W) - b.width() - b.x());
  out.box = b;
  const double left = b.x(), top = b.y(), right = b.x() + b.width(), bottom = b.y() + b.height();
  const QPointF c(std::floor(b.x() + b.width() / 2.0), std::floor(b.y() + b.height() / 2.0));
  auto dashed = [&](QPointF far, bool vertical_edge) {
    if (far.x() >= 0 && far.x() <= W && far.y() >= 0 && far.y() <= H) return;
    if (vertical_edge) {
      const double sign = far.y() < H / 2 ? -1 : 1;
      const double shift = sign * b.height() / 2.0;
      out.dashed.append(QLineF(far.x(), H / 2 + shift, far.x(), far.y() + shift));
    } else {
      const double sign = far.x() < W / 2 ? -1 : 1;
      const double shift = sign * b.width() / 2.0;
      out.dashed.append(QLineF(W / 2 + shift, far.y(), far.x() + shift, far.y()));
    }
  };
  if (left > -b.width()) {
    const QPointF far(left < W ? 0 : W, c.y());
    out.lines.append(QLineF(QPointF(left, c.y()), far));
    dashed(far, true);
  }
  if (right < W + b.width()) {
    const QPointF far(right > 0 ? W : 0, c.y());
    out.lines.append(QLineF(QPointF(right, c.y()), far));
    dashed(far, true);
  }
  if (top > -b.height()) {
    const QPointF far(c.x(), top < H ? 0 : H);
    out.lines.append(QLineF(QPointF(c.x(), top), far));
    dashed(far, false);
  }
  if (bottom < H + b.height()) {
    const QPointF far(c.x(), bottom > 0 ? H : 0);
    out.lines.append(QLineF(QPointF(c.x(), bottom), far));
    dashed(far, false);
  }
  return out;
}


// Text is laid out once per label and kept as a picture: a repaint under a moving pointer then
// copies pixels instead of shaping glyphs.
const Measurements::Label& Measurements::_label(const QString& text, qreal dpr) {
  QFont label_font = font;
  label_font.setPixelSize(16);
  if (_labels_font != label_font || _labels_dpr != dpr || _labels.size() > 64) {
    _labels.clear();
    _labels_font = label_font;
    _labels_dpr = dpr;
  }
  auto it = _labels.find(text);
  if (it != _labels.end()) return *it;
  const QFontMetrics metrics(label_font);
  Label label;
  label.origin = QPoint(2, 2 + metrics.ascent());
  const QSize size(metrics.horizontalAdvance(text) + 4, metrics.height() + 4);
  label.image = QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  label.image.setDevicePixelRatio(dpr);
  label.image.fill(Qt::transparent);
  QPainter p(&label.image);
  p.setFont(label_font);
  p.setPen(Qt::white);
  p.drawText(label.origin, text);
  p.end();
  return *_labels.insert(text, label);
}

void Measurements::paint(QPainter& painter, const View& view) {
  const Reading r = reading();
  _shown = r;
  const double scale = std::max(1e-6, view.scale);
  const double width = WIDTH / scale;
  if (!r.box.isEmpty()) {
    // Drawn in view pixels and cut to what is repainted, with a margin past the pen: a partial
    // repaint then costs what it covers, not lines across the whole canvas, and lays every
    // pixel as a full one does.
    const QTransform to_view = painter.transform();
    const QRectF area = view.view_rect.isEmpty() ? QRectF(-1e7, -1e7, 2e7, 2e7)
                                                 : QRectF(view.view_rect).adjusted(-4, -4, 4, 4);
    // Of several repainted rectangles, what meets none of them is left out.
    auto meets = [&](const QRectF& shown) {
      if (!area.intersects(shown)) return false;
      return view.region.isEmpty() || view.region.intersects(shown.adjusted(-4, -4, 4, 4).toAlignedRect());
    };
    struct Piece {
      QLineF line;
      double from;
    };
    auto cut = [&](const QLineF& canvas_line, QList<Piece>& into) {
      double from = 0;
      const auto v = Geometry::clip_line(to_view.map(canvas_line), area, &from);
      if (v && meets(QRectF(v->p1(), v->p2()).normalized().adjusted(-WIDTH, -WIDTH, WIDTH, WIDTH)))
        into.append({*v, from});
    };
    // The box as four edges that do not overlap (a faded colour must not darken the corners):
    // the horizontal ones reach over the corners, the vertical ones stop at them.
    const double half = width / 2;
    const QRectF b(r.box);
    QList<Piece> box, solid, dashed;
    cut(QLineF(b.left() - half, b.top(), b.right() + half, b.top()), box);
    cut(QLineF(b.left() - half, b.bottom(), b.right() + half, b.bottom()), box);
    cut(QLineF(b.left(), b.top() + half, b.left(), b.bottom() - half), box);
    cut(QLineF(b.right(), b.top() + half, b.right(), b.bottom() - half), box);
    for (const QLineF& l : r.lines) cut(l, solid);
    for (const QLineF& l : r.dashed) cut(l, dashed);
    // Labels upright on screen at their own size, baseline start at the line's midpoint.
    QList<std::pair<QPointF, QString>> labels;
    for (const QLineF& l : r.lines) {
      const QPointF at = to_view.map(l.center());
      // A generous box for a 16-pixel label whose baseline starts at `at`, tried before the
      // text is made.
      if (!meets(QRectF(at.x() - 2, at.y() - 20, 12.0 * 16 + 4, 28))) continue;
      const QString text = Numerals::localize_digits(QString::number(l.length())) + QStringLiteral("px");
      if (meets(QRectF(at.x() - 2, at.y() - 20, 12.0 * text.size() + 4, 28))) labels.append({at, text});
    }
    if (!box.isEmpty() || !solid.isEmpty() || !dashed.isEmpty() || !labels.isEmpty()) {
      painter.save();
      painter.resetTransform();
      painter.setBrush(Qt::NoBrush);
      QPen edge(line_color, WIDTH);
      edge.setCapStyle(Qt::FlatCap);
      painter.setPen(edge);
      for (const Piece& p : box) painter.drawLine(p.line);
      QColor faded = line_color;
      faded.setAlphaF(0.5f);
      QPen dash(faded, WIDTH);
      // Dashes of 2 canvas pixels: the pattern and its offset are in pen widths.
      dash.setDashPattern({2.0 / width, 2.0 / width});
      for (const Piece& p : dashed) {
        dash.setDashOffset(p.from / WIDTH);
        painter.setPen(dash);
        painter.drawLine(p.line);
      }
      painter.setPen(QPen(line_color, WIDTH));
      for (const Piece& p : solid) painter.drawLine(p.line);
      const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
      for (const auto& [at, text] : labels) {
        const Label& label = _label(text, dpr);
        painter.drawImage(
            QPointF(std::round(at.x()) - label.origin.x(), std::round(at.y()) - label.origin.y()),
            label.image);
      }
      painter.restore();
    }
  }
  if (isSignalConnected(QMetaMethod::fromSignal(&Measurements::drawing))) {
    painter.save();
    emit drawing(&painter, width);
    painter.restore();
  }
}
