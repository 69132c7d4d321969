#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport/AsepriteWriter.h"
#include "TestSupport/PsdWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

// Documents of other editors opened by the built program from the command line, without a display.
class ForeignReadersProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "kavlen is not built";
    ASSERT_TRUE(data_dir.isValid() && work.isValid());
  }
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
  const QByteArray red = QByteArray("\xFF\0\0\xFF", 4).repeated(6);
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
  l.channels = {{0, QByteArray(14, '\0')}, {1, QByteArray(14, '\0')}, {2, QByteArray(14, '\xFF')}};
  return w.file(7, 2, W::resource(4000, W::animation({{1, 10}, {2, 20}})), w.layer_section({l}));
}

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
  run({"--headless", "--quit", sprite, "--export", "--output", out}, &status);
  ASSERT_EQ(status, 0);
  const QString first = QDir(work.path()).filePath("x_0001.png");
  const QImage image(first);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(5, 3));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  // An outside reader agrees on the size.
  if (QProcess::execute("identify", {"-version"}) == 0) {
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", first});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed(), "5 3");
  }
}

}  // namespace
