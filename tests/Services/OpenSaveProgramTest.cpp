#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs the built program without a display and returns what it printed; "" when it failed.
QString _run(const QString& program, const QStringList& args, const QString& data_dir) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KAVLEN_USER_DATA_DIR", data_dir);
  process.setProcessEnvironment(env);
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

// Animations that another program wrote open from the command line: the program reports the frames
// and the size of what it opened.
TEST(OpenSaveProgram, CommandLineOpensAnimationsFfmpegWrote) {
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "kavlen is not built";
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  if (ffmpeg.isEmpty()) {
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffmpeg is missing";
    GTEST_SKIP() << "ffmpeg is missing";
  }
  QTemporaryDir dir, data;
  for (const char* file : {"clip.gif", "clip.apng"}) {
    SCOPED_TRACE(file);
    const QString path = dir.filePath(file);
    QProcess encode;
    encode.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=20x12:rate=5", "-frames:v",
                          "3", "-plays", "0", "file:" + path});
    ASSERT_TRUE(encode.waitForFinished(60000));
    ASSERT_EQ(encode.exitCode(), 0) << encode.readAllStandardError().toStdString();
    EXPECT_EQ(_run(program, {"--headless", "--quit", path, "--framecount", "--size"}, data.path()),
              "3\n(20, 12)\n");
  }
}
