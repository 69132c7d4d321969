/*
 * Checks the tool manager as a whole: which tool each slot gets, how colours and options are
 * saved, shared and swapped, and how pointer input reaches the tools. Where the dispatch matters,
 * record() swaps a tool's factory for one that makes a RecordingTool, a forced assign_tool() puts
 * it into a slot, and recorder() fetches it to compare the logged calls. Most setup of saved
 * settings and layers comes before make_ready(), since the manager reads them when it starts.
 * Effects of a changed layer or global mode are checked after drain().
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTranslator>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/ColorPicker.h"
#include "ToolsTestFixture.h"
#include "UI/ToolsPanel/ToolButton.h"

using tools_test::ToolsFixture;

namespace {

// A tool that records what the dispatch hands it.
class RecordingTool : public BaseTool {
 public:
  // One entry per call, in order, such as "start 5,3", so a test can compare a whole stroke with
  // one list.
  QStringList calls;
  int value = 0;
  // The base method runs first in each override, so the stroke state kept by BaseTool stays as it
  // is for a real tool.
  void draw_start(QPoint pos, const ToolInput& input = {}) override {
    BaseTool::draw_start(pos, input);
    calls << QString("start %1,%2").arg(pos.x()).arg(pos.y());
  }
  void draw_move(QPoint pos, const ToolInput& input = {}) override {
    BaseTool::draw_move(pos, input);
    calls << QString("move %1,%2").arg(pos.x()).arg(pos.y());
  }
  void draw_end(QPoint pos, const ToolInput& input = {}) override {
    BaseTool::draw_end(pos, input);
    calls << QString("end %1,%2").arg(pos.x()).arg(pos.y());
  }
  void cancel_tool() override {
    BaseTool::cancel_tool();
    calls << "cancel";
  }
  QVariantMap get_config() const override { return {{"value", value}}; }
  // A missing key or a value that is not an int leaves the option as it was. All recording tools
  // use the same key, so options can be copied between a Pencil and an Eraser.
  void set_config(const QVariantMap& c) override {
    if (c.value("value").typeId() == QMetaType::Int) value = c.value("value").toInt();
  }
};

// The position is a dummy: the tests pass the canvas pixel separately to press(), motion() and
// release(). As in real Qt events, held includes the button on a press and no longer has it on a
// release.
QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held = Qt::NoButton) {
  return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), button, held, Qt::NoModifier);
}

// The tools whose rows make recording tools, so the tests see the dispatch.
void record(const QStringList& names) {
  // This affects only tools made from now on. One already in a slot stays until assign_tool() is
  // called with a refresh. The names must be in the table, as the result of find_tool() is used
  // unchecked.
  for (const QString& n : names) Tools::instance().find_tool(n)->factory = [] { return new RecordingTool(); };
}

// Null when the slot holds an ordinary tool. Ask again after each assignment, because the slot
// then holds another object.
RecordingTool* recorder(int button) {
  return dynamic_cast<RecordingTool*>(Tools::instance().tool_node(button));
}

}  // namespace

TEST_F(ToolsFixture, SlotsAssignmentAndTheToolKeys) {
  Global& g = Global::instance();
  g.config_cache.set_value("left_tool", "tool", "Removed");       // not in the table
  g.config_cache.set_value("right_tool", "tool", "3DShapeEdit");  // not offered on pixel layers
  make_ready();
  Tools& t = Tools::instance();
  // Neither saved name can be used, so the slots fall back to Pencil on the left and Eraser on the
  // right.
  EXPECT_EQ(tool_in(1), "Pencil");
  EXPECT_EQ(tool_in(2), "Eraser");
  EXPECT_EQ(saved("left_tool", "tool"), "Removed") << "the start does not write the key back";
  EXPECT_EQ(t.get_assigned_color(1), Color(0, 0, 0, 1));
  EXPECT_EQ(t.get_assigned_color(2), Color(1, 1, 1, 1));
  EXPECT_EQ(t.get_assigned_color(3), Color::transparent());

  // The pointer is compared because the name alone could not tell a kept tool from a new one of
  // the same kind.
  BaseTool* before = t.tool_node(1);
  t.assign_tool("Pencil", 1);
  EXPECT_EQ(t.tool_node(1), before) << "the same tool again does nothing";
  t.assign_tool("Pencil", 1, true);
  EXPECT_NE(t.tool_node(1), before) << "unless a refresh is asked for";

  t.assign_tool("ColorPicker", 2);
  EXPECT_EQ(tool_in(2), "ColorPicker");
  EXPECT_EQ(saved("right_tool", "tool"), "ColorPicker");
  EXPECT_EQ(t.tool_node(2)->parentWidget(), right.get());
  EXPECT_EQ(t.tool_node(2)->kname, "colorpicker");
  EXPECT_EQ(t.tool_node(2)->title_label->text(), "Color Picker");
  // isVisibleTo() asks whether the strip would show if the panel did, so the check holds even when
  // the panel is not on screen.
  EXPECT_TRUE(buttons->button("ColorPicker")->background_right->isVisibleTo(buttons.get()));
  EXPECT_FALSE(buttons->button("Eraser")->background_right->isVisibleTo(buttons.get()));
  EXPECT_TRUE(buttons->button("Pencil")->background_left->isVisibleTo(buttons.get()));

  // Single-tool mode: the left pick goes to both slots, highlights only on the left, full width.
  g.set_single_tool_mode(true);
  drain();
  // Switching the mode on copies the left tool to the right slot, which replaces the ColorPicker
  // set above.
  EXPECT_EQ(tool_in(2), "Pencil");
  t.assign_tool("Pan", 1);
  EXPECT_EQ(tool_in(1), "Pan");
  EXPECT_EQ(tool_in(2), "Pan");
  EXPECT_TRUE(g.move_guides_on_canvas);
  ToolButton* pan = buttons->button("Pan");
  EXPECT_FALSE(pan->background_right->isVisibleTo(buttons.get()));
  EXPECT_EQ(pan->background_left->width(), pan->width());
  t._on_tool_pressed("Zoom", Qt::RightButton);
  EXPECT_EQ(tool_in(1), "Pan") << "a right click on a button does nothing in single-tool mode";
  g.set_single_tool_mode(false);
  drain();
  // With two slots in use again, the left strip shrinks to half the button to leave room for the
  // right one.
  EXPECT_EQ(pan->background_left->width(), pan->width() / 2);

  // The eraser end of a pen picks the right slot from a left tap.
  t.pen_inverted = true;
  t._on_tool_pressed("Zoom", Qt::LeftButton);
  t.pen_inverted = false;
  EXPECT_EQ(tool_in(2), "Zoom");
  EXPECT_EQ(tool_in(1), "Pan");
}

TEST_F(ToolsFixture, ColoursAndSwaps) {
  Global& g = Global::instance();
  g.config_cache.set_value("left_tool", "color", QVariant::fromValue(Color(1, 0, 0, 0)));
  make_ready();
  Tools& t = Tools::instance();
  EXPECT_EQ(t.get_assigned_color(1), Color(1, 0, 0, 0)) << "a saved colour is assigned unchanged";
  QSignalSpy changed(&t, &Tools::color_changed);
  struct Case {
    Color current, given;
    bool change_alpha;
    Color want;
  };
  // When change_alpha is true and only the alpha differs, the given alpha is taken: 0 stays 0.
  // When the colour differs as well, a given alpha of 0 becomes 1, so picking a new colour does
  // not leave it invisible. When change_alpha is false, the colour is taken exactly as given.
  const Case cases[] = {
      {Color(0.2f, 0.3f, 0.4f, 1), Color(0.2f, 0.3f, 0.4f, 0), true, Color(0.2f, 0.3f, 0.4f, 0)},
      {Color(0.2f, 0.3f, 0.4f, 1), Color(0.2f, 0.9f, 0.4f, 0), true, Color(0.2f, 0.9f, 0.4f, 1)},
      {Color(0.2f, 0.3f, 0.4f, 1), Color(0.2f, 0.9f, 0.4f, 0), false, Color(0.2f, 0.9f, 0.4f, 0)},
  };
  for (const Case& c : cases) {
    // Passing false sets the starting colour exactly, without the alpha rule under test.
    t.assign_color(c.current, 1, false);
    t.assign_color(c.given, 1, c.change_alpha, 5);
    EXPECT_EQ(t.get_assigned_color(1), c.want);
    EXPECT_EQ(g.config_cache.get_value("left_tool", "color").value<Color>(), c.want);
  }
  // The signal carries a map with the palette index passed to assign_color(), followed by the
  // button.
  const QVariantMap info = changed.last()[0].toMap();
  EXPECT_EQ(info["index"].toInt(), 5);
  EXPECT_EQ(changed.last()[1].toInt(), 1);

  t.assign_color(Color(0, 1, 0, 1), 2);
  // Green moves from the right slot to the left here; the swap of tools further down carries it
  // back to the right.
  t.swap_color();
  EXPECT_EQ(t.get_assigned_color(1), Color(0, 1, 0, 1));
  // Swapping tools swaps their options too, and the colours when asked.
  record({"Pencil", "Eraser"});
  t.assign_tool("Pencil", 1, true);
  t.assign_tool("Eraser", 2, true);
  recorder(1)->value = 7;
  recorder(2)->value = 9;
  g.swap_color_on_tool_swap = true;
  t.swap_tools();
  EXPECT_EQ(tool_in(1), "Eraser");
  EXPECT_EQ(tool_in(2), "Pencil");
  // Options travel with their tool: the Eraser had 9 on the right and still has it on the left.
  // The recorders are fetched again because the slots have changed.
  EXPECT_EQ(recorder(1)->value, 9);
  EXPECT_EQ(recorder(2)->value, 7);
  EXPECT_EQ(t.get_assigned_color(2), Color(0, 1, 0, 1));
}

// After a window's manager shut down, colours still reach both slots and their sections.
TEST_F(ToolsFixture, ColoursAssignedAfterAShutdownAreKept) {
  make_ready();
  Tools& t = Tools::instance();
  // Nothing is made ready again afterwards, so the assignments below run on a manager that is shut
  // down.
  t.shutdown();
  Global& g = Global::instance();
  for (const auto& [button, section] :
       {std::pair{int(Tools::LEFT), "left_tool"}, std::pair{int(Tools::RIGHT), "right_tool"}}) {
    // These fractions are exact in binary, so comparing the floats for equality is sound.
    const Color c(0.25f, 0.5f, 0.75f, 1);
    t.assign_color(c, button);
    EXPECT_EQ(t.get_assigned_color(button), c) << section;
    EXPECT_EQ(g.config_cache.get_value(section, "color").value<Color>(), c) << section;
  }
}

TEST_F(ToolsFixture, OptionsAreSharedAndSavedPerSlot) {
  Global& g = Global::instance();
  make_ready();
  record({"Pencil", "Eraser"});
  Tools& t = Tools::instance();
  t.assign_tool("Pencil", 1, true);
  t.assign_tool("Eraser", 2, true);
  drain();
  recorder(1)->value = 4;
  recorder(1)->save_config();
  // Options are stored in the slot's section under the tool's lower-case name, so the same tool
  // can have different options on the left and on the right.
  EXPECT_EQ(g.config_cache.get_value("left_tool", "pencil").toMap()["value"].toInt(), 4);
  EXPECT_EQ(recorder(2)->value, 0) << "no sharing by default";
  g.set_share_options_between_tools(true);
  drain();
  EXPECT_EQ(recorder(2)->value, 4) << "switching sharing on copies from the left";
  // Created after sharing was switched on, so the copy made by that switch is not counted.
  QSignalSpy configs(&t, &Tools::config_changed);
  recorder(2)->value = 6;
  recorder(2)->save_config();
  EXPECT_EQ(recorder(1)->value, 6);
  // Saving on the right updates the left. If that copy were announced as well, the count would be
  // 2 and the slots could go on updating each other.
  EXPECT_EQ(configs.count(), 1) << "the copy does not bounce back";
  EXPECT_EQ(g.config_cache.get_value("left_tool", "pencil").toMap()["value"].toInt(), 4)
      << "a synchronised tool is not saved by the copy itself";
  // A fresh tool loads its own slot's options.
  t.assign_tool("Pencil", 2, true);
  // Nothing was saved for a Pencil on the right, so it starts at 0. Sharing is still on, but the
  // left tool's 6 is not copied to a tool that is merely assigned.
  EXPECT_EQ(recorder(2)->value, 0);
}

TEST_F(ToolsFixture, PointerDispatch) {
  make_ready();
  record({"Pencil", "Eraser", "Bucket"});
  Tools& t = Tools::instance();
  Global& g = Global::instance();
  t.assign_tool("Pencil", 1, true);
  t.assign_tool("Eraser", 2, true);
  QSignalSpy status(&g, &Global::on_cursor_position_text_changed);

  auto press = mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  auto move = mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  auto release = mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
  auto right_press = mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
  auto right_release = mouse(QEvent::MouseButtonRelease, Qt::RightButton);

  // Mirror view: strokes get w - x - 1, the status text keeps x.
  g.mirror_view = true;
  t.press(QPoint(2, 3), &press);
  EXPECT_EQ(t.active_button, 1);
  EXPECT_FALSE(project->can_undo) << "undo waits for the stroke's end";
  // This is the pixel of the press, yet the tool gets the move, because only a repeated motion is
  // dropped. The log therefore has "move 5,3" once.
  t.motion(QPoint(2, 3), &move);
  t.motion(QPoint(2, 3), &move);        // same pixel: no tool sees it
  t.press(QPoint(1, 1), &right_press);  // one stroke at a time
  t.motion(QPoint(3, 3), &move);
  t.release(QPoint(3, 3), &release);
  g.mirror_view = false;
  EXPECT_EQ(recorder(1)->calls, (QStringList{"start 5,3", "move 5,3", "move 4,3", "end 4,3"}));
  EXPECT_TRUE(recorder(2)->calls.isEmpty());
  EXPECT_EQ(t.active_button, -1);
  EXPECT_TRUE(project->can_undo);
  // The text gives the canvas size and then the pixel as the user sees it: 3, while the tool was
  // told 4.
  EXPECT_EQ(status.last()[0].toString(), QString("[8\u00D78]    3, 3"));

  // The eraser end: a left press starts the right tool, the left release ends it.
  t.pen_inverted = true;
  t.press(QPoint(1, 1), &press);
  EXPECT_EQ(t.active_button, 2);
  // The release carries the left button although slot 2 is active, so it has to be mapped the same
  // way as the press.
  t.release(QPoint(1, 1), &release);
  t.pen_inverted = false;
  EXPECT_EQ(recorder(2)->calls, (QStringList{"start 1,1", "end 1,1"}));

  // A gesture cancels the stroke; the release after it ends nothing.
  recorder(2)->calls.clear();
  t.press(QPoint(1, 1), &right_press);
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(),
                            QPointF(), QPointF(), 0.1, QPointF());
  // Gestures come in through motion() like mouse moves, and the tool gets cancel_tool() instead of
  // draw_end().
  t.motion(QPoint(1, 1), &pinch);
  EXPECT_EQ(t.active_button, -1);
  t.release(QPoint(1, 1), &right_release);
  EXPECT_EQ(recorder(2)->calls, (QStringList{"start 1,1", "cancel"}));

  // A tool shortcut mid-stroke: the old tool ends its stroke, the new one gets nothing until a
  // new press.
  t.press(QPoint(2, 2), &press);
  t.motion(QPoint(3, 2), &move);
  RecordingTool* old = recorder(1);
  // Taken before the assignment, because recorder(1) then returns the new tool. Reading the log
  // afterwards relies on the replaced tool still existing when assign_tool() returns.
  QStringList* old_calls = &old->calls;
  t.assign_tool("Bucket", 1);
  EXPECT_EQ(old_calls->last(), "end 0,0") << "ended at the canvas pixel (none here)";
  EXPECT_EQ(t.active_button, -1);
  EXPECT_TRUE(project->can_undo);
  // The left button is still held in this event, but the stroke ended with the old tool, so the
  // new one must stay untouched until the next press.
  t.motion(QPoint(4, 2), &move);
  t.release(QPoint(4, 2), &release);
  EXPECT_TRUE(recorder(1)->calls.isEmpty());
  t.press(QPoint(5, 5), &press);
  EXPECT_EQ(recorder(1)->calls, QStringList{"start 5,5"});
  t.release(QPoint(5, 5), &release);

  // Nothing at all while drawing is not allowed.
  g.can_draw = false;
  t.press(QPoint(1, 1), &press);
  EXPECT_EQ(t.active_button, -1);
  g.can_draw = true;
}

// Layer 0 is a pixel layer, 1 a group and 2 an audio layer; the tests switch between them with
// change_cel(frame, layer).
class GroupToolsFixture : public ToolsFixture {
  const char* kinds() const override { return "pga"; }
};

TEST_F(GroupToolsFixture, ToolsFollowTheLayerType) {
  make_ready();
  Tools& t = Tools::instance();
  Global& g = Global::instance();
  // Chosen while on the pixel layer, so this is what the left slot must return to later.
  t.assign_tool("Bucket", 1);
  // A group layer: the last tool offered there, in both slots; nothing remembered.
  project->change_cel(0, 1);
  drain();
  EXPECT_EQ(tool_in(1), "ColorPicker");
  EXPECT_EQ(tool_in(2), "ColorPicker");
  EXPECT_TRUE(buttons->button("Move")->isVisibleTo(buttons.get()));
  EXPECT_FALSE(buttons->button("Pencil")->isVisibleTo(buttons.get()));
  // Pan is picked on the group layer. It must survive the step to the audio layer but not replace
  // the Bucket remembered for pixel layers.
  t.assign_tool("Pan", 1);
  // Audio: nothing changes.
  project->change_cel(0, 2);
  drain();
  EXPECT_EQ(tool_in(1), "Pan");
  EXPECT_FALSE(buttons->button("Pencil")->isVisibleTo(buttons.get()));
  // Back on pixels: the tools last used there.
  project->change_cel(0, 0);
  drain();
  EXPECT_EQ(tool_in(1), "Bucket");
  EXPECT_EQ(tool_in(2), "Eraser");
  // A remembered tool that an extension removed takes the fallback.
  t.assign_tool("Pencil", 1);
  // The Eraser is removed while it is still in the right slot; the missing tool matters when the
  // way back to the pixel layer looks for the remembered one.
  t.remove_tool("Eraser");
  project->change_cel(0, 1);
  drain();
  project->change_cel(0, 0);
  drain();
  EXPECT_EQ(tool_in(1), "Pencil");
  EXPECT_EQ(tool_in(2), "IsometricBoxTool") << "the last tool offered on pixel layers";
  (void)g;
}

TEST_F(ToolsFixture, ColorPickerPicksIntoItsSlot) {
  // Two layers: the top one has one opaque pixel, the bottom one another.
  auto top = std::make_shared<PixelLayer>(project.get());
  top->index = 1;
  project->layers.append(top);
  project->frames[0]->cels.append(top->new_empty_cel());
  auto bottom_image = project->frames[0]->cels[0]->get_image();
  auto top_image = project->frames[0]->cels[1]->get_image();
  bottom_image->image.setPixelColor(1, 1, QColor(10, 20, 30, 255));
  bottom_image->image.setPixelColor(2, 2, QColor(50, 60, 70, 255));
  top_image->image.setPixelColor(2, 2, QColor(200, 0, 0, 255));
  project->current_layer = 0;
  make_ready();
  Tools& t = Tools::instance();
  auto* picker = use<ColorPicker>("ColorPicker", 1, false);
  ASSERT_TRUE(picker);
  struct Case {
    int mode, slot;
    QPoint pos;
    QColor want;
  };
  // At (2, 2) both layers are opaque and the top one wins, unless the mode is CURRENT_LAYER, which
  // reads layer 0. At (1, 1) the top layer is transparent, so the pick falls through to the bottom
  // one. At (5, 5) both are empty and the result is transparent.
  const Case cases[] = {
      {ColorPicker::TOP_COLOR, 0, QPoint(2, 2), QColor(200, 0, 0, 255)},
      {ColorPicker::TOP_COLOR, 0, QPoint(1, 1), QColor(10, 20, 30, 255)},
      {ColorPicker::TOP_COLOR, 0, QPoint(5, 5), QColor(0, 0, 0, 0)},
      {ColorPicker::CURRENT_LAYER, 1, QPoint(2, 2), QColor(50, 60, 70, 255)},
  };
  for (const Case& c : cases) {
    picker->set_config({{"mode", c.mode}, {"color_slot", c.slot}});
    // Grey matches none of the wanted colours, so a pick that does nothing fails. Slot option n
    // belongs to button n + 1.
    t.assign_color(Color(0.5f, 0.5f, 0.5f, 1), c.slot + 1, false);
    picker->draw_start(c.pos);
    picker->draw_end(c.pos);
    EXPECT_EQ(t.get_assigned_color(c.slot + 1).to_qcolor(), c.want) << c.pos.x() << "," << c.pos.y();
  }
  // Options from outside are taken only with the right type and range.
  picker->set_config({{"mode", 7}, {"color_slot", "1"}});
  // 7 is out of range and "1" is a string, so both are refused and the options of the last case
  // stay.
  EXPECT_EQ(picker->get_config(), (QVariantMap{{"color_slot", 1}, {"mode", ColorPicker::CURRENT_LAYER}}));
  // Outside the canvas nothing is assigned.
  t.assign_color(Color(0, 0, 1, 1), 2, false);
  picker->draw_start(QPoint(-1, 2));
  // The canvas ends at x = 7, so 8 is the first column outside.
  picker->draw_start(QPoint(8, 2));
  EXPECT_EQ(t.get_assigned_color(2), Color(0, 0, 1, 1));
}

TEST_F(ToolsFixture, ToolBaseQueries) {
  // Frames 0 and 1 share one image (a linked pair); frame 2 has its own; a hidden layer above.
  auto shared = project->frames[0]->cels[0]->get_image();
  // The second frame gets its own cel around the same image pointer, which is what makes the pair
  // linked.
  project->frames.append(
      std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{std::make_shared<PixelCel>(shared)}));
  project->frames.append(project->new_empty_frame());
  auto hidden = std::make_shared<PixelLayer>(project.get());
  hidden->index = 1;
  hidden->set_visible(false);
  project->layers.append(hidden);
  // Each frame needs a cel for the new layer too, so that the layer number can index its cels.
  for (auto& f : project->frames) f->cels.append(hidden->new_empty_cel());
  // The pairs are (frame, layer). Frame 9 does not exist and is dropped, which leaves four cels.
  // Three of them are on the visible layer, and they hold two different images.
  project->selected_cels = {QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(0, 1), QPoint(9, 0)};
  make_ready();
  BaseTool* tool = Tools::instance().tool_node(1);
  EXPECT_EQ(tool->_get_selected_draw_cels().size(), 4) << "every pixel cel, the out-of-range pair dropped";
  const auto images = tool->_get_selected_draw_images();
  ASSERT_EQ(images.size(), 2) << "the linked pair once, the hidden layer not at all";
  EXPECT_EQ(images[0], shared);
  EXPECT_EQ(images[1], project->frames[2]->cels[0]->get_image());

  // A move without a start starts the stroke there; the stabiliser follows 1/16 of the way.
  tool->draw_move(QPoint(3, 4));
  EXPECT_TRUE(tool->is_moving);
  EXPECT_EQ(tool->_stabilizer_center, QPointF(3, 4));
  Tools::instance().stabilizer_enabled = true;
  // The centre is at x = 3 and the target at 35, so one step gives 3 + 32 / 16 = 5.
  EXPECT_EQ(tool->_get_stabilized_position(QPointF(35, 4)), QPointF(5, 4));
  Tools::instance().stabilizer_value = 0;
  EXPECT_EQ(tool->_get_stabilized_position(QPointF(35, 4)), QPointF(35, 4)) << "no division by zero";
  // The stabiliser settings belong to the shared manager, so they go back to their starting values
  // before the stroke ends.
  Tools::instance().stabilizer_enabled = false;
  Tools::instance().stabilizer_value = 16;
  tool->draw_end(QPoint(3, 4));
  // The drawing area is then the whole canvas.
  EXPECT_EQ(tool->_get_draw_rect(), QRect(0, 0, 8, 8));
}

namespace {
class LayerPickFixture : public ToolsFixture {
  const char* kinds() const override { return "ppp"; }
};
}  // namespace

// Holding the automatic layer change, a tool click picks the top visible layer with a pixel there
// and draws nothing; a pixel transparent in every visible layer, or outside the canvas, changes
// nothing. Released, the same click reaches the tool.
TEST_F(LayerPickFixture, AutomaticLayerChangePicksTheTopVisiblePixel) {
  make_ready();
  record({"Pencil"});
  Tools& t = Tools::instance();
  t.assign_tool("Pencil", 1, true);
  ShortcutManager* m = Global::instance().shortcuts;
  m->add_profile("layer_pick");
  ASSERT_TRUE(m->select_profile("layer_pick"));
  ASSERT_TRUE(m->set_bindings("change_layer_automatically",
                              {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_L))}));
  const auto image = [&](int layer) { return project->frames[0]->cels[layer]->get_image(); };
  image(0)->image.setPixelColor(1, 1, Qt::red);
  image(1)->image.setPixelColor(1, 1, Qt::green);
  image(2)->image.setPixelColor(1, 1, Qt::blue);
  image(0)->image.setPixelColor(2, 2, Qt::red);
  image(2)->image.setPixelColor(3, 3, Qt::blue);
  // Hidden, layer 2 must be skipped: (1, 1) then belongs to layer 1, and (3, 3) has no visible
  // pixel.
  project->layers[2]->set_visible(false);
  // Starting on layer 2 makes sure the first pick has to change something.
  project->change_cel(0, 2);
  QKeyEvent hold(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier);
  m->handle_event(&hold);
  struct Case {
    QPoint pos;
    int layer;
  };
  auto press = mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  auto release = mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
  // The order matters, because a click that changes nothing must keep the layer of the row before.
  // (1, 1) moves to layer 1 again ahead of (8, 1), so that staying there differs from falling back
  // to 0.
  for (const Case& c : {Case{{1, 1}, 1}, Case{{2, 2}, 0}, Case{{3, 3}, 0}, Case{{5, 5}, 0}, Case{{-1, 2}, 0},
                        Case{{1, 1}, 1}, Case{{8, 1}, 1}}) {
    t.press(c.pos, &press);
    t.release(c.pos, &release);
    EXPECT_EQ(project->current_layer, c.layer) << c.pos.x() << "," << c.pos.y();
    // The selection follows to the one cel that was picked.
    EXPECT_EQ(project->selected_cels, QList<QPoint>{QPoint(0, c.layer)});
  }
  EXPECT_TRUE(recorder(1)->calls.isEmpty());
  EXPECT_EQ(t.active_button, -1);
  QKeyEvent let_go(QEvent::KeyRelease, Qt::Key_L, Qt::NoModifier);
  m->handle_event(&let_go);
  t.press(QPoint(2, 2), &press);
  t.release(QPoint(2, 2), &release);
  EXPECT_EQ(recorder(1)->calls, (QStringList{"start 2,2", "end 2,2"}));
  // Layer 0 has the only pixel at (2, 2), so a layer change that was still active would have moved
  // there.
  EXPECT_EQ(project->current_layer, 1);
  // The shortcut manager is shared, so the profile made here must not stay selected for later
  // tests.
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
}

// The tool buttons' hints follow a change of the interface language.
TEST_F(ToolsFixture, HintsFollowTheInterfaceLanguage) {
  make_ready();
  struct Upper : QTranslator {
    // Upper-casing makes translated text easy to recognise. For other contexts a null string is
    // returned, which Qt takes as "no translation" and moves on.
    QString translate(const char* context, const char* source, const char*, int) const override {
      return QByteArray(context) == "Tools" ? QString::fromUtf8(source).toUpper() : QString();
    }
    // A translator without a loaded file counts as empty by default, and Qt does not announce a
    // language change for an empty one.
    bool isEmpty() const override { return false; }
  } upper;
  Tools::Tool* pencil = Tools::instance().find_tool("Pencil");
  ASSERT_TRUE(pencil && pencil->button_node);
  ASSERT_TRUE(pencil->button_node->toolTip().startsWith("Pencil"));
  QCoreApplication::installTranslator(&upper);
  emit Global::instance().shortcuts->translations_changed();
  // Removed before the check, so the hint must already have been rebuilt and stored while the
  // signal was being delivered.
  QCoreApplication::removeTranslator(&upper);
  EXPECT_TRUE(pencil->button_node->toolTip().startsWith("PENCIL"))
      << pencil->button_node->toolTip().toStdString();
}
