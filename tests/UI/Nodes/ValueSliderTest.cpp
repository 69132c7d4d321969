/*
 * Tests ValueSlider as a numeric field that can be dragged, typed into, scrolled, stepped with
 * arrow buttons or driven by global shortcuts. The plain tests cover rounding, range and display
 * text on sliders that are never shown; the fixture tests send synthetic events to a shown, active
 * slider. Each kind of user interaction is expected to be bracketed by drag_started and
 * drag_ended, whose argument tells whether the value changed, while global shortcuts send no
 * drag_started. Action hooks, the shortcut manager link and the default locale are shared by the
 * whole process, so whatever a test sets there has to be put back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "Platform/ShortcutManager.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// A shown, active slider so that focus and typing behave as for a user.
class ValueSliderTest : public ::testing::Test {
 protected:
  // The pixel arithmetic in the tests depends on this width: with the default range of 0 to 100, a
  // drag across 200 pixels with the fill shown moves the value by 0.5 per pixel. The ASSERT ends
  // the setup and skips the test body if the window never becomes active, since focus checks would
  // mean nothing then.
  void SetUp() override {
    slider = std::make_unique<ValueSlider>();
    slider->resize(200, 24);
    slider->show();
    slider->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(slider.get()));
  }
  // The hooks are static, so one left in place would answer for the sliders of later tests.
  void TearDown() override { ValueSlider::set_action_hooks({}, {}); }

  // Press and release at the same point stay under the drag threshold, so the release opens the
  // text field.
  void click_to_type() {
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
  }
  // Opening the field selects its text, so the typed characters replace the old number. The last
  // key decides the outcome: Return confirms and Escape cancels.
  void type(const QString& text, Qt::Key key = Qt::Key_Return) {
    click_to_type();
    QTest::keyClicks(slider->text_field(), text);
    QTest::keyClick(slider->text_field(), key);
  }
  // The delta goes in as the angle delta, where 120 is one notch of an ordinary wheel; the pixel
  // delta stays empty.
  void wheel(int delta, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent e(QPointF(50, 12), slider->mapToGlobal(QPointF(50, 12)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider.get(), &e);
  }
  // Emits the timer's timeout signal by hand, so the repeat steps can be checked without waiting
  // for real time to pass.
  void fire_arrow_timer() { QMetaObject::invokeMethod(slider->arrow_timer(), "timeout"); }

  std::unique_ptr<ValueSlider> slider;
};

TEST(ValueSliderRange, RoundsToStepFromMinimumAndClamps) {
  struct Case {
    double min, max, step;
    bool greater, lesser;
    double assigned, expected;
  };
  // Steps count from the minimum, not from zero: with minimum 1 and step 2, 4 is 1.5 steps up,
  // rounds to 2 steps and gives 5. With minimum -10 and step 5, -2.4 is 1.52 steps up and gives 0.
  // A step of 0 turns rounding off.
  const Case cases[] = {
      {0, 100, 1, false, false, 3.4, 3},      {0, 100, 1, false, false, 500, 100},
      {0, 100, 1, true, false, 500, 500},     {0, 100, 1, false, false, -5, 0},
      {0, 100, 1, false, true, -5, -5},       {1, 100, 2, false, false, 4, 5},
      {0, 1, 0.25, false, false, 0.3, 0.25},  {0, 10, 0, false, false, 3.14159, 3.14159},
      {-10, 10, 5, false, false, -2.4, -0.0},
  };
  for (const Case& c : cases) {
    ValueSlider s;
    s.set_min_value(c.min);
    s.set_max_value(c.max);
    s.set_step(c.step);
    s.set_allow_greater(c.greater);
    s.set_allow_lesser(c.lesser);
    // Assigned last, because range, step and the two allow flags all take part in what the
    // assignment stores.
    s.set_value(c.assigned);
    EXPECT_DOUBLE_EQ(s.value(), c.expected) << c.assigned << " in " << c.min << ".." << c.max;
  }
}

TEST(ValueSliderRange, EmitsOnlyOnChangeAndRatioFollowsRange) {
  ValueSlider s;
  QSignalSpy changed(&s, &ValueSlider::value_changed);
  s.set_value(40);
  s.set_value(40.2);  // rounds to the same value
  ASSERT_EQ(changed.count(), 1);
  EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 40);
  EXPECT_DOUBLE_EQ(s.ratio(), 0.4);
  s.set_ratio(0.75);
  EXPECT_DOUBLE_EQ(s.value(), 75);
  // The count stays at 2, from the changes to 40 and 75, although both the value and the shown
  // text move to 10.
  s.set_value_no_signal_update_display(10);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(s.display_text(), "10");
  // NaN is dropped and the value stays at 10.
  s.set_value(qQNaN());
  EXPECT_DOUBLE_EQ(s.value(), 10);
}

TEST(ValueSliderDisplay, DecimalsFromTheSmallerStep) {
  // The count is the number of decimals needed to write the step exactly, so 0.25 needs two while
  // 1 and 10 need none. A step of 0 also gives none.
  const std::pair<double, int> cases[] = {{0.01, 2}, {1, 0}, {0.25, 2}, {0, 0}, {0.1, 1}, {10, 0}, {1e-5, 5}};
  for (const auto& [step, decimals] : cases)
    EXPECT_EQ(ValueSlider::decimals_for_step(step), decimals) << step;

  ValueSlider s;
  s.set_step(0.01);
  s.set_value(2.5);
  EXPECT_EQ(s.display_text(), "2.50");
  // The snap step is now finer than the step of 0.01, so it sets the number of decimals and the
  // text gains a third one.
  s.set_snap_step(0.001);
  EXPECT_EQ(s.display_text(), "2.500");
}

// The blank belongs to the join between number and prefix or suffix, so an emptied prefix must
// take its blank along.
TEST(ValueSliderDisplay, PrefixAndSuffixWithoutStrayBlanks) {
  ValueSlider s;
  s.set_value(5);
  s.set_prefix("Size:");
  EXPECT_EQ(s.display_text(), "Size: 5");
  EXPECT_EQ(s.text_field()->text(), "Size: 5");
  s.set_suffix("px");
  EXPECT_EQ(s.display_text(), "Size: 5 px");
  s.set_prefix("");
  EXPECT_EQ(s.text_field()->text(), "5 px");
}

TEST(ValueSliderDisplay, DigitsInTheNumeralSystemOfTheLocale) {
  // A default-constructed QLocale is the current default, which is kept here because setDefault()
  // changes it for the whole process.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  ValueSlider s;
  s.set_step(0.5);
  s.set_value(40.5);
  s.set_prefix("X:");
  // Only the digits are replaced: the decimal point stays a plain dot, and the prefix is left as
  // it is.
  EXPECT_EQ(s.display_text(), QString::fromUtf8("X: \u0664\u0660.\u0665"));
  s.set_localize_numerals(false);
  EXPECT_EQ(s.display_text(), "X: 40.5");
  QLocale::setDefault(saved);
}

TEST_F(ValueSliderTest, TwoPixelsOpenTheFieldThreePixelsDrag) {
  QSignalSpy started(slider.get(), &ValueSlider::drag_started);
  QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);

  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
  EXPECT_EQ(slider->state(), ValueSlider::HELD);
  // Two pixels from the press point are still a click. The slider stays HELD and announces nothing
  // until the release decides for typing, or a third pixel decides for sliding.
  QTest::mouseMove(slider.get(), QPoint(52, 12));
  EXPECT_EQ(slider->state(), ValueSlider::HELD);
  EXPECT_EQ(started.count(), 0);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(52, 12));
  EXPECT_EQ(slider->state(), ValueSlider::TYPING);
  // Typing counts as an interaction like a drag: drag_started comes when the field opens, and the
  // Escape below sends the matching drag_ended.
  EXPECT_EQ(started.count(), 1);
  EXPECT_FALSE(slider->text_field()->isReadOnly());
  EXPECT_TRUE(slider->text_field()->hasFocus());
  EXPECT_EQ(slider->text_field()->selectedText(), "0");
  QTest::keyClick(slider->text_field(), Qt::Key_Escape);
  EXPECT_EQ(slider->state(), ValueSlider::NORMAL);
  ASSERT_EQ(ended.count(), 1);

  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
  QTest::mouseMove(slider.get(), QPoint(53, 12));
  EXPECT_EQ(slider->state(), ValueSlider::SLIDING);
  EXPECT_EQ(started.count(), 2);
  // The distance counts from the press at 50, not from the point where sliding began at 53: (100 -
  // 50) / 200 * 100 = 25.
  QTest::mouseMove(slider.get(), QPoint(100, 12));  // a quarter of the width
  EXPECT_DOUBLE_EQ(slider->value(), 25);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(100, 12));
  EXPECT_EQ(slider->state(), ValueSlider::NORMAL);
  ASSERT_EQ(ended.count(), 2);
  EXPECT_TRUE(ended.at(1).at(0).toBool());
}

TEST_F(ValueSliderTest, TypedExpressions) {
  struct Case {
    const char* text;
    double step;
    bool allow_greater;
    double expected;
    bool changed;
  };
  // Whole operands divide as integers, so 7/2 is 3 even with a step of 0.5, while 7.0/2 is 3.5.
  // Text that doesn't parse keeps the old 10. The empty case types nothing at all, so Return
  // confirms the untouched text. 500 is held at 100 unless greater values are allowed.
  const Case cases[] = {
      {"7/2", 0.5, false, 3, true}, {"7.0/2", 0.5, false, 3.5, true}, {"2*(3+4)", 1, false, 14, true},
      {"abc", 1, false, 10, false}, {"(1+2", 1, false, 10, false},    {"", 1, false, 10, false},
      {"500", 1, false, 100, true}, {"500", 1, true, 500, true},      {"10", 1, false, 10, false},
  };
  for (const Case& c : cases) {
    slider->set_step(c.step);
    slider->set_allow_greater(c.allow_greater);
    slider->set_value(10);
    // Created after the reset to 10, so the spies see only what typing causes.
    QSignalSpy started(slider.get(), &ValueSlider::drag_started);
    QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
    type(QString::fromUtf8(c.text));
    EXPECT_EQ(slider->state(), ValueSlider::NORMAL) << c.text;
    EXPECT_DOUBLE_EQ(slider->value(), c.expected) << c.text;
    EXPECT_EQ(started.count(), 1) << c.text;
    ASSERT_EQ(ended.count(), 1) << c.text;
    EXPECT_EQ(ended.at(0).at(0).toBool(), c.changed) << c.text;
    EXPECT_EQ(slider->text_field()->text(), slider->display_text()) << c.text;
    EXPECT_TRUE(slider->text_field()->isReadOnly());
  }
}

TEST_F(ValueSliderTest, UntouchedTextKeepsAValueOffTheShownDecimals) {
  slider->set_step(0);
  slider->set_value(3.14159);
  EXPECT_EQ(slider->display_text(), "3");
  QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
  click_to_type();
  // The field opens with the full value and not the rounded "3" on display. Confirming it unedited
  // therefore can't cut 3.14159 down to 3, and drag_ended reports no change.
  EXPECT_EQ(slider->text_field()->text(), "3.14159");
  QTest::keyClick(slider->text_field(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(slider->value(), 3.14159);
  ASSERT_EQ(ended.count(), 1);
  EXPECT_FALSE(ended.at(0).at(0).toBool());
}

TEST_F(ValueSliderTest, EscapeAndFocusLoss) {
  slider->set_suffix("px");
  slider->set_value(10);
  QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
  type("55", Qt::Key_Escape);
  EXPECT_DOUBLE_EQ(slider->value(), 10);
  EXPECT_EQ(slider->text_field()->text(), "10 px");
  ASSERT_EQ(ended.count(), 1);
  EXPECT_FALSE(ended.at(0).at(0).toBool());

  // Losing focus confirms.
  QLineEdit other;
  other.show();
  click_to_type();
  QTest::keyClicks(slider->text_field(), "42");
  // The second field is a window of its own, so activating it takes the focus from the slider's
  // text field, and that must act like Return.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  other.setFocus();
  EXPECT_EQ(slider->state(), ValueSlider::NORMAL);
  EXPECT_DOUBLE_EQ(slider->value(), 42);
  EXPECT_EQ(ended.count(), 2);
}

TEST_F(ValueSliderTest, StepTableForWheelAndArrows) {
  struct Case {
    bool snap_by_default;
    bool ctrl;
    double wheel_step;
    double arrow_step;
  };
  // Snapping by default swaps the two wheel steps, so plain scrolling moves by 10 and Ctrl by 1.
  // The arrow buttons ignore that setting: they move by 1, or by 10 with Ctrl.
  const Case cases[] = {
      {false, false, 1, 1}, {false, true, 10, 10}, {true, false, 10, 1}, {true, true, 1, 10}};
  slider->set_snap_step(10);
  // Leaves room on both sides of 500, so that no step in the table is cut off by the default
  // maximum of 100.
  slider->set_max_value(1000);
  for (const Case& c : cases) {
    slider->set_snap_by_default(c.snap_by_default);
    const Qt::KeyboardModifiers mods = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
    slider->set_value(500);
    QSignalSpy started(slider.get(), &ValueSlider::drag_started);
    QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
    wheel(120, mods);
    EXPECT_DOUBLE_EQ(slider->value(), 500 + c.wheel_step) << c.snap_by_default << c.ctrl;
    wheel(-120, mods);
    EXPECT_DOUBLE_EQ(slider->value(), 500) << c.snap_by_default << c.ctrl;
    // Each wheel event is a complete interaction with its own start and end, so one up and one
    // down make two of each.
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(ended.count(), 2);

    QTest::mousePress(slider->up_button(), Qt::LeftButton, mods);
    QTest::mouseRelease(slider->up_button(), Qt::LeftButton, mods);
    EXPECT_DOUBLE_EQ(slider->value(), 500 + c.arrow_step) << c.snap_by_default << c.ctrl;
    QTest::mousePress(slider->down_button(), Qt::LeftButton, mods);
    QTest::mouseRelease(slider->down_button(), Qt::LeftButton, mods);
    EXPECT_DOUBLE_EQ(slider->value(), 500) << c.snap_by_default << c.ctrl;
  }
  // Half notches of a smooth wheel add up to one step.
  slider->set_snap_by_default(false);
  // A delta of 60 is half a notch and must be remembered: the value moves only when the second
  // half brings the sum to 120.
  wheel(60);
  EXPECT_DOUBLE_EQ(slider->value(), 500);
  wheel(60);
  EXPECT_DOUBLE_EQ(slider->value(), 501);
}

TEST_F(ValueSliderTest, WheelIsLeftToTheParentWhenNotActing) {
  QWheelEvent used(QPointF(50, 12), slider->mapToGlobal(QPointF(50, 12)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider.get(), &used);
  EXPECT_TRUE(used.isAccepted());  // an enclosing scroll area does not scroll
  slider->set_value(0);
  slider->set_editable(false);
  QWheelEvent e(QPointF(50, 12), slider->mapToGlobal(QPointF(50, 12)), QPoint(), QPoint(0, 120), Qt::NoButton,
                {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider.get(), &e);
  // A new event starts out accepted, so false here means the slider refused it, which lets an
  // enclosing widget handle the scrolling.
  EXPECT_FALSE(e.isAccepted());
  EXPECT_DOUBLE_EQ(slider->value(), 0);
}

TEST_F(ValueSliderTest, ArrowRepeatsAfterEightEchoTimesThenEveryEchoTime) {
  QSignalSpy started(slider.get(), &ValueSlider::drag_started);
  QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
  QTimer* timer = slider->arrow_timer();

  QTest::mousePress(slider->up_button(), Qt::LeftButton);
  EXPECT_EQ(slider->arrow_is_held(), 1);
  EXPECT_DOUBLE_EQ(slider->value(), 1);  // at 0 s
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  // The first delay is eight echo times, 8 * 75 ms = 600 ms, on a single-shot timer. Its first
  // timeout switches the same timer to repeating every 75 ms.
  EXPECT_EQ(timer->interval(), 600);
  fire_arrow_timer();
  EXPECT_DOUBLE_EQ(slider->value(), 2);  // at 0.6 s
  EXPECT_TRUE(timer->isActive());
  EXPECT_FALSE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 75);
  fire_arrow_timer();
  EXPECT_DOUBLE_EQ(slider->value(), 3);  // at 0.675 s
  fire_arrow_timer();
  EXPECT_DOUBLE_EQ(slider->value(), 4);  // at 0.75 s
  QTest::mouseRelease(slider->up_button(), Qt::LeftButton);
  EXPECT_EQ(slider->arrow_is_held(), 0);
  EXPECT_FALSE(timer->isActive());
  // The whole hold, with its four steps, is one interaction, so there is a single start and a
  // single end.
  EXPECT_EQ(started.count(), 1);
  ASSERT_EQ(ended.count(), 1);
  EXPECT_TRUE(ended.at(0).at(0).toBool());

  // The next press waits the long delay again.
  QTest::mousePress(slider->down_button(), Qt::LeftButton);
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 600);
  QTest::mouseRelease(slider->down_button(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(slider->value(), 3);

  slider->set_echo_arrow_time(0.1);
  QTest::mousePress(slider->up_button(), Qt::LeftButton);
  // 8 * 0.1 s = 800 ms, so the long delay follows the echo time and is not a fixed number.
  EXPECT_EQ(timer->interval(), 800);
  QTest::mouseRelease(slider->up_button(), Qt::LeftButton);
}

TEST_F(ValueSliderTest, NotEditableIgnoresEveryInput) {
  slider->set_editable(false);
  QSignalSpy started(slider.get(), &ValueSlider::drag_started);
  QSignalSpy ended(slider.get(), &ValueSlider::drag_ended);
  QTest::mousePress(slider->up_button(), Qt::LeftButton);
  QTest::mouseRelease(slider->up_button(), Qt::LeftButton);
  // Click, drag and wheel are tried in turn after the arrow press; none of them may leave the
  // NORMAL state or send a signal.
  click_to_type();
  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
  QTest::mouseMove(slider.get(), QPoint(150, 12));
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(150, 12));
  wheel(120);
  EXPECT_EQ(slider->state(), ValueSlider::NORMAL);
  EXPECT_DOUBLE_EQ(slider->value(), 0);
  EXPECT_EQ(started.count(), 0);
  EXPECT_EQ(ended.count(), 0);
  // The field itself stays enabled, so its active text colour is compared with the disabled colour
  // of the application's line edit palette.
  EXPECT_EQ(slider->text_field()->palette().color(QPalette::Active, QPalette::Text),
            QApplication::palette("QLineEdit").color(QPalette::Disabled, QPalette::Text));
}

TEST_F(ValueSliderTest, DragWithoutFillShiftAndSnapping) {
  slider->set_show_progress(false);
  slider->set_value(20);
  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(50, 12));
  QTest::mouseMove(slider.get(), QPoint(60, 12));
  // Without the fill the width no longer matters and a pixel is worth one step: 10 pixels take 20
  // to 30.
  EXPECT_DOUBLE_EQ(slider->value(), 30);
  // Shift in mid-drag continues from the current value at a tenth of the speed.
  QTest::mouseMove(slider.get(), QPoint(60, 12), 0);
  // Built by hand because QTest::mouseMove() has no parameter for modifiers.
  QMouseEvent shifted(QEvent::MouseMove, QPointF(70, 12), slider->mapToGlobal(QPointF(70, 12)), Qt::NoButton,
                      Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(slider.get(), &shifted);
  // The first event with Shift only sets a new starting point at x = 70, so the value doesn't
  // jump. The next 10 pixels count a tenth each, 10 * 0.1 = 1, and give 31.
  EXPECT_DOUBLE_EQ(slider->value(), 30);
  QMouseEvent shifted2(QEvent::MouseMove, QPointF(80, 12), slider->mapToGlobal(QPointF(80, 12)), Qt::NoButton,
                       Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(slider.get(), &shifted2);
  EXPECT_DOUBLE_EQ(slider->value(), 31);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(80, 12));

  // Ctrl snaps to multiples of the snap step counted from zero.
  slider->set_show_progress(true);
  slider->set_snap_step(25);
  slider->set_value(0);
  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(0, 12));
  QMouseEvent ctrl(QEvent::MouseMove, QPointF(70, 12), slider->mapToGlobal(QPointF(70, 12)), Qt::NoButton,
                   Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(slider.get(), &ctrl);  // 35 -> 25
  EXPECT_DOUBLE_EQ(slider->value(), 25);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(70, 12));
  // The roles swap: a plain drag to 70 now snaps 35 to 25, and the same Ctrl event as before gives
  // the unsnapped 35.
  slider->set_snap_by_default(true);
  slider->set_value(0);
  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(0, 12));
  QTest::mouseMove(slider.get(), QPoint(70, 12));
  EXPECT_DOUBLE_EQ(slider->value(), 25);
  QApplication::sendEvent(slider.get(), &ctrl);
  EXPECT_DOUBLE_EQ(slider->value(), 35);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(70, 12));
}

TEST_F(ValueSliderTest, RightToLeftDragsTowardTheLeft) {
  slider->setLayoutDirection(Qt::RightToLeft);
  slider->set_show_progress(false);
  QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(150, 12));
  QTest::mouseMove(slider.get(), QPoint(140, 12));
  // In a right-to-left layout the sign of the distance is turned round, so 10 pixels to the left
  // add 10.
  EXPECT_DOUBLE_EQ(slider->value(), 10);
  QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(140, 12));
}

TEST_F(ValueSliderTest, GlobalShortcutActions) {
  // The first hook decides whether an event triggers a named action. It checks the event type
  // before the cast, because only a key press may be read as a QKeyEvent. The second hook is left
  // empty.
  ValueSlider::set_action_hooks(
      [](const QString& action, const QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return (action == "inc" && key == Qt::Key_Plus) || (action == "dec" && key == Qt::Key_Minus);
      },
      {});
  slider->set_snap_step(10);
  slider->set_global_increment_action("inc");
  slider->set_global_decrement_action("dec");
  QSignalSpy started(slider.get(), &ValueSlider::drag_started);
  const QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
  const QKeyEvent plus_repeat(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QString(), true);
  const QKeyEvent ctrl_minus(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier);

  ValueSlider::dispatch_unhandled_input(&plus);
  EXPECT_DOUBLE_EQ(slider->value(), 0);  // not allowed yet
  slider->set_allow_global_input_events(true);
  ValueSlider::dispatch_unhandled_input(&plus);
  ValueSlider::dispatch_unhandled_input(&plus_repeat);
  // The press and its auto-repeat each add one step, so holding the key keeps counting.
  EXPECT_DOUBLE_EQ(slider->value(), 2);
  slider->set_value(50);
  ValueSlider::dispatch_unhandled_input(&ctrl_minus);
  // Ctrl takes the snap step of 10 here as well: 50 - 10 = 40.
  EXPECT_DOUBLE_EQ(slider->value(), 40);
  EXPECT_EQ(started.count(), 0);

  // Two separate conditions block global input, first not being editable and then being hidden;
  // the value must still be 40 after both.
  slider->set_editable(false);
  ValueSlider::dispatch_unhandled_input(&plus);
  slider->set_editable(true);
  slider->hide();
  ValueSlider::dispatch_unhandled_input(&plus);
  EXPECT_DOUBLE_EQ(slider->value(), 40);
}

TEST_F(ValueSliderTest, GlobalActionsThroughTheShortcutManager) {
  ShortcutManager manager;
  manager.add_group("Sliders");
  manager.add_action("slider_up", "Sliders", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_BracketRight))});
  ValueSlider::use_shortcut_manager(&manager);
  slider->set_allow_global_input_events(true);
  slider->set_global_increment_action("slider_up");
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier);
  const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier, QString(), true);
  const QKeyEvent other(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::NoModifier);
  ValueSlider::dispatch_unhandled_input(&press);
  ValueSlider::dispatch_unhandled_input(&repeat);
  ValueSlider::dispatch_unhandled_input(&other);
  // Press and auto-repeat give 2, and the unbound left bracket adds nothing.
  EXPECT_DOUBLE_EQ(slider->value(), 2);
  // Ctrl with the bound key takes the snap step.
  slider->set_snap_step(10);
  const QKeyEvent ctrl_press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier);
  // The binding has no modifier, yet it must still match with Ctrl held, as Ctrl only selects the
  // larger step: 2 + 10 = 12.
  ValueSlider::dispatch_unhandled_input(&ctrl_press);
  EXPECT_DOUBLE_EQ(slider->value(), 12);
  // The manager is local to this test while the link to it is static, so the link is cut before
  // the manager is destroyed. The press that follows must then do nothing.
  ValueSlider::use_shortcut_manager(nullptr);
  ValueSlider::dispatch_unhandled_input(&press);
  EXPECT_DOUBLE_EQ(slider->value(), 12);
}

TEST_F(ValueSliderTest, CtrlActionHookDecidesTheArrowStep) {
  bool ctrl = true;
  // The lambda holds a reference to the local ctrl, so flipping that variable later changes the
  // answer without a new hook. TearDown() clears the hook once the variable is gone.
  ValueSlider::set_action_hooks({}, [&ctrl](const QString& action) { return action == "ctrl" && ctrl; });
  slider->set_snap_step(10);
  // No modifier is sent with the mouse press, so the step of 10 comes from the hook alone; once
  // ctrl is false the next press adds 1.
  QTest::mousePress(slider->up_button(), Qt::LeftButton);
  QTest::mouseRelease(slider->up_button(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(slider->value(), 10);
  ctrl = false;
  QTest::mousePress(slider->up_button(), Qt::LeftButton);
  QTest::mouseRelease(slider->up_button(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(slider->value(), 11);
}

}  // namespace
