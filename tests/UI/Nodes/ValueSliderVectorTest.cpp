/*
 * Checks that the vector sliders and the component sliders inside them stay in step. A test drives
 * one side, through set_value, a setting, a component slider or the ratio button, and then reads
 * the other side and the recorded signals. The ratio is taken at the moment the lock is engaged,
 * so a test that wants a new one releases the button and presses it again. In BasisSliders, an
 * edit to one component travels up through its row and comes out as a whole basis.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "UI/Nodes/BasisSliders.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"

namespace {

// Exact comparison: QVector2D's == is fuzzy.
void expect_vec(const QVector2D& actual, double x, double y) {
  EXPECT_DOUBLE_EQ(actual.x(), x);
  EXPECT_DOUBLE_EQ(actual.y(), y);
}

// The components are cut to whole numbers only to find the divisor; the division uses the full
// values. So (12.5, 10) has gcd(12, 10) = 2 and gives (6.25, 5). Where the divisor comes out as 0,
// as for (0, 0) or (0.5, 0.25), the ratio is (1, 1).
TEST(ValueSliderV2, RatioFromTheGcdOfTruncatedComponents) {
  struct Case {
    QVector2D value;
    QVector2D ratio;
  };
  const Case cases[] = {{{64, 32}, {2, 1}}, {{0, 0}, {1, 1}},          {{0.5f, 0.25f}, {1, 1}},
                        {{3, 5}, {3, 5}},   {{12.5f, 10}, {6.25f, 5}}, {{0, 5}, {0, 1}}};
  for (const Case& c : cases) {
    ValueSliderV2 v;
    v.set_value(c.value);
    // Created after set_value and before the press, so the count covers the press alone.
    QSignalSpy toggled(&v, &ValueSliderV2::ratio_toggled);
    v.press_ratio_button(true);
    EXPECT_TRUE(v.ratio_locked());
    expect_vec(v.ratio(), c.ratio.x(), c.ratio.y());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    v.press_ratio_button(true);  // unchanged state: no second run
    EXPECT_EQ(toggled.count(), 1);
  }
  ValueSliderV3 v3;
  v3.set_value(QVector3D(6, 9, 12));
  v3.press_ratio_button(true);
  EXPECT_EQ(v3.ratio(), QVector3D(2, 3, 4));
}

TEST(ValueSliderV2, LockedEditsKeepTheProportion) {
  ValueSliderV2 v;
  auto sliders = v.get_sliders();
  ASSERT_EQ(sliders.size(), 2);
  EXPECT_EQ(sliders[0]->objectName(), "X");
  EXPECT_EQ(sliders[1]->objectName(), "Y");

  v.set_value(QVector2D(64, 32));
  v.press_ratio_button(true);
  QSignalSpy changed(&v, &ValueSliderV2::value_changed);
  // X leads with 100, so Y follows to 100 * 1 / 2 = 50. Both components must arrive in one signal,
  // not one signal per slider.
  sliders[0]->set_value(100);
  ASSERT_EQ(changed.count(), 1);
  expect_vec(changed.at(0).at(0).value<QVector2D>(), 100, 50);
  EXPECT_DOUBLE_EQ(sliders[1]->value(), 50);

  v.set_value(QVector2D(3, 5));
  // Releasing and pressing again takes the ratio from (3, 5); setting Y to 10 then gives X = 10 *
  // 3 / 5 = 6.
  v.press_ratio_button(false);
  v.press_ratio_button(true);
  sliders[1]->set_value(10);
  expect_vec(v.value(), 6, 10);

  // Raised to the minimum, never lowered to the maximum (the slider shows its clamp).
  v.set_value(QVector2D(1, 2));
  v.press_ratio_button(false);
  v.press_ratio_button(true);
  sliders[0]->set_value(60);
  expect_vec(v.value(), 60, 120);
  EXPECT_EQ(sliders[1]->display_text(), "Y: 100");
  v.set_min_value(QVector2D(0, 40));
  v.set_value(QVector2D(64, 32));
  v.press_ratio_button(false);
  v.press_ratio_button(true);
  // The 2:1 ratio would put Y at 5, below its minimum of 40, so Y stops at 40 and the proportion
  // gives way.
  sliders[0]->set_value(10);
  expect_vec(v.value(), 10, 40);

  // Locked at (0, 0) the components move together; engaged with a zero component, that one
  // cannot lead, and the others stay where they are.
  v.set_min_value(QVector2D(0, 0));
  v.set_value(QVector2D(0, 0));
  v.press_ratio_button(false);
  v.press_ratio_button(true);
  sliders[1]->set_value(7);
  expect_vec(v.value(), 7, 7);
  v.set_value(QVector2D(0, 5));
  v.press_ratio_button(false);
  v.press_ratio_button(true);
  sliders[0]->set_value(10);
  expect_vec(v.value(), 10, 5);
}

TEST(ValueSliderV2, EmissionOfAssignments) {
  ValueSliderV2 v;
  QSignalSpy changed(&v, &ValueSliderV2::value_changed);
  // Listeners of the vector hear nothing, yet the component slider must still take the new value.
  v.set_value_no_signal(QVector2D(5, 6));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_DOUBLE_EQ(v.get_sliders()[0]->value(), 5);
  v.set_value(QVector2D(7, 8));
  EXPECT_EQ(changed.count(), 1);
  // A new minimum that clamps a component's slider still reports the vector once, unchanged.
  v.set_min_value(QVector2D(10, 0));
  ASSERT_EQ(changed.count(), 2);
  expect_vec(v.value(), 7, 8);
  EXPECT_EQ(v.get_sliders()[0]->display_text(), "X: 10");
  v.set_max_value(QVector2D(50, 50));
  EXPECT_EQ(changed.count(), 3);
  // Out-of-range vectors are kept as assigned.
  v.set_value(QVector2D(500, -3));
  expect_vec(v.value(), 500, -3);
  // The component slider holds its own value to its range, so it differs here from the 500 kept in
  // the vector.
  EXPECT_DOUBLE_EQ(v.get_sliders()[0]->value(), 50);
}

TEST(ValueSliderV2, SettingsReachTheComponentsAndDragSignalsPassOn) {
  ValueSliderV3 v;
  v.set_step(0.5);
  v.set_snap_step(5);
  v.set_snap_by_default(true);
  v.set_allow_greater(true);
  v.set_prefix_z("Depth:");
  v.set_suffix_x("px");
  // The shared settings must reach all three components, while a prefix or suffix changes only the
  // one it names: Y keeps "Y:".
  for (ValueSlider* s : v.get_sliders()) {
    EXPECT_DOUBLE_EQ(s->step(), 0.5);
    EXPECT_DOUBLE_EQ(s->snap_step(), 5);
    EXPECT_TRUE(s->snap_by_default());
    EXPECT_TRUE(s->allow_greater());
  }
  EXPECT_EQ(v.get_sliders()[2]->prefix(), "Depth:");
  EXPECT_EQ(v.get_sliders()[1]->prefix(), "Y:");
  EXPECT_EQ(v.get_sliders()[0]->suffix(), "px");

  v.set_editable(false);
  EXPECT_FALSE(v.ratio_button()->isEnabled());
  EXPECT_FALSE(v.get_sliders()[0]->editable());
  v.set_editable(true);

  v.resize(300, 80);
  v.show();
  QSignalSpy started(&v, &ValueSliderV3::drag_started);
  QSignalSpy ended(&v, &ValueSliderV3::drag_ended);
  QSignalSpy changed(&v, &ValueSliderV3::value_changed);
  // One press of the up button adds one step of 0.5, not the snap step of 5, even with snapping on
  // by default. The press and release also count as one complete drag.
  QTest::mousePress(v.get_sliders()[1]->up_button(), Qt::LeftButton);
  QTest::mouseRelease(v.get_sliders()[1]->up_button(), Qt::LeftButton);
  EXPECT_EQ(started.count(), 1);
  ASSERT_EQ(ended.count(), 1);
  EXPECT_TRUE(ended.at(0).at(0).toBool());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<QVector3D>(), QVector3D(0, 0.5f, 0));

  EXPECT_FALSE(v.findChild<QWidget*>("Ratio")->isVisibleTo(&v));
  v.set_show_ratio(true);
  EXPECT_TRUE(v.findChild<QWidget*>("Ratio")->isVisibleTo(&v));
  QTest::mouseClick(v.ratio_button(), Qt::LeftButton);
  EXPECT_TRUE(v.ratio_locked());
}

TEST(BasisSliders, RowsEditAxesAndAssignmentsStayQuiet) {
  BasisSliders b;
  const auto rows = b.get_sliders();
  EXPECT_EQ(rows[0]->objectName(), "XSlider");
  EXPECT_EQ(rows[2]->objectName(), "ZSlider");
  EXPECT_EQ(rows[1]->value(), QVector3D(0, 1, 0));

  QSignalSpy changed(&b, &BasisSliders::value_changed);
  b.set_value({QVector3D(2, 0, 0), QVector3D(0, 3, 0), QVector3D(0, 0, 4)});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(rows[2]->value(), QVector3D(0, 0, 4));

  // Row 1 is the Y axis and its slider 0 the X component, so only basis[1].x() may change; the
  // other two axes must come through as assigned.
  rows[1]->get_sliders()[0]->set_value(7);
  ASSERT_EQ(changed.count(), 1);
  const auto basis = changed.at(0).at(0).value<BasisSliders::Basis>();
  EXPECT_EQ(basis[0], QVector3D(2, 0, 0));
  EXPECT_EQ(basis[1], QVector3D(7, 3, 0));
  EXPECT_EQ(basis[2], QVector3D(0, 0, 4));

  b.set_min_value(QVector3D(-10, -10, -10));
  // The edit above accounts for one of the four signals, the three rows for the rest.
  EXPECT_EQ(changed.count(), 4);  // once per row
  b.set_step(0.25);
  EXPECT_DOUBLE_EQ(rows[2]->get_sliders()[1]->step(), 0.25);
  EXPECT_EQ(rows[0]->min_value(), QVector3D(-10, -10, -10));
}

}  // namespace
