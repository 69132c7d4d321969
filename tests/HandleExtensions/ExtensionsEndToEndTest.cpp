#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Platform/ZipWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

// Reads the process's output until `text` shows in it or the time is up.
bool wait_for_output(QProcess& process, QProcess::ProcessChannel channel, const QByteArray& text,
                     QByteArray* seen, int msecs) {
  QDeadlineTimer deadline(msecs);
  while (!deadline.hasExpired()) {
    process.setReadChannel(channel);
    *seen += process.readAll();
    if (seen->contains(text)) return true;
    if (process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(100);
  }
  return false;
}

}  // namespace

// A package whose _ready never returns brings the program down (here: the test kills it). The
// next start names it, moves it to "give_in_bug_report" and does not load it again.
TEST(ExtensionsEndToEndTest, HangingExtensionIsMovedAsideAtTheNextStart) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QString extensions = QDir(data.path()).filePath("extensions");
  ASSERT_TRUE(QDir().mkpath(extensions));
  {
    ZipWriter writer(QDir(extensions).filePath("hang.zip"));
    writer.add_entry("src/Extensions/hang/extension.json", R"({"name": "hang", "nodes": ["Main.js"]})");
    writer.add_entry(
        "src/Extensions/hang/Main.js",
        "function _ready() {\n  console.log('hang: ready and never returning');\n  while (true) {}\n}\n");
    ASSERT_TRUE(writer.commit());
  }
  kavlen_test::write_file(QDir(data.path()).filePath("config.ini"), "[extensions]\nhang=true\n");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KAVLEN_USER_DATA_DIR", data.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  {
    QProcess kavlen;
    kavlen.setProcessEnvironment(env);
    kavlen.start(KAVLEN_EXECUTABLE, {"--headless"});
    ASSERT_TRUE(kavlen.waitForStarted(10000));
    QByteArray out;
    const bool ready =
        wait_for_output(kavlen, QProcess::StandardOutput, "hang: ready and never returning", &out, 60000);
    kavlen.kill();
    kavlen.waitForFinished(10000);
    ASSERT_TRUE(ready) << out.constData() << kavlen.readAllStandardError().constData();
  }
  ASSERT_TRUE(QFile::exists(QDir(extensions).filePath("Monitoring.ini")));
  // Stale, as if the crash had been long ago, rather than waiting for it to age.
  const QString marker = QDir(data.path()).filePath(".running");
  ASSERT_TRUE(QFile::exists(marker)) << "written at start, before the extension loaded";
  kavlen_test::write_file(marker, "1000\n");
  {
    QProcess kavlen;
    kavlen.setProcessEnvironment(env);
    kavlen.start(KAVLEN_EXECUTABLE, {"--headless", "--quit"});
    ASSERT_TRUE(kavlen.waitForStarted(10000));
    QByteArray err;
    const bool told = wait_for_output(
        kavlen, QProcess::StandardError,
        "A Faulty extension was found in previous session:\nhang.zip\nIt will be moved to:", &err, 60000);
    if (!kavlen.waitForFinished(20000)) kavlen.kill();
    EXPECT_TRUE(told) << err.constData();
    EXPECT_FALSE(kavlen.readAllStandardOutput().contains("never returning")) << "not loaded again";
  }
  EXPECT_TRUE(QFile::exists(QDir(data.path()).filePath("give_in_bug_report/hang.zip")));
  EXPECT_FALSE(QFile::exists(QDir(extensions).filePath("hang.zip")));
  EXPECT_FALSE(QFile::exists(QDir(extensions).filePath("Monitoring.ini")));
}
