/*
 * Drives the singleton tool manager with synthetic key, enter, leave and mouse events, and calls
 * some tools directly, then reads back the slots, tool options, colours and camera zooms. The
 * tests about shortcuts call ready_with_keys() first, which connects the manager to the panels and
 * a main view and binds the keys. The zoom and colour picking tests use make_ready() and call
 * draw_start() and draw_end() on the tool itself. The manager and the global settings are shared
 * by the tests, so a changed setting or selected profile is put back before the next test runs.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWindow>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/ColorPicker.h"
#include "Tools/Zoom.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/ToolsPanel/ToolButton.h"

namespace {

// The manager made ready with a main view, and keys sent the way the window receives them.
class ToolsEdgeCases : public tools_test::ToolsFixture {
 protected:
  const char* kinds() const override { return "pg"; }
  // ASSERT_TRUE leaves only the function it stands in, so a failed binding ends the bind lambda
  // and the remaining bindings are still tried.
  void ready_with_keys() {
    Tools::Panels p;
    p.left_panel = left.get();
    p.right_panel = right.get();
    p.tool_buttons = buttons.get();
    p.main_view = &main_view;
    Tools::instance().ready(p);
    drain();
    ShortcutManager* m = Global::instance().shortcuts;
    m->add_profile("edge");  // the manager outlives a test: the profile may be there already
    ASSERT_TRUE(m->select_profile("edge"));
    const auto bind = [m](const char* action, Qt::Key k) {
      ASSERT_TRUE(m->set_bindings(action, {ShortcutManager::Binding::from_key(QKeySequence(k))})) << action;
    };
    bind("swap_tools", Qt::Key_X);
    bind("change_tool_mode", Qt::Key_K);
    bind("left_pan_tool", Qt::Key_H);
    bind("left_pencil_tool", Qt::Key_B);
  }
  // The selected profile lives in the shared shortcut manager, so without this step the next test
  // would start with the keys bound here.
  void TearDown() override {
    Global::instance().shortcuts->select_profile(ShortcutManager::DEFAULT_PROFILE);
    ToolsFixture::TearDown();
  }
  // sendEvent() delivers synchronously, so the handlers have run when this returns and a test can
  // check the slots at once.
  void key(Qt::Key k, bool down, bool repeat = false) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(&window, &e);
  }
  void tap(Qt::Key k) {
    key(k, true);
    key(k, false);
  }
  // Only the events are sent and the real cursor stays where it is, so the result does not depend
  // on the desktop the test runs on.
  void pointer_over_view(bool inside) {
    if (inside) {
      QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(&main_view, &e);
    } else {
      QEvent e(QEvent::Leave);
      QCoreApplication::sendEvent(&main_view, &e);
    }
  }

  // Keys and mouse moves are sent to this window while enter and leave go to main_view, which is
  // not its child. Both live until the fixture is destroyed, which is after TearDown().
  QWindow window;
  QWidget main_view;
};

}  // namespace

TEST_F(ToolsEdgeCases, SwapLastsWhileTheKeyIsHeldOnlyWhenAsked) {
  ready_with_keys();
  Global& g = Global::instance();
  struct Case {
    bool reset_on_release;
    QString left_while_held, left_after;
  };
  // With the flag off, the swap to Eraser stays after the release; with it on, the release swaps
  // back and slot 1 holds Pencil again.
  const Case cases[] = {{false, "Eraser", "Eraser"}, {true, "Eraser", "Pencil"}};
  for (const Case& c : cases) {
    // The first case ends with the slots swapped, so each case sets both again.
    Tools::instance().assign_tool("Pencil", 1);
    Tools::instance().assign_tool("Eraser", 2);
    g.reset_swap_on_shortcut_release = c.reset_on_release;
    // If the repeat below swapped too, the second swap would undo the first and slot 1 would show
    // Pencil while the key is held.
    key(Qt::Key_X, true);
    key(Qt::Key_X, true, true);  // auto-repeat while held swaps nothing
    EXPECT_EQ(tool_in(1), c.left_while_held) << c.reset_on_release;
    key(Qt::Key_X, false);
    EXPECT_EQ(tool_in(1), c.left_after) << c.reset_on_release;
    EXPECT_EQ(tool_in(2), c.left_after == "Pencil" ? "Eraser" : "Pencil") << c.reset_on_release;
  }
  g.reset_swap_on_shortcut_release = false;
}

TEST_F(ToolsEdgeCases, ToolShortcutsOnlyForVisibleToolsWithThePointerOverTheView) {
  ready_with_keys();
  // No enter event has been sent yet, so this also shows that the pointer counts as over the view
  // from the start.
  tap(Qt::Key_H);
  EXPECT_EQ(tool_in(1), "Pan") << "a shortcut over the view assigns its tool";

  pointer_over_view(false);
  tap(Qt::Key_B);
  EXPECT_EQ(tool_in(1), "Pan") << "ignored while the pointer is outside the main view";
  pointer_over_view(true);
  tap(Qt::Key_B);
  EXPECT_EQ(tool_in(1), "Pencil");

  // On a group layer the pencil's button is hidden: its shortcut does nothing.
  project->change_cel(0, 1);
  drain();
  ASSERT_TRUE(buttons->button("Pencil")->isHidden());
  // Pan is assigned by its own shortcut first. That proves shortcuts still work on this layer, so
  // the ignored Pencil key can only be due to its hidden button.
  tap(Qt::Key_H);
  EXPECT_EQ(tool_in(1), "Pan");
  tap(Qt::Key_B);
  EXPECT_EQ(tool_in(1), "Pan") << "a hidden tool's shortcut does nothing";
}

TEST_F(ToolsEdgeCases, ChangeToolModeFlipsTheOptionWhileHeld) {
  ready_with_keys();
  Tools& t = Tools::instance();
  // The colour picker's slot, then the zoom tool's direction; neither flip is saved.
  struct Case {
    QString tool;
    const char* key;
    int saved;
  };
  const Case cases[] = {{"ColorPicker", "color_slot", 0},
                        {"ColorPicker", "color_slot", 1},
                        {"Zoom", "zoom_mode", Zoom::ZOOM_OUT},
                        {"Zoom", "zoom_mode", Zoom::ZOOM_IN}};
  for (const Case& c : cases) {
    // The forced refresh makes a new tool even when the slot already holds one of that name, as in
    // the second and fourth cases.
    t.assign_tool(c.tool, 1, true);
    BaseTool* tool = t.tool_node(1);
    tool->set_config({{c.key, c.saved}});
    tool->update_config();
    // Saving before the key press puts the unflipped value in the config cache, which gives the
    // check during the hold something to compare with.
    tool->save_config();
    const QString section = "left_tool", name = tool->kname;
    key(Qt::Key_K, true);
    // 1 - saved works because both options take just the values 0 and 1: a saved 0 must read 1
    // while held, and a saved 1 must read 0.
    EXPECT_EQ(tool->get_config()[c.key].toInt(), 1 - c.saved) << c.tool.toStdString() << " held";
    key(Qt::Key_K, true, true);
    EXPECT_EQ(tool->get_config()[c.key].toInt(), 1 - c.saved) << c.tool.toStdString() << " auto-repeat";
    EXPECT_EQ(Global::instance().config_cache.get_value(section, name).toMap()[c.key].toInt(), c.saved)
        << c.tool.toStdString() << " the flip is not saved";
    key(Qt::Key_K, false);
    EXPECT_EQ(tool->get_config()[c.key].toInt(), c.saved) << c.tool.toStdString() << " released";
  }

  // Held, the picker picks into the other slot.
  project->frames[0]->cels[0]->get_image()->image.setPixelColor(3, 3, QColor(10, 20, 30, 255));
  auto* picker = use<ColorPicker>("ColorPicker", 1);
  ASSERT_TRUE(picker);
  picker->set_config({{"color_slot", 0}});
  key(Qt::Key_K, true);
  picker->draw_start(QPoint(3, 3));
  picker->draw_end(QPoint(3, 3));
  key(Qt::Key_K, false);
  // Option value n stands for button n + 1. Held, color_slot 0 becomes 1, so the pick lands on
  // button 2 and button 1 keeps its black.
  EXPECT_EQ(t.get_assigned_color(2).to_qcolor(), QColor(10, 20, 30, 255));
  EXPECT_EQ(t.get_assigned_color(1), Color(0, 0, 0, 1));
}

TEST_F(ToolsEdgeCases, ZoomClickZoomsOnlyTheViewUnderThePointer) {
  make_ready();
  Global& g = Global::instance();
  const bool smooth = g.smooth_zoom;
  // The zoom is read straight after the click, so it has to change at once.
  g.smooth_zoom = false;
  // Two views side by side in one window, as with the second canvas on.
  QWidget window_widget;
  window_widget.setGeometry(0, 0, 400, 100);
  QWidget* first = new QWidget(&window_widget);
  QWidget* second = new QWidget(&window_widget);
  first->setGeometry(0, 0, 200, 100);
  second->setGeometry(200, 0, 200, 100);
  auto* main_camera = new CanvasCamera(CanvasCamera::MAIN, first);
  auto* second_camera = new CanvasCamera(CanvasCamera::SECOND, second);
  for (CanvasCamera* c : {main_camera, second_camera}) c->set_viewport_size(QSizeF(200, 100));
  window_widget.show();
  Tools& t = Tools::instance();
  auto* zoom = use<Zoom>("Zoom", 1, false);
  ASSERT_TRUE(zoom);
  struct Case {
    bool second_shown;
    QWidget* over;
    int mode;
    int main_dir, second_dir;  // +1 zoomed in, -1 out, 0 unchanged
  };
  const Case cases[] = {
      {true, second, Zoom::ZOOM_IN, 0, 1},
      {true, second, Zoom::ZOOM_OUT, 0, -1},
      {true, first, Zoom::ZOOM_IN, 1, 0},
      {false, first, Zoom::ZOOM_IN, 1, 0},  // a hidden view is under no pointer
  };
  // Gives just the direction, from the x scale, so the test does not depend on the size of a zoom
  // step.
  const auto dir = [](QPointF before, QPointF after) {
    return after.x() > before.x() ? 1 : after.x() < before.x() ? -1 : 0;
  };
  for (const Case& c : cases) {
    second->setVisible(c.second_shown);
    zoom->set_config({{"zoom_mode", c.mode}});
    // Zoom adds up over the cases, so each one compares with the values just before its own click.
    const QPointF main_before = main_camera->zoom(), second_before = second_camera->zoom();
    // The canvas position passed to the tool is the same in each case; this global point is what
    // tells the views apart. For the second view, (50, 50) becomes (250, 50) in the window.
    t.pointer_global = c.over->mapToGlobal(QPointF(50, 50));
    zoom->draw_start(QPoint(0, 0));
    zoom->draw_end(QPoint(0, 0));
    // The subtraction gives the row number only because c is a reference into the array; a copy
    // would break it.
    const int i = int(&c - cases);
    EXPECT_EQ(dir(main_before, main_camera->zoom()), c.main_dir) << i;
    EXPECT_EQ(dir(second_before, second_camera->zoom()), c.second_dir) << i;
  }
  g.smooth_zoom = smooth;
}

TEST_F(ToolsEdgeCases, IndexedPickTakesThePaletteIndex) {
  // Layer 0 indexed: (1, 1) swatch 3, (2, 2) transparent with no index. Layer 2, above, indexed
  // and empty: the top-colour pick passes through it.
  auto top = std::make_shared<PixelLayer>(project.get());
  // The fixture's project already has layers 0 and 1, and a layer appended straight to the list
  // needs its index set by hand.
  top->index = 2;
  project->layers.append(top);
  project->frames[0]->cels.append(top->new_empty_cel());
  const auto bottom = project->frames[0]->cels[0]->get_image();
  const auto upper = project->frames[0]->cels[2]->get_image();
  for (const auto& image : {bottom, upper}) {
    image->is_indexed = true;
    image->indices_image = QImage(image->image.size(), QImage::Format_Grayscale8);
    // A new QImage has uninitialised pixels, and a stray byte would read as a palette index.
    image->indices_image.fill(0);
  }
  bottom->image.setPixelColor(1, 1, QColor(40, 50, 60, 255));
  // The image stores the index plus one, with 0 for none: 4 here is reported as 3, and the
  // untouched (2, 2) as -1. Grayscale8 has one byte per pixel, so [1] is x = 1.
  bottom->indices_image.scanLine(1)[1] = 4;
  project->current_layer = 0;
  make_ready();
  Tools& t = Tools::instance();
  auto* picker = use<ColorPicker>("ColorPicker", 1, false);
  ASSERT_TRUE(picker);
  QSignalSpy changed(&t, &Tools::color_changed);
  struct Case {
    int mode;
    QPoint pos;
    QColor want;
    int index;
  };
  const Case cases[] = {
      {ColorPicker::TOP_COLOR, QPoint(1, 1), QColor(40, 50, 60, 255), 3},
      {ColorPicker::TOP_COLOR, QPoint(2, 2), QColor(0, 0, 0, 0), -1},
      {ColorPicker::CURRENT_LAYER, QPoint(1, 1), QColor(40, 50, 60, 255), 3},
      {ColorPicker::CURRENT_LAYER, QPoint(2, 2), QColor(0, 0, 0, 0), -1},
  };
  for (const Case& c : cases) {
    picker->set_config({{"mode", c.mode}, {"color_slot", 0}});
    changed.clear();
    picker->draw_start(c.pos);
    picker->draw_end(c.pos);
    // One click announces one colour, although both draw_start() and draw_end() are called.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last()[0].toMap()["index"].toInt(), c.index) << c.mode << " " << c.pos.x();
    EXPECT_EQ(t.get_assigned_color(1).to_qcolor(), c.want) << c.mode << " " << c.pos.x();
  }
}

// In tile mode a pick on a tile copy takes the canvas pixel under it; past the copies, on an axis
// that does not repeat, or without tile mode nothing is picked.
TEST_F(ToolsEdgeCases, PickInATileCopyTakesTheCanvasPixel) {
  project->frames[0]->cels[0]->get_image()->image.setPixelColor(1, 2, QColor(90, 80, 70, 255));
  project->current_layer = 0;
  make_ready();
  Tools& t = Tools::instance();
  auto* picker = use<ColorPicker>("ColorPicker", 1, false);
  ASSERT_TRUE(picker);
  picker->set_config({{"mode", ColorPicker::TOP_COLOR}, {"color_slot", 0}});
  QSignalSpy changed(&t, &Tools::color_changed);
  struct Case {
    Tiles::MODE mode;
    QPoint pos;
    bool picks;
  };
  // The canvas is 8 pixels wide and high, so (9, 2), (9, 10) and (-7, 2) all wrap to (1, 2). The
  // refused positions would wrap there as well, so a pick that wrapped too far would find the
  // colour and fail the test.
  for (const Case& c :
       {Case{Tiles::BOTH, {9, 2}, true}, Case{Tiles::BOTH, {9, 10}, true}, Case{Tiles::BOTH, {-7, 2}, true},
        Case{Tiles::BOTH, {17, 2}, false}, Case{Tiles::X_AXIS, {9, 2}, true},
        Case{Tiles::X_AXIS, {1, 10}, false}, Case{Tiles::NONE, {9, 2}, false}}) {
    project->tiles.mode = c.mode;
    // Back to black, or the colour picked in the previous case would pass for a new pick.
    t.assign_color(Color(0, 0, 0, 1), 1);
    changed.clear();
    picker->draw_start(c.pos);
    picker->draw_end(c.pos);
    const bool picked = t.get_assigned_color(1).to_qcolor() == QColor(90, 80, 70, 255);
    EXPECT_EQ(picked, c.picks) << c.mode << " " << c.pos.x() << "," << c.pos.y();
  }
  project->tiles.mode = Tiles::NONE;
}

// The brush-size drag reaches the slot tools on pointer moves anywhere in the window, once per
// move, but not while an overlay owns a press on the canvas.
TEST_F(ToolsEdgeCases, BrushSizeDragFollowsPointerMovesInTheWindow) {
  ready_with_keys();
  ShortcutManager* m = Global::instance().shortcuts;
  ASSERT_TRUE(
      m->set_bindings("mm_change_brush_size", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_J))}));
  Tools& t = Tools::instance();
  t.assign_tool("LineTool", 1);
  ASSERT_TRUE(t.tool_node(1));
  t.tool_node(1)->set_config({{"thickness", 3}});
  t.tool_node(1)->update_config();
  const auto thickness = [&] { return t.tool_node(1)->get_config().value("thickness").toInt(); };
  const auto move = [&](int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), QPointF(x, 5), QPointF(x, 5), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &e);
  };
  key(Qt::Key_J, true);
  move(10);
  move(14);
  // The first move only sets the starting point; the second is 4 pixels further right, so 3 + 4 =
  // 7.
  EXPECT_EQ(thickness(), 7);
  Canvas canvas;
  struct Owner : CanvasOverlay {
    void paint(QPainter&, const View&) override {}
  } owner;
  canvas.take_pointer(&owner);
  // Without the overlay this move would add 6 more.
  move(20);
  EXPECT_EQ(thickness(), 7) << "an overlay owns the press";
  // Released before the key goes up, so that the last move is ignored because of the key and not
  // because of the overlay.
  canvas.release_pointer();
  key(Qt::Key_J, false);
  move(30);
  EXPECT_EQ(thickness(), 7);
}
