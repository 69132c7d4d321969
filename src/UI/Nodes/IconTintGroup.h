#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The "UIButtons" broadcast list: icons that follow the icon tint preference. A member is any
// widget with a writable QColor property "icon_color"; it joins when made and leaves when
// destroyed. The hub's icon tint setter calls set_icon_color, which retints every member.
class IconTintGroup {
 public:
  static constexpr const char* GROUP_NAME = "UIButtons";

  // Tints the widget with the current colour and keeps it in the list.
  static void add(QWidget* member);
  static QList<QWidget*> members();
  // The tint in use; grey until the preferences set it.
  static QColor icon_color();
  static void set_icon_color(const QColor& color);

  // Multiplies every channel (alpha included) of the pixmap by the colour.
  static QPixmap tinted(const QPixmap& pixmap, const QColor& color);
  // Channel-wise product of two colours.
  static QColor multiplied(const QColor& a, const QColor& b);

 private:
  static QList<QPointer<QWidget>>& _members();
  static QColor& _color();
};
