/*
 * Starts the built program as a separate process and checks that it opens sprites and documents
 * made by other editors. Small Aseprite and PSD files are assembled in memory and written to a
 * temporary folder, then passed on the command line with options that print facts or export. The
 * results are judged from the exit status, standard output and the PNG files produced. For tilemap
 * sprites the same file is also opened in this process, so that exported pixels can be compared
 * with a local composite.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/AsepriteParser.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/AsepriteWriter.h"
#include "TestSupport/PsdWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

// Documents of other editors opened by the built program from the command line, without a display.
class ForeignReadersProgramTest : public ::testing::Test {
 protected:
  // The program is looked for one folder above the test binary. Skipping here also skips the test
  // body.
  void SetUp() override {
    program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "kavlen is not built";
    ASSERT_TRUE(data_dir.isValid() && work.isValid());
  }
  // Returns standard output only, so warnings on stderr do not disturb the exact comparisons.
  // `status` becomes -1 after a crash, which no normal success can be confused with. The separate
  // data folder keeps the user's own settings out of the run.
  QString run(const QStringList& args, int* status) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }
  // The file is closed when `f` goes out of scope, so all bytes are on disk before the caller
  // hands the path to the program.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(work.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  QString program;
  QTemporaryDir data_dir, work;
};

QByteArray _aseprite() {
  using W = kavlen_test::AsepriteWriter;
  // Four bytes per pixel, six pixels for a cel of 3 by 2. The length is explicit because the zero
  // bytes would otherwise end the string.
  const QByteArray red = QByteArray("\xFF\0\0\xFF", 4).repeated(6);
  // Three frames: a red cel at (1, 1), an empty frame, and a cel linked back to the first.
  return W::file(
      5, 3, 32,
      {{100, {W::layer("l"), W::image_cel(0, 1, 1, 3, 2, red)}}, {200, {}}, {300, {W::linked_cel(0, 0)}}});
}

QByteArray _psd() {
  using W = kavlen_test::PsdWriter;
  W w;
  W::Layer l;
  l.name = "blue";
  l.width = 7;
  l.height = 2;
  // One plane per channel with 7 * 2 = 14 bytes each; only the third is full, which makes the
  // layer blue.
  l.channels = {{0, QByteArray(14, '\0')}, {1, QByteArray(14, '\0')}, {2, QByteArray(14, '\xFF')}};
  return w.file(7, 2, W::resource(4000, W::animation({{1, 10}, {2, 20}})), w.layer_section({l}));
}

// The answers come in the order of the options, count before size. The Aseprite case expects 3, so
// the empty and the linked frame count too.
TEST_F(ForeignReadersProgramTest, HeadlessOpenAnswersFrameCountAndSize) {
  const struct {
    const char* name;
    QString path;
    QString want;
  } cases[] = {
      {"aseprite", write("sprite.aseprite", _aseprite()), "3\n(5, 3)\n"},
      {"psd", write("doc.psd", _psd()), "2\n(7, 2)\n"},
      {"imagemagick psd", kavlen_test::data_path("psd/imagemagick-rle.psd"), "1\n(6, 6)\n"},
  };
  for (const auto& c : cases) {
    int status = -1;
    const QString out = run({"--headless", "--quit", c.path, "--framecount", "--size"}, &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST_F(ForeignReadersProgramTest, HeadlessExportWritesTheOpenedFrames) {
  const QString sprite = write("sprite.aseprite", _aseprite());
  const QString out = QDir(work.path()).filePath("x.png");
  int status = -1;
  // --output stands after --export and still decides the target, since the export runs once all
  // options are read.
  run({"--headless", "--quit", sprite, "--export", "--output", out}, &status);
  ASSERT_EQ(status, 0);
  // With several frames a four-digit number counting from 1 is added to the name.
  const QString first = QDir(work.path()).filePath("x_0001.png");
  const QImage image(first);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(5, 3));
  // (1, 1) is the cel's top left pixel, while (0, 0) lies outside it and must stay transparent.
  EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  // An outside reader agrees on the size.
  if (QProcess::execute("identify", {"-version"}) == 0) {
    // Reached only where the identify tool runs; execute() returns a negative code if it cannot be
    // started.
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", first});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed(), "5 3");
  }
}

// Tilemap sprites of another editor export from the command line, one file per frame of their
// size; the RGBA one exactly as it composites in this process.
TEST_F(ForeignReadersProgramTest, CorpusTilemapsExportFromTheCommandLine) {
  const QString dir = kavlen_test::corpus_dir("aseprite");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  const struct {
    const char* name;
    QSize size;
    int frames;
  } cases[] = {{"2x2tilemap2x2tile.aseprite", {6, 6}, 1}, {"file-tests-props.aseprite", {64, 64}, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the file count below covers this sprite alone.
    QTemporaryDir out_dir;
    const QString source = QDir(dir).filePath(c.name);
    int status = -1;
    run({"--headless", "--quit", source, "--export", "--output", QDir(out_dir.path()).filePath("x.png")}, &status);
    ASSERT_EQ(status, 0);
    // Sorted by name, which for zero-padded numbers is frame order, so files[f] belongs to frame
    // f.
    QStringList files = QDir(out_dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), c.frames) << files.join(' ').toStdString();
    const auto opened = AsepriteParser::open_aseprite_file(source);
    ASSERT_TRUE(opened.project);
    Project& project = *opened.project;
    ASSERT_EQ(project.frames.size(), c.frames);
    int drawn = 0;
    for (int f = 0; f < c.frames; ++f) {
      // Brought to the composite's format, so the two images can be compared directly.
      const QImage exported = QImage(QDir(out_dir.path()).filePath(files[f])).convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(exported.size(), c.size);
      for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x) drawn += exported.pixelColor(x, y).alpha() != 0;
      // Indexed sprites are checked for size and drawn pixels only.
      if (project.is_indexed()) continue;
      QImage composite(c.size, QImage::Format_RGBA8888);
      composite.fill(Qt::transparent);
      DrawingAlgos::blend_layers(composite, project.frames[f].get(), QPoint(0, 0), &project);
      EXPECT_EQ(exported, composite) << "frame " << f;
    }
    // A blank export would pass the size checks, so at least one pixel over all frames must be
    // visible.
    EXPECT_GT(drawn, 0);
  }
}

}  // namespace
