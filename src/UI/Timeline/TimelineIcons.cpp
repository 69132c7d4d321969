#include "UI/Timeline/TimelineIcons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPalette>

#include "Services/Global.h"

QColor timeline_icon_tint() {
  const Global& g = Global::instance();
  // Without a theme of its own the program draws its icons in the text colour of the style's
  // theme, which stays legible on its light or dark buttons.
  if (g.icon_color_from == Global::THEME && !g.theme_icon_color && qGuiApp)
    return QGuiApplication::palette().color(QPalette::Active, QPalette::ButtonText);
  const Color c = g.modulate_icon_color;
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

QIcon timeline_button_icon(const QString& file_name) {
  QList<QPixmap> pixmaps{timeline_icon(file_name).scaled(16, 16)};
  const int dot = int(file_name.lastIndexOf(QLatin1Char('.')));
  QPixmap twice = timeline_icon(file_name.left(dot) + QStringLiteral("@2x") + file_name.mid(dot));
  if (!twice.isNull()) {
    twice = twice.scaled(32, 32);
    twice.setDevicePixelRatio(2);
    pixmaps.append(twice);
  }
  return icon_in_every_mode(pixmaps);
}

QIcon icon_in_every_mode(const QList<QPixmap>& pixmaps) {
  QIcon icon;
  for (const QPixmap& pixmap : pixmaps) {
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
      icon.addPixmap(pixmap, mode, QIcon::Off);
      icon.addPixmap(pixmap, mode, QIcon::On);
    }
  }
  return icon;
}
