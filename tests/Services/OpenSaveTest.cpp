/*
 * Drives the OpenSave singleton through saving, opening, autosaving, pruning of backup folders and
 * dispatching to file readers. Projects are built in memory, written to a temporary folder and
 * opened again; the checks look at Global's project list, at signals and at the files on disk.
 * SetUp puts preferences and backup folders into a known state and then calls ready(), which
 * prunes old folders and sets up this session's own, so that order matters. Later tests edit the
 * entries of a project archive by hand to see which damage stops an opening and which merely costs
 * some cels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "../Classes/FileFormatsTestUtil.h"
#include "../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/ZipWriter.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/TestPaths.h"

using model_test::make_project;

namespace {

using kavlen_test::read_all;

// Shares the temporary folder and open_only among the tests. OpenSave itself is one object for the
// whole process, so whatever a test leaves in it is still there for the next one unless SetUp or
// TearDown clears it.
class OpenSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    // The pruning test counts on this limit of 20.
    g.max_backed_sessions = 20;
    g.autosave_interval = 1.0;
    g.enable_autosave = true;
    // Folders left by an earlier test would otherwise count towards the limit and be seen as
    // backups found on start-up.
    QDir(OpenSave::instance().backups_directory()).removeRecursively();
    g.config_cache.erase_section_key("data", "recent_projects");
    // Comes last, so that it runs with the preferences above, an empty backup folder and no stored
    // list of recent projects.
    OpenSave::instance().ready();
  }
  void TearDown() override {
    model_test::reset_global();
    // The timer lives as long as the singleton; left running, it could fire during a later test
    // that processes events.
    OpenSave::instance().autosave_timer()->stop();
  }
  // Makes `project` the only open and current project.
  void open_only(const std::shared_ptr<Project>& project) {
    Global& g = Global::instance();
    // The list is replaced before the index is set, so that index 0 refers to the new project.
    g.projects = {project};
    g.set_current_project_index(0);
  }
  QTemporaryDir dir;
};

TEST_F(OpenSaveTest, UserSaveUpdatesTheProjectAndAFailedOneLeavesItChanged) {
  auto project = make_project(1, "p", QSize(4, 4));
  open_only(project);
  project->set_has_changed(true);
  OpenSave& os = OpenSave::instance();
  QSignalSpy saved(&os, &OpenSave::project_saved);
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  const QString path = dir.filePath("my%20art.kvl");
  ASSERT_TRUE(os.save_kvl_file(path, false));
  // The project name is the decoded file name without its extension, while save_path keeps the
  // path exactly as given, "%20" included.
  EXPECT_EQ(project->name(), "my art");
  EXPECT_EQ(project->save_path, path);
  EXPECT_FALSE(project->has_changed());
  EXPECT_EQ(saved.count(), 1);
  EXPECT_EQ(os.recent_projects.last(), path);
  EXPECT_EQ(Global::instance().config_cache.get_value("data", "last_project_path").toString(), path);

  // A decoded file name that becomes the export name cannot point elsewhere.
  project->file_name.clear();
  // "%2F" decodes to a slash, so the name becomes "x/../evil"; what remains as the export name is
  // the last part, "evil".
  ASSERT_TRUE(os.save_kvl_file(dir.filePath("x%2F..%2Fevil.kvl"), false));
  EXPECT_EQ(project->file_name, "evil");
  // Makes `path` the save path again, which the checks after the failed save rely on.
  ASSERT_TRUE(os.save_kvl_file(path, false));

  const QByteArray before = read_all(path);
  project->set_has_changed(true);
  // The folders "no/such" do not exist, so the file cannot be created. The project must keep its
  // changed mark and its old save path, or the user would take unsaved work for saved.
  EXPECT_FALSE(os.save_kvl_file(dir.filePath("no/such/folder.kvl"), false));
  EXPECT_EQ(errors.count(), 1);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(project->save_path, path);
  // Three saves have succeeded so far; the failed one must not add a fourth signal.
  EXPECT_EQ(saved.count(), 3);
  EXPECT_EQ(read_all(path), before);
}

TEST_F(OpenSaveTest, OpenReusesAnEmptyTabAddsOtherwiseAndRefusesDamagedDocuments) {
  auto source = make_project(2, "pp", QSize(3, 3));
  // The point (1, 2) is deliberately not symmetric: if reading swapped x and y, the red pixel
  // would turn up at (2, 1), which is checked below along with the other frame.
  dynamic_cast<PixelCel*>(source->frames[1]->cels[1].get())
      ->image()
      ->set_pixelv_custom(QPoint(1, 2), Color(1, 0, 0, 1));
  const QString path = dir.filePath("walk.kvl");
  // Written by the file writer directly, so OpenSave has neither a save path nor a recent entry
  // for it until it is opened.
  ASSERT_EQ(ProjectFileWriter::write(*source, path, false), ProjectFileWriter::Status::OK);

  Global& g = Global::instance();
  auto empty = make_project(1, "p");
  open_only(empty);
  OpenSave& os = OpenSave::instance();
  os.open_kvl_file(path);
  ASSERT_EQ(g.projects.size(), 1);
  // The same object must still be current: the document is read into the empty project instead of
  // replacing it, so pointers held elsewhere stay valid.
  EXPECT_EQ(g.current_project(), empty.get());
  EXPECT_EQ(empty->name(), "walk");
  EXPECT_EQ(empty->frames.size(), 2);
  // The pixel painted before saving is back, and only there.
  auto* opened_cel = dynamic_cast<PixelCel*>(empty->frames[1]->cels[1].get());
  ASSERT_NE(opened_cel, nullptr);
  EXPECT_EQ(opened_cel->image()->image.pixelColor(1, 2), QColor(255, 0, 0));
  EXPECT_EQ(opened_cel->image()->image.pixelColor(2, 1).alpha(), 0);
  EXPECT_EQ(dynamic_cast<PixelCel*>(empty->frames[0]->cels[1].get())->image()->image.pixelColor(1, 2).alpha(),
            0);
  EXPECT_EQ(empty->save_path, path);
  EXPECT_EQ(os.recent_projects.last(), path);

  // Opened as a backup, the file lands in backup_path and save_path stays empty, so the project
  // does not count as saved under the backup's name.
  os.open_kvl_file(path, true, false);
  ASSERT_EQ(g.projects.size(), 2);
  EXPECT_EQ(g.current_project(), g.projects[1].get());
  EXPECT_EQ(g.current_project()->backup_path, path);
  EXPECT_TRUE(g.current_project()->save_path.isEmpty());

  // A damaged document changes nothing, not even a reusable empty tab.
  QFile bad(dir.filePath("bad.kvl"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The object is cut off after its first member, so parsing fails after some of the content has
  // already been seen.
  bad.write("{\"size_x\": 3,\n");
  bad.close();
  auto fresh = make_project(1, "p");
  open_only(fresh);
  os.open_kvl_file(bad.fileName());
  EXPECT_EQ(g.projects.size(), 1);
  EXPECT_EQ(fresh->name(), "test");
  EXPECT_EQ(fresh->layers.size(), 1);

  // Created after the damaged file was opened, so it counts the error for the absent file alone.
  QSignalSpy errors(&g, &Global::error_popup_requested);
  os.open_kvl_file(dir.filePath("absent.kvl"));
  EXPECT_EQ(errors.count(), 1);
}

TEST_F(OpenSaveTest, AutosaveWritesEveryProjectToItsOwnBackupFile) {
  Global& g = Global::instance();
  auto walk = make_project(1, "p");
  walk->file_name = "walk";
  walk->set_has_changed(true);
  auto run = make_project(1, "p");
  // Taken literally, this name would lead out of the session folder. The check on absolutePath
  // below shows that the backup stays inside.
  run->file_name = "../run";
  g.projects = {walk, run};
  g.set_current_project_index(0);
  OpenSave& os = OpenSave::instance();
  // Calls the timer's slot directly, so the test need not wait for a tick.
  os._on_Autosave_timeout();
  const QStringList files = QDir(os.current_session_backup).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(QFileInfo(walk->backup_path).fileName().startsWith("(walk backup)-"));
  // The suffix is the position in the project list at the time of the first backup.
  EXPECT_TRUE(walk->backup_path.endsWith("-0"));
  EXPECT_EQ(QFileInfo(run->backup_path).absolutePath(), QDir(os.current_session_backup).absolutePath());
  // A backup is no save: the changed mark stays and no save path appears.
  EXPECT_TRUE(walk->has_changed());
  EXPECT_TRUE(walk->save_path.isEmpty());
  // Later ticks overwrite the same files, also after reordering.
  const QString first = walk->backup_path;
  // walk now stands at position 1 but must keep its file ending in "-0"; a name worked out again
  // on each tick would leave two backups of one project.
  g.projects = {run, walk};
  // With the old files gone, finding two afterwards proves that the second tick wrote both, and
  // that it can create the folder again.
  QDir(os.current_session_backup).removeRecursively();
  os._on_Autosave_timeout();
  EXPECT_EQ(walk->backup_path, first);
  EXPECT_EQ(QDir(os.current_session_backup).entryList(QDir::Files).size(), 2);
}

TEST_F(OpenSaveTest, TimerFollowsThePreferences) {
  Global& g = Global::instance();
  QTimer* timer = OpenSave::instance().autosave_timer();
  g.set_autosave_interval(0.5);
  // The interval is given in minutes: 0.5 * 60000 = 30000 milliseconds.
  EXPECT_EQ(timer->interval(), 30000);
  EXPECT_TRUE(timer->isActive());
  EXPECT_FALSE(timer->isSingleShot());
  g.set_enable_autosave(false);
  EXPECT_FALSE(timer->isActive());
  g.set_enable_autosave(true);
  EXPECT_TRUE(timer->isActive());
}

TEST_F(OpenSaveTest, StartUpPrunesBackupFolders) {
  QDir backups(OpenSave::instance().backups_directory());
  backups.removeRecursively();
  for (int i = 0; i < 25; ++i) {
    // Padding to two digits makes text order equal to number order, which the oldest-first pruning
    // and the sorted listing below depend on. The numbers run from 01 to 25 and need not be real
    // days.
    const QString name = QString("2020_01_%1_00_00_00").arg(i + 1, 2, 10, QChar('0'));
    backups.mkpath(name);
    // A file in each folder keeps it from counting as empty. The folder "2019_empty" made
    // afterwards has none and must be gone after start-up.
    QFile f(backups.filePath(name + "/x"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  backups.mkpath("2019_empty");
  OpenSave& os = OpenSave::instance();
  os.ready();
  EXPECT_TRUE(os.had_backups_on_startup);
  QStringList left = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  ASSERT_EQ(left.size(), 20);
  // 25 filled folders and this run's own make 26; a limit of 20 removes the six oldest, 01 to 06,
  // so 07 comes first.
  EXPECT_EQ(left.first(), "2020_01_07_00_00_00");
  EXPECT_EQ(left.last(), QFileInfo(os.current_session_backup).fileName());
  // A new limit applies when it is enforced (the preferences window does on closing), not as
  // the slider moves through smaller values; this run's folder always stays.
  Global::instance().set_max_backed_sessions(3);
  EXPECT_EQ(backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 20);
  os.enforce_backed_sessions_limit();
  left = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  ASSERT_EQ(left.size(), 3);
  // With a limit of 3, folders 24 and 25 remain beside the current session's.
  EXPECT_EQ(left.first(), "2020_01_24_00_00_00");
  EXPECT_EQ(left.last(), QFileInfo(os.current_session_backup).fileName());
}

TEST_F(OpenSaveTest, RecentListKeepsTheLastFive) {
  OpenSave& os = OpenSave::instance();
  os.recent_projects.clear();
  QSignalSpy changed(&os, &OpenSave::recent_projects_changed);
  for (int i = 0; i < 6; ++i) os.save_project_to_recent_list(QString("/p/%1.kvl").arg(i));
  // The newest entry is at the end; the sixth pushes "/p/0.kvl" out at the front.
  EXPECT_EQ(os.recent_projects, (QStringList{"/p/1.kvl", "/p/2.kvl", "/p/3.kvl", "/p/4.kvl", "/p/5.kvl"}));
  os.save_project_to_recent_list("/p/2.kvl");
  // A path already listed moves to the end instead of appearing twice, so nothing else is dropped.
  EXPECT_EQ(os.recent_projects, (QStringList{"/p/1.kvl", "/p/3.kvl", "/p/4.kvl", "/p/5.kvl", "/p/2.kvl"}));
  // This path and the empty one are ignored without a signal, but the backup name in parentheses
  // is accepted. That gives 6 + 1 + 1 = 8 signals.
  os.save_project_to_recent_list("/p/backup-1.kvl");
  os.save_project_to_recent_list("");
  os.save_project_to_recent_list("/p/(walk backup)-1.5-0");
  EXPECT_EQ(os.recent_projects.last(), "/p/(walk backup)-1.5-0");
  EXPECT_EQ(changed.count(), 8);
  EXPECT_EQ(Global::instance().config_cache.get_value("data", "recent_projects").toList().size(), 5);
}

TEST_F(OpenSaveTest, Names) {
  EXPECT_EQ(OpenSave::session_folder_name(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2))),
            "2026_03_07_09_05_02");
  // The time is written with three decimals, so 12.5 becomes 12.500.
  EXPECT_EQ(OpenSave::backup_file_name("untitled", 12.5, 0), "(untitled backup)-12.500-0");
  // Each slash, the backslash and the pair of dots turn into one underscore each, so "/../" gives
  // three.
  EXPECT_EQ(OpenSave::backup_file_name("a/../b\\c", 1, 2), "(a___b_c backup)-1.000-2");
}

// The dispatcher asks the readers of the extension, latest first, and acts on what they answer.
TEST_F(OpenSaveTest, DispatcherActsOnWhatTheReadersAnswer) {
  auto source = make_project(2, "p");
  const QString saved = dir.filePath("walk.kvl");
  ASSERT_EQ(ProjectFileWriter::write(*source, saved, false), ProjectFileWriter::Status::OK);
  QImage picture(3, 2, QImage::Format_RGBA8888);
  picture.fill(Qt::red);
  // Each row fixes what the test's reader answers; an empty error means that no popup may appear.
  struct Case {
    const char* name;
    QString path;
    ReadResult answer;
    int projects;  // open afterwards, from one fresh project
    QString error;
  };
  // Most paths name no existing file, because the test's reader answers without touching the disk.
  // The first row needs a real one, since not_mine() passes it on to the native reader. The
  // Windows path also covers an upper-case extension and backslashes.
  const QList<Case> cases{
      {"passed on to the native reader", saved, ReadResult::not_mine(), 1, ""},
      {"failure shown", dir.filePath("x.kvl"), ReadResult::failed("broken"), 1, "broken"},
      {"silent failure", dir.filePath("x.kvl"), ReadResult::failed(""), 1, ""},
      {"taken, nothing to open", dir.filePath("x.kvl"), ReadResult::done(), 1, ""},
      {"image to the image readers", "C:\\art\\Pic.KVL", ReadResult::of(picture), 1, ""},
      {"no reader", dir.filePath("x.xyz"), ReadResult::not_mine(), 1, "Can't load file 'x.xyz'."},
  };
  for (const Case& c : cases) {
    auto fresh = make_project(1, "p");
    open_only(fresh);
    QStringList asked;
    QList<QImage> images;
    // Registered after the native reader and therefore asked before it. The lists it captures by
    // reference are declared earlier, so they outlive it.
    file_formats_test::Reader reader({"kvl"}, [&](const ReadRequest& r) {
      asked.append(r.path);
      EXPECT_EQ(r.into, fresh) << c.name;
      return c.answer;
    });
    // Takes the picture that the first reader returned and answers with a project of the same
    // size, which must then replace the fresh one.
    file_formats_test::ImageReaderOf image_reader([&](const QString&, const QImage& image) {
      images.append(image);
      return ReadResult::of(make_project(1, "p", image.size()));
    });
    QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
    OpenSave::instance().handle_loading_file(c.path);
    EXPECT_EQ(Global::instance().projects.size(), c.projects) << c.name;
    ASSERT_EQ(errors.count(), c.error.isEmpty() ? 0 : 1) << c.name;
    if (!c.error.isEmpty()) {
      EXPECT_EQ(errors[0][0].toString(), c.error) << c.name;
    }
    // The test's reader is registered for "kvl", so for this extension nothing was asked and the
    // checks below do not apply.
    if (c.path.endsWith(".xyz")) continue;
    // The reader is asked exactly once and gets the path with forward slashes.
    EXPECT_EQ(asked, QStringList{QString(c.path).replace('\\', '/')}) << c.name;
    EXPECT_EQ(images.size(), c.answer.image.isNull() ? 0 : 1) << c.name;
    if (c.path == saved) {
      EXPECT_EQ(fresh->frames.size(), 2);  // the native reader filled the fresh tab
      EXPECT_EQ(fresh->save_path, saved);
    }
    if (c.answer.image.isNull()) {
      EXPECT_EQ(Global::instance().current_project(), fresh.get()) << c.name;
    } else {
      EXPECT_EQ(images[0], picture);
      EXPECT_EQ(Global::instance().current_project()->size(), QSize(3, 2));
    }
  }
  // The readers made inside the loop are gone with their scope, which leaves the native one.
  EXPECT_EQ(FileFormats::instance().readers_for("kvl").size(), 1);
}

}  // namespace

namespace {

using kavlen_test::write_file;

// The archive is complete once commit() has run, so reading comes after it. The file also stays at
// `path`, and some callers want just that and ignore the returned bytes.
QByteArray archive_of(const ProjectFileWriter::Entries& entries, const QString& path) {
  ZipWriter writer(path);
  for (const auto& [name, data] : entries) writer.add_entry(name, data);
  writer.commit();
  return read_all(path);
}

}  // namespace

// Every file that cannot be opened says why in the error dialog, not only on the console, and
// changes no open project.
TEST_F(OpenSaveTest, AFileThatCannotBeOpenedShowsTheReason) {
  auto source = make_project(1, "p", QSize(2, 2));
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*source, false, entries), ProjectFileWriter::Status::OK);
  const QByteArray valid = archive_of(entries, dir.filePath("valid.kvl"));
  auto without_document = entries;
  // The document "data.json" is the first entry, which is why the edits here remove or overwrite
  // position 0.
  without_document.removeFirst();
  auto broken_document = entries;
  broken_document[0].second = "{\"size_x\": 2,";
  auto empty_document = entries;
  empty_document[0].second = "{}";
  // A zip file has its directory at the end, so the first half of one is no readable archive; it
  // is then reported like a legacy document with broken JSON.
  struct Case {
    const char* what;
    QByteArray file;
    const char* reason;
  } cases[] = {
      {"truncated", valid.left(valid.size() / 2), "is no valid JSON"},
      {"no data.json", archive_of(without_document, dir.filePath("a.kvl")), "\"data.json\" cannot be read"},
      {"JSON syntax error", archive_of(broken_document, dir.filePath("b.kvl")), "is no valid JSON"},
      {"no layers", archive_of(empty_document, dir.filePath("c.kvl")), "\"layers\" is missing"},
      {"legacy syntax error", "{\"size_x\": 3,\n", "is no valid JSON"},
  };
  Global& g = Global::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto open = make_project(1, "p");
    open_only(open);
    QSignalSpy errors(&g, &Global::error_popup_requested);
    // The same path is rewritten for each case, so the cases differ in content alone.
    OpenSave::instance().open_kvl_file(write_file(dir.filePath("open.kvl"), c.file));
    // Exactly one popup, and an ASSERT because its text is read from errors[0] next.
    ASSERT_EQ(errors.count(), 1);
    const QString text = errors[0][0].toString();
    EXPECT_TRUE(text.startsWith("File failed to open.")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    EXPECT_EQ(g.projects.size(), 1);
    EXPECT_EQ(open->name(), "test");
  }
}

// Cels whose pixels are damaged open transparent; the user is told which, once, and the
// project stays marked changed so that the loss is not saved unasked.
TEST_F(OpenSaveTest, DamagedCelsAreNamedInOneDialogAndTheProjectStaysChanged) {
  auto source = make_project(2, "pp", QSize(2, 2));
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*source, false, entries), ProjectFileWriter::Status::OK);
  for (auto& e : entries) {
    // Entry names count frames and layers from 1, as the message does. Three bytes cannot hold the
    // four pixels of a 2x2 cel.
    if (e.first == "image_data/frames/1/layer_2" || e.first == "image_data/frames/2/layer_1")
      e.second = QByteArray(3, 'x');
  }
  const QString path = dir.filePath("damaged.kvl");
  archive_of(entries, path);
  Global& g = Global::instance();
  open_only(make_project(1, "p"));
  QSignalSpy errors(&g, &Global::error_popup_requested);
  // With the last argument false the untouched project is not reused, so two projects are open
  // afterwards.
  OpenSave::instance().open_kvl_file(path, false, false);
  ASSERT_EQ(g.projects.size(), 2);
  ASSERT_EQ(errors.count(), 1);
  const QString text = errors[0][0].toString();
  EXPECT_TRUE(text.contains("frame 1, layer 2; frame 2, layer 1")) << text.toStdString();
  EXPECT_TRUE(g.current_project()->has_changed());
  // An intact file opens unchanged and silently.
  ProjectFileWriter::Entries intact;
  // Built again from the source, because the first list now holds the damaged data.
  ASSERT_EQ(ProjectFileWriter::build_entries(*source, false, intact), ProjectFileWriter::Status::OK);
  archive_of(intact, path);
  OpenSave::instance().open_kvl_file(path, false, false);
  // The same spy is still counting, so an unchanged total means that the second opening was
  // silent.
  EXPECT_EQ(errors.count(), 1);
  EXPECT_FALSE(g.current_project()->has_changed());
}
