/*
 * Exports small projects as animated images and videos through the shared Export object, then
 * reads the results back to check pictures, encoder arguments, error messages and leftover files.
 * Global::ffmpeg_path decides which encoder a video test drives: a shell script that logs its
 * arguments beside itself, or the installed ffmpeg. Exports started as the dialog does run on a
 * worker, so those tests wait before they judge the file, while external_export() hands back the
 * final outcome. Export and Global outlive each test, so the fixture resets both before and after
 * it. The import tests at the end run the way back, from a clip to frames, including refusal and
 * cancelling.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMainWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>

#include "Classes/AnimationExporters/VideoExporter.h"
#include "Classes/AnimationExporters/VideoImporter.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/Apng.h"
#include "Platform/GifCodec.h"
#include "Services/Export.h"
#include "Services/ExportTestUtil.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/TestPaths.h"

using model_test::make_project;

namespace {

using export_test::numbered;
using export_test::set_cel;
using export_test::solid;

using kavlen_test::read_all;

// A mono 16-bit WAV of the given length.
QByteArray wav(double seconds, int rate = 8000) {
  // The count is cut to whole samples: 0.1 s at 8000 Hz gives 800 samples, so 1600 data bytes and,
  // with the 44 header bytes, a 1644-byte result.
  const qint32 samples = qint32(seconds * rate);
  QByteArray data(samples * 2, '\0');
  for (int i = 0; i < samples; ++i) {
    // A square wave with a period of 40 samples, 200 Hz at the default rate, so the track is not
    // silence.
    const qint16 v = qint16((i % 40 < 20) ? 8000 : -8000);
    std::memcpy(data.data() + i * 2, &v, 2);
  }
  QByteArray out;
  // Numbers are appended in the byte order of the host, which is the little-endian order RIFF
  // expects only on a little-endian machine.
  const auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  out += "RIFF";
  // The RIFF size counts what follows its own field: 4 bytes for "WAVE", 24 for the fmt chunk, 8
  // for the data chunk's header, then the samples.
  u32(quint32(36 + data.size()));
  out += "WAVEfmt ";
  // PCM, one channel. The byte rate and block size follow from two bytes per sample: 8000 Hz gives
  // 16000 bytes per second in blocks of 2.
  u32(16), u16(1), u16(1), u32(quint32(rate)), u32(quint32(rate * 2)), u16(2), u16(16);
  out += "data";
  u32(quint32(data.size()));
  return out + data;
}

// Adds the layer and then one empty cel per existing frame, so that every frame keeps a cel for
// the new layer. Add the frames first; a frame appended later gets no cel from here.
// playback_frame may be negative for a sound that begins before the first frame.
std::shared_ptr<AudioLayer> add_sound(Project& p, const QByteArray& bytes, int playback_frame) {
  auto layer = std::make_shared<AudioLayer>(&p);
  // Read before the append below, so the index equals the position the layer is about to take.
  layer->index = int(p.layers.size());
  EXPECT_TRUE(layer->set_audio(bytes));
  layer->set_playback_frame(playback_frame);
  p.layers.append(layer);
  for (const auto& frame : p.frames) frame->cels.append(layer->new_empty_cel());
  return layer;
}

// The export dialog's progress popup as Export reaches it.
class ProgressDialog : public QObject {
  Q_OBJECT
 public:
  // Both lists grow in call order and are not reset by the dialog, so a test that runs several
  // exports either clears them or compares the whole sequence.
  QList<bool> popups;
  QList<double> bars;
  Q_INVOKABLE void toggle_export_progress_popup(bool open) { popups.append(open); }
  Q_INVOKABLE void set_export_progress_bar(double value) { bars.append(value); }
};

// An encoder that records each run's arguments, writes "run N" into the file it is asked to make and
// ends with the exit codes listed in "codes" (one a line, per run; 0 beyond them).
class FakeEncoder {
 public:
  // The script finds its folder from "$0", so its log, codes and copies stay beside it and two
  // encoders never mix. It counts the run markers, its own included, to learn its run number. It
  // copies input.txt because the exporter deletes its own folder afterwards. The output is written
  // before the exit code is applied, so a failing run still leaves a file for the exporter to
  // clean up.
  FakeEncoder() {
    script = QDir(dir.path()).filePath("ffmpeg");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    // clang-format off
    file.write(R"SH(#!/bin/bash
here="$(dirname "$0")"
echo "--- run" >> "$here/runs.log"
for a in "$@"; do echo "$a" >> "$here/runs.log"; done
n=$(grep -c '^--- run' "$here/runs.log")
for a in "$@"; do
  case "$a" in
    file:*input.txt) cp "${a#file:}" "$here/input.txt" ;;
  esac
done
last="${@: -1}"
case "$last" in
  file:*) echo "run $n" > "${last#file:}" ;;
esac
code=$(sed -n "${n}p" "$here/codes" 2>/dev/null)
exit ${code:-0}
)SH");
    // clang-format on
    file.close();
    // The file has to be executable for QProcess to start it, and closed by then, since Linux
    // refuses to execute a file that is still open for writing.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Line N belongs to run N: {"0", "1"} lets the first run pass and the second fail, and a third
  // would pass again. clear() deletes these codes, so call it first.
  void set_codes(const QStringList& codes) {
    QFile file(QDir(dir.path()).filePath("codes"));
    file.open(QIODevice::WriteOnly);
    file.write(codes.join('\n').toUtf8() + '\n');
  }
  // Splits the log back into one argument list per run, in order. Empty lines are dropped, so an
  // empty argument would not show up here.
  QList<QStringList> runs() const {
    QList<QStringList> out;
    for (const QString& line :
         QString::fromUtf8(read_all(QDir(dir.path()).filePath("runs.log"))).split('\n')) {
      if (line == "--- run") {
        out.append(QStringList());
      } else if (!out.isEmpty() && !line.isEmpty()) {
        out.last().append(line);
      }
    }
    return out;
  }
  // Reads the script's copy of the picture list; the original is gone once the export has
  // returned.
  QString list_file() const { return QString::fromUtf8(read_all(QDir(dir.path()).filePath("input.txt"))); }
  // Removing the log also restarts the numbering, because the script counts the markers in it: the
  // next run is "run 1" again.
  void clear() {
    QFile::remove(QDir(dir.path()).filePath("runs.log"));
    QFile::remove(QDir(dir.path()).filePath("codes"));
    QFile::remove(QDir(dir.path()).filePath("input.txt"));
  }

  // Deletes the script and its records when the encoder object goes, so ffmpeg_path must not be
  // used past that point.
  QTemporaryDir dir;
  QString script;
};

// The real encoder, or a skip (a failure under CI).
QString real_ffmpeg(bool* skip) {
  // Both programs are required: the first encodes, the second is what probe() uses to inspect the
  // result.
  const QString program = QStandardPaths::findExecutable("ffmpeg");
  *skip = program.isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty();
  return program;
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in, which has to be the
// test itself. It also declares `program` and `skip_` in the caller's scope, so it fits once per
// scope.
#define REQUIRE_FFMPEG(program)                                                         \
  bool skip_ = false;                                                                   \
  const QString program = real_ffmpeg(&skip_);                                          \
  if (skip_) {                                                                          \
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffmpeg or ffprobe is missing"; \
    GTEST_SKIP() << "ffmpeg or ffprobe is not installed";                               \
  }

// ffprobe's answer for the entries of a stream kind, as "key=value" lines.
QString probe(const QString& path, const QString& stream, const QString& entries) {
  // The wrapper option drops the [STREAM] brackets, leaving for example "width=33" and "height=17"
  // on two lines. The "file:" prefix keeps ffprobe from reading a colon in the path as a protocol.
  QProcess process;
  process.start(QStandardPaths::findExecutable("ffprobe"),
                {"-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                 "default=noprint_wrappers=1", "file:" + path});
  // False both when the program did not start and when it ran past 60 seconds; the empty answer
  // then fails the caller's comparison.
  if (!process.waitForFinished(60000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Each test gets its own output folder and its own list of the error popups requested while it
// runs.
class ExportAnimatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Export::instance().reset_settings();
    ASSERT_TRUE(dir.isValid());
    QObject::connect(&Global::instance(), &Global::error_popup_requested,
                     [this](const QString& text) { errors.append(text); });
  }
  void TearDown() override {
    // Comes first: a run still on the worker must end before the settings it may use are reset and
    // the output folder is deleted.
    Export::instance().wait_for_animated_export();
    Export::instance().reset_settings();
    Global::instance().ffmpeg_path.clear();
    model_test::reset_global();
  }
  // Sets where the export goes. The extension is not part of the name; it follows from the format,
  // so "first" with GIF becomes first.gif.
  void target(Project& p, const QString& name, int format) {
    p.export_directory_path = dir.path();
    p.file_name = name;
    p.file_format = format;
  }
  // Builds the images and hands them over as the dialog's Export button does.
  bool export_from_dialog(Project& p, QObject* dialog) {
    // True means only that the run was started. The file and was_exported come later, after
    // wait_for_animated_export().
    Export& ex = Export::instance();
    ex.cache_blended_frames(&p);
    ex.process_data(&p);
    return ex.export_processed_images(true, dialog, &p);
  }
  QString at(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QStringList files() const {
    // Hidden entries and folders are listed too, so a forgotten dot-named temporary output makes
    // an exact comparison fail.
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir dir;
  QStringList errors;
};

// ---------------------------------------------------------------- the worker

TEST_F(ExportAnimatedTest, AnimatedExportRunsOnTheWorkerAndReportsWhenWritten) {
  Export& ex = Export::instance();
  ProgressDialog dialog;
  QList<double> signalled;
  QList<bool> finished;
  // Context object of the connections: they end when it is destroyed, so the lambdas cannot be
  // called on this test's lists by a later export.
  QObject listener;
  QObject::connect(&ex, &Export::export_progress_changed, &listener, [&](double v) { signalled.append(v); });
  QObject::connect(&ex, &Export::animated_export_finished, &listener, [&](bool ok) { finished.append(ok); });
  QStringList menu;
  QObject::connect(&ex, &Export::export_menu_text_changed, &listener,
                   [&](const QString& t) { menu.append(t); });
  for (int format : {int(Export::GIF), int(Export::APNG)}) {
    SCOPED_TRACE(format);
    auto p = numbered(4);
    target(*p, "anim", format);
    // The lists would otherwise carry the GIF pass into the APNG pass and break the exact
    // comparisons below.
    dialog.popups.clear(), dialog.bars.clear(), signalled.clear(), finished.clear();
    ASSERT_TRUE(export_from_dialog(*p, &dialog));
    // Nothing is claimed before the file is written.
    EXPECT_FALSE(p->was_exported);
    EXPECT_EQ(dialog.popups, QList<bool>{true});
    // Closing the dialog empties the shared list and the user may draw on: the run has its own copy.
    ex.processed_images.clear();
    set_cel(*p, 0, 0, solid(QSize(2, 2), qRgba(99, 99, 99, 255)));
    EXPECT_TRUE(ex.wait_for_animated_export());
    // Lets calls and signals still queued for this thread arrive before the lists are compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->was_exported);
    EXPECT_EQ(menu.last(), "Export anim" + ex.file_format_string(format));
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(dialog.popups, (QList<bool>{true, false}));
    ASSERT_FALSE(dialog.bars.isEmpty());
    EXPECT_EQ(dialog.bars.first(), 0.0);
    EXPECT_DOUBLE_EQ(dialog.bars.last(), 100.0);
    // Five values for four frames: the opening 0, then four steps of which the last reaches 100.
    EXPECT_EQ(dialog.bars.size(), 5);
    EXPECT_EQ(signalled, dialog.bars);
    const QByteArray bytes = read_all(at("anim" + ex.file_format_string(format)));
    QList<QImage> frames;
    if (format == Export::GIF) {
      const auto gif = GifDecoder::decode(bytes);
      ASSERT_TRUE(gif);
      for (const auto& f : gif->frames) frames.append(f.image);
    } else {
      const auto apng = ApngReader::read(bytes);
      ASSERT_TRUE(apng);
      for (const auto& f : apng->frames) frames.append(f.image);
    }
    ASSERT_EQ(frames.size(), 4);
    // The red channel carries the frame's number, so the first frame has 1 and the fourth 4. Had
    // the later drawing leaked into the run, red would be 99 here.
    EXPECT_EQ(frames[0].pixelColor(0, 0), QColor(1, 7, 9));
    EXPECT_EQ(frames[3].pixelColor(1, 1), QColor(4, 7, 9));
  }
}

TEST_F(ExportAnimatedTest, ANewExportWaitsForTheRunningOne) {
  Export& ex = Export::instance();
  // Thirty larger frames give the first run enough work to be still going, most likely, when the
  // second export is asked for.
  auto first = numbered(30, QSize(64, 64));
  auto second = numbered(2);
  target(*first, "first", Export::GIF);
  target(*second, "second", Export::APNG);
  ProgressDialog dialog;
  ASSERT_TRUE(export_from_dialog(*first, &dialog));
  ASSERT_TRUE(export_from_dialog(*second, &dialog));
  // The first run was finished and reported before the second started.
  EXPECT_TRUE(first->was_exported);
  EXPECT_EQ(GifDecoder::decode(read_all(at("first.gif")))->frames.size(), 30);
  // Either state is right: the two-frame run may already have ended by the time this line is
  // reached.
  EXPECT_TRUE(ex.is_animated_export_running() || second->was_exported);
  EXPECT_TRUE(ex.wait_for_animated_export());
  EXPECT_TRUE(second->was_exported);
  // The order is the proof: the first popup closes before the second opens, so the runs did not
  // overlap.
  EXPECT_EQ(dialog.popups, (QList<bool>{true, false, true, false}));
}

TEST_F(ExportAnimatedTest, AFailedAnimatedExportIsReportedAndLeavesNoFile) {
  auto p = numbered(2);
  target(*p, "anim", Export::GIF);
  // The file's place is taken by a folder.
  ASSERT_TRUE(QDir(dir.path()).mkdir("anim.gif"));
  // No dialog is involved, so the failure arrives as the return value and as one popup request,
  // both already there when the call returns.
  EXPECT_FALSE(Export::instance().external_export(p.get()));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("File failed to save. Error code")) << errors[0].toStdString();
  EXPECT_FALSE(p->was_exported);
  // files() lists folders and hidden files as well, so the blocking folder is the only entry: no
  // partial file stayed behind.
  EXPECT_EQ(files(), QStringList{"anim.gif"});
  EXPECT_TRUE(QFileInfo(at("anim.gif")).isDir());
}

TEST_F(ExportAnimatedTest, TrimmedFramesOfOneFileShareTheUnionOfTheirUsedRectangles) {
  auto p = make_project(2, "p", QSize(8, 8));
  QImage a = solid(QSize(8, 8), 0), b = a;
  // The used pixels are (1, 2) and (5, 6). Their union spans columns 1 to 5 and rows 2 to 6, hence
  // 5 x 5. Painting `a` detaches it from `b`, which stays empty until its own pixel is set.
  a.setPixelColor(1, 2, QColor(255, 0, 0));
  b.setPixelColor(5, 6, QColor(0, 255, 0));
  set_cel(*p, 0, 0, a);
  set_cel(*p, 1, 0, b);
  Export& ex = Export::instance();
  ex.trim_images = true;
  struct Case {
    int format;
    QList<QSize> sizes;
  };
  // GIF and MP4 put the frames in one file and need one common size. PNG writes a file per frame,
  // so each is trimmed to its own single pixel.
  for (const Case& t : QList<Case>{{Export::GIF, {QSize(5, 5), QSize(5, 5)}},
                                   {Export::MP4, {QSize(5, 5), QSize(5, 5)}},
                                   {Export::PNG, {QSize(1, 1), QSize(1, 1)}}}) {
    SCOPED_TRACE(t.format);
    p->file_format = t.format;
    ex.cache_blended_frames(p.get());
    ex.process_data(p.get());
    ASSERT_EQ(ex.processed_images.size(), 2);
    EXPECT_EQ(ex.processed_images[0].image.size(), t.sizes[0]);
    EXPECT_EQ(ex.processed_images[1].image.size(), t.sizes[1]);
  }
  // Each keeps its place within the shared rectangle.
  p->file_format = Export::GIF;
  // The pictures are unchanged since the loop, so only the processing is repeated, now for GIF
  // again. Moved by the union's corner (1, 2), the pixels land on (0, 0) and (4, 4).
  ex.process_data(p.get());
  EXPECT_EQ(ex.processed_images[0].image.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(ex.processed_images[1].image.pixelColor(4, 4), QColor(0, 255, 0));
}

TEST_F(ExportAnimatedTest, AnAnimatedExtensionFormatWithoutItsOwnWriterWritesGif) {
  Export& ex = Export::instance();
  QObject exporter;
  // The exporter is a bare QObject that offers no writer to call, so GIF data goes out under the
  // registered ".anim" extension.
  const int id = ex.add_custom_file_format("MY_ANIM", ".anim", &exporter, Export::IMAGE, true);
  auto p = numbered(3);
  target(*p, "x", id);
  EXPECT_TRUE(ex.external_export(p.get()));
  const auto gif = GifDecoder::decode(read_all(at("x.anim")));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 3);
  // Export is shared by the tests and `exporter` dies with this one, so the registration must not
  // stay behind.
  ex.remove_custom_file_format(id);
}

// ---------------------------------------------------------------- video with a recording encoder

TEST_F(ExportAnimatedTest, VideoArgumentListsAndTheListFile) {
  FakeEncoder encoder;
  Global::instance().ffmpeg_path = encoder.script;
  Export& ex = Export::instance();
  const QString out = QFileInfo(at("v.mp4")).absoluteFilePath();
  // Cuts off the five characters of "file:" to get a plain path.
  const auto file_arg_of = [](const QString& arg) { return arg.mid(5); };

  // One frame: its file twice, one duration between; one run; the list goes as "file:".
  auto one = numbered(1);
  one->set_fps(2);
  target(*one, "v", Export::MP4);
  ASSERT_TRUE(ex.external_export(one.get())) << errors.join('\n').toStdString();
  auto runs = encoder.runs();
  ASSERT_EQ(runs.size(), 1);
  // Six leading arguments, the list file at 6, the timing option at 7 and 8, and the output at 9.
  ASSERT_EQ(runs[0].size(), 10);
  EXPECT_EQ(runs[0].mid(0, 6), (QStringList{"-y", "-f", "concat", "-safe", "0", "-i"}));
  EXPECT_TRUE(runs[0][6].startsWith("file:/") && runs[0][6].endsWith("/input.txt"))
      << runs[0][6].toStdString();
  EXPECT_EQ(runs[0].mid(7, 2), (QStringList{"-fps_mode", "passthrough"}));
  // Written beside the output, then renamed over it.
  EXPECT_TRUE(runs[0][9].startsWith("file:" + dir.path() + "/.") && runs[0][9].endsWith(".mp4"));
  // At 2 fps a frame lasts 0.5 s. The last picture is named again because ffmpeg's concat reader
  // needs a following entry to honour the final duration.
  EXPECT_EQ(encoder.list_file(), "file '0001.png'\nduration 0.5\nfile '0001.png'\n");
  // The script wrote this text into the hidden temporary file, so finding it under the final name
  // shows that the rename took place.
  EXPECT_EQ(read_all(out), "run 1\n");
  EXPECT_EQ(files(), QStringList{"v.mp4"});
  // The temporary folder is gone.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(file_arg_of(runs[0][6])).absolutePath()));
  EXPECT_TRUE(one->was_exported);

  // Sixths of a second stay reals.
  encoder.clear();
  auto three = numbered(3);
  three->set_fps(6);
  target(*three, "v", Export::WEBM);
  ASSERT_TRUE(ex.external_export(three.get()));
  // One sixth with 15 significant digits. A whole-number division would have written 0 and lost
  // the timing.
  EXPECT_EQ(encoder.list_file(),
            "file '0001.png'\nduration 0.166666666666667\nfile '0002.png'\nduration 0.166666666666667\n"
            "file '0003.png'\nduration 0.166666666666667\nfile '0003.png'\n");

  // Sounds: two at 0 and 500 ms, one starting 500 ms before the first frame; longer than the video.
  struct Case {
    const char* what;
    QList<int> playback_frames;
    double seconds;
    QString filter;
    // Whether the sound outlasts the picture. Four frames at 6 fps last about 0.67 s: a 2 s sound
    // is longer and needs "-shortest", a 0.1 s sound does not.
    bool shortest;
  };
  // The delay is the playback frame over the frame rate: 3 / 6 s is 500 ms. A delay cannot be
  // negative, so frame -3 cuts the first 0.5 s off the sound instead, moves its timestamps back to
  // zero and delays it by 0.
  const QList<Case> cases{
      {"two", {0, 3}, 2.0, "[0]adelay=0:all=1[0a];[1]adelay=500:all=1[1a];[0a][1a]amix=inputs=2[a]", true},
      {"before the start",
       {-3},
       0.1,
       "[0]atrim=start=0.5,asetpts=PTS-STARTPTS,adelay=0:all=1[0a];[0a]amix=inputs=1[a]",
       false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    encoder.clear();
    auto p = numbered(4);
    p->set_fps(6);
    for (int frame : t.playback_frames) add_sound(*p, wav(t.seconds), frame);
    target(*p, "v", Export::MKV);
    // The earlier parts of this test left these outputs, and files() must list only v.mkv below.
    QFile::remove(at("v.mp4"));
    QFile::remove(at("v.webm"));
    ASSERT_TRUE(ex.external_export(p.get()));
    runs = encoder.runs();
    // Three steps: the pictures become a silent video, the sounds are mixed into one track, and
    // the two are joined.
    ASSERT_EQ(runs.size(), 3);
    QStringList mix{"-y"};
    for (int n = 0; n < t.playback_frames.size(); ++n) {
      // The temporary folder has a new name each time, so the recorded path is put into the
      // expected list and its start and end are checked apart. Inputs sit at 2, 4 and so on, after
      // "-y" and each "-i".
      mix << "-i" << runs[1][2 + n * 2];
      EXPECT_TRUE(runs[1][2 + n * 2].startsWith("file:/"));
      EXPECT_TRUE(runs[1][2 + n * 2].endsWith(QString("/000%1.wav").arg(n + 1)));
    }
    mix << "-filter_complex" << t.filter << "-map"
        << "[a]" << runs[1].last();
    EXPECT_EQ(runs[1], mix);
    EXPECT_TRUE(runs[1].last().startsWith("file:/") && runs[1].last().endsWith("/audio.mp3"));
    QStringList mux{"-y", "-i", runs[2][2], "-i", runs[1].last()};
    if (t.shortest) mux << "-shortest";
    mux << "-c:v"
        << "copy"
        << "-map"
        << "0:v:0"
        << "-map"
        << "1:a:0" << runs[2].last();
    EXPECT_EQ(runs[2], mux);
    EXPECT_TRUE(runs[2][2].endsWith("/video.mkv"));
    EXPECT_TRUE(runs[2].last().startsWith("file:" + dir.path() + "/."));
    // The joining step is the third run, so its text in the output shows that the final file is
    // the one with sound.
    EXPECT_EQ(read_all(at("v.mkv")), "run 3\n");
    EXPECT_EQ(files(), QStringList{"v.mkv"});
  }
}

TEST_F(ExportAnimatedTest, VideoFailuresKeepWhatWasThere) {
  FakeEncoder encoder;
  Global::instance().ffmpeg_path = encoder.script;
  Export& ex = Export::instance();
  auto p = numbered(2);
  add_sound(*p, wav(0.2), 0);
  target(*p, "v", Export::AVI);
  // The row with code "-" starts no program at all, so its `runs` value is not compared.
  struct Case {
    const char* what;
    QStringList codes;
    bool result;
    int runs;
    QByteArray file;  // the output afterwards ("" none)
  };
  // Only a failure on the frames fails the export. When the mix or the join fails, the silent
  // video of run 1 is kept and the export still succeeds without an error popup.
  const QList<Case> cases{
      {"the encoder fails on the frames", {"1"}, false, 1, ""},
      {"the encoder does not start", {"-"}, false, 1, ""},
      {"the mix fails", {"0", "1"}, true, 2, "run 1\n"},
      {"the mux fails", {"0", "0", "1"}, true, 3, "run 1\n"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    encoder.clear();
    QFile::remove(at("v.avi"));
    errors.clear();
    if (t.codes.first() == "-") {
      Global::instance().ffmpeg_path = at("no-such-program");
    } else {
      Global::instance().ffmpeg_path = encoder.script;
      encoder.set_codes(t.codes);
    }
    EXPECT_EQ(ex.external_export(p.get()), t.result);
    if (t.codes.first() != "-") {
      EXPECT_EQ(encoder.runs().size(), t.runs);
    }
    if (!t.result) {
      ASSERT_EQ(errors.size(), 1);
      EXPECT_EQ(errors[0], "Video failed to export. Ensure that FFMPEG is installed correctly.");
      // The failing script had already written its output, so an empty folder means that the
      // exporter removed it.
      EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
    } else {
      EXPECT_TRUE(errors.isEmpty());
      EXPECT_EQ(read_all(at("v.avi")), t.file);
      EXPECT_EQ(files(), QStringList{"v.avi"});
    }
  }
}

TEST_F(ExportAnimatedTest, TheInstallationCheckAsksForTheVersion) {
  FakeEncoder encoder;
  Export& ex = Export::instance();
  Global& g = Global::instance();
  g.ffmpeg_path.clear();
  EXPECT_FALSE(ex.is_ffmpeg_installed());
  g.ffmpeg_path = encoder.script;
  EXPECT_TRUE(ex.is_ffmpeg_installed());
  // A single run in the log: the call with the empty path started nothing here. The last argument
  // is no "file:" path, so the script writes no output.
  EXPECT_EQ(encoder.runs(), QList<QStringList>{QStringList{"-version"}});
  encoder.clear();
  encoder.set_codes({"1"});
  // The path is the one that passed a moment ago, so the answer must come from a new run and not
  // from a remembered result.
  EXPECT_FALSE(ex.is_ffmpeg_installed());
  g.ffmpeg_path = at("no-such-program");
  EXPECT_FALSE(ex.is_ffmpeg_installed());
}

// ---------------------------------------------------------------- every export's file

TEST_F(ExportAnimatedTest, EveryExportGetsTheModeOfANewFileAndAFolderInTheWayIsNamed) {
  REQUIRE_FFMPEG(program);
  Global::instance().ffmpeg_path = program;
  Export& ex = Export::instance();
  // Gives the permission bits without the file type, or -1 when the file is missing, which no
  // expected mode equals.
  const auto mode_of = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  const QList<int> formats{Export::PNG, Export::GIF, Export::APNG, Export::MP4, Export::WEBM};
  for (const mode_t mask : {mode_t(022), mode_t(027)}) {
    // The mask belongs to the whole process and is inherited by the encoder. It is put back after
    // the inner loop, which therefore uses EXPECT: an ASSERT would leave the test with the mask
    // still changed.
    const mode_t old = ::umask(mask);
    for (int format : formats) {
      const QString name = "m" + ex.file_format_string(format);
      SCOPED_TRACE(name.toStdString() + " umask " + std::to_string(mask));
      QFile::remove(at(name));
      auto p = numbered(1);
      target(*p, "m", format);
      EXPECT_TRUE(ex.external_export(p.get())) << errors.join('\n').toStdString();
      // A mask of 022 gives 0644 and 027 gives 0640. A temporary file created as 0600 and merely
      // renamed would fail both.
      EXPECT_EQ(mode_of(at(name)), int(0666 & ~mask));
    }
    ::umask(old);
  }
  // The output's place taken by a folder: the message says so, and the folder stays as it was.
  for (int format : formats) {
    const QString name = "f" + ex.file_format_string(format);
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    auto p = numbered(1);
    target(*p, "f", format);
    errors.clear();
    EXPECT_FALSE(ex.external_export(p.get()));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("refers to a directory") || errors[0].contains("is a folder"))
        << errors[0].toStdString();
    EXPECT_TRUE(QDir(at(name)).isEmpty());
  }
  // Nothing is left beside the outputs.
  for (const QString& file : files()) EXPECT_FALSE(file.startsWith('.')) << file.toStdString();
}

// ---------------------------------------------------------------- video with the real encoder

TEST_F(ExportAnimatedTest, RealVideoInEveryFormat) {
  REQUIRE_FFMPEG(program);
  Global::instance().ffmpeg_path = program;
  Export& ex = Export::instance();
  // Both sides are odd, which encoders with halved colour planes cannot always take. A clip
  // rounded to 32 x 16 or 34 x 18 fails the exact size check.
  auto p = numbered(12, QSize(33, 17));
  p->set_fps(12);
  for (int format :
       {int(Export::MP4), int(Export::AVI), int(Export::OGV), int(Export::MKV), int(Export::WEBM)}) {
    const QString name = "clip" + ex.file_format_string(format);
    SCOPED_TRACE(name.toStdString());
    target(*p, "clip", format);
    ASSERT_TRUE(ex.external_export(p.get())) << errors.join('\n').toStdString();
    EXPECT_EQ(probe(at(name), "v:0", "stream=width,height"), "width=33\nheight=17");
    // Takes the number after "duration=". Twelve frames at 12 fps make 1 s, and one frame of slack
    // either way plus 0.01 allows about 0.907 to 1.093. An empty answer turns into 0 and fails the
    // lower bound.
    const double duration = probe(at(name), "v:0", "format=duration").section('=', 1).toDouble();
    // The list's repeated last line may add one frame.
    EXPECT_GE(duration, 1.0 - 1.0 / 12 - 0.01);
    EXPECT_LE(duration, 1.0 + 1.0 / 12 + 0.01);
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExportAnimatedTest, RealVideoCarriesTheSoundAndOpensAgain) {
  REQUIRE_FFMPEG(program);
  Global::instance().ffmpeg_path = program;
  auto p = numbered(6, QSize(16, 8));
  p->set_fps(6);
  // Frame 2 at 6 fps starts the sound at about 0.33 s; it ends near 0.83 s, inside the one-second
  // video.
  add_sound(*p, wav(0.5), 2);
  target(*p, "talk", Export::MP4);
  ASSERT_TRUE(Export::instance().external_export(p.get())) << errors.join('\n').toStdString();
  EXPECT_EQ(probe(at("talk.mp4"), "a:0", "stream=codec_type"), "codec_type=audio");

  const VideoImporter::Result opened = VideoImporter::import_video(at("talk.mp4"));
  ASSERT_TRUE(opened.project) << opened.error.toStdString();
  EXPECT_EQ(opened.project->name(), "talk");
  EXPECT_EQ(opened.project->size(), QSize(16, 8));
  // The encoder decides how many pictures the clip's timing gives; at least one per frame.
  EXPECT_GE(opened.project->frames.size(), 6);
  EXPECT_FALSE(opened.audio.isEmpty());

  // Without sound, and a file that is no video.
  p = numbered(3, QSize(16, 8));
  target(*p, "silent", Export::WEBM);
  ASSERT_TRUE(Export::instance().external_export(p.get()));
  const VideoImporter::Result silent = VideoImporter::import_video(at("silent.webm"));
  ASSERT_TRUE(silent.project) << silent.error.toStdString();
  EXPECT_TRUE(silent.audio.isEmpty());
  // Without ffprobe beside it the encoder measures the stream itself, to the same result.
  QTemporaryDir lonely;
  // The link runs the real encoder from a folder that holds nothing else, so no ffprobe is found
  // next to it.
  ASSERT_TRUE(QFile::link(program, QDir(lonely.path()).filePath("ffmpeg")));
  Global::instance().ffmpeg_path = QDir(lonely.path()).filePath("ffmpeg");
  for (const QString& name : {QString("talk.mp4"), QString("silent.webm")}) {
    SCOPED_TRACE(name.toStdString());
    const VideoImporter::Result alone = VideoImporter::import_video(at(name));
    ASSERT_TRUE(alone.project) << alone.error.toStdString();
    EXPECT_EQ(alone.project->size(), QSize(16, 8));
    EXPECT_GE(alone.project->frames.size(), name == "talk.mp4" ? 6 : 3);
  }
  QFile junk(at("junk.mp4"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a video");
  // Closing flushes the bytes, so the importer reads the full content and not an empty file.
  junk.close();
  const VideoImporter::Result broken = VideoImporter::import_video(at("junk.mp4"));
  EXPECT_FALSE(broken.project);
  EXPECT_FALSE(broken.error.isEmpty());
}

// An encoder that answers the measuring run (the stream copied to "null") with `probe` on standard
// error, records every run's arguments and its process id, and makes each other run sleep `seconds`.
QString scripted_encoder(const QString& folder, const QString& probe, int seconds) {
  // The script pads its arguments with spaces so that "null" matches only as a whole word. `exec`
  // replaces the shell by sleep, which keeps the logged process id: ending that process leaves no
  // child sleeping on. It writes no pictures, so an import through it yields no project.
  const QString script = QDir(folder).filePath("ffmpeg");
  QFile file(script);
  file.open(QIODevice::WriteOnly);
  QString text = R"SH(#!/bin/bash
here="$(dirname "$0")"
echo "--- run $$" >> "$here/runs.log"
for a in "$@"; do echo "$a" >> "$here/runs.log"; done
case " $* " in
  *" null "*) cat "$here/probe" >&2; exit 0 ;;
esac
exec sleep SECONDS
exit 1
)SH";
  file.write(text.replace("SECONDS", QString::number(seconds)).toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile answer(QDir(folder).filePath("probe"));
  answer.open(QIODevice::WriteOnly);
  answer.write(probe.toUtf8());
  return script;
}

// [process id, arguments] of each run.
QList<QPair<qint64, QStringList>> scripted_runs(const QString& folder) {
  QList<QPair<qint64, QStringList>> out;
  for (const QString& line : QString::fromUtf8(read_all(QDir(folder).filePath("runs.log"))).split('\n')) {
    if (line.startsWith("--- run ")) {
      // The marker with its trailing space is 8 characters long; the rest of the line is the
      // process id.
      out.append(qMakePair(line.mid(8).toLongLong(), QStringList()));
    } else if (!out.isEmpty() && !line.isEmpty()) {
      out.last().second.append(line);
    }
  }
  return out;
}

// Imitates what ffmpeg prints while copying a stream. The progress line is rewritten after a
// carriage return, so the first count, 1, is stale and the last one holds. The duration, 30 s at
// 10 fps, would suggest 300 frames, so a caller passing 10 can tell a counted number from a
// computed one.
QString probe_answer(const QString& size, int frames) {
  return QString(
             "Input #0, gif, from 'file:x':\n  Duration: 00:00:30.00, start: 0.000000, bitrate: 1 kb/s\n"
             "  Stream #0:0: Video: gif, bgra, %1, 10 fps, 10 tbr, 100 tbn\n"
             "Output #0, null, to 'pipe:':\n  Stream #0:0: Video: gif, bgra, %1, q=2-31\n"
             "Stream mapping:\n  Stream #0:0 -> #0:0 (copy)\nframe=    1 fps=0.0\rframe=  %2 fps=0.0 "
             "q=-1.0\n")
      .arg(size)
      .arg(frames);
}

TEST_F(ExportAnimatedTest, VideoImportMeasuresTheStreamBeforeExtractingIt) {
  // No such file is created; the script answers from its own folder and never opens the input.
  const QString clip = QFileInfo(at("clip.gif")).absoluteFilePath();
  struct Case {
    const char* what;
    QString probe;
    QString error;  // a part of the refusal; "" when the frames are extracted
  };
  // At four bytes a pixel one 16000 x 16000 picture takes about 977 MB, so 300 go far beyond 4096
  // MB. The 16385 x 2 picture is tiny and can be refused only for its side, one past the bound.
  // The last two refusals lack the frame count and the size in turn.
  const QList<Case> cases{
      {"a 16000 x 16000 screen of 300 frames", probe_answer("16000x16000", 300),
       "more than the 4096 MB of pictures a project may hold"},
      {"a side past the bound", probe_answer("16385x2", 1), "larger than 16384 pixels on a side"},
      {"no frame counted", probe_answer("8x6", 0), "could not be counted"},
      {"no size", "Input #0, gif\nStream mapping:\nframe=  3\n", "could not be measured"},
      {"a small stream", probe_answer("8x6", 10), ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    QTemporaryDir folder;
    Global::instance().ffmpeg_path = scripted_encoder(folder.path(), t.probe, 0);
    const VideoImporter::Result read = VideoImporter::import_video(clip);
    // Holds for the accepted stream too, since the script extracts no pictures to build a project
    // from.
    EXPECT_FALSE(read.project);
    const auto runs = scripted_runs(folder.path());
    ASSERT_GE(runs.size(), 1);
    // Without ffprobe beside it the encoder copies the stream to nowhere, decoding nothing.
    EXPECT_EQ(runs[0].second, (QStringList{"-hide_banner", "-nostdin", "-i", "file:" + clip, "-map", "0:v:0",
                                           "-c", "copy", "-f", "null", "-"}));
    if (!t.error.isEmpty()) {
      EXPECT_TRUE(read.error.contains(t.error)) << read.error.toStdString();
      EXPECT_EQ(runs.size(), 1) << "nothing is extracted";
      continue;
    }
    // Extraction never asks for more frames than were counted; its folder is gone afterwards.
    ASSERT_EQ(runs.size(), 2);
    const QStringList& args = runs[1].second;
    ASSERT_EQ(args.size(), 7);
    // The limit of 10 is the count from the measuring run.
    EXPECT_EQ(args.mid(0, 6), (QStringList{"-y", "-nostdin", "-i", "file:" + clip, "-frames:v", "10"}));
    EXPECT_TRUE(args[6].startsWith("file:/") && args[6].endsWith("/%04d.png"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(args[6].mid(5)).absolutePath()));
  }
}

TEST_F(ExportAnimatedTest, CancellingAVideoImportEndsTheEncoderAndRemovesItsFolder) {
  QTemporaryDir folder;
  // Extraction sleeps for 60 s, so finishing within the 20 s checked below is possible only if the
  // encoder was stopped early.
  Global::instance().ffmpeg_path = scripted_encoder(folder.path(), probe_answer("8x6", 10), 60);
  VideoImporter::Control control;
  QElapsedTimer clock;
  clock.start();
  // The worker uses `control` by reference; result() below blocks until it is done, so `control`
  // outlives its use.
  auto read = QtConcurrent::run([&] { return VideoImporter::read_frames(at("clip.mp4"), &control); });
  // Once the extraction runs, Cancel.
  while (scripted_runs(folder.path()).size() < 2 && clock.elapsed() < 20000) QThread::msleep(20);
  control.cancel = true;
  const VideoImporter::Frames frames = read.result();
  EXPECT_TRUE(frames.cancelled);
  EXPECT_TRUE(frames.images.isEmpty());
  EXPECT_LT(clock.elapsed(), 20000);
  const auto runs = scripted_runs(folder.path());
  // Run 0 measured the stream and run 1 is the extraction that was cancelled; the checks below
  // look at its process and folder.
  ASSERT_EQ(runs.size(), 2);
  // The program is ended (not left to sleep on) and its folder removed.
  EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(runs[1].first)));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(runs[1].second.last().mid(5)).absolutePath()));
}

TEST_F(ExportAnimatedTest, TheVideoImportPopupKeepsTheWindowAliveAndCancels) {
  QTemporaryDir folder;
  Global::instance().ffmpeg_path = scripted_encoder(folder.path(), probe_answer("8x6", 10), 60);
  OpenSave::instance().register_formats();
  QMainWindow window;
  window.resize(320, 240);
  window.show();
  QElapsedTimer clock;
  clock.start();
  int ticks = 0;
  bool clicked = false;
  QTimer poll;
  // Runs from the event loop that turns while handle_loading_video() has not yet returned. It
  // looks for the popup on every tick, as it does not exist at first, and clicks once. The ASSERT
  // leaves only this lambda, not the test.
  QObject::connect(&poll, &QTimer::timeout, &window, [&] {
    // Events keep coming while the encoder runs: the main thread is not blocked.
    ++ticks;
    auto* popup = window.findChild<QProgressDialog*>("VideoImportProgress");
    if (clicked || !popup || !popup->isVisible()) return;
    auto* cancel = popup->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    clicked = true;
  });
  poll.start(20);
  // Returns only after the import has ended. False alone could also mean a failure;
  // last_video_cancelled() below tells the two apart.
  EXPECT_FALSE(OpenSave::instance().handle_loading_video(at("clip.mp4")));
  poll.stop();
  EXPECT_TRUE(clicked);
  // More than five ticks 20 ms apart show that events were handled for at least about 100 ms
  // during the import.
  EXPECT_GT(ticks, 5);
  EXPECT_TRUE(OpenSave::instance().last_video_cancelled());
  EXPECT_LT(clock.elapsed(), 30000);
  // The popup must be destroyed and not just hidden, because findChild() would still find a hidden
  // one.
  EXPECT_FALSE(window.findChild<QProgressDialog*>("VideoImportProgress"));
  const auto runs = scripted_runs(folder.path());
  ASSERT_EQ(runs.size(), 2);
  // A process that has ended but was not waited for keeps its /proc entry, so this also shows that
  // the encoder was reaped.
  EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(runs[1].first)));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(runs[1].second.last().mid(5)).absolutePath()));
}

}  // namespace

#include "ExportAnimatedTest.moc"
