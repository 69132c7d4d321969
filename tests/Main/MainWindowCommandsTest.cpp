/*
 * Exercises the Window and Help commands in a started main window: zen mode, layouts, splash,
 * backups, fullscreen and window opacity. Tests trigger a command by name or call the slot behind
 * a menu item or dialog on WindowCommands, then compare the panels, the check marks and the files
 * in the data folder. Files are compared as path and digest snapshots, so a write that should not
 * have happened shows up as a difference. Restarts destroy the window before the services are
 * reset, and pointers into the old window must not be used after that. Addresses that would be
 * opened go to a recording function instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>

#include "Classes/Project.h"
#include "Main/ViewCommands.h"
#include "Main/ViewMenu.h"
#include "Main/WindowCommands.h"
#include "MainTestFixture.h"
#include "Platform/DockableLayout.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/Screenshots.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/Dialogs/AboutDialog.h"
#include "UI/Dialogs/BackupRestoreDialog.h"
#include "UI/Dialogs/SplashDialog.h"
#include "UI/Dialogs/WindowOpacityDialog.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Tabs.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"

namespace {

class MainWindowCommandsTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    // open_url is shared by the whole program, so the real function is kept for TearDown to put
    // back. The replacement reports success and records the address, which lets a test check what
    // would have been opened, and in which order, without starting another program.
    saved_open = WindowCommands::open_url;
    WindowCommands::open_url = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    // No splash over the windows of these tests unless a test asks for it.
    Global::instance().config_cache.set_value("preferences", "startup", false);
  }
  void TearDown() override {
    // The replacement captures this fixture, so it must be gone before the fixture is destroyed.
    WindowCommands::open_url = saved_open;
    MainFixture::TearDown();
  }
  // Looked up on each call because a restart within a test creates a new window with its own
  // WindowCommands.
  WindowCommands* commands() { return window->findChild<WindowCommands*>(); }
  // Every file of the data folder with its digest.
  QMap<QString, QByteArray> files_under(const QString& dir) {
    // Two snapshots are equal exactly when the same readable files hold the same contents. Hidden
    // files are included, so a file written under a name with a leading dot is noticed as well. A
    // file that cannot be opened is left out.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      if (f.open(QIODevice::ReadOnly))
        out[path] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }
    return out;
  }
  QMap<QString, QByteArray> layout_files() { return files_under(Global::LAYOUT_DIR()); }
  // Keeps the order of window->layouts, which is also the order of the layout indices, so
  // comparing the list checks the sorting too.
  QStringList layout_names() {
    QStringList out;
    for (DockableLayout* l : window->layouts) out.append(l->name());
    return out;
  }
  // Adds a layout the way the dialog does. The menu id of the add item is the number of layouts
  // plus one. In the source list, 0 is the applied layout and the layouts follow from 1, so with
  // Default and Tallscreen present, 2 copies Tallscreen. The confirming slot is called directly,
  // whether or not the OK button is enabled.
  void add_layout(const QString& name, int from) {
    WindowCommands* wc = commands();
    wc->_layouts_submenu_id_pressed(int(window->layouts.size()) + 1);
    wc->layout_name_line_edit()->setText(name);
    wc->layout_from_option_button()->setCurrentIndex(from);
    wc->_on_add_layout_confirmation_confirmed();
  }
  std::function<bool(const QUrl&)> saved_open;
  QList<QUrl> opened;
};

TEST_F(MainWindowCommandsTest, ZenModeHidesPanelsAndTabsAndNeverReachesALayoutFile) {
  Main& w = start();
  WindowCommands* wc = commands();
  ASSERT_TRUE(wc);
  DockableContainer* ui = w.main_ui;
  // The user hid one panel before: zen mode leaves it hidden afterwards.
  QAction* palettes = nullptr;
  for (QAction* a : wc->panels_submenu()->actions()) {
    if (a->text() == "Palettes") palettes = a;
  }
  ASSERT_TRUE(palettes);
  palettes->trigger();
  // Hiding a panel by hand is a lasting choice, so the file snapshot below is taken after it and
  // not before.
  ASSERT_TRUE(ui->is_panel_hidden("Palettes"));
  QStringList visible_before;
  for (const QString& name : ui->get_panel_names()) {
    if (!ui->is_panel_hidden(name)) visible_before.append(name);
  }
  const auto before = layout_files();
  ASSERT_FALSE(before.isEmpty());

  Commands::instance().trigger("zen_mode");
  EXPECT_TRUE(wc->zen_mode);
  EXPECT_TRUE(w.tabs->isHidden());
  for (const QString& name : ui->get_panel_names()) {
    // These two are exempt from the hiding check. The canvas is expected to stay visible, as
    // asserted after the loop, while nothing is asserted about Tiles.
    if (name == "Main Canvas" || name == "Tiles") continue;
    EXPECT_TRUE(ui->is_panel_hidden(name)) << name.toStdString();
  }
  EXPECT_FALSE(ui->is_panel_hidden("Main Canvas"));
  // Panels choices are ignored meanwhile and the ticks keep the state outside zen mode.
  palettes->trigger();
  // Unticked is the state from before zen mode, when the user had hidden the panel. The click must
  // neither show the panel nor change that tick.
  EXPECT_FALSE(palettes->isChecked());
  EXPECT_TRUE(ui->is_panel_hidden("Palettes"));
  EXPECT_EQ(layout_files(), before) << "zen mode's hiding reached a layout file";

  Commands::instance().trigger("zen_mode");
  EXPECT_FALSE(wc->zen_mode);
  EXPECT_FALSE(w.tabs->isHidden());
  QStringList visible_after;
  for (const QString& name : ui->get_panel_names()) {
    if (!ui->is_panel_hidden(name)) visible_after.append(name);
  }
  // The names come in the container's order both times, so equal lists mean the same panels are
  // back, with Palettes still hidden.
  EXPECT_EQ(visible_after, visible_before);
  EXPECT_EQ(layout_files(), before);

  // A layout applied during zen mode ends it; neither layout's file takes zen mode's hiding.
  const int other = wc->selected_layout == 0 ? 1 : 0;
  // The other index is whichever of 0 and 1 is not selected, so set_layout() really switches
  // layouts while zen mode is on.
  Commands::instance().trigger("zen_mode");
  wc->set_layout(other);
  EXPECT_FALSE(wc->zen_mode);
  EXPECT_FALSE(w.tabs->isHidden());
  EXPECT_FALSE(Global::instance().shortcuts->get_qaction("zen_mode")->isChecked());
  EXPECT_EQ(layout_files(), before);
  // Zen mode had hidden this panel; the applied layout has to bring it back.
  EXPECT_FALSE(ui->is_panel_hidden("Animation Timeline"));
}

TEST_F(MainWindowCommandsTest, UnsafeOrTakenLayoutNamesAreRefused) {
  start();
  WindowCommands* wc = commands();
  // The snapshot covers the whole data folder and not just the layout folder, since a name such as
  // "a/b" or ".." could lead to a file elsewhere.
  const auto before = files_under(data_dir.path());
  const QStringList names_before = layout_names();
  wc->_layouts_submenu_id_pressed(int(window->layouts.size()) + 1);
  QPushButton* ok =
      wc->add_layout_confirmation()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  // The proposed name is acceptable, so the button starts enabled and its disabled state in the
  // loop is due to the name typed there.
  EXPECT_EQ(wc->layout_name_line_edit()->text(), "New layout");
  EXPECT_TRUE(ok->isEnabled());
  // In turn: empty, a path separator, the parent folder, a leading dot, a taken name, the same
  // name in other case, a backslash path and a control character.
  for (const char* name : {"", "a/b", "..", ".x", "Default", "default", "..\\up", "tab\tname"}) {
    wc->layout_name_line_edit()->setText(QString::fromUtf8(name));
    EXPECT_FALSE(ok->isEnabled()) << name;
    // Called although the button is disabled: the slot has to refuse the name by itself.
    wc->_on_add_layout_confirmation_confirmed();
  }
  EXPECT_EQ(layout_names(), names_before);
  EXPECT_EQ(files_under(data_dir.path()), before) << "a refused name wrote a file";
  EXPECT_FALSE(QFileInfo::exists(QDir(data_dir.path()).filePath("a/b.json")));
  EXPECT_FALSE(QFileInfo::exists(QDir(data_dir.path()).filePath("x.json")));
}

TEST_F(MainWindowCommandsTest, AddedLayoutsAreSortedByCharacterCodesAndDeleteFallsBackToTheFirst) {
  Main& w = start();
  WindowCommands* wc = commands();
  add_layout("Mine", 2);
  EXPECT_TRUE(QFileInfo::exists(QDir(Global::LAYOUT_DIR()).filePath("Mine.json")));
  EXPECT_EQ(layout_names(), QStringList({"Default", "Mine", "Tallscreen"}));
  EXPECT_EQ(wc->selected_layout, 1);
  EXPECT_EQ(w.main_ui->current_layout(), w.layouts[1]);
  EXPECT_TRUE(wc->layouts_submenu()->actions()[1]->isChecked());
  // With 3 layouts the delete item sits at 3 + 2 = 5, and its text names the applied layout.
  EXPECT_EQ(wc->layouts_submenu()->actions()[5]->text(), "Delete Mine");
  // Copied from the applied layout: no reset path, so no reset.
  add_layout("alpha", 0);
  // Order goes by character code: 'T' is 84 and 'a' is 97, so alpha comes last. Sorting without
  // regard to case would have put it first.
  EXPECT_EQ(layout_names(), QStringList({"Default", "Mine", "Tallscreen", "alpha"}));
  EXPECT_EQ(wc->selected_layout, 3);
  QList<QAction*> items = wc->layouts_submenu()->actions();
  // There are 4 layouts now, so the reset item is at 4 + 3 = 7.
  EXPECT_FALSE(items[4 + 3]->isEnabled());
  wc->set_layout(0);
  // The items are fetched again because their text and enabled state depend on the applied layout.
  items = wc->layouts_submenu()->actions();
  EXPECT_TRUE(items[4 + 3]->isEnabled()) << "Default can be reset";
  EXPECT_EQ(items[4 + 3]->text(), "Reset Default");
  wc->set_layout(3);
  wc->_on_delete_layout_confirmation_confirmed();
  EXPECT_FALSE(QFileInfo::exists(QDir(Global::LAYOUT_DIR()).filePath("alpha.json")));
  EXPECT_EQ(layout_names(), QStringList({"Default", "Mine", "Tallscreen"}));
  // The deleted layout was the applied one, so the selection falls back to index 0.
  EXPECT_EQ(wc->selected_layout, 0);
  EXPECT_EQ(w.main_ui->current_layout(), w.layouts[0]);
  // With one layout left, deleting changes nothing.
  wc->_on_delete_layout_confirmation_confirmed();
  // Index 0 is applied again after each deletion, so the first call removes Default and this one
  // removes Mine. The third call meets the last layout and must leave both the list and its file
  // alone.
  wc->_on_delete_layout_confirmation_confirmed();
  EXPECT_EQ(layout_names(), QStringList({"Tallscreen"}));
  wc->_on_delete_layout_confirmation_confirmed();
  EXPECT_EQ(layout_names(), QStringList({"Tallscreen"}));
  EXPECT_TRUE(QFileInfo::exists(QDir(Global::LAYOUT_DIR()).filePath("Tallscreen.json")));
}

TEST_F(MainWindowCommandsTest, AFailedLayoutWriteIsShownAndChangesNothing) {
  Main& w = start();
  WindowCommands* wc = commands();
  // A folder where the file would go: the write fails.
  ASSERT_TRUE(QDir(Global::LAYOUT_DIR()).mkpath("Broken.json"));
  QStringList errors;
  // The lambda refers to the local list, and Global outlives this test, so the connection has to
  // be cut before the function returns.
  const QMetaObject::Connection c = QObject::connect(&Global::instance(), &Global::error_popup_requested,
                                                     [&errors](const QString& t) { errors.append(t); });
  const QStringList names = layout_names();
  const int selected = wc->selected_layout;
  add_layout("Broken", 1);
  // One failed write must give one message, not several, and leave the applied layout in place.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(layout_names(), names);
  EXPECT_EQ(wc->selected_layout, selected);
  EXPECT_EQ(w.main_ui->current_layout(), w.layouts[selected]);
  QObject::disconnect(c);
}

TEST_F(MainWindowCommandsTest, StoredLayoutIndexIsAppliedAtStartAndOddValuesGiveTheFirst) {
  // Only an integer within the list counts. The values -1 and 7 are out of range for the two
  // layouts. The double 1.0 and the string "1" would convert to 1 but have the wrong type. An
  // invalid QVariant stands for no stored key. All of these give index 0.
  struct Case {
    QVariant stored;
    int expected;
  } cases[] = {{qint64(1), 1}, {qint64(-1), 0}, {qint64(7), 0}, {1.0, 0}, {QString("1"), 0}, {QVariant(), 0}};
  for (const Case& c : cases) {
    window.reset();
    reset_services();
    // The services were just reset, so the splash has to be switched off again for each round.
    Global::instance().config_cache.set_value("preferences", "startup", false);
    if (c.stored.isValid()) {
      Global::instance().config_cache.set_value("window", "layout", c.stored);
    } else {
      Global::instance().config_cache.erase_section_key("window", "layout");
    }
    Main& w = start();
    EXPECT_EQ(commands()->selected_layout, c.expected) << c.stored.toString().toStdString();
    EXPECT_EQ(w.main_ui->current_layout(), w.layouts[c.expected]);
    EXPECT_TRUE(commands()->layouts_submenu()->actions()[c.expected]->isChecked());
  }
}

TEST_F(MainWindowCommandsTest, MineFromTallscreenIsAppliedAndTickedAfterRestart) {
  start();
  add_layout("Mine", 2);
  window->show_quit_dialog();
  drain();
  ASSERT_TRUE(window->has_exited());
  // The config stores an index, not a name. Mine sorts between Default and Tallscreen, which makes
  // it 1.
  EXPECT_EQ(saved_config().get_value("window", "layout").toInt(), 1);
  window.reset();
  reset_services();
  Main& w = start();
  EXPECT_EQ(layout_names(), QStringList({"Default", "Mine", "Tallscreen"}));
  EXPECT_EQ(w.main_ui->current_layout()->name(), "Mine");
  EXPECT_TRUE(commands()->layouts_submenu()->actions()[1]->isChecked());
  // The menu bar's Window > Layouts is that submenu.
  auto* bar = w.findChild<TopMenuContainer*>(QStringLiteral("TopMenuContainer"));
  ASSERT_TRUE(bar);
  // The same QMenu object must hang in the menu bar, so that the ticks seen there are those
  // WindowCommands keeps.
  EXPECT_EQ(bar->window_menu->actions().value(2)->menu(), commands()->layouts_submenu());
}

TEST_F(MainWindowCommandsTest, FirstStartShowsTheSplashUntilItsBoxIsTicked) {
  // Takes back the value written in SetUp, so that this start finds no stored preference, as a
  // first start does.
  Global::instance().config_cache.erase_section_key("preferences", "startup");
  start();
  SplashDialog* splash = commands()->splash_dialog();
  EXPECT_TRUE(splash->isVisible());
  auto* box = splash->findChild<QCheckBox*>("ShowOnStartup");
  EXPECT_FALSE(box->isChecked());
  box->click();
  // The file is read without quitting first, so the click itself has to save. The fallback is
  // true, which means an absent key would fail here.
  EXPECT_FALSE(saved_config().get_value("preferences", "startup", true).toBool());
  // Dropped files hide it.
  splash->show();
  // An empty list is enough: the splash hides whether or not there is a file to open.
  window->_on_files_dropped({});
  EXPECT_FALSE(splash->isVisible());
  window.reset();
  reset_services();
  start();
  EXPECT_FALSE(commands()->splash_dialog()->isVisible());
}

TEST_F(MainWindowCommandsTest, HelpCommandsOpenTheirAddresses) {
  start();
  for (const char* name : {"open_docs", "issue_tracker", "changelog", "open_editor_data_folder"}) {
    EXPECT_TRUE(Commands::instance().trigger(name)) << name;
  }
  // The calls are recorded in order, so the entries below match the names in the loop. The size is
  // asserted first because indexing past the end of a QList is not allowed.
  ASSERT_EQ(opened.size(), 4);
  EXPECT_EQ(opened[0], WindowCommands::DOCS_URL);
  EXPECT_EQ(opened[1], WindowCommands::ISSUES_URL);
  EXPECT_EQ(opened[2], WindowCommands::CHANGELOG_URL);
  EXPECT_EQ(opened[3], QUrl::fromLocalFile(QDir(data_dir.path()).absolutePath()));
  EXPECT_TRUE(Commands::instance().trigger("view_splash_screen"));
  EXPECT_TRUE(commands()->splash_dialog()->isVisible());
  commands()->splash_dialog()->hide();
  EXPECT_TRUE(Commands::instance().trigger("about_kavlen"));
  EXPECT_TRUE(commands()->about_dialog()->isVisible());
  commands()->about_dialog()->hide();
  // Moveable Panels: ticked while lone tabs are shown.
  const bool hide = window->main_ui->hide_single_tab();
  Commands::instance().trigger("moveable_panels");
  EXPECT_EQ(window->main_ui->hide_single_tab(), !hide);
  // The tick is the opposite of the hiding flag. If lone tabs were hidden before, hide is true,
  // the command shows them, and the item must be ticked, which equals the old value.
  EXPECT_EQ(Global::instance().shortcuts->get_qaction("moveable_panels")->isChecked(), hide);
}

TEST_F(MainWindowCommandsTest, RestoredBackupOpensInANewTabWithoutSavePathOrRecentEntry) {
  start();
  Global& g = Global::instance();
  OpenSave& os = OpenSave::instance();
  // An earlier run's folder with one autosave.
  const QString session = QDir(os.BACKUPS_DIRECTORY).filePath("2020_01_02_03_04_05");
  ASSERT_TRUE(QDir().mkpath(session));
  auto backed = model_test::make_project(1, "p");
  backed->set_name("sky");
  const QString path = QDir(session).filePath(OpenSave::backup_file_name("sky", 1577934245.125, 0));
  ASSERT_TRUE(os.save_kvl_file(path, true, false, backed.get()));
  // The window starts with a single empty project. The counts below build on it: 2 after one
  // restored file and 3 after the session.
  ASSERT_EQ(g.projects.size(), 1);
  ASSERT_TRUE(g.current_project()->is_empty());
  // The recent list and the last project path are noted before the restore, since neither may
  // change through it.
  const QStringList recent = os.recent_projects;
  const QVariant last = g.config_cache.get_value("data", "last_project_path");
  BackupRestoreDialog* dialog = commands()->backup_dialog();
  dialog->show();
  const int row = int(dialog->session_directories.indexOf("2020_01_02_03_04_05"));
  // indexOf() gives -1 when the folder is not listed, and that must not go on to the calls below
  // as a row.
  ASSERT_GE(row, 0);
  // Fills session_project_files for that row; load_project(0) then takes its index from this list.
  dialog->update_project_list(row);
  ASSERT_EQ(dialog->session_project_files.size(), 1);
  dialog->load_project(0);
  ASSERT_EQ(g.projects.size(), 2) << "a new tab beside the empty project";
  EXPECT_TRUE(g.projects.last()->save_path.isEmpty());
  EXPECT_EQ(os.recent_projects, recent);
  EXPECT_EQ(g.config_cache.get_value("data", "last_project_path"), last);
  // Recording must be on again afterwards, or later ordinary opens would be left out of the recent
  // list.
  EXPECT_TRUE(os.record_opens);
  // The whole session: the same for each file.
  dialog->load_session(row);
  ASSERT_EQ(g.projects.size(), 3);
  EXPECT_TRUE(g.projects.last()->save_path.isEmpty());
  EXPECT_EQ(os.recent_projects, recent);
}

TEST_F(MainWindowCommandsTest, FullscreenTogglesAndZenModeEndsOnClose) {
  Main* shown = shown_window();
  ASSERT_TRUE(shown);
  QAction* fullscreen = Global::instance().shortcuts->get_qaction("toggle_fullscreen");
  Commands::instance().trigger("toggle_fullscreen");
  // windowState() is a set of flags, so the fullscreen bit is tested by itself and other states
  // may be present.
  EXPECT_TRUE(shown->windowState() & Qt::WindowFullScreen);
  EXPECT_TRUE(fullscreen->isChecked());
  Commands::instance().trigger("toggle_fullscreen");
  EXPECT_FALSE(shown->windowState() & Qt::WindowFullScreen);
  EXPECT_FALSE(fullscreen->isChecked());
  // The restore offer's answer opens the backup window.
  shown->_on_restore_session_confirmation_dialog_confirmed();
  EXPECT_TRUE(commands()->backup_dialog()->isVisible());
  commands()->backup_dialog()->hide();
  Commands::instance().trigger("zen_mode");
  ASSERT_TRUE(commands()->zen_mode);
  QCloseEvent close;
  // sendEvent() delivers the event before it returns, so the end of zen mode can be checked at
  // once. Whatever the close has queued runs in the drain at the end, while the window still
  // exists.
  QCoreApplication::sendEvent(shown, &close);
  EXPECT_FALSE(commands()->zen_mode);
  EXPECT_FALSE(shown->tabs->isHidden());
  drain();
}

// The largest alpha of `rect` in an ARGB render of the window's contents.
int max_alpha(Main& w, const QRect& rect) {
  // The image starts fully transparent and DrawChildren leaves out the window's own background, so
  // the alpha found is what the child widgets painted. The loops include bottom() and right()
  // because QRect counts these as its last row and column.
  QImage image(w.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int best = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) best = std::max(best, qAlpha(image.pixel(x, y)));
  }
  return best;
}

TEST_F(MainWindowCommandsTest, OpacityDrawsThePanelsOverTheCanvasSeeThrough) {
  // Has to be set before the window is created, since the translucent attribute is decided at
  // start.
  Global::instance().window_transparency = true;
  Main* shown = shown_window(QSize(1200, 800));
  ASSERT_TRUE(shown);
  Main& w = *shown;
  EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
  WindowCommands* wc = commands();
  EXPECT_TRUE(wc->window_opacity_action()->isEnabled());
  wc->window_opacity_action()->trigger();
  WindowOpacityDialog* dialog = wc->window_opacity_dialog();
  ASSERT_TRUE(dialog->isVisible());
  QTabWidget* canvas_stack = w.main_ui->get_stack_of("Main Canvas");
  QTabWidget* other_stack = w.main_ui->get_stack_of("Animation Timeline");
  // Both areas are measured separately below, so the canvas and the timeline must not share a tab
  // stack.
  ASSERT_TRUE(canvas_stack && other_stack && canvas_stack != other_stack);
  const QRect over(canvas_stack->mapTo(&w, QPoint(0, 0)), canvas_stack->size());
  const QRect beside(other_stack->mapTo(&w, QPoint(0, 0)), other_stack->size());
  TransparentChecker* checker = Global::instance().transparent_checker;
  ASSERT_TRUE(checker);
  // Alpha is the percentage of 255: 50 gives 127.5, so 128, and 5 gives 12.75, so 13. The checker
  // takes the same fraction, except that 5 gives 0.1 and not 0.05. At 100 the background no longer
  // counts as transparent.
  struct Case {
    double value;
    int alpha;
    double checker_alpha;
    bool transparent;
  } cases[] = {{50, 128, 0.5, true}, {5, 13, 0.1, true}, {100, 255, 1.0, false}};
  for (const Case& c : cases) {
    dialog->slider->set_value(c.value);
    EXPECT_NEAR(max_alpha(w, over), c.alpha, 2) << c.value;
    // Only the stack with the canvas is see-through; the one beside it has to stay opaque at every
    // value.
    EXPECT_EQ(max_alpha(w, beside), 255) << c.value;
    EXPECT_DOUBLE_EQ(checker->alpha, c.checker_alpha);
    EXPECT_EQ(checker->transparent_background, c.transparent);
  }
  // Re-applied after the panels are re-arranged.
  dialog->slider->set_value(50);
  drain();
  w.main_ui->set_panel_hidden("Palettes", true);
  // The stack is looked up again because hiding a panel re-arranges the container, and the earlier
  // pointer may no longer be the canvas's stack.
  canvas_stack = w.main_ui->get_stack_of("Main Canvas");
  ASSERT_TRUE(qobject_cast<QGraphicsOpacityEffect*>(canvas_stack->graphicsEffect()));
  // Fullscreen forces 100 and locks the slider.
  w.showFullScreen();
  // The dialog is closed and reopened so that it takes in the new window state when shown.
  dialog->hide();
  dialog->show();
  EXPECT_FALSE(dialog->slider->editable());
  EXPECT_TRUE(dialog->fullscreen_warning->isVisible());
  dialog->set_window_opacity(40);
  EXPECT_DOUBLE_EQ(dialog->slider->value(), 100);
  // At 100 the effect is removed and not merely set to full opacity.
  EXPECT_EQ(canvas_stack->graphicsEffect(), nullptr);
  w.showNormal();
  // A floating canvas leaves every stack opaque.
  dialog->hide();
  dialog->show();
  w.main_ui->float_panel("Main Canvas");
  dialog->set_window_opacity(30);
  for (QTabWidget* stack : w.main_ui->get_tab_stacks()) EXPECT_EQ(stack->graphicsEffect(), nullptr);
  // The flag sits on the shared Global object, so it is switched off again for the tests that
  // follow.
  Global::instance().window_transparency = false;
}

TEST_F(MainWindowCommandsTest, WindowOpacityStaysDisabledWithoutTransparencyAtStart) {
  Global::instance().window_transparency = false;
  Main& w = start();
  EXPECT_FALSE(w.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_FALSE(commands()->window_opacity_action()->isEnabled());
  Global::instance().set_window_transparency(true);
  // Turning the setting on in a running window does not enable the item: the window was created
  // without a translucent background.
  EXPECT_FALSE(commands()->window_opacity_action()->isEnabled());
  Global::instance().window_transparency = false;
}

// Saves pictures of the menus, dialogs and window for people to look at. The test fails only when
// a picture cannot be saved or the window or menu bar is not there; the pictures are not compared
// with anything.
TEST_F(MainWindowCommandsTest, Screenshots) {
  Main* shown = shown_window(QSize(1200, 800));
  ASSERT_TRUE(shown);
  WindowCommands* wc = commands();
  const QString dir = kavlen_test::screenshot_dir(data_dir.path() + "/shots");
  auto* bar = window->findChild<TopMenuContainer*>(QStringLiteral("TopMenuContainer"));
  ASSERT_TRUE(bar);
  for (QMenu* menu : {bar->view_menu, bar->window_menu, bar->help_menu, wc->layouts_submenu(), wc->panels_submenu()}) {
    // The menus are grabbed without being opened, so they are first given the size their items
    // need.
    menu->adjustSize();
    EXPECT_TRUE(kavlen_test::save_screenshot(menu->grab().toImage(), "menu_" + menu->objectName(), dir));
  }
  wc->_layouts_submenu_id_pressed(int(window->layouts.size()) + 1);
  QDialog* confirmation = wc->add_layout_confirmation();
  confirmation->adjustSize();
  EXPECT_TRUE(kavlen_test::save_screenshot(confirmation->grab().toImage(), "add_layout_confirmation", dir));
  // Each dialog is hidden before the next one is shown, so they do not pile up.
  confirmation->hide();
  wc->_popup_dialog(wc->splash_dialog());
  EXPECT_TRUE(kavlen_test::save_screenshot(wc->splash_dialog()->grab().toImage(), "splash_in_window", dir));
  wc->splash_dialog()->hide();
  wc->_popup_dialog(wc->backup_dialog());
  EXPECT_TRUE(kavlen_test::save_screenshot(wc->backup_dialog()->grab().toImage(), "backup_in_window", dir));
  EXPECT_TRUE(kavlen_test::save_screenshot(window->grab().toImage(), "main_window", dir));
}

}  // namespace
