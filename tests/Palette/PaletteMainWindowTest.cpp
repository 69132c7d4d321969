/*
 * Follows one colour through the running main window: a click on a palette swatch sets the left
 * tool's colour, the colour picker panel shows it, and quitting writes it to the saved config.
 * Pending events are drained after the palette is selected and again after the quit request, so
 * the click and the final checks see settled state.
 */
#include <QTest>

#include "../Main/MainTestFixture.h"
#include "Classes/Palettes.h"
#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "Tools/Tools.h"
#include "UI/ColorPickers/ColorPickers.h"
#include "UI/UI.h"

namespace {

class PaletteMainWindowTest : public main_test::MainPalettesFixture {};

}  // namespace

// The real window: a left click on a swatch gives the left tool its colour, the colour pickers
// show it, and quitting stores it.
TEST_F(PaletteMainWindowTest, SwatchClickReachesPickersAndConfig) {
  Main& w = start();
  DockableContainer* dock = w.ui->dockable_container;
  auto* panel = qobject_cast<PalettePanel*>(dock->get_panel("Palettes"));
  auto* pickers = qobject_cast<ColorPickers*>(dock->get_panel("Color Pickers"));
  // A failed qobject_cast gives null, so the test has to stop here before either panel is used.
  ASSERT_TRUE(panel);
  ASSERT_TRUE(pickers);
  EXPECT_EQ(Global::instance().palette_panel, panel);
  auto palette = std::make_shared<Palette>("Window", 4, 1);
  palette->add_color(Color::from_rgba8(12, 34, 56), 0);
  palette->add_color(Color::from_rgba8(200, 100, 50), 1);
  Palettes::instance().undo_redo_add_palette(palette, true);
  Palettes::instance().select_palette("Window");
  drain();
  PaletteGrid* grid = panel->palette_grid;
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatch_rect(1).center());
  EXPECT_EQ(Tools::instance().get_assigned_color(Qt::LeftButton), Color::from_rgba8(200, 100, 50));
  EXPECT_EQ(pickers->left_color_rect->color, Color::from_rgba8(200, 100, 50));
  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.has_exited());
  // Read only once the window has exited, since quitting is the step under test.
  EXPECT_EQ(saved_config().get_value("left_tool", "color").value<Color>(), Color::from_rgba8(200, 100, 50));
}
