/*
 * Keeps one process-wide tint and a list of weak widget pointers, and pushes the tint to widgets
 * through their icon_color property. The colour helpers do the multiplying when widgets paint.
 */
#include "UI/Nodes/IconTintGroup.h"

#include <QImage>
#include <QVariant>

QList<QPointer<QWidget>>& IconTintGroup::_members() {
  static QList<QPointer<QWidget>> list;
  return list;
}

QColor& IconTintGroup::_color() {
  static QColor color = QColor::fromRgbF(0.75f, 0.75f, 0.75f, 1.0f);
  return color;
}

void IconTintGroup::add(QWidget* member) {
  if (!member) return;
  auto& list = _members();
  // Destroyed widgets leave null pointers behind; they are dropped here, while members() merely
  // skips them.
  list.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
  if (!list.contains(member)) list.append(member);
  member->setProperty("icon_color", _color());
}

QList<QWidget*> IconTintGroup::members() {
  QList<QWidget*> out;
  for (const auto& p : _members()) {
    if (p) out.append(p.data());
  }
  return out;
}

QColor IconTintGroup::icon_color() { return _color(); }

void IconTintGroup::set_icon_color(const QColor& color) {
  _color() = color;
  for (QWidget* w : members()) w->setProperty("icon_color", color);
}

QColor IconTintGroup::multiplied(const QColor& a, const QColor& b) {
  return QColor::fromRgbF(a.redF() * b.redF(), a.greenF() * b.greenF(), a.blueF() * b.blueF(),
                          a.alphaF() * b.alphaF());
}

QPixmap IconTintGroup::tinted(const QPixmap& pixmap, const QColor& color) {
  if (pixmap.isNull()) return pixmap;
  // This format stores unpremultiplied bytes in the order R, G, B, A, so x % 4 picks the matching
  // factor in mul.
  QImage img = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
  const int mul[4] = {color.red(), color.green(), color.blue(), color.alpha()};
  for (int y = 0; y < img.height(); ++y) {
    uchar* line = img.scanLine(y);
    // Adding 127 rounds to nearest: 200 * 191 + 127 = 38327, which gives 150, where plain division
    // would give 149.
    for (int x = 0; x < img.width() * 4; ++x) line[x] = uchar((line[x] * mul[x % 4] + 127) / 255);
  }
  QPixmap out = QPixmap::fromImage(img);
  // fromImage starts from the image's ratio; setting it again keeps the logical size on scaled
  // displays.
  out.setDevicePixelRatio(pixmap.devicePixelRatio());
  return out;
}
