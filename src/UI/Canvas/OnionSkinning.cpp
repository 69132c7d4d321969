/*
 * Draws faded copies of the frames before or after the current one. paint asks copies for the list
 * of images with tint, opacity and position, skips those outside the visible area and draws the
 * rest in list order, coloured through _tinted and its cache. Each instance enters itself in a
 * shared registry for its lifetime, which group hands out.
 */
#include "UI/Canvas/OnionSkinning.h"

#include <QHash>
#include <QPainter>
#include <QTransform>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"

namespace {

QList<OnionSkinning*>& registry() {
  // Holds plain pointers without owning them; the destructor takes the instance out again.
  static QList<OnionSkinning*> list;
  return list;
}

}  // namespace

OnionSkinning::OnionSkinning(Type type_, QObject* parent) : QObject(parent), type(type_) {
  setObjectName(type == PAST ? QStringLiteral("OnionPast") : QStringLiteral("OnionFuture"));
  registry().append(this);
}

OnionSkinning::~OnionSkinning() { registry().removeAll(this); }

QList<OnionSkinning*> OnionSkinning::group() { return registry(); }

QList<OnionSkinning::Copy> OnionSkinning::copies(const Project& project, QPoint move_preview_location) const {
  QList<Copy> out;
  const Global& g = Global::instance();
  if (!g.onion_skinning) return out;
  const int count = type == PAST ? g.onion_skinning_past_rate : g.onion_skinning_future_rate;
  if (count <= 0) return out;
  const Color base = g.onion_skinning_blue_red ? blue_red_color : Color(1, 1, 1, 1);
  for (int i = 1; i <= count; ++i) {
    const int frame = type == PAST ? project.current_frame - i : project.current_frame + i;
    // Near either end of the timeline fewer frames are shown: at frame 1 with a past rate of 3,
    // only frame 0 remains.
    if (frame < 0 || frame >= project.frames.size()) continue;
    const auto& cels = project.frames[frame]->cels;
    for (int layer = 0; layer < cels.size() && layer < project.layers.size(); ++layer) {
      const BaseLayer& l = *project.layers[layer];
      if (!l.is_visible_in_hierarchy() || l.ignore_onion) continue;
      const auto& cel = cels[layer];
      if (!cel) continue;
      QImage image;
      if (cel->image_texture && cel->image_texture->has_image()) {
        image = cel->image_texture->get_image();
      } else if (auto extended = cel->get_image()) {
        image = extended->image;
      }
      if (image.isNull()) continue;
      Copy copy;
      copy.image = image;
      copy.tint = base;
      // Fades with distance: an opacity of 0.6 gives 0.6, 0.3 and 0.2 for the first three frames.
      copy.tint.a = float(opacity / i);
      copy.position = project.selected_cels.contains(QPoint(frame, layer)) ? move_preview_location : QPoint();
      copy.frame = frame;
      copy.layer = layer;
      out.append(copy);
    }
  }
  return out;
}

QImage OnionSkinning::_tinted(const QImage& image, const Color& tint) const {
  if (tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f) return image;
  // Alpha is left out because paint applies it as opacity, so one tinted image serves at any
  // distance. Changed pixels give a new cacheKey and so a new entry.
  const QString key = QStringLiteral("%1/%2/%3/%4").arg(image.cacheKey()).arg(tint.r).arg(tint.g).arg(tint.b);
  auto it = _tint_cache.constFind(key);
  if (it != _tint_cache.constEnd()) return *it;
  QImage out = image.convertToFormat(QImage::Format_RGBA8888);
  // Scaled by 256 to match the shift by 8: 1.0 leaves a byte unchanged, 0.5 turns 200 into 200 *
  // 128 >> 8 = 100. The fourth byte, alpha, is not touched.
  const int mr = int(tint.r * 256), mg = int(tint.g * 256), mb = int(tint.b * 256);
  for (int y = 0; y < out.height(); ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x) {
      row[x * 4] = uchar((row[x * 4] * mr) >> 8);
      row[x * 4 + 1] = uchar((row[x * 4 + 1] * mg) >> 8);
      row[x * 4 + 2] = uchar((row[x * 4 + 2] * mb) >> 8);
    }
  }
  if (_tint_cache.size() > 256) _tint_cache.clear();
  _tint_cache.insert(key, out);
  return out;
}

void OnionSkinning::paint(QPainter& painter, const Project& project, const QTransform& canvas_to_view,
                          QPoint move_preview_location, const QRectF& visible) const {
  const QList<Copy> list = copies(project, move_preview_location);
  if (list.isEmpty()) return;
  QTransform t = canvas_to_view;
  QRectF area = visible;
  if (Global::instance().mirror_view) {
    QTransform mirror(-1, 0, 0, 1, project.size().width(), 0);
    // The mirror is applied first, in canvas pixels: at width 64, x 10 goes to 54. The visible
    // area is flipped as well, so the test below compares both in the same space.
    t = mirror * canvas_to_view;
    if (!area.isNull()) area = mirror.mapRect(area);
  }
  painter.save();
  painter.setTransform(t);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const Copy& copy : list) {
    const QRectF target(copy.position, copy.image.size());
    if (!area.isNull() && !target.intersects(area)) continue;
    painter.setOpacity(copy.tint.a);
    painter.drawImage(copy.position, _tinted(copy.image, copy.tint));
  }
  painter.restore();
}
