/*
 * Checks that the colour panel, the tool slots and the stored configuration stay in step. A colour
 * travels from the picker's signal through the edited slot to the rectangle and the average, and
 * an assignment made elsewhere travels back to the panel. The tests share the Tools and Global
 * singletons, so slots and configuration have to be set before the step that reads them. The last
 * test follows a held drag shortcut from the key event to the changed slot.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "../../Palette/PaletteTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/ColorPickers/ColorPickers.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

using palette_test::c8;

namespace {
using ColorPickersTest = palette_test::Fixture;
}

TEST_F(ColorPickersTest, PickerEditsTheChosenSlot) {
  ColorPickers panel;
  Tools& tools = Tools::instance();
  // With left black and right white the average is an opaque mid grey.
  EXPECT_EQ(panel.average_color->color, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(panel.copy_average->toolTip(), "Average Color:\n#" + Color(0.5f, 0.5f, 0.5f, 1).to_html(true));

  // The third row shows that picks are rounded to 8-bit steps: 0.5004 * 255 = 127.6 gives 128, and
  // alpha 0.3 * 255 = 76.5 gives 77. Its alpha is not zero, so it is kept although the colour
  // changed.
  struct Case {
    Color present, picked, expected;
  };
  // A transparent pick with new red, green or blue becomes opaque; with the same ones it stays.
  for (const Case& c : {Case{c8(0, 0, 0), Color(1, 0, 0, 0), Color(1, 0, 0, 1)},
                        Case{c8(10, 20, 30), c8(10, 20, 30, 0), c8(10, 20, 30, 0)},
                        Case{c8(0, 0, 0), Color(0.5004f, 0.2f, 0.1f, 0.3f), c8(128, 51, 26, 77)}}) {
    // Written straight into the slot, without assign_color, so that the pick below is compared
    // with exactly this colour.
    tools._slots[Tools::LEFT].color = c.present;
    emit panel.color_picker->color_changed(c.picked);
    EXPECT_EQ(tools.get_assigned_color(Qt::LeftButton), c.expected) << c.expected.to_html().toStdString();
    EXPECT_EQ(panel.left_color_rect->color, c.expected);
  }
  // Editing the right slot: a new left colour reaches the rectangle and the average, not the picker.
  panel.left_color_button->setChecked(false);
  panel.right_color_button->setChecked(true);
  EXPECT_EQ(tools.picking_color_for, int(Qt::RightButton));
  // Taken before the left slot changes, because the picker has to go on showing the right slot's
  // colour.
  const Color shown = panel.color_picker->color();
  tools.assign_color(c8(0, 255, 0), Qt::LeftButton);
  EXPECT_EQ(panel.left_color_rect->color, c8(0, 255, 0));
  EXPECT_EQ(panel.color_picker->color(), shown);
  EXPECT_EQ(panel.average_color->color, ColorPickers::_average(c8(0, 255, 0), Color(1, 1, 1, 1)));

  // Left was green and right white. After the swap the picker, which still edits the right slot,
  // has to show green.
  QTest::mouseClick(panel.color_switch, Qt::LeftButton);
  EXPECT_EQ(tools.get_assigned_color(Qt::LeftButton), Color(1, 1, 1, 1));
  EXPECT_EQ(panel.color_picker->color(), c8(0, 255, 0));
  QTest::mouseClick(panel.color_defaults, Qt::LeftButton);
  EXPECT_EQ(tools.get_assigned_color(Qt::LeftButton), Color(0, 0, 0, 1));
  EXPECT_EQ(tools.get_assigned_color(Qt::RightButton), Color(1, 1, 1, 1));
  // The copy-average button gives the average to the button that released over it.
  QTest::mouseClick(panel.copy_average, Qt::RightButton);
  EXPECT_EQ(tools.get_assigned_color(Qt::RightButton), Color(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(ColorPickersTest, StoredModeShapeAndReset) {
  // The values are stored before the panel is built, since it takes them over in its constructor.
  // Mode 99 is not a known one and falls back to RGB, while the shape beside it is still accepted.
  ConfigFile& config = Global::instance().config_cache;
  config.set_value("color_picker", "color_mode", 99);
  config.set_value("color_picker", "picker_shape", ColorPicker::SHAPE_OKHSL_CIRCLE);
  config.set_value("color_picker", "is_expanded", true);
  ColorPickers panel;
  EXPECT_EQ(panel.color_picker->color_mode(), ColorPicker::MODE_RGB);
  EXPECT_EQ(panel.color_picker->picker_shape(), ColorPicker::SHAPE_OKHSL_CIRCLE);
  EXPECT_TRUE(panel.expand_button->isChecked());
  // The panel is never shown here, so isVisible() would be false for its children; isVisibleTo()
  // tells whether they would appear along with it.
  EXPECT_TRUE(panel.color_picker->sliders()->isVisibleTo(&panel));
  EXPECT_EQ(panel.color_buttons->parentWidget(), panel.color_picker->sampler_row());

  // The section has to be gone before the signal is sent, so that the panel finds no stored values
  // and returns to its defaults.
  config.erase_section("color_picker");
  emit Tools::instance().options_reset();
  EXPECT_EQ(panel.color_picker->picker_shape(), ColorPicker::SHAPE_HSV_RECTANGLE);
  EXPECT_FALSE(panel.expand_button->isChecked());
  EXPECT_FALSE(panel.color_picker->sliders()->isVisibleTo(&panel));
  EXPECT_EQ(panel.expand_button->property("icon_file").toString(), "value_arrow_right.svg");
  // The next colour change stores mode and shape.
  Tools::instance().assign_color(c8(1, 2, 3), Qt::LeftButton);
  EXPECT_EQ(config.get_value("color_picker", "picker_shape").toInt(), ColorPicker::SHAPE_HSV_RECTANGLE);
}

// The drag shortcuts: hue wraps, the rest clamps, a grey has hue 0.
TEST_F(ColorPickersTest, ShiftHsvaTable) {
  struct Case {
    Color from;
    double dh, ds, dv, da;
    Color expected;
  };
  // Hue counts in turns: red is 0, so minus a third wraps to two thirds, which is blue. Saturation
  // 1 - 2 clamps to 0 and leaves white at full value. The grey starts with hue 0 and saturation 0,
  // so adding 1 and 0.5 gives pure red.
  for (const Case& c : {Case{Color(1, 0, 0), 1.0, 0, 0, 0, Color(1, 0, 0)},
                        Case{Color(1, 0, 0), -1.0 / 3, 0, 0, 0, Color(0, 0, 1)},
                        Case{Color(1, 0, 0), 0, -2, 0, 0, Color(1, 1, 1)},
                        Case{Color(1, 0, 0, 0.5f), 0, 0, -3, 2, Color(0, 0, 0, 1)},
                        Case{Color(0.5f, 0.5f, 0.5f), 0, 1, 0.5, 0, Color(1, 0, 0)}}) {
    const Color got = ColorPickers::shift_hsva(c.from, c.dh, c.ds, c.dv, c.da);
    EXPECT_TRUE(got.is_equal_approx(c.expected)) << got.to_html().toStdString();
  }
}

// A held drag shortcut shifts the edited slot's colour on pointer moves over any widget of the
// window, counted once per move; released, the moves change nothing.
TEST_F(ColorPickersTest, DragShortcutShiftsTheEditedSlotFromAnywhere) {
  ShortcutManager shortcuts;
  shortcuts.add_group("colors");
  shortcuts.add_mouse_movement_action("mm_color_change_value", "colors", {}, QPointF(1, 0), 0.01, false,
                                      {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_V))});
  ShortcutManager* const previous = Global::instance().shortcuts;
  Global::instance().shortcuts = &shortcuts;
  QWidget window;
  window.resize(300, 300);
  auto* panel = new ColorPickers(&window);
  auto* other = new QWidget(&window);
  // The widget spans x and y from 250 to 289, so the pointer positions used below all lie over it
  // and none over the panel's own request for events.
  other->setGeometry(250, 250, 40, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Tools& tools = Tools::instance();
  tools._slots[Tools::LEFT].color = Color(0.2f, 0.2f, 0.2f);
  tools.picking_color_for = Qt::LeftButton;
  QWindow* handle = window.windowHandle();
  auto move_to = [&](QPoint local) {
    // No mouse button is down: the held key alone makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(local), window.mapToGlobal(QPointF(local)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent to the native window and not to a widget, so that Qt itself finds the receiver under
    // the pointer, as it does for real moves.
    QApplication::sendEvent(handle, &move);
  };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, "v");
  shortcuts.handle_event(&press);
  move_to(QPoint(255, 260));  // the first held move only sets the start
  move_to(QPoint(265, 260));  // over the other widget: +10 px
  move_to(QPoint(275, 260));
  // Two counted moves of 10 px at 0.01 per pixel add 0.2 to the value 0.2. Counting a move twice
  // would overshoot 0.4.
  EXPECT_TRUE(tools.get_assigned_color(Qt::LeftButton).is_equal_approx(Color(0.4f, 0.4f, 0.4f)))
      << tools.get_assigned_color(Qt::LeftButton).to_html().toStdString();
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, "v");
  shortcuts.handle_event(&release);
  // Another 10 px would give 0.5 if the key still counted as held.
  move_to(QPoint(285, 260));
  EXPECT_TRUE(tools.get_assigned_color(Qt::LeftButton).is_equal_approx(Color(0.4f, 0.4f, 0.4f)));
  EXPECT_TRUE(panel->left_color_rect->color.is_equal_approx(Color(0.4f, 0.4f, 0.4f)));
  Global::instance().shortcuts = previous;
}
