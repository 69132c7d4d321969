/*
 * Covers the registry that picks readers, writers and exporters by extension or format id, then
 * the project file reader and writer, then still-image export on several threads. The test readers
 * and exporters register themselves when constructed and leave when destroyed, so scopes and
 * reset() calls decide what the registry holds at each point. The registry is shared by the whole
 * process, so whatever a test adds by hand it must also remove. Error texts serve as labels that
 * tell which reader answered.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include "Classes/AnimationExporters/AnimatedFileExporter.h"
#include "Classes/AnimationExporters/VideoExporter.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/FileFormats.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/Project.h"
#include "Classes/StillImageExporter.h"
#include "FileFormatsTestUtil.h"
#include "ModelTestUtil.h"

using file_formats_test::Reader;

namespace {

// A failed result is enough here, since the tests look at who answered and not at what was read.
ReadResult failing(const QString& text) { return ReadResult::failed(text); }

// Which reader answers first, by the error text each gives.
QString first_answer(const QString& extension) {
  // An empty string means that no reader was found, which can't be confused with the labels the
  // tests use.
  const auto readers = FileFormats::instance().readers_for(extension);
  return readers.isEmpty() ? QString() : readers.first()->read({}).error;
}

TEST(FileFormatsTest, LatestRegistrationStandsFirstAndRemovalBringsTheEarlierBack) {
  auto older =
      std::make_unique<Reader>(QStringList{"png"}, [](const ReadRequest&) { return failing("older"); });
  auto newer = std::make_unique<Reader>(QStringList{".PNG", "gif"},
                                        [](const ReadRequest&) { return failing("newer"); });
  // Lookup ignores case, a leading dot and surrounding space, on registration (".PNG") as well as
  // on request (" Png").
  for (const char* extension : {"png", "PNG", ".png", " Png"}) EXPECT_EQ(first_answer(extension), "newer");
  EXPECT_EQ(FileFormats::instance().readers_for("png").size(), 2);
  // Destroying the newer reader takes it out under both of its extensions: "png" falls back to the
  // older one and "gif" is left with none.
  newer.reset();
  EXPECT_EQ(first_answer("png"), "older");
  EXPECT_TRUE(FileFormats::instance().readers_for("gif").isEmpty());
  older.reset();
  EXPECT_FALSE(FileFormats::instance().has_reader_for("png"));
}

TEST(FileFormatsTest, FallbackReadersTakeOnlyWhatNoReaderNames) {
  // An empty extension list makes this a fallback reader.
  Reader fallback({}, [](const ReadRequest&) { return failing("fallback"); });
  Reader named({"png"}, [](const ReadRequest&) { return failing("named"); });
  EXPECT_EQ(first_answer("png"), "named");
  // The fallback isn't appended behind a named reader; it is offered when no reader names the
  // extension.
  EXPECT_EQ(FileFormats::instance().readers_for("png").size(), 1);
  EXPECT_EQ(first_answer("xyz"), "fallback");
  EXPECT_EQ(first_answer(""), "fallback");
  // has_reader_for counts named readers alone, so it says no even though the fallback would answer
  // "xyz".
  EXPECT_FALSE(FileFormats::instance().has_reader_for("xyz"));
}

// The program registers its own readers when the session starts, which may be after a test or an
// extension registered its own: those still come first.
TEST(FileFormatsTest, BuiltInReadersStandBehindEveryOtherRegistration) {
  Reader extension({"png"}, [](const ReadRequest&) { return failing("extension"); });
  auto builtin =
      std::shared_ptr<FileReader>(new Reader({}, [](const ReadRequest&) { return failing("built-in"); }));
  // Constructing the test reader has already registered it as an ordinary fallback. That entry is
  // removed first, so the reader stands in the registry just once, as a built-in one for "png".
  FileFormats::instance().remove_reader(builtin.get());
  FileFormats::instance().add_builtin_reader(builtin, {"png"});
  EXPECT_EQ(first_answer("png"), "extension");
  EXPECT_EQ(FileFormats::instance().readers_for("png").size(), 2);
  // Nothing else takes this entry out before the next test, which would then find an extra "png"
  // reader.
  FileFormats::instance().remove_reader(builtin.get());

  file_formats_test::ImageReaderOf later([](const QString&, const QImage&) { return failing("later"); });
  struct Builtin : ImageReader {
    ReadResult read_image(const QString&, const QImage&) override { return failing("built-in"); }
  };
  // Added after the other image reader, so by registration order alone it would stand first; being
  // built in, it must come last.
  auto own = std::make_shared<Builtin>();
  FileFormats::instance().add_builtin_image_reader(own);
  EXPECT_EQ(FileFormats::instance().image_readers().first()->read_image({}, {}).error, "later");
  EXPECT_EQ(FileFormats::instance().image_readers().last(), own);
  FileFormats::instance().remove_image_reader(own.get());
}

TEST(FileFormatsTest, ExportersAndWritersAreFoundByTheirKeys) {
  FileFormats& formats = FileFormats::instance();
  int calls = 0;
  {
    // Takes over formats 0 and 3 for this scope only; the checks after the closing brace rely on
    // its destructor having run.
    file_formats_test::Exporter png({0, 3}, [&](const ExportJob&) { return ++calls > 0; });
    ASSERT_TRUE(formats.exporter_for(3));
    EXPECT_TRUE(formats.exporter_for(3)->write({}, nullptr));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(formats.exporter_for(99));
    file_formats_test::Writer writer({"kvl"}, [](Project&, const QString&, QString*) { return false; });
    // The cast identifies the writer by its type, and the upper-case key shows that writer lookup
    // ignores case as well.
    EXPECT_NE(dynamic_cast<file_formats_test::Writer*>(formats.writer_for("KVL").get()), nullptr);
  }
  // The built-in still-image writer is back for its formats once the test's one is gone.
  EXPECT_NE(dynamic_cast<StillImageExporter*>(formats.exporter_for(3).get()), nullptr);
  EXPECT_NE(dynamic_cast<StillImageExporter*>(formats.exporter_for(0).get()), nullptr);
  // Every built-in format has its writer; other ids have none.
  for (int format : {4, 5})
    EXPECT_NE(dynamic_cast<AnimatedFileExporter*>(formats.exporter_for(format).get()), nullptr);
  // Ids 6 to 10 belong to the video exporter, 4 and 5 above to the animated file exporter, 0 and 3
  // to the still-image one.
  for (int format = 6; format <= 10; ++format)
    EXPECT_NE(dynamic_cast<VideoExporter*>(formats.exporter_for(format).get()), nullptr) << format;
  EXPECT_FALSE(formats.exporter_for(99));
  // The native writer is back once the test's one is gone.
  EXPECT_NE(dynamic_cast<KvlFile::Writer*>(formats.writer_for("kvl").get()), nullptr);
}

class KvlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  // Each test gets a new directory, which is deleted with its files when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(KvlFileTest, TheRegisteredPairRoundTripsAProjectIntoANewOrAGivenProject) {
  auto source = model_test::make_project(2, "pp", QSize(3, 5));
  // Marks the bottom right pixel of the 3 by 5 image in the second frame, so swapped axes or
  // mixed-up frames would show in the check after loading.
  dynamic_cast<PixelCel*>(source->frames[1]->cels[0].get())
      ->image()
      ->set_pixelv_custom(QPoint(2, 4), Color(0, 1, 0, 1));
  // The escaped space is deliberate: the loaded project's name must be decoded and lose its
  // extension, giving "my walk".
  const QString path = dir.filePath("my%20walk.kvl");
  QString error;
  ASSERT_TRUE(FileFormats::instance().writer_for("kvl")->write(*source, path, false, &error))
      << error.toStdString();

  const auto readers = FileFormats::instance().readers_for("kvl");
  // Exactly one reader, so the result below can't come from one that another test left behind.
  ASSERT_EQ(readers.size(), 1);
  const ReadResult fresh = readers.first()->read({path, nullptr});
  ASSERT_EQ(fresh.status, ReadResult::Status::OK) << fresh.error.toStdString();
  ASSERT_TRUE(fresh.project);
  EXPECT_TRUE(fresh.is_project_file);
  EXPECT_EQ(fresh.project->name(), "my walk");
  ASSERT_EQ(fresh.project->frames.size(), 2);
  EXPECT_EQ(dynamic_cast<PixelCel*>(fresh.project->frames[1]->cels[0].get())->image()->image.pixelColor(2, 4),
            QColor(0, 255, 0));

  // Starts with one frame and one layer. Reading must replace them: appending the file's two would
  // give three of each.
  auto into = model_test::make_project(1, "p");
  const ReadResult reused = readers.first()->read({path, into});
  ASSERT_EQ(reused.status, ReadResult::Status::OK);
  EXPECT_EQ(reused.project, into);
  EXPECT_EQ(into->frames.size(), 2);
  EXPECT_EQ(into->layers.size(), 2);
}

TEST_F(KvlFileTest, FailuresCarryTheOpenMessageAndLeaveTheGivenProjectAlone) {
  QFile bad(dir.filePath("bad.kvl"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // JSON that breaks off after its first member, so the file opens but can't be parsed.
  bad.write("{\"size_x\": 3,\n");
  // Closing flushes the bytes, so the reader sees the damaged text and not an empty file.
  bad.close();
  struct Case {
    QString path;
    QString starts;
  };
  for (const Case& c : {Case{dir.filePath("absent.kvl"), "File failed to open. Error code 12 ("},
                        Case{bad.fileName(), "File failed to open. Error code 16 (the file is damaged"}}) {
    // A new target for each case, so a project altered by the first failure can't hide in the
    // second.
    auto into = model_test::make_project(1, "p");
    const ReadResult result = KvlFile::read({c.path, into});
    EXPECT_EQ(result.status, ReadResult::Status::FAILED) << c.path.toStdString();
    // Compares just the start, as the text in brackets after code 12 may vary.
    EXPECT_TRUE(result.error.startsWith(c.starts)) << result.error.toStdString();
    EXPECT_EQ(into->layers.size(), 1);
  }
}

}  // namespace

// Images encoded on many workers give the files one worker writes, written and reported in order;
// a failure leaves the files before it and tries none after it.
TEST(StillImageExporterTest, ParallelEncodingWritesTheOneThreadFilesInOrder) {
  QList<QImage> images;
  // Thirteen images outnumber the six workers used below. Widths from 40 to 52 and shifted colours
  // make each one different, so two files in swapped places would be noticed.
  for (int i = 0; i < 13; ++i) {
    QImage image(40 + i, 30, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixelColor(x, y, QColor((x * 7 + i * 19) % 256, (y * 11) % 256, (x ^ y ^ i) % 256, 128 + i));
    images << image;
  }
  QThreadPool* pool = QThreadPool::globalInstance();
  // The pool is shared by the whole process, so its limit is remembered here and put back at the
  // end.
  const int was = pool->maxThreadCount();
  for (int format : {int(StillImageExporter::PNG), int(StillImageExporter::JPEG)}) {
    SCOPED_TRACE(format);
    QList<QByteArray> files[2];
    for (int run = 0; run < 2; ++run) {
      // The first run encodes on one thread and gives the reference bytes; the second uses six.
      pool->setMaxThreadCount(run == 0 ? 1 : 6);
      // A new directory for each run, because the existence checks in frame_done would be fooled
      // by files of the run before.
      QTemporaryDir dir;
      ExportJob job;
      job.images = images;
      job.format = format;
      // The paths have no extension, so the encoder has to be chosen from job.format.
      for (int i = 0; i < images.size(); ++i) job.paths << dir.filePath(QString("f%1").arg(i));
      int reported = 0;
      // Runs while write() is still working. On the first call f0 must exist and f1 must not,
      // which holds only if files are written one by one and each is reported before the next is
      // started. The last call has no next file to look for.
      job.frame_done = [&] {
        EXPECT_TRUE(QFileInfo::exists(job.paths[reported])) << reported;
        if (reported + 1 < job.paths.size()) EXPECT_FALSE(QFileInfo::exists(job.paths[reported + 1])) << reported;
        ++reported;
      };
      QString error;
      ASSERT_TRUE(StillImageExporter().write(job, &error)) << error.toStdString();
      EXPECT_EQ(reported, images.size());
      for (const QString& path : job.paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files[run] << file.readAll();
      }
    }
    // Compares contents position by position, so it covers both the encoding and which image went
    // to which path.
    EXPECT_EQ(files[0], files[1]);
  }
  // The pool still allows six threads here, so images after the failing one may already be encoded
  // when the error appears; their files must not be written even so.
  QTemporaryDir dir;
  ExportJob job;
  job.images = images;
  // Image 5 goes into a directory that doesn't exist, so its file can't be opened.
  for (int i = 0; i < images.size(); ++i)
    job.paths << dir.filePath(i == 5 ? QString("missing/f%1").arg(i) : QString("f%1").arg(i));
  QString error;
  EXPECT_FALSE(StillImageExporter().write(job, &error));
  EXPECT_FALSE(error.isEmpty());
  // Files 0 to 4 stay on disk; 5 failed, and 6 to 12 must not have been tried, though their paths
  // are writable.
  for (int i = 0; i < images.size(); ++i) EXPECT_EQ(QFileInfo::exists(job.paths[i]), i < 5) << i;
  pool->setMaxThreadCount(was);
}
