/*
 * Drives the preferences window as a user would: the main window is shown, the menu action opens
 * the dialog, and mouse clicks or row changes operate it. Results are read back from the Themes
 * singleton, the application palette and the saved configuration. Palette and theme index belong
 * to the whole process, so the fixture puts both back after each case.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "../Main/MainTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Preferences/PreferencesDialog.h"
#include "TestSupport/Screenshots.h"
#include "Themes/Themes.h"
#include "Themes/ThemesPreferences.h"

namespace {

class PreferencesWindowTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    saved_palette = QApplication::palette();
  }
  void TearDown() override {
    QApplication::setPalette(saved_palette);
    Themes::instance().theme_index = 0;
    MainFixture::TearDown();
  }
  Main* started() {
    Main* w = shown_window();
    if (!w) return nullptr;
    w->activateWindow();
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a window that
    // stays inactive is recorded as a failure and still returned.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    drain();
    return w;
  }
  static PreferencesDialog* open_from_edit_menu(Main& w) {
    auto* menu = w.findChild<QMenu*>(QStringLiteral("EditMenu"));
    if (!menu) return nullptr;
    for (QAction* a : menu->actions()) {
      // Matched by pointer, so the menu must hold the shortcut manager's own action. Without a
      // match nothing is triggered, and the callers' wait for exposure notices it.
      if (a == Global::instance().shortcuts->get_qaction(QStringLiteral("preferences"))) a->trigger();
    }
    return PreferencesDialog::instance();
  }
  QPalette saved_palette;
};

TEST_F(PreferencesWindowTest, ALightThemeChosenInTheWindowIsStoredAndComesBackAtTheNextStart) {
  Main* w = started();
  ASSERT_TRUE(w);
  PreferencesDialog* d = open_from_edit_menu(*w);
  ASSERT_TRUE(d);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  // The row is the title's index in content_list, so both lists must keep the same order.
  d->list->setCurrentRow(int(d->content_list.indexOf("Interface")));
  auto* light = d->themes->buttons_container->findChild<QCheckBox*>("light");
  ASSERT_TRUE(light);
  // A check box reacts only over its indicator and label, so the click goes near the left edge, at
  // mid-height.
  QTest::mouseClick(light, Qt::LeftButton, {}, QPoint(6, light->height() / 2));
  EXPECT_EQ(Themes::instance().theme_index, 4);
  const QColor light_window = Themes::palette_for(*Themes::instance().themes[4]).color(QPalette::Window);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), light_window);
  QTest::mouseClick(d->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(saved_config().get_value("preferences", "theme"), QVariant(qint64(4)));

  // The next start: settings read again, the theme applied two frames after the window is ready.
  window.reset();
  // Palette and index go back to their starting values, so the checks after the restart can pass
  // only if the stored choice is read and applied.
  QApplication::setPalette(saved_palette);
  Themes::instance().theme_index = 0;
  reset_services();
  ASSERT_NE(QApplication::palette().color(QPalette::Window), light_window);
  Main* again = started();
  ASSERT_TRUE(again);
  EXPECT_EQ(Themes::instance().theme_index, 4);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), light_window);
  EXPECT_EQ(again->palette().color(QPalette::Window), light_window);
}

TEST_F(PreferencesWindowTest, ScreenshotsOfThreePagesUnderEveryTheme) {
  Main* w = started();
  ASSERT_TRUE(w);
  PreferencesDialog* d = open_from_edit_menu(*w);
  ASSERT_TRUE(d);
  d->resize(900, 700);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  Themes& t = Themes::instance();
  for (int i = 0; i < t.themes.size(); ++i) {
    t.change_theme(i);
    for (const char* page : {"Interface", "Canvas", "Shortcuts"}) {
      d->list->setCurrentRow(int(d->content_list.indexOf(page)));
      // Lets the page switch and palette change be processed before the grab.
      QApplication::processEvents();
      const QImage shot = d->grab().toImage();
      EXPECT_FALSE(shot.isNull());
      // The page is drawn in the theme's window colour.
      const QColor window = Themes::palette_for(*t.themes[i]).color(QPalette::Window);
      EXPECT_EQ(d->palette().color(QPalette::Window), window);
      EXPECT_TRUE(kavlen_test::save_screenshot(
          shot, QStringLiteral("preferences_%1_%2").arg(t.themes[i]->resource_name, page), QDir::tempPath()));
    }
  }
  d->hide();
}

}  // namespace
