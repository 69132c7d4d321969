#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
  struct Run {
    int status = -1;
    QString out;
  };
  Run run(const QStringList& args, bool with_display_variables = true) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    if (!with_display_variables) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput())};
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
  EXPECT_EQ(run({"--version"}, false).out, KAVLEN_VERSION "\n");
}

TEST_F(ProgramTest, FailedExportIsANonZeroExit) {
  // Into a folder that does not exist no export can succeed.
  const QString target = QDir(data_dir.path()).filePath("missing/folder/out.png");
  EXPECT_NE(run({"--headless", "--quit", "--output", target, "--export"}).status, 0);
  EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
