/*
 * Tests the recorder panel from the start button to the PNG files and the encoder runs. A
 * recording starts when the button is checked and ends when it is released, the project closes, a
 * write fails, the target vanishes or disk space runs out. FakeSource replaces the screens, the
 * pointer and the disk, and a fixed clock makes folder names predictable. Encoder tests put a
 * small shell script at ffmpeg_path and read what it logged.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/ImageExtended.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/Recorder/RecorderPanel.h"

namespace {

// Two screens and one window; the pointer and the free space are what the test says.
class FakeSource : public RecorderSource {
 public:
  // Built anew on each call, so closing the window shortens the list and its old index no longer
  // fits.
  QList<Target> targets(const QWidget*) const override {
    QList<Target> list{{"Screen 0", 0, false}, {"Screen 1", 1, false}};
    if (window_open) list.append({"Window 2", 77, true});
    return list;
  }
  std::pair<QImage, QPoint> get_base_region(int index, const QList<Target>& targets,
                                            const QWidget*) const override {
    // An empty pair means there is nothing to capture, as for an index outside the list.
    if (index < 0 || index >= targets.size()) return {};
    const Target& t = targets[index];
    // A list taken while the window was open still names it afterwards, so the id is checked as
    // well as the index.
    if (t.is_window && !window_open && t.id >= 2) return {};
    // Window and screen differ in size and colour, so a capture from the wrong kind of target can
    // be told apart.
    QImage image(t.is_window ? QSize(40, 30) : QSize(80, 60), QImage::Format_RGBA8888);
    image.fill(t.is_window ? Qt::blue : Qt::green);
    return {image, QPoint(0, 0)};
  }
  QPoint pointer_position() const override { return pointer; }
  qint64 free_bytes(const QString&) const override { return free; }

  bool window_open = true;
  QPoint pointer;
  // 1 TiB, far above the limit, so disk space matters only in the test that lowers it.
  qint64 free = qint64(1) << 40;
};

// Gives each test a temporary home, an empty configuration, a shown panel and one 16 x 16 project
// named "untitled". The configuration is emptied before the panel is built, so no test inherits
// settings that another one saved.
class RecorderPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    ASSERT_TRUE(home.isValid());
    kavlen_test::set_data_folders(home.path(), {home.path()});
    Global::instance().config_cache = ConfigFile();
    Global::instance().ffmpeg_path.clear();
    source = std::make_shared<FakeSource>();
    panel = std::make_unique<RecorderPanel>(nullptr, source);
    // Folder names contain the time, so a fixed 9:05:03 makes them exact: "untitled9_5_3", without
    // padding zeros.
    panel->now = [] { return QTime(9, 5, 3); };
    connect_errors();
    panel->resize(300, 100);
    panel->show();
    // Opened after the panel exists, so the panel has to notice the change of project.
    project = open(QSize(16, 16), "untitled");
  }
  void TearDown() override {
    // The panel goes first, while the projects and global state it works with are still in place.
    panel.reset();
    model_test::reset_global();
  }
  void connect_errors() {
    QObject::connect(panel.get(), &RecorderPanel::error_reported,
                     [this](const QString& e) { errors.append(e); });
  }
  // Adds a project and makes it the current one, so a second call moves the panel away from the
  // first project.
  std::shared_ptr<Project> open(QSize size, const QString& name) {
    auto p = model_test::make_project(1, "p", size);
    p->set_name(name);
    Global& g = Global::instance();
    g.projects.append(p);
    g.set_current_project_index(int(g.projects.size()) - 1);
    return p;
  }
  // One undoable change: the history's version moves.
  static void edit(Project& p) {
    // The step does nothing in either direction. The project's content stays the same, but the
    // commit counts as a change for the recorder.
    PropertyEdit e(p, "Change", Project::PROJECT_PROPERTIES);
    e.add_step([] {}, [] {});
    e.commit();
  }
  // Checking the button is what starts a recording; with no delay set it must be registered by the
  // time setChecked returns.
  void start() {
    panel->start_button->setChecked(true);
    ASSERT_TRUE(panel->recorded_projects.contains(project.get()));
  }
  // Only for a project that is being recorded. Stopping removes the entry, so tests copy
  // save_directory before they release the button.
  RecorderPanel::Recorder& recorder(Project* p = nullptr) {
    return *panel->recorded_projects.value(p ? p : project.get());
  }
  // Sorted by name, so lists with fewer than ten snapshots come out in the order of capture.
  static QStringList pngs(const QString& dir) {
    return QDir(dir).entryList({"*.png"}, QDir::Files, QDir::Name);
  }

  QTemporaryDir home;
  std::shared_ptr<FakeSource> source;
  std::unique_ptr<RecorderPanel> panel;
  std::shared_ptr<Project> project;
  QStringList errors;
};

// The folder and the file name contain percent signs on purpose. In the image pattern a literal
// percent sign must be doubled, or it would be read as a number format; the palette and the output
// are plain names and keep it single. The "file:" prefix stops the path from being taken for
// another protocol.
TEST(RecorderGifArguments, ExactArgumentListsAndFrameRates) {
  const QString dir = QStringLiteral("/tmp/rec/x%d");
  // An end of -1 means up to the last snapshot. By duration, 37 frames in 20 seconds give a rate
  // of 37 / 20 = 1.85; by rate, the given value is used and the count is end - start, as in 12 - 5
  // = 7. In the last case the end of 50 is cut to 8, leaving 8 - 2 = 6.
  struct Case {
    int saved, start, end, by;
    double fps, duration;
    int want_count;
    QString want_rate;
  } cases[] = {
      {37, 0, -1, RecorderPanel::DURATION_DETERMINES_FPS, 10.0, 20.0, 37, "1.85"},
      {37, 5, 12, RecorderPanel::FPS_DETERMINES_DURATION, 10.0, 20.0, 7, "10.0"},
      // An end past the last snapshot stops at the last one.
      {8, 2, 50, RecorderPanel::FPS_DETERMINES_DURATION, 12.5, 20.0, 6, "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_count);
    const auto runs =
        RecorderPanel::gif_arguments(dir, "50%", c.saved, c.start, c.end, c.by, c.fps, c.duration);
    ASSERT_TRUE(runs);
    const QString start = QString::number(c.start), count = QString::number(c.want_count);
    const QString pattern = "file:/tmp/rec/x%%d/50%%_%d.png", palette = "file:/tmp/rec/x%d/palette.png";
    EXPECT_EQ(runs->palette, QStringList({"-y", "-start_number", start, "-i", pattern, "-frames:v", count,
                                          "-filter_complex", "[0:v] palettegen", "-update", "1", palette}));
    EXPECT_EQ(runs->gif,
              QStringList({"-y", "-framerate", c.want_rate, "-start_number", start, "-i", pattern, "-f",
                           "image2", "-pattern_type", "none", "-i", palette, "-filter_complex", "paletteuse",
                           "-frames:v", count, "file:/tmp/rec/x%d/50%.gif"}));
  }
  // Fewer than one frame runs no encoder.
  EXPECT_FALSE(RecorderPanel::gif_arguments(dir, "a", 0, 0, -1, 0, 10, 20));
  EXPECT_FALSE(RecorderPanel::gif_arguments(dir, "a", 9, 5, 5, 0, 10, 20));
  EXPECT_FALSE(RecorderPanel::gif_arguments(dir, "a", 3, 4, -1, 0, 10, 20));
}

// Five edits, an undo and a redo are seven changes. With an interval of 3, changes 1, 4 and 7 are
// captured, so the first change gives an image at once instead of the third.
TEST_F(RecorderPanelTest, ActionsEveryThirdChangeWithUndoAndRedoCounted) {
  panel->action_interval = 3;
  start();
  for (int i = 0; i < 5; ++i) edit(*project);
  project->undo_redo->undo();
  project->undo_redo->redo();
  const QString dir = recorder().save_directory;
  EXPECT_EQ(QFileInfo(dir).fileName(), "untitled9_5_3");
  // Stopping returns only when the pending images are written, so the folder can be listed
  // straight away.
  panel->start_button->setChecked(false);
  EXPECT_TRUE(panel->recorded_projects.isEmpty());
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png", "untitled_1.png", "untitled_2.png"}));
  EXPECT_TRUE(panel->captured_label->isHidden());
  EXPECT_EQ(panel->icon_name(), "start.png");
}

TEST_F(RecorderPanelTest, CanvasSnapshotsKeepTheStartSizeAndTheWholeFactor) {
  // The label shows the exact percentage, while a canvas snapshot is enlarged only by whole
  // factors and not shrunk. For a side of 16, 250% reads 40 but is saved with factor 2 as 32, and
  // 50% reads 8 but stays 16.
  struct Case {
    int percent;
    QSize want;
    QString label;
  } cases[] = {{250, {32, 32}, "(40×40)"}, {50, {16, 16}, "(8×8)"}, {100, {16, 16}, "(16×16)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    panel->scale_percent = c.percent;
    // Setting the field alone does not refresh the options dialog, so the label is read after this
    // call.
    panel->update_config();
    bool found = false;
    for (QLabel* l : panel->options_dialog->findChildren<QLabel*>()) found |= l->text() == c.label;
    EXPECT_TRUE(found) << c.label.toStdString();
    start();
    edit(*project);
    project->set_size(QSize(8, 8));  // a resize during the recording changes nothing
    edit(*project);
    const QString dir = recorder().save_directory;
    panel->start_button->setChecked(false);
    for (const QString& f : pngs(dir))
      EXPECT_EQ(QImageReader(QDir(dir).filePath(f)).size(), c.want) << f.toStdString();
    // Each case gets a folder of its own, although the clock stands still, so only its two edits
    // are counted.
    EXPECT_EQ(pngs(dir).size(), 2);
    // The next case's label and snapshot size are computed from 16 x 16 again.
    project->set_size(QSize(16, 16));
  }
}

// At 300% a width of 6000 would become 18000, so the factor drops to 2 and gives 12000. For 10000
// even a factor of 2 is too much, and the image keeps its size.
TEST_F(RecorderPanelTest, SidesStayWithinTheLimit) {
  QImage wide(6000, 1, QImage::Format_RGBA8888);
  wide.fill(Qt::red);
  EXPECT_EQ(RecorderPanel::fit_snapshot(wide, wide.size(), true, 300).size(), QSize(12000, 2));
  QImage wider(10000, 1, QImage::Format_RGBA8888);
  wider.fill(Qt::red);
  EXPECT_EQ(RecorderPanel::fit_snapshot(wider, wider.size(), true, 300).size(), QSize(10000, 1));
}

TEST_F(RecorderPanelTest, ARenameMidRecordingKeepsTheFileNames) {
  start();
  edit(*project);
  // The file prefix is fixed when the recording starts; otherwise the numbered series would break
  // in two and the encoder's single pattern would miss part of it.
  project->set_name("renamed");
  edit(*project);
  const QString dir = recorder().save_directory;
  panel->start_button->setChecked(false);
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png", "untitled_1.png"}));
}

TEST_F(RecorderPanelTest, FoldersAreNeverSharedAndNamesAreSafe) {
  // Takes the name that the fixed clock will produce. Each later start must then choose the next
  // free number, _2 and then _3, rather than write into an existing folder.
  QDir(panel->chosen_dir()).mkpath("untitled9_5_3");
  start();
  EXPECT_EQ(QFileInfo(recorder().save_directory).fileName(), "untitled9_5_3_2");
  panel->start_button->setChecked(false);
  start();
  EXPECT_EQ(QFileInfo(recorder().save_directory).fileName(), "untitled9_5_3_3");
  panel->start_button->setChecked(false);
  // A project name with path parts must not move the folder out of the chosen directory, which the
  // comparison of the parent folder checks.
  project->set_name("../up/..");
  start();
  const QString dir = recorder().save_directory;
  EXPECT_EQ(QFileInfo(dir).dir().absolutePath(), QDir(panel->chosen_dir()).absolutePath());
  edit(*project);
  panel->start_button->setChecked(false);
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png"}));
}

// The button is released during the one second delay. The wait of 1.3 seconds runs past the moment
// the recording would have begun, and not even a folder may exist then.
TEST_F(RecorderPanelTest, ReleasingStartDuringTheDelayCancelsTheStart) {
  panel->start_after_delay_seconds = 1;
  panel->start_button->setChecked(true);
  EXPECT_FALSE(panel->captured_label->isHidden());
  EXPECT_EQ(panel->captured_label->text(), "Initializing");
  panel->start_button->setChecked(false);
  QTest::qWait(1300);
  EXPECT_TRUE(panel->recorded_projects.isEmpty());
  EXPECT_TRUE(panel->captured_label->isHidden());
  EXPECT_TRUE(QDir(panel->chosen_dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  // Without a release the delay ends in a recording.
  panel->start_button->setChecked(true);
  QTest::qWait(1300);
  EXPECT_TRUE(panel->recorded_projects.contains(project.get()));
  EXPECT_EQ(panel->icon_name(), "stop.png");
}

TEST_F(RecorderPanelTest, AFailedWriteIsReportedOnceAndEndsTheRecording) {
  start();
  edit(*project);
  const QString dir = recorder().save_directory;
  // Image 0 has to be on disk before the folder goes. A write still pending could fail itself, and
  // the message would then name untitled_0 instead of untitled_1.
  recorder().writer.wait_all();
  // The folder cannot take files any more (a plain file stands in its place: the tests run as
  // root, for whom permissions do not hold).
  ASSERT_TRUE(QDir(dir).removeRecursively());
  QFile blocker(dir);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Several writes fail here, but one message is expected, and it names the first file that could
  // not be written.
  for (int i = 0; i < 6; ++i) edit(*project);
  QTRY_VERIFY_WITH_TIMEOUT(panel->recorded_projects.isEmpty(), 5000);
  // Leaves time for a second message, which would otherwise arrive after the count was checked.
  QTest::qWait(50);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains(dir + "/untitled_1.png")) << errors[0].toStdString();
  EXPECT_TRUE(panel->captured_label->isHidden());
}

// The script answers -version with success and logs nothing for it. Any other run appends two
// lines, the number of PNG files and its arguments, so the palette run and the GIF run make four
// lines together.
TEST_F(RecorderPanelTest, StopRightAfterABurstWaitsForEveryImageAndTheGif) {
  // A stand-in encoder that notes its arguments and how many snapshots were on disk.
  const QString log = home.filePath("log.txt");
  const QString script = home.filePath("fake-ffmpeg.sh");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\nls \"$REC_DIR\" | grep -c png >> \"$REC_LOG\"\n"
      "echo \"$@\" >> \"$REC_LOG\"\nexit 0\n");
  // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file that
  // is open for writing.
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  Global::instance().ffmpeg_path = script;
  panel->should_export_gif = true;
  start();
  // The folder is known only after the start. The encoder process inherits the environment, so
  // this must come before the stop that launches it.
  qputenv("REC_DIR", recorder().save_directory.toUtf8());
  qputenv("REC_LOG", log.toUtf8());
  for (int i = 0; i < 12; ++i) edit(*project);
  panel->start_button->setChecked(false);
  QFile in(log);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  // All 12 images were on disk when the palette run began, so stopping waited for the writer
  // first.
  EXPECT_EQ(lines[0], "12");
  EXPECT_TRUE(lines[1].contains("-frames:v 12"));
  // The count stands right before the output file, where it limits the GIF's frames and not an
  // input.
  EXPECT_TRUE(lines[3].contains("-frames:v 12 file:"));
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RecorderPanelTest, ClosingTheProjectEndsItsRecordingWithTheGif) {
  const QString log = home.filePath("closed.txt");
  const QString script = home.filePath("note-args.sh");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n[ \"$1\" = -version ] && exit 0\necho run >> \"$REC_LOG\"\nexit 0\n");
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  Global::instance().ffmpeg_path = script;
  qputenv("REC_LOG", log.toUtf8());
  panel->should_export_gif = true;
  start();
  edit(*project);
  const QString dir = recorder().save_directory;
  // Removing the project must do all that a stop does before it returns: write the image, then run
  // the encoder twice, once for the palette and once for the GIF.
  project->remove();
  EXPECT_TRUE(panel->recorded_projects.isEmpty());
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png"}));
  QFile in(log);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), QByteArray("run\nrun\n"));
}

// The script passes the -version check, so the encoder counts as present, and then fails when it
// is given work. The export must report that once.
TEST_F(RecorderPanelTest, OnlyExitCodeZeroIsASuccess) {
  const QString script = home.filePath("exit1.sh");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n[ \"$1\" = -version ] && exit 0\nexit 1\n");
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  Global::instance().ffmpeg_path = script;
  panel->should_export_gif = true;
  start();
  edit(*project);
  panel->start_button->setChecked(false);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Video failed to export."));
}

// Configuration values may have the wrong type or lie out of range. A wrong type or NaN leaves the
// default in place, while a number out of range moves to the nearest limit: the area (-5, -5,
// 100000, 0) becomes (0, 0, 16384, 1).
TEST_F(RecorderPanelTest, HostileSettingsAreCheckedAndClamped) {
  struct Case {
    QVariantMap config;
    std::function<bool(const RecorderPanel&)> holds;
    const char* what;
  } cases[] = {
      {{{"capture_method", "2"}}, [](auto& p) { return p.capture_method == 0; }, "a text is not a number"},
      {{{"capture_method", 7}}, [](auto& p) { return p.capture_method == 2; }, "enum clamped"},
      {{{"action_interval", 0}}, [](auto& p) { return p.action_interval == 1; }, "at least one action"},
      {{{"mouse_displacement", -40}},
       [](auto& p) { return p.mouse_displacement == 1; },
       "at least one pixel"},
      {{{"seconds_interval", 0.0}}, [](auto& p) { return p.seconds_interval == 0.1; }, "at least 0.1 s"},
      {{{"seconds_interval", std::nan("")}},
       [](auto& p) { return p.seconds_interval == 1.0; },
       "NaN ignored"},
      {{{"record_area", QRect(-5, -5, 100000, 0)}},
       [](auto& p) { return p.record_area == QRect(0, 0, 16384, 1); },
       "area clamped"},
      {{{"record_area", "Rect2i(0,0,4,4)"}},
       [](auto& p) { return p.record_area.size() == p.window()->size(); },
       "area of another type"},
      {{{"scaling_enabled", 0}}, [](auto& p) { return p.scaling_enabled; }, "a number is not a boolean"},
      {{{"export_fps", -3.0}, {"export_duretion", 0}},
       [](auto& p) { return p.export_fps > 0 && p.export_duretion > 0; },
       "rates above zero"},
      {{{"scale_percent", 1e12}}, [](auto& p) { return p.scale_percent == 100000; }, "percent clamped"},
      {{{"unknown", 3}, {"start_after_delay_seconds", -9}},
       [](auto& p) { return p.start_after_delay_seconds == 0; },
       "delay not negative"},
  };
  for (const Case& c : cases) {
    // A new panel for each case, so values from one configuration cannot hide a failure in the
    // next.
    RecorderPanel fresh(nullptr, source);
    fresh.set_config(c.config);
    EXPECT_TRUE(c.holds(fresh)) << c.what;
  }
  // The dictionary round-trips through the configuration cache.
  panel->scale_percent = 300;
  panel->capture_method = RecorderPanel::SECONDS;
  // Writes to the cache in Global, from which the panel built next must read the same values
  // without being handed them.
  panel->save_config();
  RecorderPanel reread(nullptr, source);
  EXPECT_EQ(reread.get_config(), panel->get_config());
}

// A recording belongs to its project and survives a switch to another one. The button and the
// label show the current project's state, and changes are captured only while the recorded project
// is current.
TEST_F(RecorderPanelTest, TwoProjectsKeepTheirRecordings) {
  start();
  edit(*project);
  auto b = open(QSize(8, 8), "b");
  EXPECT_TRUE(panel->captured_label->isHidden());
  EXPECT_FALSE(panel->start_button->isChecked());
  edit(*project);  // not current: nothing
  edit(*b);        // not recorded
  Global::instance().set_current_project_index(0);
  // The label is updated as images are written, so the test waits for it. It must read 1, because
  // the edit made in the background was not captured.
  QTRY_COMPARE(panel->captured_label->text(), QString("Saved: 1"));
  EXPECT_TRUE(panel->start_button->isChecked());
  edit(*project);
  const QString dir = recorder().save_directory;
  panel->start_button->setChecked(false);
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png", "untitled_1.png"}));
}

TEST_F(RecorderPanelTest, RegionTargetsAndAVanishedWindow) {
  panel->record_type = RecorderPanel::REGION;
  panel->repopulate_screen_options();
  QStringList names;
  for (const auto& t : panel->targets()) names.append(t.text);
  EXPECT_EQ(names, QStringList({"Screen 0", "Screen 1", "Window 2"}));
  // Index 2 is the window in the list above. The area of 20 x 10 fits inside its 40 x 30 image,
  // and the saved size at the end shows that it was cut out.
  panel->target_window_idx = 2;
  panel->record_area = QRect(0, 0, 20, 10);
  panel->capture_method = RecorderPanel::MOUSE_MOTION;
  panel->update_config();
  start();
  const QString dir = recorder().save_directory;
  // The first poll always captures; then only a long enough move does.
  QTRY_COMPARE_WITH_TIMEOUT(recorder().frames_captured, 1, 2000);
  // The pointer rests during this time, so further polls must add no frame.
  QTest::qWait(150);
  EXPECT_EQ(recorder().frames_captured, 1);
  source->window_open = false;
  // The move is long enough to trigger a capture, and that capture finds the window gone. The
  // recording must end without saving a second image.
  source->pointer += QPoint(500, 0);
  QTRY_VERIFY_WITH_TIMEOUT(panel->recorded_projects.isEmpty(), 2000);
  EXPECT_EQ(pngs(dir), QStringList({"untitled_0.png"}));
  EXPECT_EQ(QImageReader(QDir(dir).filePath("untitled_0.png")).size(), QSize(20, 10));
}

TEST_F(RecorderPanelTest, LowDiskSpaceEndsTheRecordingWithAMessage) {
  start();
  edit(*project);
  // 100 MiB, under the 512 MiB that the message names. The next change must end the recording at
  // once, without waiting for the event loop.
  source->free = 100 << 20;
  edit(*project);
  EXPECT_TRUE(panel->recorded_projects.isEmpty());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("512 MiB"));
}

// Saves pictures of the panel and its options dialog for a person to look at; the test itself
// checks only that they could be written.
TEST_F(RecorderPanelTest, Screenshots) {
  panel->should_export_gif = true;
  panel->record_type = RecorderPanel::REGION;
  panel->update_config();
  const QString fallback = QDir::temp().filePath("kavlen-screens");
  EXPECT_TRUE(kavlen_test::save_screenshot(panel->grab().toImage(), "recorder_panel", fallback));
  panel->options_dialog->show();
  QTest::qWait(50);
  EXPECT_TRUE(
      kavlen_test::save_screenshot(panel->options_dialog->grab().toImage(), "recorder_options", fallback));
  panel->options_dialog->hide();
}

}  // namespace
