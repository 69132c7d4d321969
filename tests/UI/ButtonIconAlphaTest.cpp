#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "Services/Global.h"
#include "UI/ButtonIconAlpha.h"

namespace {

QIcon solid_icon(QColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// The alpha of the icon's middle pixel as the button draws it in `mode`.
int icon_alpha(const QAbstractButton& button, QIcon::Mode mode) {
  return button.icon().pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8).alpha();
}

}  // namespace

TEST(ButtonIconAlpha, DisabledButtonsDrawTheirIconAtHalfAlpha) {
  ButtonIconAlpha::connect_to_global();
  Global& g = Global::instance();
  QToolButton tool;
  QPushButton text_and_icon(QStringLiteral("Remove"));
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(&tool), static_cast<QAbstractButton*>(&text_and_icon)}) {
    SCOPED_TRACE(button->metaObject()->className());
    button->setIconSize(QSize(16, 16));
    button->setIcon(solid_icon(Qt::red));
    g.disable_button(button, true);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_NEAR(icon_alpha(*button, QIcon::Disabled), 128, 1);
    EXPECT_EQ(button->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixelColor(8, 8).red(), 255)
        << "faded, not greyed";
    g.disable_button(button, true);  // asked again: still half, not a quarter
    EXPECT_NEAR(icon_alpha(*button, QIcon::Disabled), 128, 1);
    g.disable_button(button, false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(icon_alpha(*button, QIcon::Normal), 255);
    EXPECT_EQ(icon_alpha(*button, QIcon::Disabled), 255);

    // An icon set later is faded the next time the button is disabled.
    button->setIcon(solid_icon(Qt::blue));
    g.disable_button(button, true);
    EXPECT_NEAR(icon_alpha(*button, QIcon::Disabled), 128, 1);
    EXPECT_EQ(button->icon().pixmap(QSize(16, 16), QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::blue));
  }
  // A button without an icon keeps none.
  QPushButton plain(QStringLiteral("OK"));
  g.disable_button(&plain, true);
  EXPECT_TRUE(plain.icon().isNull());
}
