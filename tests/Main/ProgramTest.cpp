/*
 * Starts the built program as a child process and judges it from outside: exit status, both output
 * streams and the files left on disk. The fixture gives each test its own user data folder, and
 * one helper runs the program and collects the answers. Other helpers build a small project whose
 * pixels are known and a GIF that claims far more than it holds. Exports are checked against
 * outside tools, against the compositing code linked into this test, and against recorded hashes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "Classes/Cels/PixelCel.h"
#include "Classes/FileFormats.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/TestPaths.h"
#include "Version.h"

namespace {

// The built program, run as a user would, without a display.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "kavlen is not built";
    ASSERT_TRUE(data_dir.isValid());
  }
  // A status of -1 stands for a process that did not end normally. It differs from 0, so tests
  // that want success fail on a crash too.
  struct Run {
    int status = -1;
    QString out;
    QString err;
  };
  // Blocks until the program ends, for at most 30 seconds. The three display variables are removed
  // only on request, and an empty working_dir leaves the child in the test's own folder.
  Run run(const QStringList& args, bool with_display_variables = true,
          const QString& working_dir = QString()) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    if (!working_dir.isEmpty()) {
      process.setWorkingDirectory(working_dir);
      // Changing the folder does not change an inherited PWD, so it is set to match and the child
      // sees one working folder whichever way it asks.
      env.insert("PWD", working_dir);
    }
    if (!with_display_variables) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
  }

  QString program;
  QTemporaryDir data_dir;
};

TEST_F(ProgramTest, HeadlessQuitAnswersEachOption) {
  const QString rule(10, '=');
  struct Case {
    QStringList args;
    QString want;
  };
  // Answers come in the order of the arguments. An unknown option is reported on standard output
  // with status 0, a similar option is named only if there is one, and a leading "--" does not
  // keep --framecount from being answered.
  const Case cases[] = {
      {{"--size"}, "(64, 64)\n"},
      {{"--framecount"}, "1\n"},
      {{"--version"}, KAVLEN_VERSION "\n"},
      {{"--size", "--version"}, "(64, 64)\n" KAVLEN_VERSION "\n"},
      {{"--sise"}, rule + "\nUnknown option: --sise\nSimilar option: --size\n" + rule + "\n"},
      {{"--fps"}, rule + "\nUnknown option: --fps\nSimilar option: -f\n" + rule + "\n"},
      {{"-x"}, rule + "\nUnknown option: -x\n" + rule + "\n"},
      {{"--", "--framecount"}, "1\n"},
  };
  for (const Case& c : cases) {
    const Run r = run(QStringList{"--headless", "--quit"} + c.args);
    EXPECT_EQ(r.status, 0) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.out, c.want) << c.args.join(' ').toStdString();
  }
  const Run help = run({"--headless", "--quit", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.contains("Help for Kavlen's CLI."));
  EXPECT_TRUE(help.out.contains("--help, -h, -?\t\tDisplays this help page"));
}

TEST_F(ProgramTest, WithoutADisplayItRunsHeadless) {
  const Run r = run({"--quit", "--size"}, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "(64, 64)\n");
  // A headless run stores nothing.
  EXPECT_FALSE(QFileInfo::exists(QDir(data_dir.path()).filePath("config.ini")));
  // There is no --quit here: --version has to end the program by itself, or the wait in run would
  // time out.
  EXPECT_EQ(run({"--version"}, false).out, KAVLEN_VERSION "\n");
}

TEST_F(ProgramTest, FailedExportIsANonZeroExit) {
  // Into a folder that does not exist no export can succeed.
  const QString target = QDir(data_dir.path()).filePath("missing/folder/out.png");
  // Only a non-zero status is asked for, and the target must not appear, which also shows that the
  // missing folders were not created.
  EXPECT_NE(run({"--headless", "--quit", "--output", target, "--export"}).status, 0);
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(ProgramTest, AFileThatDidNotOpenIsNamedAndNothingAnswersForTheStartUpProject) {
  QTemporaryDir work;
  const QDir out(work.path());
  // An OpenRaster file cut off after a few bytes, and a path to no file.
  QFile broken(out.filePath("broken.ora"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // This overload of write stops at the first zero byte, so five bytes reach the file: enough for
  // the start of a ZIP signature, far too few for an archive.
  broken.write("PK\x03\x04\x14\x00");
  broken.close();
  const QString missing = out.filePath("missing.kvl");
  struct Case {
    QStringList args;
    QString named;  // "" when the run succeeds
    QString out;
  };
  // When a named file fails to open, standard output must stay empty. A size of (64, 64) there
  // would be the start-up project answering in its place.
  const QList<Case> cases{
      {{broken.fileName(), "--export", "-o", out.filePath("y.png")}, broken.fileName(), ""},
      {{missing, "--export", "-o", out.filePath("y.png")}, missing, ""},
      {{broken.fileName(), "--size"}, broken.fileName(), ""},
      {{missing, "--framecount"}, missing, ""},
      // The target is passed over; without a file the start-up project answers.
      {{"--output", out.filePath("z.png"), "--size"}, "", "(64, 64)\n"},
      {{"--size"}, "", "(64, 64)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // Each case gets its own process, so a failed open in one cannot influence the next.
    const Run r = run(QStringList{"--headless", "--quit"} + c.args);
    EXPECT_EQ(r.out, c.out);
    if (c.named.isEmpty()) {
      EXPECT_EQ(r.status, 0) << r.err.toStdString();
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_TRUE(r.err.contains("Could not open \"" + c.named + "\"")) << r.err.toStdString();
    }
    // Checked after every case, with hidden files included, so neither y.png nor z.png nor a
    // temporary file may have been written to the work folder.
    EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{"broken.ora"});
  }
}

// The processes whose command line holds `text`.
QList<qint64> processes_with(const QString& text) {
  QList<qint64> pids;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok || pid == QCoreApplication::applicationPid()) continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8())) pids.append(pid);
  }
  return pids;
}

// A 6 KB GIF whose logical screen is 16000 x 16000 and whose 300 frames are 1 x 1 each.
QByteArray huge_screen_gif() {
  QByteArray b("GIF89a");
  // GIF stores 16-bit numbers low byte first: 16000 is 0x3E80 and is written as 80 3E.
  const auto u16 = [&b](int v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
  u16(16000), u16(16000);
  // The flag byte announces a global colour table of two entries, which are the six bytes that
  // follow: black, then red. Background index and aspect ratio are zero.
  b.append(char(0x80)).append('\0').append('\0');
  b.append(QByteArray("\0\0\0\xff\0\0", 6));
  for (int i = 0; i < 300; ++i) {
    // The graphic control block, with a delay of 10 hundredths of a second. The line after it is
    // the image descriptor: offset (0, 0), size 1 x 1, no local colour table.
    b.append(QByteArray("\x21\xf9\x04\x00", 4)), u16(10), b.append(QByteArray("\0\0", 2));
    b.append('\x2c'), u16(0), u16(0), u16(1), u16(1), b.append('\0');
    // Codes clear, 1, end at 3 bits each.
    const int codes = 4 | (1 << 3) | (5 << 6);
    b.append('\x02').append('\x02').append(char(codes & 0xff)).append(char(codes >> 8)).append('\0');
  }
  return b.append(';');
}

// The GIF decoder refuses the file and the video route measures it with Debian's encoder (with ffprobe
// beside it, and alone) and refuses it too: under an address-space cap, within seconds, with the limit
// named, and with no encoder and no temporary folder left behind.
TEST_F(ProgramTest, AGifClaimingAHugeScreenIsRefusedBeforeTheEncoderExtractsIt) {
  const QString ffmpeg = "/usr/bin/ffmpeg";
  // On a build server a missing encoder is a failure, so the test cannot drop out there unnoticed.
  // Elsewhere it is skipped.
  if (!QFileInfo(ffmpeg).isExecutable() || !QFileInfo("/usr/bin/ffprobe").isExecutable()) {
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffmpeg or ffprobe is missing";
    GTEST_SKIP() << "ffmpeg is not installed";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space cap and the sanitizer's shadow memory do not mix";
#endif
  // Separate folders for the input, for temporary files, for the runtime directory and for the
  // linked encoder. Keeping temp apart lets the test demand that it is empty afterwards.
  QTemporaryDir work, temp, runtime, lonely;
  const QString gif = QDir(work.path()).filePath("screen-16000.gif");
  {
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_LT(file.write(huge_screen_gif()), 8000);
  }
  // The encoder without ffprobe beside it.
  const QString alone = QDir(lonely.path()).filePath("ffmpeg");
  // A link in a folder of its own: the same encoder runs, but no ffprobe lies beside it, so the
  // size has to be found another way.
  ASSERT_TRUE(QFile::link(ffmpeg, alone));
  for (const QString& encoder : {ffmpeg, alone}) {
    SCOPED_TRACE(encoder.toStdString());
    // Written anew in each round and closed before the start, because the child reads the
    // encoder's path from this file and must find it complete.
    QFile config(QDir(data_dir.path()).filePath("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[preferences]\nffmpeg_path=\"" + encoder.toUtf8() + "\"\n");
    config.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    env.insert("TMPDIR", temp.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    process.setProcessEnvironment(env);
    // 2 GiB of address space for the program and, inherited, for every encoder it runs.
    process.setChildProcessModifier([] {
      // The modifier runs in the child before the program is executed, so the cap does not touch
      // the test process. The cast comes before the shift, as 2 << 30 does not fit in a 32-bit
      // int.
      const rlimit cap{rlim_t(2) << 30, rlim_t(2) << 30};
      ::setrlimit(RLIMIT_AS, &cap);
    });
    process.start(program, {"--headless", "--quit", gif, "--framecount"});
    const bool ended = process.waitForFinished(60000);
    // After a timeout the process is killed and waited for again, so that its output can be read
    // and the checks below still run.
    if (!ended) process.kill(), process.waitForFinished();
    EXPECT_TRUE(ended);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    // The full claim would be 300 * 16000 * 16000 * 4 bytes, about 307 GB, against a limit of 4096
    // MB. The message must come from measuring the file, not from running out of memory.
    EXPECT_TRUE(err.contains("300 frames of 16000 × 16000")) << err.toStdString();
    EXPECT_TRUE(err.contains("more than the 4096 MB of pictures a project may hold")) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "nothing opened, so no frame count";
    // The GIF lies in a temporary folder with a unique name, so its full path finds only processes
    // started on this file.
    const QList<qint64> left = processes_with(gif);
    EXPECT_TRUE(left.isEmpty()) << "an encoder is still running";
    // Leftovers have already been counted as a failure. They are killed so that they do not
    // outlive the test.
    for (qint64 pid : left) ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(QDir(temp.path()).isEmpty())
        << QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',').toStdString();
  }
}

// A 3-frame, 2-layer project of 5 x 4 pixels, the top layer multiplying; written as a file.
std::shared_ptr<Project> write_project(const QString& path) {
  auto p = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "proj", QSize(5, 4));
  for (const char* name : {"Back", "Ink"}) {
    auto layer = std::make_shared<PixelLayer>(p.get(), name);
    // The index is the list's size before the append, so Back gets 0 and Ink gets 1. The layers
    // come before the frames because the loop below expects each new frame to have a cel for both.
    layer->index = int(p->layers.size());
    p->layers.append(layer);
  }
  p->layers[1]->blend_mode = BaseLayer::MULTIPLY;
  for (int f = 0; f < 3; ++f) {
    p->frames.append(p->new_empty_frame());
    for (int l = 0; l < 2; ++l) {
      QImage img(5, 4, QImage::Format_RGBA8888);
      for (int y = 0; y < 4; ++y) {
        // Each pixel tells its column, row, frame and layer, so a mix-up shows. The values stay in
        // range: at x = 4, y = 3, f = 2, l = 1 they are 162, 189, 140 and alpha 170. Alpha below
        // 255 makes the blending count.
        for (int x = 0; x < 5; ++x)
          img.setPixelColor(x, y, QColor(40 * x + f, 60 * y + l * 9, 200 - 30 * f, 90 + 80 * l));
      }
      auto* cel = static_cast<PixelCel*>(p->frames[f]->cels[l].get());
      cel->image()->image = img;
      cel->image()->mark_changed();
    }
  }
  QString error;
  EXPECT_TRUE(KvlFile::Writer().write(*p, path, false, &error)) << error.toStdString();
  return p;
}

// "W H" as ImageMagick reads the file; empty when it cannot.
QString identify(const QString& path) {
  QProcess process;
  process.start("identify", {"-format", "%w %h", path});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

TEST_F(ProgramTest, CommandLineExportWritesWhatTheInterfaceComposites) {
  if (QProcess::execute("identify", {"-version"}) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir work;
  const QString project_path = QDir(work.path()).filePath("proj.kvl");
  const auto project = write_project(project_path);
  const QDir out(work.path());
  const auto path = [&](const QString& name) { return out.filePath(name); };

  // Run before the folder is made. The same command succeeds once the folder exists, so the
  // missing folder is the only cause of the failure.
  Run r = run({"--headless", "--quit", project_path, "--export", "--output", path("frames/x.png")});
  EXPECT_NE(r.status, 0) << "a missing folder is not made";
  ASSERT_TRUE(out.mkdir("frames"));
  r = run({"--headless", "--quit", project_path, "--export", "--output", path("frames/x.png")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (int f = 0; f < 3; ++f) {
    // Frame numbers start at 1 and are padded to four digits, so f = 0 gives x_0001.png.
    const QString file = path(QString("frames/x_%1.png").arg(f + 1, 4, 10, QChar('0')));
    EXPECT_EQ(identify(file), "5 4") << file.toStdString();
    // The expected picture comes from the blending code linked into this test, applied to the
    // project in memory. Every pixel must be equal, including the multiplying top layer.
    QImage want = project->new_empty_image();
    DrawingAlgos::blend_layers(want, project->frames[f].get(), QPoint(0, 0), project.get());
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_RGBA8888), want) << f;
  }

  r = run({"--headless", "--quit", project_path, "--export", "--spritesheet", "--json", "-o", path("s.png")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Three frames of 5 x 4 side by side make 15 x 4.
  EXPECT_EQ(identify(path("s.png")), "15 4");
  // The JSON file takes its name from the project, proj, and not from the target s.png.
  QFile json(path("proj.json"));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const auto document = Project::document_from_json(json.readAll());
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->value("layers").toList().size(), 2);

  ASSERT_TRUE(out.mkdir("split"));
  r = run({"--headless", "--quit", project_path, "--export", "--split-layers", "-o", path("split/l.png")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // One file for each layer and frame, 2 * 3 = 6, with the layer's name in brackets. Sorting by
  // name makes the order of the list fixed.
  EXPECT_EQ(QDir(path("split")).entryList(QDir::Files, QDir::Name),
            (QStringList{"l(Back) _0001.png", "l(Back) _0002.png", "l(Back) _0003.png", "l(Ink) _0001.png",
                         "l(Ink) _0002.png", "l(Ink) _0003.png"}));
  EXPECT_EQ(identify(path("split/l(Ink) _0002.png")), "5 4");

  // A relative target lands in the working folder, and an earlier output of that name is not
  // opened in place of the project.
  ASSERT_TRUE(out.mkdir("again"));
  // Its size of 1 x 1 tells it apart from the project's 5 x 4. Afterwards it must still be 1 x 1,
  // as the export writes numbered names beside it.
  QImage(1, 1, QImage::Format_RGBA8888).save(path("again/x.png"));
  r = run({"--headless", "--quit", project_path, "--export", "-o", "x.png"}, true, path("again"));
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(identify(path("again/x_0003.png")), "5 4");
  EXPECT_EQ(identify(path("again/x.png")), "1 1");
}

TEST_F(ProgramTest, CommandLineExportFailureIsReportedWithoutPartialFiles) {
  QTemporaryDir work;
  const QString project_path = QDir(work.path()).filePath("proj.kvl");
  write_project(project_path);
  const QDir out(work.path());
  // The second file's place is taken by a folder: it cannot be written.
  ASSERT_TRUE(out.mkdir("y_0002.png"));
  // The first frame can be written and the second cannot, so the failure falls in the middle of
  // the export.
  const Run r = run({"--headless", "--quit", project_path, "--export", "--output", out.filePath("y.png")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("File failed to save. Error code")) << r.err.toStdString();
  // Directories are listed too, since y_0002.png is one. The finished first file stays, and
  // neither a y_0003.png nor a temporary file may be there.
  EXPECT_EQ(out.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            (QStringList{"proj.kvl", "y_0001.png", "y_0002.png"}));
}

TEST_F(ProgramTest, CommandLineWritesAnimatedFilesAndVideo) {
  if (QProcess::execute("identify", {"-version"}) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir work;
  const QString project_path = QDir(work.path()).filePath("anim.kvl");
  write_project(project_path);
  const QDir out(work.path());
  ASSERT_TRUE(out.mkdir("dir"));
  // The program waits for the worker: the file is complete when it exits.
  Run r = run({"--headless", "--quit", project_path, "--export", "--output", out.filePath("dir/out.gif")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // This local process hides the helper of the same name. The helper's format has no line break,
  // while here each frame must print a line of its own so that three frames can be seen.
  QProcess identify;
  identify.start("identify", {"-format", "%w %h\n", out.filePath("dir/out.gif")});
  ASSERT_TRUE(identify.waitForFinished(30000));
  EXPECT_EQ(QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed(), "5 4\n5 4\n5 4");

  // A place taken by a folder, and a folder that cannot be written: exit 1, the message on standard
  // error, no file.
  ASSERT_TRUE(out.mkdir("taken.gif"));
  r = run({"--headless", "--quit", project_path, "--export", "--output", out.filePath("taken.gif")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("File failed to save. Error code")) << r.err.toStdString();
  // The folder has to survive the failed save and stay empty, so it was neither replaced nor used
  // as a place for a temporary file.
  EXPECT_TRUE(QFileInfo(out.filePath("taken.gif")).isDir());
  EXPECT_TRUE(QDir(out.filePath("taken.gif")).isEmpty());
  // Root may write whatever the permission bits say, so the locked folder would not stop the
  // export and the step is left out.
  if (geteuid() != 0) {
    ASSERT_TRUE(out.mkdir("locked"));
    QFile::setPermissions(out.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    r = run({"--headless", "--quit", project_path, "--export", "--output", out.filePath("locked/out.gif")});
    // Write permission is given back before any check, so the temporary folder can be cleaned up
    // whatever the checks say.
    QFile::setPermissions(out.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("File failed to save. Error code")) << r.err.toStdString();
    EXPECT_TRUE(QDir(out.filePath("locked")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }

  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffmpeg.isEmpty() || ffprobe.isEmpty()) {
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffmpeg or ffprobe is missing";
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  // The GIF above needed no encoder. The video does, and the program learns its path from this
  // file, which must be closed before the run.
  QFile config(QDir(data_dir.path()).filePath("config.ini"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("[preferences]\nffmpeg_path=\"" + ffmpeg.toUtf8() + "\"\n");
  config.close();
  r = run({"--headless", "--quit", project_path, "--export", "--output", out.filePath("dir/out.mp4")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QProcess probe;
  // Asks for the first video stream only. The csv option drops the section name, leaving just
  // "5,4", and the file: prefix keeps the path from being taken for another protocol.
  probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                        "-of", "csv=p=0", "file:" + out.filePath("dir/out.mp4")});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "5,4");
  // Nothing is left beside the outputs.
  EXPECT_EQ(QDir(out.filePath("dir")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"out.gif", "out.mp4"}));
}

// What the headless program printed and wrote, recorded from the build that made the whole main
// window for it: a leaner start-up must answer byte for byte the same.
TEST_F(ProgramTest, HeadlessAnswersAndFilesAreAsRecorded) {
  const QString ase = kavlen_test::corpus_dir("aseprite");
  const QString psd = kavlen_test::corpus_dir("psd");
  // Both sample collections are needed, because the cases below mix them in one table.
  KAVLEN_SKIP_WITHOUT_CORPUS(ase.isEmpty() || psd.isEmpty());
  QTemporaryDir work;
  const QDir out(work.path());
  const QString project = out.filePath("proj.kvl");
  // The recorded hashes cover this project's exported pixels, so a change to its size, colours,
  // alpha or blend mode also needs new hashes below.
  write_project(project);
  ASSERT_TRUE(out.mkdir("png") && out.mkdir("gif") && out.mkdir("sheet"));
  struct Case {
    QStringList args;
    int status;
    QString out;
    // Written file (relative to the work folder) -> SHA-256 of its bytes.
    QList<QPair<QString, QByteArray>> files;
  };
  const QString ase_file = QDir(ase).filePath("tags3.aseprite");
  const QString psd_file = QDir(psd).filePath("gimp-1layer.psd");
  // The two queries are given in both orders, and the answers must follow the arguments: 12 frames
  // come before (4, 4) for the one file, (5, 4) before 3 for the other. The last case exports into
  // a folder that does not exist and expects status 1 and no output.
  const Case cases[] = {
      {{"--size"}, 0, "(64, 64)\n", {}},
      {{"--framecount"}, 0, "1\n", {}},
      {{project, "--size", "--framecount"}, 0, "(5, 4)\n3\n", {}},
      {{ase_file, "--framecount", "--size"}, 0, "12\n(4, 4)\n", {}},
      {{psd_file, "--size"}, 0, "(16, 16)\n", {}},
      {{project, "--export", "--output", out.filePath("png/x.png")},
       0,
       "",
       {{"png/x_0001.png", "8e25eda5effa8082dbb8298f742c4216aa1fda5055ce6887507377f804bb5a83"},
        {"png/x_0002.png", "a963444b75b0073583a786e6dfadd571f22a16ab4fc3f97148dd21f04bc2a783"},
        {"png/x_0003.png", "543f5240f1d4124f01f4d7e1075e240a8db27258b915ced1fb54eab54a09af59"}}},
      {{project, "--export", "--output", out.filePath("gif/a.gif")},
       0,
       "",
       {{"gif/a.gif", "6eeac44f30f7f6fcb5349f01adaedd45e49dea2583537eed00eefa48ddb4a9e7"}}},
      {{ase_file, "--export", "--spritesheet", "--output", out.filePath("sheet/s.png")},
       0,
       "",
       {{"sheet/s.png", "590a24ac03aaf979662f5a7a325f7e8f4fae905a84bfd9366e3a345f26748557"}}},
      {{project, "--export", "--output", out.filePath("missing/x.png")}, 1, "", {}},
  };
  for (const Case& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    const Run r = run(QStringList{"--headless", "--quit"} + c.args);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out.toStdString(), c.out.toStdString()) << what;
    // A case without files skips this loop. A missing file ends the test at the assert, before an
    // empty read could be hashed.
    for (const auto& [name, want] : c.files) {
      QFile file(out.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
      // toHex gives lower-case digits, as in the table. Comparing bytes and not pixels means that
      // a change in the encoder's settings or in the metadata fails as well.
      EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString(),
                want.toStdString())
          << name.toStdString();
    }
  }
}

}  // namespace
