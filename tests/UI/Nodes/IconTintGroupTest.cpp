/*
 * Checks that one static icon colour reaches the arrow buttons of sliders and containers, both
 * existing and newly built, and that tinting multiplies a pixmap's pixels channel by channel.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "UI/Nodes/CollapsibleContainer.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/IconImage.h"
#include "UI/Nodes/IconTintGroup.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

TEST(IconTintGroup, RetintsEveryMemberAndNewOnesStartTinted) {
  const QColor grey = IconTintGroup::icon_color();
  EXPECT_EQ(grey, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
  ValueSlider slider;
  CollapsibleContainer container;
  EXPECT_EQ(slider.up_button()->icon_color(), grey);
  EXPECT_TRUE(IconTintGroup::members().contains(container.arrow()));
  EXPECT_EQ(slider.down_button()->property("node_groups").toStringList(), QStringList{"UIButtons"});

  IconTintGroup::set_icon_color(Qt::red);
  EXPECT_EQ(slider.up_button()->icon_color(), QColor(Qt::red));
  EXPECT_EQ(slider.down_button()->icon_color(), QColor(Qt::red));
  EXPECT_EQ(container.arrow()->icon_color(), QColor(Qt::red));
  {
    ValueSlider later;
    EXPECT_EQ(later.up_button()->icon_color(), QColor(Qt::red));
  }
  // The colour is static and outlives the widgets, so the starting grey is put back for tests that
  // run later in the same process.
  IconTintGroup::set_icon_color(grey);  // the destroyed slider's arrows are gone from the list
  EXPECT_EQ(slider.up_button()->icon_color(), grey);
}

TEST(IconTintGroup, TintMultipliesEveryChannel) {
  QImage img(1, 1, QImage::Format_RGBA8888);
  img.setPixelColor(0, 0, QColor(200, 100, 50, 255));
  const QImage out = IconTintGroup::tinted(QPixmap::fromImage(img), QColor(255, 128, 0, 128))
                         .toImage()
                         .convertToFormat(QImage::Format_RGBA8888);
  // In 8-bit channels green becomes 100 * 128 / 255, about 50, alpha 255 * 128 / 255 = 128 and
  // blue 50 * 0 = 0; the tolerance of 2 absorbs rounding.
  const QColor c = out.pixelColor(0, 0);
  EXPECT_EQ(c.alpha(), 128);
  EXPECT_NEAR(c.red(), 200, 2);  // straight colour kept at full tint
  EXPECT_NEAR(c.green(), 50, 2);
  EXPECT_EQ(c.blue(), 0);
}

}  // namespace
