/*
 * Runs the main window and checks that its tab bar and the global project list stay in step while
 * projects are added, closed, selected, dragged and renamed by their change mark. Most checks read
 * both sides, since a tab's index must name the same project in the list. Closing a changed
 * project goes through one shared confirmation dialog, and keyboard switching is tested by handing
 * key events straight to the tab bar.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include "../Main/MainTestFixture.h"
#include "Services/Global.h"
#include "UI/Tabs.h"

namespace {

class TabsTest : public main_test::MainFixture {
 protected:
  // Three projects a, b, c (the start-up project renamed a), tabs in step.
  void three_projects(bool changed) {
    // start() comes first because the window and the start-up project, which becomes "a", must
    // exist before the others are added.
    start();
    Global& g = Global::instance();
    g.current_project()->set_name("a");
    if (changed) g.current_project()->set_has_changed(true);
    add_project("b", changed);
    add_project("c", changed);
    // The start-up project was renamed and perhaps marked after its tab was made, so the tabs are
    // synced before a test reads them.
    window->tabs->sync_with_projects();
  }
  QStringList names() const {
    QStringList out;
    for (const auto& p : Global::instance().projects) out.append(p->name());
    return out;
  }
  QStringList titles() const {
    QStringList out;
    for (int i = 0; i < window->tabs->count(); ++i) out.append(window->tabs->tabText(i));
    return out;
  }
  void click(QMessageBox::StandardButton which) {
    QTest::mouseClick(window->unsaved_canvas_dialog->button(which), Qt::LeftButton);
    drain();
  }
};

TEST_F(TabsTest, ConfirmationClosesTheTabItWasAskedAbout) {
  three_projects(true);
  Tabs* tabs = window->tabs;
  EXPECT_EQ(titles(), (QStringList{"a(*)", "b(*)", "c(*)"}));
  tabs->_on_tab_close_pressed(1);
  ASSERT_TRUE(window->unsaved_canvas_dialog->isVisible());
  click(QMessageBox::Cancel);
  EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
  // The dialog was first asked about tab 1 and cancelled. Confirming now must close tab 2, so an
  // index kept from the first question would remove b instead of c.
  tabs->_on_tab_close_pressed(2);
  click(QMessageBox::Ok);
  EXPECT_EQ(names(), (QStringList{"a", "b"}));
  EXPECT_EQ(titles(), (QStringList{"a(*)", "b(*)"}));
  // Titles follow the projects' change marks.
  Global::instance().projects[1]->set_has_changed(false);
  EXPECT_EQ(titles(), (QStringList{"a(*)", "b"}));
}

TEST_F(TabsTest, CurrentIndexIsFixedAfterAClose) {
  struct Case {
    int current, closed;
    QStringList want_names;
    int want_index;
    QString want_current;
  };
  // Closing a tab before the current one shifts it down: with c current at 2, closing 0 leaves c
  // at 1. Closing the current tab 1 falls back to a at 0, while closing the current tab 0 selects
  // b, which takes over index 0.
  const Case cases[] = {
      {0, 0, {"b", "c"}, 0, "b"},
      {2, 0, {"b", "c"}, 1, "c"},
      {1, 1, {"a", "c"}, 0, "a"},
      {0, 2, {"a", "b"}, 0, "a"},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh services and a new window, which is destroyed at the end of the
    // loop body, before the next reset.
    main_test::MainFixture::reset_services();
    three_projects(false);
    Global& g = Global::instance();
    window->tabs->setCurrentIndex(c.current);
    ASSERT_EQ(g.current_project_index(), c.current);
    window->tabs->_on_tab_close_pressed(c.closed);
    EXPECT_EQ(names(), c.want_names) << c.current << " " << c.closed;
    EXPECT_EQ(g.current_project_index(), c.want_index);
    EXPECT_EQ(g.current_project()->name(), c.want_current);
    EXPECT_EQ(window->tabs->currentIndex(), c.want_index);
    window.reset();
  }
}

TEST_F(TabsTest, ANewProjectGetsATabThatOpenersSelect) {
  start();
  Tabs* tabs = window->tabs;
  auto p = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "opened", QSize(8, 8));
  // The second tab is there as soon as the project is constructed, before it joins the global
  // list.
  EXPECT_EQ(tabs->count(), 2);
  // Appended before the tab is selected, so that index 1 names the same project in the list as in
  // the tab bar.
  Global::instance().projects.append(p);
  tabs->setCurrentIndex(tabs->count() - 1);
  EXPECT_EQ(Global::instance().current_project(), p.get());
  EXPECT_EQ(tabs->tabText(1), "opened");
}

TEST_F(TabsTest, TheLastTabIsNeverClosed) {
  start();
  window->tabs->_on_tab_close_pressed(0);
  // Calls the removal directly as well, so the guard is checked both behind the close button and
  // in delete_tab() itself.
  window->tabs->delete_tab(0);
  EXPECT_EQ(Global::instance().projects.size(), 1);
  EXPECT_EQ(window->tabs->count(), 1);
}

TEST_F(TabsTest, DraggedTabKeepsProjectsInTabOrder) {
  three_projects(false);
  Tabs* tabs = window->tabs;
  tabs->setCurrentIndex(0);
  // Tabs a b c become b c a. The current project stays a, so its index moves from 0 to 2 with the
  // tab.
  tabs->moveTab(0, 2);
  EXPECT_EQ(names(), (QStringList{"b", "c", "a"}));
  EXPECT_EQ(Global::instance().current_project_index(), 2);
  EXPECT_EQ(Global::instance().current_project()->name(), "a");
}

TEST_F(TabsTest, SelectingATabSwitchesProjects) {
  three_projects(false);
  int switches = 0;
  // Connected after the set-up, so switches made while adding the projects are not counted and one
  // selection must give exactly one signal.
  QObject::connect(&Global::instance(), &Global::project_switched, window.get(), [&] { ++switches; });
  window->tabs->setCurrentIndex(1);
  EXPECT_EQ(Global::instance().current_project()->name(), "b");
  EXPECT_EQ(switches, 1);
}

}  // namespace

namespace {

class TabsShortcutTest : public TabsTest {};

TEST_F(TabsShortcutTest, NextAndPreviousProjectWrapAround) {
  three_projects(false);
  ASSERT_TRUE(Global::instance().shortcuts);
  Tabs* tabs = window->tabs;
  tabs->setCurrentIndex(2);
  // With three projects, Ctrl+Tab from index 2 wraps to 0, and Ctrl+Shift+Tab from 0 wraps back to
  // 2.
  QKeyEvent next(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(tabs->handle_input(&next, Global::instance().shortcuts));
  EXPECT_EQ(Global::instance().current_project_index(), 0);
  QKeyEvent previous(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(tabs->handle_input(&previous, Global::instance().shortcuts));
  EXPECT_EQ(Global::instance().current_project_index(), 2);
  // A key that matches neither shortcut must return false, leaving the event to others, and must
  // not move the index.
  QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(tabs->handle_input(&other, Global::instance().shortcuts));
  EXPECT_EQ(Global::instance().current_project_index(), 2);
}

}  // namespace
