#include "UI/Timeline/TimelineIcons.h"

#include <QHash>
#include <QPainter>

#include "Services/Global.h"

QColor timeline_icon_tint() {
  const Color c = Global::instance().modulate_icon_color;
  // Icons are white masks; the tint gives them the theme's colour at full strength.
  return QColor::fromRgbF(qBound(0.0f, c.r * 2, 1.0f), qBound(0.0f, c.g * 2, 1.0f),
                          qBound(0.0f, c.b * 2, 1.0f), c.a);
}

QPixmap timeline_icon(const QString& file_name, const QColor& tint) {
  static QHash<QString, QPixmap> cache;
  const QString key = file_name + QLatin1Char('|') + tint.name(QColor::HexArgb);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QPixmap source(QStringLiteral(":/assets/graphics/layers/") + file_name);
  if (source.isNull()) return {};
  QPixmap tinted(source.size());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, source);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), tint);
  p.end();
  cache.insert(key, tinted);
  return tinted;
}
