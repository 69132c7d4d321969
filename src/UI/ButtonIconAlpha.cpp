#include "UI/ButtonIconAlpha.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include "Services/Global.h"
#include "UI/Nodes/IconButton.h"

namespace {
constexpr const char* kAlphaProperty = "_icon_alpha";
constexpr const char* kIconKeyProperty = "_icon_alpha_key";
}  // namespace

namespace ButtonIconAlpha {

QMetaObject::Connection connect_to_global() {
  static QMetaObject::Connection connection;
  if (connection) return connection;
  Global& g = Global::instance();
  connection = QObject::connect(&g, &Global::button_icon_alpha_requested, &g, &ButtonIconAlpha::apply);
  return connection;
}

void apply(QObject* object, double alpha) {
  auto* button = qobject_cast<QAbstractButton*>(object);
  if (!button || qobject_cast<IconButton*>(button) || button->icon().isNull()) return;
  // The toolbar asks on every cel switch: an icon already made for this alpha stays.
  if (button->property(kAlphaProperty).toDouble() == alpha &&
      button->property(kIconKeyProperty).toLongLong() == button->icon().cacheKey())
    return;
  const QSize size = button->iconSize();
  const QPixmap normal = button->icon().pixmap(size, QIcon::Normal, QIcon::Off);
  QPixmap faded(normal.size());
  faded.setDevicePixelRatio(normal.devicePixelRatio());
  faded.fill(Qt::transparent);
  {
    QPainter p(&faded);
    p.setOpacity(alpha);
    p.drawPixmap(0, 0, normal);
  }
  // The normal image stays as it is; the disabled one is the faded image instead of the
  // style's greyed one.
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(faded, QIcon::Disabled);
  button->setIcon(icon);
  button->setProperty(kAlphaProperty, alpha);
  button->setProperty(kIconKeyProperty, button->icon().cacheKey());
}

}  // namespace ButtonIconAlpha
