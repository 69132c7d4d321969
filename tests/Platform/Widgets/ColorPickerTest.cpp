#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "Platform/Widgets/ColorPicker.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

// HSV out of the picker: greys have hue 0, hue wraps into [0, 1), the rest clamps.
TEST(ColorPicker, HsvaWrapsClampsAndGreysHaveNoHue) {
  struct Case {
    double h, s, v, a;
    Color expected;
  };
  for (const Case& c : {Case{1.0, 1, 1, 1, Color(1, 0, 0, 1)}, Case{-1.0 / 3, 1, 1, 1, Color(0, 0, 1, 1)},
                        Case{2.0 / 3, 2, 1.5, -0.5, Color(0, 0, 1, 0)}}) {
    const Color got = ColorPicker::from_hsva(c.h, c.s, c.v, c.a);
    EXPECT_TRUE(got.is_equal_approx(c.expected)) << c.h << " -> " << got.to_html().toStdString();
  }
  for (const Color& grey : {Color(0.5f, 0.5f, 0.5f), Color(0, 0, 0), Color(1, 1, 1)}) {
    double h, s, v, a;
    ColorPicker::to_hsva(grey, h, s, v, a);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
  }
}

TEST(ColorPicker, OkhslRoundTripsInsideSrgb) {
  for (const Color& c : {Color(1, 0, 0), Color(0.2f, 0.6f, 0.3f), Color(0.1f, 0.1f, 0.9f), Color(1, 1, 0)}) {
    double h, s, l;
    widgets::Oklab::to_okhsl(c, h, s, l);
    EXPECT_GE(h, 0.0);
    EXPECT_LT(h, 1.0);
    const Color back = widgets::Oklab::from_okhsl(h, s, l);
    EXPECT_NEAR(back.r, c.r, 0.01);
    EXPECT_NEAR(back.g, c.g, 0.01);
    EXPECT_NEAR(back.b, c.b, 0.01);
  }
  // The ends of the lightness scale are black and white whatever the hue.
  EXPECT_EQ(widgets::Oklab::from_okhsl(0.3, 1, 0), Color(0, 0, 0, 1));
  EXPECT_EQ(widgets::Oklab::from_okhsl(0.3, 1, 1), Color(1, 1, 1, 1));
}

// Stored identifiers from a file fall back to the defaults; set_color raises nothing, the hex field does.
TEST(ColorPicker, ModesShapesAndHexField) {
  ColorPicker picker;
  picker.set_color_mode(7);
  EXPECT_EQ(picker.color_mode(), ColorPicker::MODE_RGB);
  picker.set_picker_shape(-2);
  EXPECT_EQ(picker.picker_shape(), ColorPicker::SHAPE_HSV_RECTANGLE);
  QSignalSpy spy(&picker, &ColorPicker::color_changed);
  picker.set_color(Color(1, 0, 0, 1));
  EXPECT_EQ(spy.count(), 0);
  picker.hex_field()->setText("00ff0080");
  emit picker.hex_field()->editingFinished();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(picker.color().to_html(true), "00ff0080");
  for (int shape = 0; shape < ColorPicker::SHAPE_COUNT; ++shape) {
    picker.set_picker_shape(shape);
    picker.shape_area()->resize(100, 100);
    QTest::mouseClick(picker.shape_area(), Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(spy.count(), 2 + shape) << shape;
  }
}

// The screen pick takes the colour under the next click anywhere on screen, keeping the alpha.
TEST(ColorPicker, ScreenPickTakesThePixelUnderTheClick) {
  QWidget window;
  window.resize(240, 400);
  auto* target = new QWidget(&window);
  target->setGeometry(0, 0, 240, 60);
  target->setAutoFillBackground(true);
  QPalette pal = target->palette();
  pal.setColor(QPalette::Window, QColor(30, 160, 90));
  target->setPalette(pal);
  auto* picker = new ColorPicker(&window);
  picker->setGeometry(0, 70, 240, 320);
  picker->set_color(Color(1, 1, 1, 0.5f));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy changed(picker, &ColorPicker::color_changed);
  auto* pick = picker->findChild<QToolButton*>("ScreenPick");
  ASSERT_TRUE(pick);
  QTest::mouseClick(pick, Qt::LeftButton);
  // The picker holds the pointer: the click lands on it, at the place of the target.
  QTest::mouseClick(picker, Qt::LeftButton, {}, picker->mapFrom(&window, QPoint(120, 30)));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(picker->color().r8(), 30);
  EXPECT_EQ(picker->color().g8(), 160);
  EXPECT_EQ(picker->color().b8(), 90);
  EXPECT_FLOAT_EQ(picker->color().a, 0.5f);
}
