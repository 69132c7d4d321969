/*
 * Tests the exporter by writing small generated images and reading the result back with the
 * project's own GIF and APNG decoders, and in one test with ffprobe. The fixture gives each test a
 * temporary folder and a write() helper that fills an ExportJob and counts progress calls. GIF
 * results are compared after both sides are reduced to what a viewer shows, or by a colour
 * distance, while APNG frames must match exactly. The last tests cover failed writes and the
 * browser path, where files go to a recording bridge.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "Classes/AnimationExporters/AnimatedFileExporter.h"
#include "Classes/AnimationExporters/GIFAnimationExporter.h"
#include "Platform/Apng.h"
#include "Platform/BrowserBridge.h"
#include "Platform/GifCodec.h"
#include "TestSupport/RecordingBridge.h"
#include "TestSupport/TestPaths.h"

namespace {

// RGBA8888 is not premultiplied, so the colour beneath a low alpha is stored as given; the
// threshold and APNG tests depend on that.
QImage filled(QSize size, const std::function<QRgb(int x, int y)>& color) {
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, QColor::fromRgba(color(x, y)));
  }
  return image;
}

// Pixels as a viewer shows them: every pixel below the alpha threshold is "transparent", whatever its colour.
QImage as_shown(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const QColor c = out.pixelColor(x, y);
      // Alpha 127 becomes transparent black and 128 becomes fully opaque, as a GIF pixel has no
      // partial alpha.
      out.setPixelColor(x, y,
                        c.alpha() < 128 ? QColor(0, 0, 0, 0) : QColor(c.red(), c.green(), c.blue(), 255));
    }
  }
  return out;
}

// Clears the colour beneath fully transparent pixels, so that a comparison does not depend on
// which colour the palette holds for them. Other alpha values stay, so a wrongly half-transparent
// pixel still fails.
QImage shown_transparent_black(const QImage& decoded) {
  QImage out = decoded.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      if (out.pixelColor(x, y).alpha() == 0) out.setPixelColor(x, y, QColor(0, 0, 0, 0));
    }
  }
  return out;
}

// Root mean square difference over red, green and blue, hence the 3 in the divisor; alpha is
// ignored. A difference of 12 in every channel of every pixel gives 12. `b` must be at least as
// large as `a`.
double rmse(const QImage& a, const QImage& b) {
  double sum = 0.0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::pow(p.red() - q.red(), 2) + std::pow(p.green() - q.green(), 2) +
             std::pow(p.blue() - q.blue(), 2);
    }
  }
  return std::sqrt(sum / (3.0 * a.width() * a.height()));
}

using kavlen_test::read_all;

using kavlen_test::RecordingBridge;

class AnimatedFileExporterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // Runs even after a failed ASSERT has left the test body, so no later test sees a pointer to
  // that test's local bridge.
  void TearDown() override { BrowserBridge::set_instance(nullptr); }

  // Writes the frames as GIF or APNG into the temporary folder; the progress calls are counted.
  bool write(int format, const QList<QImage>& images, const QList<double>& durations,
             QString* error = nullptr, const QString& name = "out") {
    ExportJob job;
    job.images = images;
    job.durations = durations;
    job.format = format;
    job.paths = {path(name)};
    job.frame_done = [this] { ++progress_calls; };
    QString ignored;
    // `ignored` gives write() a valid error target when the caller passes none.
    return AnimatedFileExporter().write(job, error ? error : &ignored);
  }
  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

  QTemporaryDir dir;
  // Adds up over all writes of one test, so a test that writes in a loop must reset it.
  int progress_calls = 0;
};

// ---------------------------------------------------------------- GIF

TEST_F(AnimatedFileExporterTest, GifColoursTablesAndTransparency) {
  const QSize size(16, 16);
  struct Case {
    const char* what;
    QList<QImage> frames;
    bool global_table;
  };
  // 255 distinct colours plus transparency over two frames: one exact global table.
  const QImage a = filled(size, [](int x, int y) {
    // Indexes 0 to 127 give 128 colours here and frame b adds 127 others. With one transparent
    // entry, shared by alpha 10 and alpha 0, that makes 256, exactly a full GIF table.
    const int i = y * 16 + x;
    return i < 128 ? qRgba(i, 255 - i, 3, 255) : qRgba(0, 0, 0, 10);
  });
  const QImage b = filled(size, [](int x, int y) {
    const int i = y * 16 + x;
    return i < 127 ? qRgba(9, i, 200, 255) : qRgba(0, 0, 0, 0);
  });
  // Each frame 200 colours, 400 together: exact local tables.
  const QImage c = filled(size, [](int x, int y) { return qRgba(std::min(y * 16 + x, 199), 1, 2, 255); });
  // The 256 pixels stop at 199, which gives 200 colours. Blue is 4 here and 2 in frame c, so none
  // are shared and 400 cannot fit one table of 256.
  const QImage d = filled(size, [](int x, int y) { return qRgba(3, std::min(y * 16 + x, 199), 4, 255); });
  // Alpha on both sides of the threshold.
  const QImage e = filled(size, [](int x, int) { return qRgba(50, 60, 70, x < 8 ? 127 : 128); });
  const QList<Case> cases{
      {"fits together", {a, b}, true},
      {"fits each", {c, d}, false},
      {"alpha threshold", {e}, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ASSERT_TRUE(write(AnimatedFileExporter::GIF, t.frames, QList<double>(t.frames.size(), 0.1)));
    QString error;
    const auto gif = GifDecoder::decode(read_all(path("out")), &error);
    ASSERT_TRUE(gif) << error.toStdString();
    // In a GIF a loop count of 0 means repeating without end.
    EXPECT_EQ(gif->loop_count, 0);
    ASSERT_EQ(gif->frames.size(), t.frames.size());
    EXPECT_EQ(gif->global_palette, t.global_table);
    for (int i = 0; i < t.frames.size(); ++i) {
      // A frame has its own table exactly when there is no global one.
      EXPECT_EQ(gif->frames[i].local_palette, !t.global_table) << i;
      EXPECT_EQ(shown_transparent_black(gif->frames[i].image), as_shown(t.frames[i])) << "frame " << i;
    }
    EXPECT_EQ(progress_calls, t.frames.size());
    // The next case counts from zero again; it also overwrites the same file.
    progress_calls = 0;
  }
}

TEST_F(AnimatedFileExporterTest, GifDelaysAddUpAndManyColoursStayClose) {
  const QSize size(32, 32);
  // 300 distinct colours exceed the 256 of a table, so the palette must be reduced. Indexes i and
  // i + 256 agree in red and green and differ by 128 in blue, which still keeps them distinct.
  const QImage three_hundred = filled(size, [](int x, int y) {
    const int i = (y * 32 + x) % 300;
    return qRgba(i % 256, (i * 7) % 256, (i / 2) % 256, 255);
  });
  const QList<QImage> frames{three_hundred, three_hundred, three_hundred};
  ASSERT_TRUE(write(AnimatedFileExporter::GIF, frames, {1.0 / 6, 1.0 / 6, 1.0 / 6}));
  const auto gif = GifDecoder::decode(read_all(path("out")));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 3);
  // GIF delays are whole centiseconds. The frames end at 16.67, 33.33 and 50, rounded to 17, 33
  // and 50, so the delays are 17, 16 and 17. Rounding each frame alone would give 17 three times,
  // 51 in total.
  EXPECT_EQ(gif->frames[0].delay_cs, 17);
  EXPECT_EQ(gif->frames[1].delay_cs, 16);
  EXPECT_EQ(gif->frames[2].delay_cs, 17);
  EXPECT_LT(rmse(gif->frames[0].image, three_hundred), 12.0);
  EXPECT_GT(rmse(gif->frames[0].image, three_hundred), 0.0) << "300 colours cannot be exact";
}

TEST_F(AnimatedFileExporterTest, FramesOfAnotherSizeArePlacedOnTheFirstFramesSize) {
  // The first frame sets the size, 6 by 4; the others are smaller and larger than it in both
  // directions.
  const QImage big = filled(QSize(6, 4), [](int, int) { return qRgba(10, 20, 30, 255); });
  const QImage small = filled(QSize(3, 2), [](int, int) { return qRgba(200, 0, 0, 255); });
  const QImage larger = filled(QSize(9, 9), [](int, int) { return qRgba(0, 200, 0, 255); });
  for (int format : {int(AnimatedFileExporter::GIF), int(AnimatedFileExporter::APNG)}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(write(format, {big, small, larger}, {0.1, 0.1, 0.1}));
    QList<QImage> decoded;
    if (format == AnimatedFileExporter::GIF) {
      const auto gif = GifDecoder::decode(read_all(path("out")));
      ASSERT_TRUE(gif);
      for (const auto& f : gif->frames) decoded.append(f.image);
    } else {
      const auto apng = ApngReader::read(read_all(path("out")));
      ASSERT_TRUE(apng);
      for (const auto& f : apng->frames) decoded.append(f.image);
    }
    ASSERT_EQ(decoded.size(), 3);
    for (const QImage& image : decoded) EXPECT_EQ(image.size(), QSize(6, 4));
    // The 3 by 2 frame sits unscaled at the top left: (2, 1) is its last pixel, and (3, 1) just
    // beside it must be transparent. The larger frame covers the canvas to its last pixel, (5, 3).
    EXPECT_EQ(decoded[1].pixelColor(2, 1), QColor(200, 0, 0));
    EXPECT_EQ(decoded[1].pixelColor(3, 1).alpha(), 0);
    EXPECT_EQ(decoded[2].pixelColor(5, 3), QColor(0, 200, 0));
  }
}

// ---------------------------------------------------------------- APNG

TEST_F(AnimatedFileExporterTest, ApngKeepsFramesDurationsAndAlphaExactly) {
  const QSize size(5, 3);
  // Some pixels have alpha 0 over a visible colour, such as column 2 of the second frame, and the
  // third frame has alpha 1 throughout. The comparison below is unnormalised, so these colours
  // must survive too.
  const QList<QImage> frames{
      filled(size, [](int x, int y) { return qRgba(x * 40, y * 80, 7, x * 60); }),
      filled(size, [](int x, int) { return qRgba(255, 128, 1, x == 2 ? 0 : 255); }),
      filled(size, [](int, int y) { return qRgba(0, 0, y * 100, 1); }),
  };
  const QList<double> durations{0.25, 1.0 / 3, 0.04};
  ASSERT_TRUE(write(AnimatedFileExporter::APNG, frames, durations));
  EXPECT_EQ(progress_calls, 3);
  QString error;
  const auto apng = ApngReader::read(read_all(path("out")), &error);
  ASSERT_TRUE(apng) << error.toStdString();
  EXPECT_EQ(apng->loop_count, 0);
  ASSERT_EQ(apng->frames.size(), 3);
  double shown = 0.0, wanted = 0.0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(apng->frames[i].image.convertToFormat(QImage::Format_RGBA8888), frames[i]) << i;
    shown += double(apng->frames[i].delay_num) / apng->frames[i].delay_den;
    wanted += durations[i];
    // Running totals are compared, so rounding must not build up. After two frames the wanted time
    // is 0.58333 s; a file with whole milliseconds would give 0.583, which is within the half
    // millisecond allowed.
    EXPECT_NEAR(shown, wanted, 0.0005) << i;
  }

  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty()) {
    // CI must have the tool, so its absence fails there. Elsewhere the test is reported as
    // skipped, though the checks above have already run.
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffprobe is missing";
    GTEST_SKIP() << "ffprobe is not installed";
  }
  QProcess probe;
  // -count_frames makes ffprobe read the whole stream instead of trusting a stored count. "file:"
  // keeps the path from being taken for another protocol, and p=0 drops the section name, leaving
  // "apng,3".
  probe.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,nb_read_frames", "-of", "csv=p=0", "file:" + path("out")});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "apng,3");
}

// ---------------------------------------------------------------- files and downloads

TEST_F(AnimatedFileExporterTest, AnOutputThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  const QImage frame = filled(QSize(2, 2), [](int, int) { return qRgba(1, 2, 3, 255); });
  for (int format : {int(AnimatedFileExporter::GIF), int(AnimatedFileExporter::APNG)}) {
    SCOPED_TRACE(format);
    QString error;
    // The folder "missing" does not exist, so the file cannot be created there.
    EXPECT_FALSE(write(format, {frame}, {0.1}, &error, "missing/out"));
    EXPECT_TRUE(error.startsWith("File failed to save. Error code")) << error.toStdString();
    // Root is not bound by permission bits, so the read-only part would prove nothing. `continue`
    // still lets the other format have its first check.
    if (geteuid() == 0) continue;
    ASSERT_TRUE(write(format, {frame}, {0.1}, nullptr, "kept"));
    const QByteArray before = read_all(path("kept"));
    // The read-only folder prevents creating or renaming files in it, and the read-only file
    // prevents writing into it directly, so both ways of replacing it are blocked. The second job
    // has two frames, so a replaced file would differ from `before`.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(path("kept"), QFile::ReadOwner);
    EXPECT_FALSE(write(format, {frame, frame}, {0.1, 0.1}, &error, "kept"));
    // Permissions come back before the checks, so the file can be removed below and the temporary
    // folder can be cleaned up.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path("kept"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(read_all(path("kept")), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept"});
    QFile::remove(path("kept"));
  }
}

TEST_F(AnimatedFileExporterTest, BrowserBuildOffersTheFileWithItsMimeText) {
  RecordingBridge bridge;
  // With a bridge set, the exporter's output is expected as downloads; the names below are the
  // file names without the folder.
  BrowserBridge::set_instance(&bridge);
  const QImage frame = filled(QSize(2, 2), [](int, int) { return qRgba(1, 2, 3, 255); });
  ASSERT_TRUE(write(AnimatedFileExporter::GIF, {frame, frame}, {0.1, 0.1}, nullptr, "anim.gif"));
  ASSERT_TRUE(write(AnimatedFileExporter::APNG, {frame}, {0.1}, nullptr, "anim.apng"));
  // Must stop the test on failure, since the lines below index both entries.
  ASSERT_EQ(bridge.downloads.size(), 2);
  EXPECT_EQ(bridge.downloads[0].name, "anim.gif");
  EXPECT_EQ(bridge.downloads[0].mime, "image/gif");
  EXPECT_EQ(GifDecoder::decode(bridge.downloads[0].data)->frames.size(), 2);
  EXPECT_EQ(bridge.downloads[1].mime, "image/apng");
  EXPECT_TRUE(ApngReader::read(bridge.downloads[1].data));
  // Nothing may remain on disk beside the downloads.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(GIFAnimationExporter().mime_type(), "image/gif");
}

}  // namespace
