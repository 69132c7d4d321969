/*
 * Checks how AnimatePanel spreads a control's value over a list of frames, and how its editor
 * stays in step with that control. The fixture registers one slider at 10 and then moves it to 50,
 * so a property has distinct start and end values. The tests set the frames and the property's
 * easing directly and read the result through get_animated_value.
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include "Platform/Easing.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

class AnimatePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slider.set_min_value(0);
    slider.set_max_value(100);
    slider.set_value(10);
    // Registration records the current 10 as the start value. Moving the slider to 50 before this
    // call would make start and end equal.
    panel.add_float_property("Amount", &slider);
    slider.set_value(50);  // the dialog's control now holds the final value
  }
  ValueSlider slider;
  AnimatePanel panel;
};

}  // namespace

TEST_F(AnimatePanelTest, ValuesFollowThePositionOfTheFrameInTheScope) {
  panel.frames = {2, 5, 9};
  // Not animated: the control's value in every scope frame.
  EXPECT_DOUBLE_EQ(panel.get_animated_value(5), 50.0);
  panel.properties[0].can_animate = true;
  panel.properties[0].transition_type = Easing::TransitionType::QUAD;
  panel.properties[0].ease_type = Easing::EaseType::IN;
  EXPECT_DOUBLE_EQ(panel.get_animated_value(2), 10.0);
  // Progress counts positions in the list, not frame numbers: 5 is the second of three frames, so
  // it is step 1 of 2. The other arguments are the start 10 and the change 50 - 10 = 40.
  EXPECT_DOUBLE_EQ(panel.get_animated_value(5),
                   Easing::interpolate(Easing::TransitionType::QUAD, Easing::EaseType::IN, 1, 10, 40, 2));
  EXPECT_DOUBLE_EQ(panel.get_animated_value(5), 20.0);  // 40 * (1/2)^2 + 10
  EXPECT_DOUBLE_EQ(panel.get_animated_value(9), 50.0);
  // A frame outside the scope keeps the value at registration.
  EXPECT_DOUBLE_EQ(panel.get_animated_value(3), 10.0);
  // A single frame gives the control's value.
  panel.frames = {5};
  EXPECT_DOUBLE_EQ(panel.get_animated_value(5), 50.0);
}

TEST_F(AnimatePanelTest, PropertyIndexOutOfBoundsGivesZero) {
  // With one property registered, index 1 is just past the end and -1 just before the start.
  panel.frames = {0, 1};
  EXPECT_DOUBLE_EQ(panel.get_animated_value(0, 1), 0.0);
  EXPECT_DOUBLE_EQ(panel.get_animated_value(0, -1), 0.0);
}

TEST_F(AnimatePanelTest, TransitionItemsMapInListOrderAndEditorFollowsTheControl) {
  EXPECT_EQ(AnimatePanel::transition_of_item(1), Easing::TransitionType::QUAD);
  EXPECT_EQ(AnimatePanel::transition_of_item(6), Easing::TransitionType::CIRC);
  EXPECT_EQ(AnimatePanel::transition_of_item(11), Easing::TransitionType::SPRING);
  panel.show();
  // Fills the editor from property 0; the "Final" slider then shows the control's 50.
  panel.select_property(0);
  auto* final_slider = panel.findChild<ValueSlider*>("Final");
  ASSERT_TRUE(final_slider);
  EXPECT_DOUBLE_EQ(final_slider->value(), 50.0);
  EXPECT_FALSE(final_slider->isEnabled());  // until animation is switched on
  // The link runs both ways: an edit here reaches the control, and a change of the control comes
  // back.
  final_slider->set_value(70);
  EXPECT_DOUBLE_EQ(slider.value(), 70.0);
  slider.set_value(30);
  EXPECT_DOUBLE_EQ(final_slider->value(), 30.0);
  // The picture is taken only when the variable names a folder; the checks above don't depend on
  // it.
  if (const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
    panel.findChild<QCheckBox*>("CanAnimate")->setChecked(true);
    panel.resize(360, 420);
    panel.grab().save(dir + "/effects_animate_panel.png");
  }
}
