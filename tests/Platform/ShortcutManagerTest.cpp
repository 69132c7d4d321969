/*
 * Checks ShortcutManager with hand-made key and mouse events as well as events that QtTest sends
 * to a real widget. fill() registers a common set of groups and actions that tests build on: they
 * match events to bindings, track what is held, and change, save and load bindings in profiles.
 * Held state lives in the manager and builds up from one event to the next, so in those tests the
 * order of events is part of the case. Custom bindings need a selected profile of their own,
 * because the default one refuses changes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTranslator>
#include <QWidget>
#include <QtTest/QTest>

#include "Platform/ShortcutManager.h"

namespace {

using Binding = ShortcutManager::Binding;

// The event carries no text, so a match can rest on key and modifiers only. repeat marks it as the
// auto-repeat of a key kept down.
QKeyEvent key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = {}, bool repeat = false) {
  return QKeyEvent(type, k, mods, QString(), repeat);
}

QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods = {},
                  QPointF pos = {}) {
  // As in Qt, buttons() includes the button on its press and no longer on its release.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  return QMouseEvent(type, pos, pos, button, held, mods);
}

// The move itself names no button as down, so a drag can be recognised only from a press handled
// before it.
QMouseEvent move_to(QPointF pos) {
  return QMouseEvent(QEvent::MouseMove, pos, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

// A small registry in the shape the program hands over.
void fill(ShortcutManager& m) {
  m.add_group("Canvas", {}, false);
  m.add_group("Edit menu", "Menu");
  m.add_group("Tool modifiers");
  // The flag after the display name makes an action global (true) or local to its group (false),
  // which decides what find_conflicts() reports. An empty display name lets the manager derive one
  // from the action's name.
  m.add_action("undo", "Edit menu", {}, true, {Binding::from_key(QKeySequence("Ctrl+Z"))});
  m.add_action("redo", "Edit menu", {}, true,
               {Binding::from_key(QKeySequence("Ctrl+Shift+Z")), Binding::from_key(QKeySequence("Ctrl+Y"))});
  m.add_action("pan", "Canvas", {}, true, {Binding::from_mouse(Qt::MiddleButton)});
  m.add_action("draw_color_picker", "Tool modifiers", "Quick color picker", false,
               {Binding::from_mouse(Qt::LeftButton, Qt::AltModifier)});
  m.add_action("shape_center", "Tool modifiers", {}, false,
               {Binding::from_key(QKeySequence(Qt::Key_Control))});
  m.add_action("zoom_in", "Canvas");
}

// Turns the texts of the manager's context into upper case, as a catalogue would translate them.
class ShoutingTranslator : public QTranslator {
 public:
  // A null string means no translation, so Qt goes on to other translators and then to the source
  // text.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QLatin1String(context) == QLatin1String("ShortcutManager") ? QString(source).toUpper() : QString();
  }
  // A QTranslator counts as empty while it has no file loaded; this one makes its texts itself and
  // so says otherwise.
  bool isEmpty() const override { return false; }
};

}  // namespace

TEST(ShortcutManagerBinding, TextRoundTripAndRejects) {
  // The + and , keys are the hard cases for the parser, since the same characters join modifiers
  // and separate the steps of a sequence.
  const Binding good[] = {
      Binding::from_key(QKeySequence("Ctrl+Z")),
      Binding::from_key(QKeySequence("Shift+F1")),
      Binding::from_key(QKeySequence("Ctrl+K, Ctrl+C")),
      Binding::from_key(QKeySequence("Ctrl++")),
      Binding::from_key(QKeySequence("Ctrl+,")),
      // Modifier keys on their own, as held modifiers are bound.
      Binding::from_key(QKeySequence(Qt::Key_Control)),
      Binding::from_key(QKeySequence(Qt::Key_Shift)),
      Binding::from_key(QKeySequence(Qt::SHIFT | Qt::Key_Alt)),
      Binding::from_mouse(Qt::LeftButton),
      Binding::from_mouse(Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier),
      Binding::from_mouse(Qt::BackButton, Qt::AltModifier),
  };
  for (const Binding& b : good) {
    // to_string() and from_string() must be inverses, because profiles are saved as these texts.
    const auto back = Binding::from_string(b.to_string());
    ASSERT_TRUE(back.has_value()) << b.to_string().toStdString();
    EXPECT_TRUE(*back == b) << b.to_string().toStdString();
  }
  EXPECT_EQ(Binding::from_mouse(Qt::RightButton, Qt::ControlModifier).to_string(), "mouse:Ctrl+Right");
  // Rejected are a missing or unknown device prefix, nothing after the prefix, modifiers without a
  // key, and unknown names of keys, buttons or modifiers.
  const char* bad[] = {"",       "key:",          "key:Ctrl+",        "key:NoSuchKey",
                       "mouse:", "mouse:Nothing", "mouse:Hyper+Left", "Ctrl+Z",
                       "pad:A"};
  for (const char* text : bad) EXPECT_FALSE(Binding::from_string(text).has_value()) << text;
}

TEST(ShortcutManager, MatchesKeyAndMouseEvents) {
  ShortcutManager m;
  fill(m);
  m.add_action("previous_project", "Canvas", {}, true, {Binding::from_key(QKeySequence("Ctrl+Shift+Tab"))});
  // Key rows leave button unset and mouse rows leave key at 0; type decides which event is built.
  // By default the modifiers must agree exactly, so Ctrl+Shift+Z does not fire Ctrl+Z, but the
  // keypad flag is not counted.
  struct Case {
    const char* action;
    QEvent::Type type;
    int key;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    bool pressed;
  } cases[] = {
      {"undo", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::ControlModifier, true},
      {"undo", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"undo", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::NoModifier, false},
      {"undo", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::ControlModifier | Qt::KeypadModifier, true},
      {"redo", QEvent::KeyPress, Qt::Key_Y, Qt::NoButton, Qt::ControlModifier, true},
      {"redo", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::ControlModifier | Qt::ShiftModifier, true},
      // A modifier key reports its own flag on press; it must still match a bare binding.
      {"shape_center", QEvent::KeyPress, Qt::Key_Control, Qt::NoButton, Qt::ControlModifier, true},
      {"pan", QEvent::MouseButtonPress, 0, Qt::MiddleButton, Qt::NoModifier, true},
      {"pan", QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::NoModifier, false},
      {"draw_color_picker", QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::AltModifier, true},
      {"draw_color_picker", QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::NoModifier, false},
      {"zoom_in", QEvent::KeyPress, Qt::Key_Z, Qt::NoButton, Qt::ControlModifier, false},
      // Qt delivers Shift+Tab as Backtab.
      {"previous_project", QEvent::KeyPress, Qt::Key_Backtab, Qt::NoButton,
       Qt::ControlModifier | Qt::ShiftModifier, true},
      {"previous_project", QEvent::KeyPress, Qt::Key_Tab, Qt::NoButton,
       Qt::ControlModifier | Qt::ShiftModifier, true},
  };
  for (const Case& c : cases) {
    if (c.type == QEvent::KeyPress) {
      const QKeyEvent e = key(c.type, c.key, c.mods);
      EXPECT_EQ(m.is_action_pressed(c.action, &e), c.pressed) << c.action << " key " << c.key;
    } else {
      const QMouseEvent e = mouse(c.type, c.button, c.mods);
      EXPECT_EQ(m.is_action_pressed(c.action, &e), c.pressed) << c.action << " button " << c.button;
    }
  }
  // Ctrl+Alt+Z is not Ctrl+Z while the match is exact; the last argument, false, lets further
  // modifiers through.
  const QKeyEvent extra = key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(m.is_action_pressed("undo", &extra));
  EXPECT_TRUE(m.is_action_pressed("undo", &extra, false, false));
  // Auto-repeat is ignored unless the third argument allows it, so a key kept down does not fire
  // the action again and again.
  const QKeyEvent repeat = key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, true);
  EXPECT_FALSE(m.is_action_pressed("undo", &repeat));
  EXPECT_TRUE(m.is_action_pressed("undo", &repeat, true));
  const QKeyEvent release = key(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(m.is_action_pressed("undo", &release));
  EXPECT_TRUE(m.is_action_released("undo", &release));
  const QMouseEvent up = mouse(QEvent::MouseButtonRelease, Qt::MiddleButton);
  EXPECT_TRUE(m.is_action_released("pan", &up));
  EXPECT_FALSE(m.is_action_pressed("no_such_action", &release));
}

TEST(ShortcutManager, NamesTextAndQAction) {
  ShortcutManager m;
  fill(m);
  // Derived from the name: underscores become spaces and the first letter a capital.
  EXPECT_EQ(m.get_action_display_name("zoom_in"), "Zoom in");
  EXPECT_EQ(m.get_action_display_name("draw_color_picker"), "Quick color picker");
  EXPECT_EQ(m.get_group_display_name("Edit menu"), "Edit menu");
  EXPECT_EQ(m.get_group_entry("Edit menu")->parent, "Menu");
  EXPECT_FALSE(m.get_group_entry("Canvas")->folded);
  EXPECT_EQ(m.get_actions_in_group("Edit menu"), QStringList({"undo", "redo"}));
  EXPECT_EQ(m.get_actions().size(), 6);

  // NativeText differs between platforms, so the expected text comes from Qt rather than from a
  // literal.
  EXPECT_EQ(m.get_shortcut_text("undo"), QKeySequence("Ctrl+Z").toString(QKeySequence::NativeText));
  // Of several bindings only the first is shown.
  EXPECT_EQ(m.get_shortcut_text("redo"), QKeySequence("Ctrl+Shift+Z").toString(QKeySequence::NativeText));
  EXPECT_TRUE(m.get_shortcut_text("zoom_in").isEmpty());
  EXPECT_TRUE(m.get_shortcut_text("unknown").isEmpty());
  const QString picker = m.get_shortcut_text("draw_color_picker");
  EXPECT_TRUE(picker.startsWith("Alt+")) << picker.toStdString();
  EXPECT_TRUE(picker.endsWith("Left Mouse Button")) << picker.toStdString();

  QAction* undo = m.get_qaction("undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_EQ(undo->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Z")}));
  EXPECT_EQ(m.get_qaction("redo")->shortcuts().size(), 2);
  // Mouse bindings are not key shortcuts.
  EXPECT_TRUE(m.get_qaction("pan")->shortcuts().isEmpty());

  QSignalSpy triggered(&m, &ShortcutManager::action_triggered);
  QWidget window;
  // A QAction fires by key only from a widget it belongs to and, with the default context, only
  // while that window is active; hence the wait before the first click.
  window.addAction(undo);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(triggered.count(), 1);
  EXPECT_EQ(triggered.at(0).at(0).toString(), "undo");

  // A rebinding reaches the QAction: the old key no longer fires it, the new one does.
  m.add_profile("Mine");
  ASSERT_TRUE(m.select_profile("Mine"));
  ASSERT_TRUE(m.set_bindings("undo", {Binding::from_key(QKeySequence("Ctrl+U"))}));
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(triggered.count(), 1);
  QTest::keyClick(&window, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(triggered.count(), 2);
  EXPECT_EQ(m.get_shortcut_text("undo"), QKeySequence("Ctrl+U").toString(QKeySequence::NativeText));
}

TEST(ShortcutManager, ConflictsRespectLocalGroups) {
  ShortcutManager m;
  fill(m);
  m.add_action("selection_add", "Selection tools", {}, false,
               {Binding::from_key(QKeySequence(Qt::Key_Control))});
  const Binding ctrl = Binding::from_key(QKeySequence(Qt::Key_Control));
  // Two local actions of different groups may share a key; a global one clashes with both.
  EXPECT_TRUE(m.find_conflicts("shape_center", ctrl).isEmpty());
  // The action has no bindings yet. find_conflicts() takes the binding as a candidate, so a clash
  // can be found before the binding is made.
  m.add_action("hold_ctrl_menu", "Edit menu", {}, true);
  EXPECT_EQ(m.find_conflicts("hold_ctrl_menu", ctrl), QStringList({"shape_center", "selection_add"}));
  EXPECT_EQ(m.find_conflicts("redo", Binding::from_key(QKeySequence("Ctrl+Z"))), QStringList({"undo"}));
}

TEST(ShortcutManager, ProfilesRoundTripCustomBindings) {
  ShortcutManager m;
  fill(m);
  EXPECT_EQ(m.get_profiles(), QStringList({"Default"}));
  // The default profile is read-only.
  EXPECT_FALSE(m.set_bindings("undo", {}));
  // Zeta comes before Alpha, so that the order checked after loading proves to be that of creation
  // and not of the alphabet.
  ASSERT_TRUE(m.add_profile("Zeta"));
  ASSERT_TRUE(m.add_profile("Alpha"));
  EXPECT_FALSE(m.add_profile("Alpha"));
  EXPECT_FALSE(m.add_profile("Default"));
  ASSERT_TRUE(m.select_profile("Zeta"));
  // Attached after the profile is selected, so that the count covers only the two changes below.
  QSignalSpy changed(&m, &ShortcutManager::bindings_changed);
  const QList<Binding> undo = {Binding::from_key(QKeySequence("Ctrl+Alt+Z")),
                               Binding::from_mouse(Qt::BackButton, Qt::ShiftModifier)};
  ASSERT_TRUE(m.set_bindings("undo", undo));
  // An empty list is a custom setting of its own, no binding at all, and has to survive saving as
  // such. An action left out of the profile keeps its defaults, as redo does below.
  ASSERT_TRUE(m.set_bindings("pan", {}));
  EXPECT_EQ(changed.count(), 2);

  const QVariantMap saved = m.save_profiles();
  // Only plain values: the configuration file stores them as they are.
  const QVariantList undo_texts = saved["profiles"].toMap()["Zeta"].toMap()["undo"].toList();
  ASSERT_EQ(undo_texts.size(), 2);
  for (const QVariant& v : undo_texts) EXPECT_EQ(v.typeId(), QMetaType::QString);

  ShortcutManager back;
  fill(back);
  back.load_profiles(saved);
  EXPECT_EQ(back.get_profiles(), QStringList({"Default", "Zeta", "Alpha"}));
  EXPECT_EQ(back.get_selected_profile(), "Zeta");
  EXPECT_EQ(back.get_bindings("undo"), undo);
  EXPECT_TRUE(back.get_bindings("pan").isEmpty());
  EXPECT_EQ(back.get_bindings("redo").size(), 2);
  EXPECT_EQ(back.get_qaction("undo")->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Alt+Z")}));
  const QMouseEvent back_button = mouse(QEvent::MouseButtonPress, Qt::BackButton, Qt::ShiftModifier);
  EXPECT_TRUE(back.is_action_pressed("undo", &back_button));

  // The default profile still gives the defaults; reset drops one custom binding.
  ASSERT_TRUE(back.select_profile("Default"));
  EXPECT_EQ(back.get_bindings("undo"), QList<Binding>({Binding::from_key(QKeySequence("Ctrl+Z"))}));
  ASSERT_TRUE(back.select_profile("Zeta"));
  ASSERT_TRUE(back.reset_bindings("undo"));
  EXPECT_EQ(back.get_bindings("undo").size(), 1);
}

TEST(ShortcutManager, ProfilesKeepBindingsOfLaterActionsAndDropDamage) {
  // Damage costs only its own part. undo keeps key:Ctrl+Q and loses the unknown key and the
  // number; redo has a text where a list belongs and keeps its two defaults; Broken is no map and
  // disappears; the Default entry adds no second profile. left_pencil_tool is not registered yet,
  // so its binding has to be kept for later.
  const QVariantMap data{
      {"selected_profile", "Mine"},
      {"profiles", QVariantMap{{"Mine", QVariantMap{{"left_pencil_tool", QVariantList{"key:B"}},
                                                    {"undo", QVariantList{"key:Ctrl+Q", "key:NoSuchKey", 7}},
                                                    {"redo", QString("key:Ctrl+R")}}},
                               {"Broken", QString("not a dictionary")},
                               {"Default", QVariantMap{{"undo", QVariantList{"key:X"}}}}}},
  };
  ShortcutManager m;
  fill(m);
  m.load_profiles(data);
  EXPECT_EQ(m.get_profiles(), QStringList({"Default", "Mine"}));
  EXPECT_EQ(m.get_selected_profile(), "Mine");
  EXPECT_EQ(m.get_bindings("undo"), QList<Binding>({Binding::from_key(QKeySequence("Ctrl+Q"))}));
  EXPECT_EQ(m.get_bindings("redo").size(), 2);
  // An action registered after loading (the tools add theirs later) gets its custom binding.
  m.add_action("left_pencil_tool", "Left", {}, true, {Binding::from_key(QKeySequence("P"))});
  EXPECT_EQ(m.get_bindings("left_pencil_tool"), QList<Binding>({Binding::from_key(QKeySequence("B"))}));
  EXPECT_EQ(m.get_qaction("left_pencil_tool")->shortcut(), QKeySequence("B"));

  ShortcutManager other;
  fill(other);
  // A selected profile that does not exist falls back to Default, and a profiles value of the
  // wrong type counts as none.
  other.load_profiles(QVariantMap{{"selected_profile", "Gone"}, {"profiles", 3}});
  EXPECT_EQ(other.get_selected_profile(), "Default");
  EXPECT_EQ(other.get_profiles(), QStringList({"Default"}));
}

TEST(ShortcutManager, MouseMovementReportsDistanceWhileHeld) {
  ShortcutManager m;
  m.add_group("Mouse drag");
  // The distance is the movement along the direction times the factor after it: for mm_down, 20
  // pixels down times 0.5 is 10. The sign is kept, so moving back gives a negative value.
  m.add_mouse_movement_action("mm_right", "Mouse drag", {}, QPointF(1, 0), 1.0, false,
                              {Binding::from_mouse(Qt::MiddleButton)});
  m.add_mouse_movement_action("mm_down", "Mouse drag", {}, QPointF(0, 1), 0.5, false,
                              {Binding::from_key(QKeySequence(Qt::Key_Space))});
  struct Step {
    QPointF to;
    double right;
    double down;
  };
  // Nothing is held: no distance at all.
  const QMouseEvent idle = move_to({50, 50});
  // If this idle position were kept as a starting point, the first held move to (10, 10) would
  // report -40 instead of 0.
  EXPECT_EQ(m.get_action_distance("mm_right", idle), 0.0);

  const QMouseEvent press = mouse(QEvent::MouseButtonPress, Qt::MiddleButton);
  m.handle_event(&press);
  const QKeyEvent space = key(QEvent::KeyPress, Qt::Key_Space);
  m.handle_event(&space);
  ASSERT_TRUE(m.is_action_held("mm_right"));
  ASSERT_TRUE(m.is_action_held("mm_down"));
  const Step steps[] = {
      {{10, 10}, 0, 0},  // the first held move only sets where counting starts
      {{20, 10}, 10, 0},
      {{20, 30}, 0, 10},
      {{15, 26}, -5, -2},
  };
  // Both actions are asked about the same event, and asking one must not use up the movement of
  // the other.
  for (const Step& s : steps) {
    const QMouseEvent e = move_to(s.to);
    EXPECT_DOUBLE_EQ(m.get_action_distance("mm_right", e), s.right) << s.to.x() << "," << s.to.y();
    EXPECT_DOUBLE_EQ(m.get_action_distance("mm_down", e), s.down) << s.to.x() << "," << s.to.y();
  }
  const QMouseEvent release = mouse(QEvent::MouseButtonRelease, Qt::MiddleButton);
  m.handle_event(&release);
  EXPECT_FALSE(m.is_action_held("mm_right"));
  EXPECT_TRUE(m.is_action_held("mm_down"));
  const QMouseEvent after = move_to({100, 26});
  EXPECT_EQ(m.get_action_distance("mm_right", after), 0.0);
  // Pressed again: counting starts afresh, the jump while released is not reported.
  m.handle_event(&press);
  EXPECT_EQ(m.get_action_distance("mm_right", move_to({200, 26})), 0.0);
  EXPECT_EQ(m.get_action_distance("mm_right", move_to({203, 26})), 3.0);
}

TEST(ShortcutManager, MouseMovementWholeStepsKeepFractionPerCopy) {
  // The length of the direction does not scale the result: (2, 0) counts like (1, 0), so each
  // pixel to the right adds 0.4.
  MouseMovementAction a("mm_change_brush_size", QPointF(2, 0), 0.4);
  MouseMovementAction b = a;
  int total_a = 0;
  std::vector<int> steps;
  a.get_action_distance_int(move_to({0, 0}), true);
  // The running sums are 0.4, 0.8, 1.2, 0.6 and 1.0. A whole step is reported once it is reached
  // and the rest, 0.2 after the third move, is carried on. Cutting each move on its own would give
  // 0 five times.
  for (int x = 1; x <= 5; ++x) {
    steps.push_back(a.get_action_distance_int(move_to({double(x), 0}), true));
    total_a += steps.back();
  }
  EXPECT_EQ(steps, std::vector<int>({0, 0, 1, 0, 1}));
  EXPECT_EQ(total_a, 2);
  // The copy has its own last position: it has not seen any of those moves.
  EXPECT_EQ(b.get_action_distance_int(move_to({5, 0}), true), 0);
  EXPECT_EQ(b.get_action_distance_int(move_to({10, 0}), true), 2);
  // Letting go forgets the kept fraction.
  a.get_action_distance_int(move_to({6, 0}), true);
  EXPECT_EQ(a.get_action_distance_int(move_to({7, 0}), false), 0);
  a.get_action_distance_int(move_to({7, 0}), true);
  // The move to 6 had kept 0.4. After the release, going from 7 to 9 makes 0.8 and gives 0; with
  // the old fraction it would be 1.2 and give 1.
  EXPECT_EQ(a.get_action_distance_int(move_to({9, 0}), true), 0);
}

TEST(ShortcutManager, DisplayNamesFollowTheTranslators) {
  ShortcutManager m;
  fill(m);
  QSignalSpy spy(&m, &ShortcutManager::translations_changed);
  ShoutingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  // A QAction stores its text, so it changes only when that text is set anew. The call is
  // therefore needed after installing a translator and again after removing it.
  m.retranslate();
  EXPECT_EQ(m.get_action_display_name("zoom_in"), "ZOOM IN");
  EXPECT_EQ(m.get_action_display_name("draw_color_picker"), "QUICK COLOR PICKER");
  EXPECT_EQ(m.get_group_display_name("Canvas"), "CANVAS");
  EXPECT_EQ(m.get_qaction("undo")->text(), "UNDO");
  EXPECT_TRUE(m.get_shortcut_text("pan").endsWith("MIDDLE MOUSE BUTTON"));
  QCoreApplication::removeTranslator(&translator);
  m.retranslate();
  EXPECT_EQ(m.get_qaction("undo")->text(), "Undo");
  EXPECT_EQ(spy.count(), 2);
}

TEST(ShortcutManager, HeldStateFromRealEvents) {
  ShortcutManager m;
  fill(m);
  // Ignored means closed to rebinding. The action is still tracked, as the held checks below show.
  m.set_ignored_actions({"shape_center"});
  EXPECT_TRUE(m.is_action_ignored("shape_center"));
  m.add_profile("Mine");
  // With a changeable profile selected, the refusal below can come only from the action being
  // ignored.
  m.select_profile("Mine");
  // Ignored actions are never rebound.
  EXPECT_FALSE(m.set_bindings("shape_center", {}));

  QWidget widget;
  // As an event filter the manager sees the widget's events before the widget does, so nothing
  // here calls handle_event() by hand.
  widget.installEventFilter(&m);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QTest::mousePress(&widget, Qt::MiddleButton);
  EXPECT_TRUE(m.is_action_held("pan"));
  QTest::mouseRelease(&widget, Qt::MiddleButton);
  EXPECT_FALSE(m.is_action_held("pan"));
  QTest::keyPress(&widget, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(m.is_action_held("shape_center"));
  // Held with more modifiers as well: Shift joins while Ctrl stays down.
  QTest::keyPress(&widget, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(m.is_action_held("shape_center"));
  QTest::keyRelease(&widget, Qt::Key_Control, Qt::ShiftModifier);
  EXPECT_FALSE(m.is_action_held("shape_center"));
  // Losing the window forgets every held action.
  QTest::mousePress(&widget, Qt::MiddleButton);
  // The release may go to another window after this, so an action kept as held could stay so with
  // the button long up.
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&widget, &deactivate);
  EXPECT_FALSE(m.is_action_held("pan"));
  QTest::mouseRelease(&widget, Qt::MiddleButton);
}

TEST(ShortcutManager, ExactHeldNeedsExactlyTheBindingsModifiers) {
  ShortcutManager m;
  fill(m);
  m.add_action("add", "Tool modifiers", {}, false, {Binding::from_key(QKeySequence(Qt::Key_Shift))});
  // This needs Shift pressed while Ctrl is down: in the steps below it holds after Ctrl then
  // Shift, not after Shift then Ctrl.
  m.add_action("both", "Tool modifiers", {}, false,
               {Binding::from_key(QKeySequence(Qt::CTRL | Qt::Key_Shift))});
  // add and center are the plain held state; the _exact fields are the state when no modifier
  // beyond the binding's own may be down.
  struct Step {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers mods;  // as the event carries them
    bool add, add_exact, center, center_exact, both_exact;
  };
  // Events as platforms send them: some leave the key's own modifier out of its press.
  const Step steps[] = {
      {"Shift down", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, true, true, false, false, false},
      {"Ctrl joins", QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, true, false, true, false, false},
      {"Shift up, Ctrl stays", QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier,
       false, false, true, true, false},
      {"Ctrl up", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, false, false, false, false,
       false},
      {"Ctrl down", QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, false, false, true, true, false},
      {"Shift joins", QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, true, false, true, false, true},
      {"Alt joins", QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::ShiftModifier, true, false, true,
       false, false},
      {"Alt up", QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier,
       true, false, true, false, true},
  };

  // One manager goes through all the steps, so each row starts from the state the row before it
  // left, and the rows cannot be reordered.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const QKeyEvent e = key(s.type, s.key, s.mods);
    m.handle_event(&e);
    EXPECT_EQ(m.is_action_held("add"), s.add);
    EXPECT_EQ(m.is_action_held("add", true), s.add_exact);
    EXPECT_EQ(m.is_action_held("add", false), s.add);
    EXPECT_EQ(m.is_action_held("shape_center"), s.center);
    EXPECT_EQ(m.is_action_held("shape_center", true), s.center_exact);
    EXPECT_EQ(m.is_action_held("both", true), s.both_exact);
  }
  // A mouse binding with a modifier: exact while only that modifier is down.
  const QMouseEvent alt_click = mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::AltModifier);
  // Ctrl and Shift are still down from the last step, but this event lists Alt alone. The
  // modifiers follow the latest event, so the click counts as exact.
  m.handle_event(&alt_click);
  EXPECT_TRUE(m.is_action_held("draw_color_picker", true));
  const QMouseEvent more =
      mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
  m.handle_event(&more);
  EXPECT_TRUE(m.is_action_held("draw_color_picker"));
  EXPECT_FALSE(m.is_action_held("draw_color_picker", true));
  // Losing the window forgets the modifiers too.
  QEvent deactivate(QEvent::WindowDeactivate);
  m.handle_event(&deactivate);
  EXPECT_FALSE(m.is_action_held("shape_center", true));
}
