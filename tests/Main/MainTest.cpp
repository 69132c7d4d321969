/*
 * Runs the main window from start-up to quit and checks its settings, layouts, dialogs, exit
 * status and input handling. Tests on the fixture prepare the settings or the user data folder
 * first, call start(), act on the window and use drain() to let queued steps run. The Global and
 * OpenSave singletons outlive each window, so some tests put shared state back themselves. File
 * reading, writing and exporting go through test handlers that record the calls or force a
 * failure. The quit tests follow one sequence: ask about unsaved projects one after another, save
 * or skip each, then exit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Main/LayoutsFolder.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/DockableLayout.h"
#include "Platform/LaunchLinks.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/Tabs.h"
#include "UI/UI.h"

// Closing the only window ends the main loop with status 0. The hub starts empty with this
// folder's settings: a changed project or the quit question would wait for an answer.
TEST(Main, ClosingTheWindowQuits) {
  QTemporaryDir data_dir;
  // This test does without the fixture, so it points the program to its own folder and puts the
  // old value back at the end. The settings are loaded again after each switch because the hub
  // keeps them in memory.
  const QByteArray previous = qgetenv("KAVLEN_USER_DATA_DIR");
  qputenv("KAVLEN_USER_DATA_DIR", data_dir.path().toUtf8());
  main_test::reset_hub();
  Global::instance().load_settings();
  {
    // The inner scope destroys the window before the hub is reset underneath it.
    Main window;
    window.show();
    // exec() blocks, so the close must be scheduled beforehand; it then happens inside the running
    // loop.
    QTimer::singleShot(50, &window, &QWidget::close);
    const int status = QApplication::exec();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(window.isVisible());
  }
  main_test::reset_hub();
  qputenv("KAVLEN_USER_DATA_DIR", previous);
  Global::instance().load_settings();
}

namespace {

using main_test::MainFixture;

TEST(MainScale, AutomaticScaleRule) {
  struct Case {
    double dpi;
    int short_side;
    double want;
  };
  // The cases sit on the edges of the rule. 192 dpi with a short side of 1400 gives 2, and one
  // pixel less drops to 1. A short side of 1700 gives 1.5 even at 191 dpi, and 2160 does so at 96.
  // Where both conditions hold, as with 300 dpi and 1700, the larger factor wins.
  for (const Case& c : {Case{192, 1400, 2.0}, Case{191, 1700, 1.5}, Case{192, 1399, 1.0}, Case{96, 1080, 1.0},
                        Case{300, 1700, 2.0}, Case{96, 2160, 1.5}}) {
    EXPECT_DOUBLE_EQ(Main::compute_auto_scale(c.dpi, c.short_side), c.want) << c.dpi << " " << c.short_side;
  }
}

class MainStartTest : public MainFixture {};

TEST_F(MainStartTest, FirstRunCreatesBackupsAndTheBuiltInLayouts) {
  Main& w = start();
  const QDir dir(data_dir.path());
  EXPECT_TRUE(dir.exists("backups"));
  // entryList() sorts by name, so the expected order does not depend on which file was written
  // first.
  EXPECT_EQ(QDir(dir.filePath("layouts")).entryList(QDir::Files),
            (QStringList{"Default.json", "Tallscreen.json"}));
  ASSERT_EQ(w.layouts.size(), 2);
  ASSERT_EQ(Global::instance().layouts.size(), 2);
  EXPECT_EQ(w.layouts[0]->name(), "Default");
  // The copy in the user's folder remembers the built-in file it came from, which is where a reset
  // takes its content.
  EXPECT_EQ(w.layouts[0]->reset_path(), LayoutsFolder::builtin_path("Default"));
  EXPECT_EQ(w.layouts[1]->reset_path(), LayoutsFolder::builtin_path("Tallscreen"));
  // The first layout is applied at start and every panel is known to the container.
  EXPECT_EQ(w.main_ui->current_layout(), w.layouts[0]);
  EXPECT_TRUE(w.main_ui->get_panel("Main Canvas"));
  EXPECT_TRUE(w.main_ui->is_panel_hidden("Tiles"));
  // The first project has one pixel layer and one frame.
  Project* p = Global::instance().current_project();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->layers.size(), 1);
  EXPECT_EQ(p->frames.size(), 1);
  EXPECT_EQ(w.tabs->count(), 1);
  EXPECT_EQ(w.windowTitle(), "untitled - Kavlen " + Global::instance().current_version);
}

TEST_F(MainStartTest, LaterRunsKeepUserLayoutsAndIgnoreOtherFiles) {
  const QDir dir(data_dir.filePath("layouts"));
  ASSERT_TRUE(QDir().mkpath(dir.path()));
  QFile note(dir.filePath("notes.txt"));
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.write("not a layout");
  note.close();
  // A user copy of "Tallscreen" without a reset path, and one of the user's own.
  const auto builtin = DockableLayout::read_file(LayoutsFolder::builtin_path("Tallscreen"));
  ASSERT_TRUE(builtin);
  for (const QString& name : {QStringLiteral("Tallscreen"), QStringLiteral("Mine")}) {
    DockableLayout l(name, *builtin);
    // Cleared on purpose: a reset path seen after the start can then come only from the start
    // itself.
    l.set_reset_path(QString());
    l.set_path(dir.filePath(name + ".json"));
    ASSERT_TRUE(l.save());
  }
  Main& w = start();
  // A folder that already holds layouts is not filled with the built-in ones, so a layout the user
  // deleted stays deleted.
  EXPECT_FALSE(dir.exists("Default.json"));
  ASSERT_EQ(w.layouts.size(), 2);
  // The layouts come sorted by name, although "Tallscreen" was saved first. It regains its reset
  // path because a built-in layout has the same name; "Mine" has no such counterpart and stays
  // without one.
  EXPECT_EQ(w.layouts[0]->name(), "Mine");
  EXPECT_EQ(w.layouts[0]->reset_path(), "");
  EXPECT_EQ(w.layouts[1]->name(), "Tallscreen");
  EXPECT_EQ(w.layouts[1]->reset_path(), LayoutsFolder::builtin_path("Tallscreen"));
}

TEST_F(MainStartTest, AbnormalEndWithBackupsOffersTheRestore) {
  struct Case {
    bool stale_marker, backups, want_offer;
  };
  // The restore is offered when both signs are there: a marker left by a run that did not end
  // properly, and a backup to restore. Either one alone offers nothing.
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    reset_services();
    if (c.stale_marker) {
      QFile marker(Global::RUNNING_FILE_PATH());
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
      // The marker holds seconds since 1970, so 1000 is a heartbeat from long ago and no running
      // program can have left it.
      marker.write("1000\n");
    }
    // A backup folder that holds a file is what the backup service finds at start-up.
    QDir backups(Global::user_data_dir() + QStringLiteral("/backups"));
    backups.removeRecursively();
    if (c.backups) {
      ASSERT_TRUE(backups.mkpath(QStringLiteral("session")));
      QFile backup(backups.filePath(QStringLiteral("session/untitled")));
      ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
      backup.write("x");
    }
    Main& w = start();
    EXPECT_EQ(OpenSave::instance().had_backups_on_startup, c.backups);
    EXPECT_EQ(w.restore_session_confirmation_dialog->isVisible(), c.want_offer)
        << c.stale_marker << c.backups;
    // The window goes first and then its marker, so the next case does not inherit a sign of an
    // abnormal end.
    window.reset();
    QFile::remove(Global::RUNNING_FILE_PATH());
  }
  // The flag lives in a singleton and would otherwise reach the tests that follow.
  OpenSave::instance().had_backups_on_startup = false;
}

TEST_F(MainStartTest, SavedScaleOverridesTheAutomaticOne) {
  Global::instance().config_cache.set_value("preferences", "shrink", 1.75);
  start();
  EXPECT_DOUBLE_EQ(Global::instance().shrink, 1.75);
  // The automatic factor is still worked out, and the saved value merely takes precedence over it.
  EXPECT_GE(Global::instance().auto_content_scale_factor, 1.0);
}

TEST_F(MainStartTest, SavedWindowGeometryIsRestored) {
  ConfigFile& cfg = Global::instance().config_cache;
  // Size and position are both stored as points: x is the width and y the height. The layout is
  // stored as an index, so 1 means the second one.
  cfg.set_value("window", "size", QPoint(900, 600));
  cfg.set_value("window", "position", QPoint(40, 30));
  cfg.set_value("window", "layout", qint64(1));
  Main& w = start();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.size(), QSize(900, 600));
  EXPECT_EQ(w.main_ui->current_layout(), w.layouts[1]);
}

TEST_F(MainStartTest, ScreenBeyondTheConnectedOnesRestoresNothing) {
  ConfigFile& cfg = Global::instance().config_cache;
  // Index 7 would need eight screens. With the saved screen gone, the saved size is ignored as
  // well, although the same size is restored in the test above.
  cfg.set_value("window", "screen", qint64(7));
  cfg.set_value("window", "size", QPoint(900, 600));
  Main& w = start();
  EXPECT_NE(w.size(), QSize(900, 600));
}

TEST_F(MainStartTest, HeadlessRunShowsNothingAndWritesNothing) {
  Main::Options options;
  options.headless = true;
  options.quit_after_cli = true;
  options.args = {"--size"};
  // The command line is handled during start(), so the window has already exited when it returns.
  Main& w = start(options);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.has_exited());
  EXPECT_FALSE(QFileInfo::exists(Global::CONFIG_PATH()));
  EXPECT_TRUE(Global::instance().projects.isEmpty());
}

TEST_F(MainStartTest, FailedExportGivesANonZeroStatus) {
  // Every PNG export reports failure, which has to reach the exit status as 1.
  file_formats_test::Exporter failing({Export::PNG}, [](const ExportJob&) { return false; });
  Main::Options options;
  options.headless = true;
  options.quit_after_cli = true;
  options.args = {"--export"};
  Main& w = start(options);
  EXPECT_TRUE(w.has_exited());
  EXPECT_EQ(w.exit_status(), 1);
  // The quit stays with this test: later nested loops run to their own end.
  window.reset();
  clear_quit_request();
  // While a quit request is pending, exec() returns -1 at once and does not run the timer. Getting
  // 5 shows that the request is gone.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop] { loop.exit(5); });
  EXPECT_EQ(loop.exec(), 5);
}

TEST_F(MainStartTest, UnknownOptionQuitsEvenWithoutQuit) {
  Main::Options options;
  options.headless = true;
  // quit_after_cli stays off here, so the exit comes from the unknown option itself. It still
  // counts as a normal end with status 0.
  options.args = {"--sise"};
  Main& w = start(options);
  EXPECT_TRUE(w.has_exited());
  EXPECT_EQ(w.exit_status(), 0);
}

TEST_F(MainStartTest, LastProjectNamedOnTheCommandLineOpensOnce) {
  // The file is empty but must exist, since a missing last project brings up an error instead. The
  // test reader records the path and leaves the content alone.
  QFile file(data_dir.filePath("last.kvl"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  Global::instance().config_cache.set_value("data", "last_project_path", file.fileName());
  Global::instance().config_cache.set_value("preferences", "open_last_project", true);
  QStringList opened;
  file_formats_test::Reader reader({"kvl"}, [&](const ReadRequest& r) {
    opened.append(r.path);
    return ReadResult::done();
  });
  Main::Options options;
  // The same path is now both the remembered project and a command line argument; the list must
  // hold it once.
  options.args = {file.fileName()};
  start(options);
  EXPECT_EQ(opened, QStringList{file.fileName()});
}

class MainQuitTest : public MainFixture {
 protected:
  // The base set-up comes first, then the writer takes over saving kvl files. Its callback reads
  // write_succeeds at the moment of each write, so a test can change the outcome at any time
  // before saving. It also checks that no write goes to the backup folder.
  void SetUp() override {
    MainFixture::SetUp();
    writer = std::make_unique<file_formats_test::Writer>(
        QStringList{"kvl"}, [this](Project& project, const QString& path, QString* error) {
          writes.append({path, &project});
          EXPECT_FALSE(path.startsWith(OpenSave::instance().backups_directory()));
          if (!write_succeeds) *error = "File failed to save. Error code 1 (test)";
          return write_succeeds;
        });
  }
  // A failed ASSERT leaves this helper but not the test that called it. drain() afterwards lets
  // the reaction to the click finish before the test looks at the result.
  static void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    drain();
  }
  // Emits the dialog's signal directly, as if the user had picked the path. The signal alone does
  // not close the dialog, so it is hidden by hand.
  void choose_save_file(const QString& path) {
    ASSERT_TRUE(window->save_sprite_dialog->isVisible());
    emit window->save_sprite_dialog->fileSelected(path);
    window->save_sprite_dialog->hide();
    drain();
  }
  void cancel_save_dialog() {
    ASSERT_TRUE(window->save_sprite_dialog->isVisible());
    window->save_sprite_dialog->reject();
    drain();
  }
  QAbstractButton* save_button() const { return window->quit_and_save_dialog->button(QMessageBox::Save); }
  QAbstractButton* cancel_button() const { return window->quit_and_save_dialog->button(QMessageBox::Cancel); }

  // Path and project of each write, in order. The project may be gone after the quit, so the
  // pointer serves for comparison and must not be followed.
  QList<QPair<QString, Project*>> writes;
  bool write_succeeds = true;
  // Declared last and therefore destroyed first, while the members its callback uses still exist.
  std::unique_ptr<file_formats_test::Writer> writer;
};

TEST_F(MainQuitTest, NormalQuitWritesWindowViewMenuAndFileDialogKeys) {
  Main& w = start();
  Global& g = Global::instance();
  // Both values are changed in memory only; finding them in the saved configuration proves that
  // the quit wrote them.
  g.draw_grid = true;
  g.file_dialog_favourite_paths = {data_dir.path()};
  // The heartbeat's marker of this run.
  QFile marker(Global::RUNNING_FILE_PATH());
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\n");
  marker.close();
  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.has_exited());
  EXPECT_FALSE(w.isVisible());
  const ConfigFile cfg = saved_config();
  for (const char* key : {"layout", "screen", "maximized", "position", "size"}) {
    EXPECT_TRUE(cfg.has_section_key("window", key)) << key;
  }
  EXPECT_EQ(cfg.get_value("window", "layout").toInt(), 0);
  // The section holds one key per view menu setting, so adding or removing a setting changes this
  // number.
  EXPECT_EQ(cfg.get_section_keys("view_menu").size(), 11);
  EXPECT_TRUE(cfg.get_value("view_menu", "show_rulers").toBool());
  EXPECT_TRUE(cfg.has_section_key("FileDialog", "favourite_paths"));
  EXPECT_TRUE(cfg.get_value("view_menu", "draw_grid").toBool());
  EXPECT_EQ(cfg.get_value("FileDialog", "favourite_paths").toList(), QVariantList{data_dir.path()});
  EXPECT_TRUE(cfg.has_section_key("FileDialog", "recent_paths"));
  EXPECT_TRUE(Global::instance().projects.isEmpty());
  // A normal quit removes the marker, or the next start would take this run for an abnormal end.
  EXPECT_FALSE(QFile::exists(Global::RUNNING_FILE_PATH()));
}

TEST_F(MainQuitTest, QuitConfirmationAsksFirst) {
  Global::instance().config_cache.set_value("preferences", "quit_confirmation", true);
  Main& w = start();
  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.quit_dialog->isVisible());
  // Cancel must leave nothing half done: the second request asks again and can still be accepted.
  click(w.quit_dialog->button(QMessageBox::Cancel));
  EXPECT_FALSE(w.is_quitting());
  w.show_quit_dialog();
  drain();
  click(w.quit_dialog->button(QMessageBox::Ok));
  EXPECT_TRUE(w.has_exited());
}

TEST_F(MainQuitTest, OneUnsavedProjectSavedThenQuits) {
  Main& w = start();
  Global::instance().current_project()->set_has_changed(true);
  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.quit_and_save_dialog->isVisible());
  EXPECT_EQ(w.quit_and_save_dialog->text(),
            "Project untitled has unsaved progress. How do you wish to proceed?");
  // The window is dimmed to half brightness while the question is open.
  EXPECT_EQ(w.modulate(), Color(0.5f, 0.5f, 0.5f, 1.0f));
  click(save_button());
  // The project has no file yet, so Save opens the save dialog and the quit waits for it.
  // Meanwhile the flag remembers why the save was started, and the project's tab is disabled.
  EXPECT_TRUE(w.is_quitting_on_save);
  EXPECT_FALSE(w.tabs->isTabEnabled(0));
  choose_save_file(data_dir.filePath("one.kvl"));
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(writes[0].first, data_dir.filePath("one.kvl"));
  EXPECT_TRUE(w.has_exited());
}

TEST_F(MainQuitTest, CancelLeavesTheProgramRunning) {
  Main& w = start();
  Global::instance().current_project()->set_has_changed(true);
  w.show_quit_dialog();
  drain();
  click(cancel_button());
  EXPECT_FALSE(w.is_quitting());
  EXPECT_FALSE(w.quit_and_save_dialog->isVisible());
  EXPECT_EQ(Global::instance().projects.size(), 1);
}

TEST_F(MainQuitTest, FailedSaveStopsTheQuit) {
  write_succeeds = false;
  Main& w = start();
  Project* p = Global::instance().current_project();
  p->set_has_changed(true);
  w.show_quit_dialog();
  drain();
  click(save_button());
  choose_save_file(data_dir.filePath("fails.kvl"));
  // A failed write must clear both flags. Otherwise a later, ordinary save would carry on with the
  // abandoned quit. The project stays open and keeps its unsaved mark, so nothing is lost.
  EXPECT_FALSE(w.is_quitting());
  EXPECT_FALSE(w.is_quitting_on_save);
  EXPECT_TRUE(p->has_changed());
  EXPECT_EQ(Global::instance().projects.size(), 1);
  EXPECT_TRUE(w.error_dialog->isVisible());
  EXPECT_TRUE(w.error_dialog->text().startsWith("File failed to save."));
}

TEST_F(MainQuitTest, TwoUnsavedProjects) {
  Main& w = start();
  Project* first = Global::instance().current_project();
  first->set_has_changed(true);
  add_project("second", true);
  w.tabs->sync_with_projects();

  // Exit without saving the first asks about the second by name; cancelling its save dialog keeps both.
  w.show_quit_dialog();
  drain();
  click(w.exit_without_saving_button);
  ASSERT_TRUE(w.quit_and_save_dialog->isVisible());
  EXPECT_EQ(w.quit_and_save_dialog->text(),
            "Project second has unsaved progress. How do you wish to proceed?");
  click(save_button());
  cancel_save_dialog();
  EXPECT_FALSE(w.is_quitting());
  EXPECT_FALSE(w.is_quitting_on_save);
  EXPECT_EQ(Global::instance().projects.size(), 2);
  // The tab was disabled for the save and must be usable again after the cancel.
  EXPECT_TRUE(w.tabs->isTabEnabled(1));

  // Saving the first and leaving the second unsaved quits; only the first was written.
  w.show_quit_dialog();
  drain();
  click(save_button());
  choose_save_file(data_dir.filePath("first.kvl"));
  ASSERT_FALSE(w.is_quitting());
  ASSERT_TRUE(w.quit_and_save_dialog->isVisible());
  EXPECT_EQ(w.quit_and_save_dialog->text(),
            "Project second has unsaved progress. How do you wish to proceed?");
  click(w.exit_without_saving_button);
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(writes[0].second, first);
  EXPECT_TRUE(w.has_exited());
}

TEST_F(MainQuitTest, CloseRequestStartsTheQuitSequence) {
  Main& w = start();
  Global::instance().current_project()->set_has_changed(true);
  // The close event is refused while there is something to ask, so the window stays visible behind
  // the question.
  w.close();
  drain();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.quit_and_save_dialog->isVisible());
}

class MainDropTest : public MainFixture {};

TEST_F(MainDropTest, FilesOpenAndWebAddressesAskWithTheLastOneKept) {
  QStringList opened;
  file_formats_test::Reader reader({"png"}, [&](const ReadRequest& r) {
    opened.append(r.path);
    return ReadResult::done();
  });
  Main& w = start();
  QFile file(data_dir.filePath("pic.png"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The local file is opened at once. The two addresses share one field and one question, so the
  // second replaces the first.
  w._on_files_dropped({file.fileName(), "https://example.invalid/a.png", "https://example.invalid/b.png"});
  EXPECT_EQ(opened, QStringList{file.fileName()});
  EXPECT_TRUE(w.download_confirmation->isVisible());
  EXPECT_EQ(w.download_confirmation->text(),
            "Do you want to download the image from https://example.invalid/b.png?");
  EXPECT_EQ(w.url_to_download, "https://example.invalid/b.png");
}

TEST_F(MainDropTest, OnlyHttpAddressesAreDownloaded) {
  Main& w = start();
  for (const char* address : {"file:///etc/passwd", "ftp://example.invalid/a.png", "not an address"}) {
    w.url_to_download = address;
    // The address is checked when the download is confirmed, whatever way it got into the field.
    w._on_download_image_confirmation_dialog_confirmed();
    drain();
    EXPECT_TRUE(w.error_dialog->isVisible()) << address;
    EXPECT_EQ(w.error_dialog->text(), "Only http and https addresses can be downloaded.");
    // Closes the dialog so that the visibility check of the next address cannot pass on an old
    // message.
    w.error_dialog->done(0);
  }
}

}  // namespace

namespace {

class MainInputTest : public main_test::MainFixture {};

TEST_F(MainInputTest, LayerToggleFlipsEachLayerOnce) {
  start();
  auto p = model_test::make_project(2, "pp");
  Global::instance().projects = {p};
  Global::instance().set_current_project_index(0);
  // Two cels of layer 1 and one of layer 0.
  p->selected_cels = {QPoint(0, 1), QPoint(1, 1), QPoint(0, 0)};
  window->toggle_selected_layers(false);
  EXPECT_FALSE(p->layers[1]->visible());
  EXPECT_FALSE(p->layers[0]->visible());
  // With true the same call flips the lock instead of the visibility.
  window->toggle_selected_layers(true);
  EXPECT_TRUE(p->layers[1]->locked());
  EXPECT_TRUE(p->layers[0]->locked());
  // Layer 1 alone is selected now: it becomes visible again while layer 0 stays hidden.
  p->selected_cels = {QPoint(1, 1)};
  window->toggle_selected_layers(false);
  EXPECT_TRUE(p->layers[1]->visible());
  EXPECT_FALSE(p->layers[0]->visible());
}

TEST_F(MainInputTest, EnterLeavesALineEditAndKeysReachTheCanvasWhileTyping) {
  Main& w = start();
  auto* field = new QLineEdit(w.centralWidget());
  field->show();
  w.activateWindow();
  field->setFocus();
  // Focus arrives through the event loop, so the test polls for up to two seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(field->hasFocus());

  struct KeySpy : QObject {
    int keys = 0;
    // Counts key presses and returns false, which lets every event continue to the canvas.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++keys;
      return false;
    }
  } spy;
  QWidget* canvas = w.ui->main_viewport->viewport();
  canvas->installEventFilter(&spy);
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_EQ(spy.keys, 0);
  // While text is written on the canvas, a key typed in the field must reach the viewport too;
  // before the flag was set the same key did not.
  w.is_writing_text = true;
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_EQ(spy.keys, 1);
  canvas->removeEventFilter(&spy);
}

TEST_F(MainInputTest, OpenedFilesWaitAFrameAndForceTheImportDialog) {
  QList<QPair<QString, bool>> opened;
  file_formats_test::Reader reader({"png"}, [&](const ReadRequest& r) {
    opened.append({r.path, r.force_import_dialog_on_images});
    return ReadResult::done();
  });
  Main& w = start();
  w._on_OpenSprite_files_selected({data_dir.filePath("a.png"), "/elsewhere/b.png"});
  // Nothing is read within the call itself; the files follow once the event loop has run.
  EXPECT_TRUE(opened.isEmpty());
  drain();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[0].second);
  // The save dialog takes its folder from the first of the selected files, not from the last.
  EXPECT_EQ(QDir(w.save_sprite_dialog->directory()).absolutePath(), QDir(data_dir.path()).absolutePath());
}

TEST_F(MainInputTest, MissingLastProjectShowsTheError) {
  Main& w = start();
  // Set after the start, so the error can come only from the explicit call below.
  Global::instance().config_cache.set_value("data", "last_project_path", data_dir.filePath("gone.kvl"));
  w.load_last_project();
  drain();
  EXPECT_TRUE(w.error_dialog->isVisible());
  EXPECT_EQ(w.error_dialog->text(), "Cannot find project file.");
}

}  // namespace

namespace {

class MainLinkTest : public main_test::MainFixture {};

TEST_F(MainLinkTest, LaunchLinksOpenFilesAndIgnoreTheRest) {
  QStringList opened;
  file_formats_test::Reader reader({"kvl", "png"}, [&](const ReadRequest& r) {
    opened.append(r.path);
    return ReadResult::done();
  });
  Main& w = start();
  // A file link reaches the reader as a plain local path, and links of other kinds leave no entry.
  w._on_launch_link("file:///tmp/a.kvl");
  w._on_launch_link("https://example.invalid/x");
  w._on_launch_link("content://nothing");  // the desktop receiver resolves nothing
  // The last link goes through the signal instead of the slot, which also proves that the window
  // is connected to the receiver.
  emit LaunchLinks::instance().link_received("file:///tmp/b.png");
  EXPECT_EQ(opened, (QStringList{"/tmp/a.kvl", "/tmp/b.png"}));
}

}  // namespace
