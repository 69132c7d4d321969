/*
 * Checks that the window's list of panels follows PanelAPI::panels_changed, a static hook that
 * connect_window_menu() sets for the running window and empties when given null.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "Main/MainTestFixture.h"
#include "Main/WindowCommands.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/ExtensionsApi/PanelAPI.h"

namespace {

class PanelWindowMenuTest : public main_test::MainFixture {
 protected:
  void TearDown() override {
    // The hook is static and would outlive the window, so it is emptied before the window goes,
    // even when an assertion has ended the test early.
    PanelAPI::connect_window_menu(nullptr);
    MainFixture::TearDown();
  }
  static QStringList items(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
  }
};

}  // namespace

// A panel an extension adds shows in Window > Panels and leaves it with the panel; the tiles
// panel never has an item there.
TEST_F(PanelWindowMenuTest, ExtensionPanelsComeAndGoInThePanelsSubmenu) {
  Main& w = start();
  auto* commands = w.findChild<WindowCommands*>();
  ASSERT_TRUE(commands);
  PanelAPI::connect_window_menu(commands);
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Extension Panel"));
  ASSERT_TRUE(w.main_ui->add_panel(panel));
  PanelAPI::panels_changed(panel, true);
  EXPECT_TRUE(items(commands->panels_submenu()).contains("Extension Panel"));
  EXPECT_FALSE(items(commands->panels_submenu()).contains("Tiles"));
  // The taken panel belongs to the test, which deletes it only after the hook has been given the
  // pointer.
  QWidget* taken = w.main_ui->take_panel(QStringLiteral("Extension Panel"));
  PanelAPI::panels_changed(taken, false);
  delete taken;
  EXPECT_FALSE(items(commands->panels_submenu()).contains("Extension Panel"));
  PanelAPI::connect_window_menu(nullptr);
  EXPECT_FALSE(PanelAPI::panels_changed);
}
