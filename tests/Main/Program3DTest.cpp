/*
 * Runs the built program as a separate process on projects with 3D layers and compares the files
 * it exports byte for byte. A run without a window sets the reference, and the older file form and
 * a run with a window must match it. The second test stays in this process: it reads a project,
 * writes it again and has a short Python script look inside the archive. Missing outside tools or
 * a missing display cause a skip or leave out a check.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "Classes/Cels/Cel3D.h"
#include "Classes/Frame.h"
#include "Classes/KvlFile.h"
#include "Classes/Project.h"

namespace {

QString kvl3d(const QString& name) { return QStringLiteral(KAVLEN_TEST_DATA_DIR "/kvl3d/") + name; }

// A file that cannot be opened gives the same empty result as an empty one. The reference bytes
// are therefore asserted non-empty first, or two missing files would compare as equal.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Projects with 3D layers exported by the built program from the command line.
class Program3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Found relative to the test binary and not to the working folder, so the suite can be started
    // from anywhere.
    program = QDir(QCoreApplication::applicationDirPath()).filePath("../kavlen");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "kavlen is not built";
    ASSERT_TRUE(data_dir.isValid() && work.isValid());
  }
  // Gives the exit code, or -1 when the process did not end normally. The private data folder
  // keeps the user's own settings out of the run.
  int run(const QStringList& args, QString* err = nullptr) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KAVLEN_USER_DATA_DIR", data_dir.path());
    // Without --headless the program needs the display the suite runs under.
    if (!args.contains("--headless")) env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
    if (err) *err = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  QString out(const QString& name) const { return QDir(work.path()).filePath(name); }

  QString program;
  QTemporaryDir data_dir, work;
};

}  // namespace

TEST_F(Program3DTest, ExportRendersTheSceneTheSameEverywhere) {
  QString err;
  ASSERT_EQ(run({"--headless", "--quit", kvl3d("box_light.kvl"), "--export", "--output", out("a.png")}, &err),
            0)
      << err.toStdString();
  // execute returns a negative value when the tool cannot be started, so without it only this
  // outside check of the size is left out.
  if (QProcess::execute("identify", {"-version"}) == 0) {
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", out("a.png")});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed(), "64 64");
  }
  const QByteArray headless = file_bytes(out("a.png"));
  ASSERT_FALSE(headless.isEmpty());
  const QImage picture = QImage::fromData(headless).convertToFormat(QImage::Format_RGBA8888);
  // The corner lies outside the box and must stay transparent, while the centre of the 64 x 64
  // picture is covered by it. An empty or a completely filled render would fail one of the two.
  EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(picture.pixelColor(32, 32).alpha(), 255);

  // The same scene in the version-2 form gives the same bytes.
  ASSERT_EQ(run({"--headless", "--quit", kvl3d("box_v2.kvl"), "--export", "--output", out("v2.png")}, &err),
            0)
      << err.toStdString();
  EXPECT_EQ(file_bytes(out("v2.png")), headless);

  // The comparisons above have already run at this point, so the skip gives up only the run with a
  // window.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display for the run with a window";
  ASSERT_EQ(run({"--quit", kvl3d("box_light.kvl"), "--export", "--output", out("window.png")}, &err), 0)
      << err.toStdString();
  EXPECT_EQ(file_bytes(out("window.png")), headless);
}

TEST_F(Program3DTest, SavedProjectHoldsSceneTextsAndNoPixelsOfTheCel) {
  const ReadResult read = KvlFile::read({kvl3d("box_light.kvl"), nullptr, false});
  ASSERT_EQ(read.status, ReadResult::Status::OK) << read.error.toStdString();
  auto* cel = dynamic_cast<Cel3D*>(read.project->frames[0]->cels[0].get());
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->objects().size(), 2);
  QString error;
  ASSERT_TRUE(KvlFile::Writer().write(*read.project, out("saved.kvl"), false, &error)) << error.toStdString();
  // The write above is checked even without Python; only the look into the archive needs it.
  if (QProcess::execute("python3", {"-c", "pass"}) != 0) GTEST_SKIP() << "python3 is not installed";
  QProcess python;
  python.start("python3", {"-c",
                           "import json, sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1])\n"
                           "cel = json.loads(z.read('data.json'))['frames'][0]['cels'][0]\n"
                           "scene = cel['scene_properties']\n"
                           "print(len(scene), all(isinstance(v, str) for v in scene.values()),\n"
                           "      len(cel['object_properties']),\n"
                           "      [n for n in z.namelist() if n.startswith('image_data/frames/')])\n",
                           out("saved.kvl")});
  ASSERT_TRUE(python.waitForFinished(30000));
  // Six scene properties, all of them stored as strings, two objects, and no archive entry under
  // image_data/frames/, so the cel is saved as a scene and not as pixels.
  EXPECT_EQ(QString::fromLocal8Bit(python.readAllStandardOutput()).trimmed(), "6 True 2 []")
      << python.readAllStandardError().toStdString();
}
