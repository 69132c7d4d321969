/*
 * Drives the View menu's actions and follows each choice to the flag on Global or the tile mode of
 * the project, to the check mark, and in one case to the pixels of the canvas. Two tests also
 * cover the round trip through the config file: quitting writes the flags, and the next start
 * restores them. A restart is played by destroying the window, resetting the services and calling
 * start() again. The flags live on the shared Global object, so these two tests put back the ones
 * they changed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Main/ViewMenu.h"
#include "MainTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/UI.h"

namespace {

class MainViewMenuTest : public main_test::MainFixture {
 protected:
  // Looked up on each call, so the pointer belongs to the present window even after a restart
  // within a test.
  CanvasView* main_view() { return window->findChild<CanvasView*>(QStringLiteral("CanvasView")); }
  QImage grab_view() { return canvas_test::render(*main_view()); }
  QAction* action(const QString& name) { return window->view_menu->action(name); }
};

}  // namespace

TEST_F(MainViewMenuTest, GridItemShowsTheGridAndComesBackNextStart) {
  Main& w = start();
  Global& g = Global::instance();
  g.draw_grid = false;
  w.resize(900, 700);
  w.show();
  drain();
  CanvasView* view = main_view();
  ASSERT_TRUE(view);
  // Zoomed in so that the 2-pixel grid lines are far apart.
  view->camera()->set_zoom(QPointF(8, 8));
  // At zoom 8 the lines of the default grid stand 2 * 8 = 16 view pixels apart, which leaves clear
  // space around the sampled one.
  view->camera()->set_offset(QPointF(8, 8));
  QAction* grid = action("show_grid");
  ASSERT_TRUE(grid);
  EXPECT_FALSE(grid->isChecked());
  const QImage before = grab_view();
  grid->trigger();
  EXPECT_TRUE(g.draw_grid);
  EXPECT_TRUE(grid->isChecked());
  const QImage after = grab_view();
  // A lattice line of the default grid (black, every 2 pixels) at canvas x = 10, inside the frame.
  const QPointF on_line = view->camera()->canvas_transform().map(QPointF(10, 9.5));
  // The sampled y of 9.5 lies between the horizontal lines at 8 and 10, so only the vertical line
  // at x = 10 can darken this spot.
  const QPoint p(int(on_line.x()), int(on_line.y()));
  int changed = 0;
  // Mapping and truncating to whole pixels can miss the drawn line by one, so the neighbours on
  // both sides count too.
  for (int dx = -1; dx <= 1; ++dx) {
    if (after.pixel(p + QPoint(dx, 0)) != before.pixel(p + QPoint(dx, 0))) ++changed;
  }
  EXPECT_GE(changed, 1) << "the grid line shows over the canvas";
  // When p itself is unchanged, the pixel to its left is read as the line instead. A sum below 60,
  // out of a possible 765, means nearly black.
  const QColor line = after.pixelColor(p.x() - (after.pixel(p) == before.pixel(p) ? 1 : 0), p.y());
  EXPECT_LT(line.red() + line.green() + line.blue(), 60);

  // The tile-mode items set the project's mode.
  Commands::instance().trigger("tile_mode_both");
  EXPECT_EQ(g.current_project()->tiles.mode, Tiles::BOTH);
  EXPECT_TRUE(action("tile_mode_both")->isChecked());

  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.has_exited());
  EXPECT_TRUE(saved_config().get_value("view_menu", "draw_grid").toBool());

  // The next start restores it.
  window.reset();
  // The window goes first and the services after it. The flag is then cleared by hand, so that a
  // true value after start() can only have come from the saved config.
  reset_services();
  g.draw_grid = false;
  start();
  EXPECT_TRUE(g.draw_grid);
  EXPECT_TRUE(action("show_grid")->isChecked());
  g.draw_grid = false;
}

// Every [view_menu] key that differs from its flag at start is toggled through its item, so flag
// and check mark agree; a key of the wrong type is passed over.
TEST_F(MainViewMenuTest, EveryViewMenuKeyIsRestoredAtStart) {
  // Ties a config key to its command and to the Global member that holds the state. Key and
  // command differ for the two grids, such as draw_grid and show_grid, and the member pointer lets
  // one loop read and write all the flags.
  struct Key {
    const char* key;
    const char* command;
    bool Global::*flag;
  };
  const Key keys[] = {
      {"draw_grid", "show_grid", &Global::draw_grid},
      {"draw_pixel_grid", "show_pixel_grid", &Global::draw_pixel_grid},
      {"show_pixel_indices", "show_pixel_indices", &Global::show_pixel_indices},
      {"show_rulers", "show_rulers", &Global::show_rulers},
      {"show_guides", "show_guides", &Global::show_guides},
      {"show_mouse_guides", "show_mouse_guides", &Global::show_mouse_guides},
      {"display_layer_effects", "display_layer_effects", &Global::display_layer_effects},
      {"snap_to_rectangular_grid_boundary", "snap_to_rectangular_grid_boundary",
       &Global::snap_to_rectangular_grid_boundary},
      {"snap_to_rectangular_grid_center", "snap_to_rectangular_grid_center",
       &Global::snap_to_rectangular_grid_center},
      {"snap_to_guides", "snap_to_guides", &Global::snap_to_guides},
      {"snap_to_perspective_guides", "snap_to_perspective_guides", &Global::snap_to_perspective_guides},
  };
  Global& g = Global::instance();
  QHash<QString, bool> defaults;
  // Taken before anything is changed: the expected values are worked out from these, and the flags
  // are set back to them at the end.
  for (const Key& k : keys) defaults.insert(k.key, g.*(k.flag));
  ConfigFile cfg;
  // Storing the opposite of the present flag makes the start toggle the item: a flag that is false
  // now is stored as true and must come up true.
  for (const Key& k : keys) cfg.set_value("view_menu", k.key, !(g.*(k.flag)));
  // Overwrites the boolean from the loop with a string. QVariant::toBool() reads "no" as true, so
  // the type has to be checked before the value is used.
  cfg.set_value("view_menu", "show_guides", QStringLiteral("no"));
  ASSERT_TRUE(cfg.save(Global::CONFIG_PATH()));
  reset_services();
  start();
  for (const Key& k : keys) {
    SCOPED_TRACE(k.key);
    const bool expected = QString(k.key) == "show_guides" ? defaults[k.key] : !defaults[k.key];
    EXPECT_EQ(g.*(k.flag), expected);
    QAction* item = action(k.command);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->isChecked(), expected);
  }
  // The items toggle again, and their state is what quitting writes.
  action("snap_to_guides")->trigger();
  // The start had already inverted this flag, so one more trigger brings it back to its default.
  EXPECT_EQ(g.snap_to_guides, defaults["snap_to_guides"]);
  EXPECT_EQ(action("snap_to_guides")->isChecked(), defaults["snap_to_guides"]);
  window->show_quit_dialog();
  drain();
  ASSERT_TRUE(window->has_exited());
  const ConfigFile saved = saved_config();
  for (const Key& k : keys) EXPECT_EQ(saved.get_value("view_menu", k.key).toBool(), g.*(k.flag)) << k.key;
  for (const Key& k : keys) g.*(k.flag) = defaults[k.key];
}

// The tile-mode commands are shortcut actions too: a key bound to one sets the mode.
TEST_F(MainViewMenuTest, TileModeCommandsHaveShortcutActions) {
  start();
  Global& g = Global::instance();
  ASSERT_TRUE(g.shortcuts);
  for (const char* name :
       {"tile_mode_none", "tile_mode_both", "tile_mode_x_axis", "tile_mode_y_axis", "tile_mode_offsets"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(g.shortcuts->has_action(name));
    // Menu and shortcuts must hand out the same QAction object; two separate ones could show
    // different check marks.
    EXPECT_EQ(action(name), g.shortcuts->get_qaction(name));
  }
  g.shortcuts->get_qaction("tile_mode_y_axis")->trigger();
  EXPECT_EQ(g.current_project()->tiles.mode, Tiles::Y_AXIS);
  EXPECT_TRUE(action("tile_mode_y_axis")->isChecked());
  g.shortcuts->get_qaction("tile_mode_none")->trigger();
  EXPECT_EQ(g.current_project()->tiles.mode, Tiles::NONE);
}

// A tick of the View menu leaves it open for the next one, by mouse and by key; a snap choice
// closes its menu as menus do.
TEST_F(MainViewMenuTest, TicksLeaveTheMenuOpenAndSnapChoicesCloseIt) {
  Main& w = start();
  w.show();
  drain();
  Global& g = Global::instance();
  QMenu* menu = w.view_menu->menu();
  ASSERT_TRUE(menu);
  // actionGeometry() is in the menu's own coordinates, which is what the mouse calls expect when
  // the menu is their target. The move comes first, as it would from a user's hand.
  const auto click = [](QMenu* on, QAction* item) {
    const QPoint at = on->actionGeometry(item).center();
    QTest::mouseMove(on, at);
    QTest::mouseClick(on, Qt::LeftButton, {}, at);
  };
  menu->popup(w.mapToGlobal(QPoint(10, 10)));
  // The popup must be on screen before the item positions are used and input is sent to it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  const bool grid = g.draw_grid;
  click(menu, action("show_grid"));
  EXPECT_NE(g.draw_grid, grid);
  EXPECT_TRUE(action("show_grid")->isChecked() == g.draw_grid);
  EXPECT_TRUE(menu->isVisible());
  const bool pixel_grid = g.draw_pixel_grid;
  // Return acts on the menu's active item, so that item is chosen first.
  menu->setActiveAction(action("show_pixel_grid"));
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_NE(g.draw_pixel_grid, pixel_grid);
  EXPECT_TRUE(menu->isVisible());

  auto* snap = menu->findChild<QMenu*>(QStringLiteral("snap_to_submenu"));
  ASSERT_TRUE(snap);
  snap->popup(w.mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(snap));
  const bool guides = g.snap_to_guides;
  click(snap, action("snap_to_guides"));
  EXPECT_NE(g.snap_to_guides, guides);
  EXPECT_FALSE(snap->isVisible());
  // The View menu is still open by design and has to be closed by hand.
  menu->hide();
}
