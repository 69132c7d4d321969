/*
 * Checks command line handling by calling the parser directly in the test process. One fixture
 * covers options: printed lines and exported projects are recorded through hooks, while the
 * settings that options change are read back from the project and the shared Export object. The
 * other covers file arguments, using three temporary folders and callbacks that note what would be
 * opened. Because Export and the output hook are global, the option tests reset them before and
 * after, and again between cases that would influence each other.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Main/CLI.h"
#include "MainTestFixture.h"
#include "Services/Export.h"
#include "Version.h"

namespace {

class CLITest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_test::reset_hub();
    Export::instance().reset_settings();
    QList<int> formats;
    // Registers one recording exporter for all built-in formats. The loop relies on the ids from
    // PNG to WEBM being consecutive.
    for (int f = Export::PNG; f <= Export::WEBM; ++f) formats.append(f);
    exporter = std::make_unique<file_formats_test::Exporter>(formats, [this](const ExportJob& job) {
      // `exported` and `export_result` are reached through `this` when an export runs, so a test
      // can change the result halfway.
      exported.append(job.project);
      return export_result;
    });
    CLI::set_output([this](const QString& line) { printed.append(line); });
  }
  void TearDown() override {
    // The hook captures `this`, so it must be cleared before the fixture dies.
    CLI::set_output(nullptr);
    exporter.reset();
    Export::instance().reset_settings();
    main_test::reset_hub();
  }
  CLI::OptionsResult run(const QStringList& args, Project* project) {
    return CLI::handle_options(args, project);
  }

  QStringList printed;
  // Not owned; the tests compare the pointers with projects they hold themselves.
  QList<Project*> exported;
  bool export_result = true;
  std::unique_ptr<file_formats_test::Exporter> exporter;
};

// The score is twice the number of shared neighbouring character pairs, divided by the pairs of
// both strings together. Equal strings score 1 even when they are too short to have a pair.
TEST_F(CLITest, SimilarityIsSorensenDiceOverAdjacentPairs) {
  struct Case {
    const char* a;
    const char* b;
    double want;
  };
  // "--sise" and "--size" have five pairs each and share "--", "-s" and "si": 2 * 3 / 10 = 0.6.
  // Both "aa" pairs of "aaa" count against the single one of "aa", hence 2 * 2 / 3, so the score
  // can exceed 1 when pairs repeat.
  const Case cases[] = {
      {"--sise", "--size", 0.6},
      {"--fps", "-f", 0.4},
      {"-x", "-e", 0.0},
      {"abc", "abc", 1.0},
      {"a", "a", 1.0},
      {"a", "ab", 0.0},
      {"ab", "a", 0.0},
      {"aaa", "aa", 2.0 * 2 / 3},
      {"--fps", "--frames", 4.0 / 11},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CLI::similarity(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST_F(CLITest, PrintsFactsOfTheStartUpProject) {
  auto p = model_test::make_project(1, "p", QSize(64, 64));
  struct Case {
    const char* option;
    QString want;
  };
  for (const Case& c : {Case{"--size", "(64, 64)"}, Case{"--framecount", "1"},
                        Case{"--version", KAVLEN_VERSION}, Case{"--kavlen-version", KAVLEN_VERSION}}) {
    printed.clear();
    const CLI::OptionsResult r = run({c.option}, p.get());
    // The whole list is compared, so an extra printed line fails the case as well.
    EXPECT_EQ(printed, QStringList{c.want}) << c.option;
    EXPECT_FALSE(r.unknown_option);
    EXPECT_FALSE(r.export_requested);
  }
}

// The suggestion for "--fps" agrees with the scores above: "-f" reaches 0.4 and "--frames" only 4
// / 11, about 0.36. "-x" shares no pair with a name like "-e" and gets no suggestion line.
TEST_F(CLITest, UnknownOptionsReportSimilarNamesAndStopThePass) {
  auto p = model_test::make_project(3, "p");
  struct Case {
    QStringList args;
    QStringList want;
  };
  const QString rule(10, '=');
  const Case cases[] = {
      {{"--sise"}, {rule, "Unknown option: --sise", "Similar option: --size", rule}},
      {{"--fps"}, {rule, "Unknown option: --fps", "Similar option: -f", rule}},
      {{"-x"}, {rule, "Unknown option: -x", rule}},
      // Options before the unknown one have run, those after it do not.
      {{"--framecount", "-x", "--size"}, {"3", rule, "Unknown option: -x", rule}},
  };
  for (const Case& c : cases) {
    printed.clear();
    const CLI::OptionsResult r = run(c.args, p.get());
    EXPECT_EQ(printed, c.want) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.unknown_option);
  }
}

// Frame numbers count from 1 on the command line and from 0 in the project. With three frames,
// "2-4" is cut to frames 2 and 3, so x runs over 1 and 2 and the last one becomes current. An
// unreadable start counts as the first frame and an unreadable end as the last. A reversed range
// leaves the selection empty, while a single word or no value leaves everything as it was.
TEST_F(CLITest, FramesSelectARangeOfTheCurrentLayer) {
  struct Case {
    QStringList args;
    QList<QPoint> want_selected;
    int want_current;
    int want_tag;
  };
  const Case cases[] = {
      {{"--frames", "2-4"}, {QPoint(1, 0), QPoint(2, 0)}, 2, Export::SELECTED_FRAMES},
      {{"-f", "5-2"}, {}, 0, Export::ALL_FRAMES},
      {{"-f", "2"}, {QPoint(1, 0)}, 1, Export::SELECTED_FRAMES},
      {{"-f", "9"}, {QPoint(2, 0)}, 2, Export::SELECTED_FRAMES},
      {{"-f", "x-2"}, {QPoint(0, 0), QPoint(1, 0)}, 1, Export::SELECTED_FRAMES},
      {{"-f", "2-y"}, {QPoint(1, 0), QPoint(2, 0)}, 2, Export::SELECTED_FRAMES},
      {{"-f", "two"}, {QPoint(0, 0)}, 0, Export::ALL_FRAMES},
      {{"-f"}, {QPoint(0, 0)}, 0, Export::ALL_FRAMES},
  };
  for (const Case& c : cases) {
    // The frame tag lives in the shared Export object and the selection in the project, so both
    // start fresh for each case.
    Export::instance().reset_settings();
    auto p = model_test::make_project(3, "p");
    const CLI::OptionsResult r = run(c.args, p.get());
    EXPECT_FALSE(r.unknown_option);
    EXPECT_EQ(p->selected_cels, c.want_selected) << c.args.join(' ').toStdString();
    EXPECT_EQ(p->current_frame, c.want_current) << c.args.join(' ').toStdString();
    EXPECT_EQ(Export::instance().frame_current_tag, c.want_tag);
  }
}

// "-3" begins with a dash, so it is read as an option and not as the value of --frames. That
// `exported` stays empty although --export came first shows that exporting waits until the whole
// pass has succeeded.
TEST_F(CLITest, NegativeArgumentAfterFramesIsAnUnknownOption) {
  auto p = model_test::make_project(3, "p");
  const CLI::OptionsResult r = run({"--export", "--frames", "-3"}, p.get());
  EXPECT_TRUE(r.unknown_option);
  EXPECT_FALSE(r.export_requested);
  EXPECT_TRUE(exported.isEmpty());
  EXPECT_TRUE(printed.contains("Unknown option: -3"));
}

// The factor becomes a percentage cut to a whole number: 0.999 gives 99, not 100. 1.15 must still
// give 115, although 1.15 * 100 in doubles lies just below 115, so plain truncation would yield
// 114. Words, zero, negatives, nan, inf and values too large for an int, such as 1e10, leave the
// default of 100.
TEST_F(CLITest, ScaleTakesAPositiveNumberAsAWholePercentage) {
  auto p = model_test::make_project(1, "p");
  struct Case {
    const char* arg;
    int want;
  };
  for (const Case& c : {Case{"2.5", 250}, Case{"1.15", 115}, Case{"3", 300}, Case{"0.999", 99},
                        Case{"word", 100}, Case{"0", 100}, Case{"-2", 100}, Case{"", 100}, Case{"nan", 100},
                        Case{"inf", 100}, Case{"1e10", 100}}) {
    // Without this a rejected value would show the percentage of the case before it.
    Export::instance().reset_settings();
    run({"--scale", c.arg}, p.get());
    EXPECT_EQ(Export::instance().resize, c.want) << c.arg;
  }
}

// Only the last extension is split off, so "sheet.tar.jpg" keeps "sheet.tar" as its name. The
// extension's case does not matter, and an unknown or absent one selects PNG. A drive letter with
// backslashes counts as a root on every platform.
TEST_F(CLITest, OutputSetsNameFolderAndFormat) {
  // A folder without a root, or none, is taken from the working folder.
  const QString work = "/work/dir";
  struct Case {
    const char* path;
    QString name, folder;
    int format;
  };
  const Case cases[] = {
      {"out/anim.gif", "anim", work + "/out", Export::GIF},
      {"./a.png", "a", work, Export::PNG},
      {"b.WEBM", "b", work, Export::WEBM},
      {"c:\\x\\y.apng", "y", "c:\\x", Export::APNG},
      {"/abs/noext", "noext", "/abs", Export::PNG},
      {"sheet.tar.jpg", "sheet.tar", work, Export::JPEG},
      {"dir/../what.xyz", "what", work, Export::PNG},
  };
  for (const Case& c : cases) {
    auto p = model_test::make_project(1, "p");
    // Neither starting value is expected by any case, so a case cannot pass because the option did
    // nothing.
    p->export_directory_path = "keep";
    p->file_format = Export::MP4;
    CLI::handle_options({"--output", c.path}, p.get(), work);
    EXPECT_EQ(p->file_name, c.name) << c.path;
    EXPECT_EQ(p->export_directory_path, c.folder) << c.path;
    EXPECT_EQ(p->file_format, c.format) << c.path;
  }
  // Neither "/nowhere/at/all" nor "x" is an existing folder, so the second parameter is returned.
  EXPECT_EQ(CLI::working_directory({"rel-dir=/nowhere/at/all", "x"}, "/pwd"), "/pwd");
  // An empty rel-dir= takes its folder from the next argument; this needs /tmp to exist.
  EXPECT_EQ(CLI::working_directory({"rel-dir=", "/tmp", "x"}, "/pwd"), "/tmp");
  auto p = model_test::make_project(1, "p");
  // With no value after it, -o leaves the default file name.
  run({"-o"}, p.get());
  EXPECT_EQ(p->file_name, "untitled");
}

// A direction is given by its number or by its name, ignoring case and accepting a dash for the
// underscore. If the value is absent or unknown, the direction stays as it is and its name is
// printed.
TEST_F(CLITest, DirectionByNumberOrWord) {
  auto p = model_test::make_project(1, "p");
  struct Case {
    QStringList args;
    Export::AnimationDirection want;
    QStringList want_printed;
  };
  const Case cases[] = {
      {{"--direction", "ping-pong"}, Export::PING_PONG, {}},
      {{"-d", "1"}, Export::BACKWARDS, {}},
      {{"-d", "Backwards"}, Export::BACKWARDS, {}},
      {{"-d", "2", "-d", "FORWARD"}, Export::FORWARD, {}},
      {{"-d", "2", "-d", "sideways"}, Export::PING_PONG, {"PING_PONG"}},
      {{"-d"}, Export::FORWARD, {"FORWARD"}},
  };
  for (const Case& c : cases) {
    Export::instance().reset_settings();
    printed.clear();
    run(c.args, p.get());
    EXPECT_EQ(Export::instance().direction, c.want) << c.args.join(' ').toStdString();
    EXPECT_EQ(printed, c.want_printed);
  }
}

TEST_F(CLITest, ExportRequestsAndFlags) {
  auto p = model_test::make_project(1, "p");
  QTemporaryDir folder;
  p->export_directory_path = folder.path();
  CLI::OptionsResult r = run(
      {"--spritesheet", "--export", "--json", "--split-layers", "--sheet_layers_as_separate_files"}, p.get());
  // The two flags differ: one says an export was asked for, the other how it ended.
  EXPECT_TRUE(r.export_requested);
  EXPECT_TRUE(r.export_succeeded);
  EXPECT_EQ(exported, QList<Project*>{p.get()});
  EXPECT_EQ(Export::instance().current_tab, Export::SPRITESHEET);
  EXPECT_TRUE(Export::instance().export_json);
  EXPECT_TRUE(Export::instance().split_layers);
  EXPECT_TRUE(Export::instance().sheet_layers_as_separate_files);

  exported.clear();
  export_result = false;
  r = run({"-e"}, p.get());
  EXPECT_FALSE(r.export_succeeded);
  // The exporter was called once and returned false, so the failure is its answer and not a
  // skipped export.
  EXPECT_EQ(exported.size(), 1);

  // An unknown option cancels an earlier request; nothing is exported.
  exported.clear();
  r = run({"-s", "--nope"}, p.get());
  EXPECT_FALSE(r.export_requested);
  EXPECT_TRUE(exported.isEmpty());

  // Without a registered exporter the export fails instead of pretending.
  exporter.reset();
  // Every built-in format has its writer now: an id that nobody registered.
  p->file_format = Export::CUSTOM_FORMATS_START + 50;
  r = run({"-e"}, p.get());
  EXPECT_FALSE(r.export_succeeded);
}

TEST_F(CLITest, HelpPageListsEveryGroup) {
  const QString page = CLI::help_page("kavlen", false);
  const QStringList lines = page.split('\n');
  // Fatal on purpose: the fixed indexes below would run past the end of a shorter page.
  ASSERT_GE(lines.size(), 20);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " " + QString(73, '='));
  EXPECT_EQ(lines[3], "Help for Kavlen's CLI.");
  EXPECT_EQ(lines[6], "\tkavlen [SYSTEM OPTIONS] -- [USER OPTIONS] [FILES]...");
  EXPECT_EQ(lines[11], "some useful [SYSTEM OPTIONS] are:");
  EXPECT_EQ(lines[12], "--headless     Run in headless mode.");
  EXPECT_EQ(lines[13], "--quit         Close kavlen after current command.");
  EXPECT_EQ(lines.last(), QString(73, '='));
  EXPECT_TRUE(lines.contains("--help, -h, -?\t\tDisplays this help page"));
  EXPECT_TRUE(lines.contains("--frames, -f\t\t[integer-integer] Used to specify frame range"));
  // 21 fixed lines plus one for each entry of args_list(), so adding an option does not break this
  // count.
  EXPECT_EQ(lines.size(), 21 + CLI::args_list().size());
  // With colour the names are wrapped in escape sequences and the words stay the same.
  const QString ansi = CLI::help_page("kavlen", true);
  EXPECT_TRUE(ansi.contains("\x1b[1mkavlen\x1b[0m"));
  // Removing the colour sequences must give back exactly the plain page.
  EXPECT_EQ(QString(ansi).remove(QRegularExpression("\x1b\\[[0-9;]*m")), page);
}

// `exe`, `work` and `pwd` play the executable's folder, the rel-dir folder and the working folder.
// handle_files() returns the file arguments that did not open.
class CLIFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(exe.isValid() && work.isValid() && pwd.isValid());
    handlers.open_file = [this](const QString& path) {
      // Recorded before the refusal is decided, so `opened` lists attempts, including those that
      // fail.
      opened.append(path);
      return !refused.contains(QFileInfo(path).fileName());
    };
    handlers.import_lospec_palette = [this](const QString& url) { palettes.append(url); };
  }
  static void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QStringList run(const QStringList& args) {
    return CLI::handle_files(args, handlers, last, exe.path(), pwd.path());
  }

  QTemporaryDir exe, work, pwd;
  CLI::FileHandlers handlers;
  QStringList opened, palettes, refused;
  // Handed to handle_files(), which may empty it.
  QString last;
};

// "a.kvl" exists in two folders and the executable's wins; "b.kvl" is found only through rel-dir.
// "c.kvl" stays unopened in the first run because rel-dir takes the place of the working folder.
// Absolute paths are used as given, also after an option.
TEST_F(CLIFilesTest, RelativePathsTryTheExecutableFolderThenTheWorkingFolder) {
  touch(exe.filePath("a.kvl"));
  touch(work.filePath("a.kvl"));
  touch(work.filePath("b.kvl"));
  touch(pwd.filePath("c.kvl"));
  run({"rel-dir=" + work.path(), "a.kvl", "b.kvl", "c.kvl", "--size", work.filePath("b.kvl")});
  EXPECT_EQ(opened, (QStringList{exe.filePath("a.kvl"), work.filePath("b.kvl"), work.filePath("b.kvl")}));
  opened.clear();
  run({"c.kvl", "missing.kvl"});
  EXPECT_EQ(opened, QStringList{pwd.filePath("c.kvl")});
  // The export's target is never an input, also when an earlier run wrote it.
  opened.clear();
  touch(pwd.filePath("x.png"));
  // Both output values name existing files, yet neither is opened. "c.kvl" still opens once, for
  // its first appearance as an ordinary argument.
  run({"c.kvl", "--output", "x.png", "-o", "c.kvl", "--export"});
  EXPECT_EQ(opened, QStringList{pwd.filePath("c.kvl")});
}

TEST_F(CLIFilesTest, EmptyRelDirTakesTheNextArgumentAsTheFolder) {
  touch(work.filePath("b.kvl"));
  // The folder argument itself must not be passed to open_file.
  run({"rel-dir=", work.path(), "b.kvl"});
  EXPECT_EQ(opened, QStringList{work.filePath("b.kvl")});
  // A name that is not a folder keeps the search going to the argument after it.
  opened.clear();
  run({"rel-dir=nowhere", "not-a-dir", work.path(), "b.kvl"});
  EXPECT_EQ(opened, QStringList{work.filePath("b.kvl")});
}

// `last` names the same file as the first argument; opening that file empties it, so a later step
// has nothing left to open again. "y.kvl" exists, but it stands after the link and is not reached.
TEST_F(CLIFilesTest, LospecLinkEndsThePassAndTheLastProjectIsNotOpenedTwice) {
  touch(pwd.filePath("x.kvl"));
  touch(pwd.filePath("y.kvl"));
  last = pwd.filePath("x.kvl");
  run({"x.kvl", "lospec-palette://abc", "y.kvl"});
  EXPECT_EQ(opened, QStringList{pwd.filePath("x.kvl")});
  EXPECT_EQ(palettes, QStringList{"lospec-palette://abc"});
  EXPECT_TRUE(last.isEmpty());
}

// A refused file and a nonexistent one are reported alike, as typed and in argument order.
// asks_about_project() depends on the arguments alone: --size gives true whether or not the file
// opens. An unknown option gives false, and so do --json and --split-layers without an export.
TEST_F(CLIFilesTest, FileArgumentsThatDidNotOpenAreNamed) {
  touch(pwd.filePath("good.kvl"));
  touch(pwd.filePath("broken.ora"));
  refused = {"broken.ora"};
  struct Case {
    QStringList args;
    QStringList not_opened;
    bool asks;
  };
  const QList<Case> cases{
      {{"good.kvl", "--export"}, {}, true},
      {{"broken.ora", "--export", "-o", "y.png"}, {"broken.ora"}, true},
      {{"missing.kvl", "--size"}, {"missing.kvl"}, true},
      {{"good.kvl", "missing.kvl", "broken.ora", "--framecount"}, {"missing.kvl", "broken.ora"}, true},
      // Option values name no file and are passed over.
      {{"--output", "out/y.png", "--scale", "2", "--frames", "2-4", "-d", "ping", "-f", "3", "--export"},
       {},
       true},
      {{"--size"}, {}, true},
      {{"--sise", "missing.kvl"}, {"missing.kvl"}, false},
      {{"--version", "--help", "-s"}, {}, true},
      {{"--json", "--split-layers"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(run(c.args), c.not_opened);
    EXPECT_EQ(CLI::asks_about_project(c.args), c.asks);
  }
}

}  // namespace
