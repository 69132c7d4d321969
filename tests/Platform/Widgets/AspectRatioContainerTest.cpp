#include <gtest/gtest.h>

#include <limits>

#include "Platform/Widgets/AspectRatioContainer.h"

// The held widget keeps the ratio at the largest size that fits, centred; bad ratios are ignored.
TEST(AspectRatioContainer, FitsTheWidgetAtItsRatio) {
  struct Case {
    QSize size;
    double ratio;
    QRect expected;
  };
  const Case cases[] = {
      {{300, 200}, 1.0, {50, 0, 200, 200}},  // wide: full height
      {{200, 300}, 1.0, {0, 50, 200, 200}},  // tall: full width
      {{300, 200}, 2.0, {0, 25, 300, 150}},
      {{301, 200}, 1.0, {50, 0, 200, 200}},  // odd space left: the extra pixel on the far side
      {{100, 100}, 0.5, {25, 0, 50, 100}},
      {{0, 100}, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.ratio);
    EXPECT_EQ(AspectRatioContainer::fitted(c.size, c.ratio), c.expected);
  }

  AspectRatioContainer box;
  auto* child = new QWidget;
  box.set_widget(child);
  EXPECT_EQ(child->parentWidget(), &box);
  box.resize(300, 120);
  box.show();
  EXPECT_EQ(child->geometry(), QRect(90, 0, 120, 120));
  for (double bad :
       {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    box.set_ratio(bad);
    EXPECT_EQ(box.ratio(), 1.0);
  }
  box.set_ratio(2.5);
  EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 120));
  // Its minimum leaves room for the widget's minimum at the ratio.
  child->setMinimumSize(50, 40);
  EXPECT_EQ(box.minimumSizeHint(), QSize(100, 40));
}
