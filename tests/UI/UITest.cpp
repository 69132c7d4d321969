/*
 * Tests the main window's panels and tool cursors by emitting Global's signals or calling the
 * viewport's handlers directly, then reading the resulting visibility. Each test gets its window
 * from the fixture's start() and reaches the dock or viewport through its ui member.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>

#include "../Main/MainTestFixture.h"
#include "Platform/DockableLayout.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/UI.h"

namespace {

class UITest : public main_test::MainFixture {};

TEST_F(UITest, PanelsFollowSingleToolModeAndTheCelKind) {
  Main& w = start();
  DockableContainer* dock = w.ui->dockable_container;
  EXPECT_EQ(dock->get_panel_names(), UI::panel_names());
  EXPECT_FALSE(dock->is_panel_hidden("Right Tool Options"));
  // The stored single_tool_mode is left alone, so the panel has to follow the value the signal
  // carries.
  emit Global::instance().single_tool_mode_changed(true);
  EXPECT_TRUE(dock->is_panel_hidden("Right Tool Options"));
  emit Global::instance().single_tool_mode_changed(false);
  EXPECT_FALSE(dock->is_panel_hidden("Right Tool Options"));
  // A pixel cel never shows the tiles panel.
  dock->set_panel_hidden("Tiles", false);
  // The panel was unhidden just before, so finding it hidden proves that this signal did it.
  emit Global::instance().cel_switched();
  EXPECT_TRUE(dock->is_panel_hidden("Tiles"));
}

TEST_F(UITest, ReplacingAPlaceholderKeepsItsPlace) {
  Main& w = start();
  DockableContainer* dock = w.ui->dockable_container;
  const auto stack_names = [dock] {
    QStringList names;
    QTabWidget* stack = dock->get_stack_of("Palettes");
    // The stack is looked up afresh on each call, so the second call sees the dock after the
    // replacement. Without a stack the list stays empty, and the check for "Palettes" below fails
    // instead of crashing.
    for (int i = 0; stack && i < stack->count(); ++i) names.append(stack->widget(i)->objectName());
    return names;
  };
  const QStringList before = stack_names();
  ASSERT_TRUE(before.contains("Palettes"));
  auto* real = new QLabel("real palettes");
  ASSERT_TRUE(w.ui->replace_panel("Palettes", real));
  EXPECT_EQ(dock->get_panel("Palettes"), real);
  // The label was given a text but no object name, so equal lists show that it took over the
  // placeholder's name as well as its tab position.
  EXPECT_EQ(stack_names(), before);
  EXPECT_EQ(w.layouts[0]->data(), dock->get_layout());
  EXPECT_FALSE(w.ui->replace_panel("No Such Panel", new QLabel));
}

TEST_F(UITest, ViewportContainerShowsToolIconsWhilePointerIsInside) {
  Main& w = start();
  ViewportContainer* viewport = w.ui->main_viewport;
  QObject camera;
  // Starts as true so that leaving the viewport has a drag to end.
  camera.setProperty("drag", true);
  viewport->camera = &camera;
  struct Case {
    bool left, right, single;
    bool want_left, want_right;
  };
  // The second case has the right icon enabled, yet single tool mode hides it; the third hides the
  // left by its own flag.
  for (const Case& c : {Case{true, true, false, true, true}, Case{true, true, true, true, false},
                        Case{false, true, false, false, true}}) {
    Global& g = Global::instance();
    g.show_left_tool_icon = c.left;
    g.show_right_tool_icon = c.right;
    g.single_tool_mode = c.single;
    viewport->_on_ViewportContainer_mouse_entered();
    // isVisibleTo asks whether the cursor would show if the window did, so the result does not
    // depend on the window being on screen.
    EXPECT_EQ(w.left_cursor->isVisibleTo(&w), c.want_left);
    EXPECT_EQ(w.right_cursor->isVisibleTo(&w), c.want_right);
    EXPECT_TRUE(camera.property("process_input").toBool());
    viewport->_on_ViewportContainer_mouse_exited();
    EXPECT_FALSE(w.left_cursor->isVisibleTo(&w));
    EXPECT_FALSE(w.right_cursor->isVisibleTo(&w));
    EXPECT_FALSE(camera.property("process_input").toBool());
    EXPECT_FALSE(camera.property("drag").toBool());
  }
  // The camera is a local object, so the viewport's pointer is cleared before it goes out of
  // scope.
  viewport->camera = nullptr;
}

}  // namespace
