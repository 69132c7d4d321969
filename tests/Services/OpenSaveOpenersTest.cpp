/*
 * Builds small animated PNG, still PNG and Piskel files in a temporary folder, or takes finished
 * ones from a shared corpus, and sends each path through OpenSave::handle_loading_file. What is
 * checked afterwards is the current project in Global, the number of open projects and the number
 * of error popups. Global and OpenSave are singletons, so the fixture resets Global and registers
 * the formats before each test, and open_fresh puts one untouched project in place before a load
 * whose outcome depends on what is already open. The expected numbers follow from the frame times
 * and sizes put into the files.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageImporter.h"
#include "Platform/Apng.h"
#include "Platform/GifCodec.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/TestPaths.h"

namespace {

// Hands the path back so that a call can stand inside a larger expression, such as a table row.
// The bytes are flushed when f is destroyed on return, so a reader that opens the path afterwards
// finds the whole file.
QString _write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// A new QImage of a given size has undefined pixels, so the fill is needed for the content to be
// the same on each run.
QImage _filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

// The two lists run in parallel: seconds needs an entry for each frame, and frames must not be
// empty because the first one gives the canvas size. The bytes are taken after finish(), once the
// writer has put out everything it has.
QByteArray _apng(const QList<QImage>& frames, const QList<double>& seconds) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ApngWriter writer(&buffer, frames.first().width(), frames.first().height(), int(frames.size()));
  for (int i = 0; i < frames.size(); ++i) writer.add_frame(frames[i], seconds[i]);
  writer.finish();
  return buffer.data();
}

QByteArray _png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class OpenSaveOpenersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so the version read on the next line and restored in TearDown is the
    // one that holds after a reset.
    model_test::reset_global();
    saved_version = Global::instance().current_version;
    // A fixed version makes the window titles predictable; the title test compares whole strings
    // that end in "Kavlen 1.0".
    Global::instance().current_version = "1.0";
    OpenSave::instance().register_formats();
  }
  void TearDown() override {
    model_test::reset_global();
    Global::instance().current_version = saved_version;
  }
  QString saved_version;
  // Leaves exactly one open project, 64x64 with one frame. The size differs from that of each test
  // file, so a project that still measures 64x64 was not replaced. The index is set after the
  // append, when entry 0 exists.
  std::shared_ptr<Project> open_fresh() {
    Global& g = Global::instance();
    g.projects.clear();
    g.projects.append(model_test::make_project(1, "p", {64, 64}));
    g.set_current_project_index(0);
    return g.projects.last();
  }
  QTemporaryDir dir;
};

}  // namespace

// Animated PNG files of any extension, GIF, OpenRaster and Piskel files each become a new project
// through the dispatcher; still PNGs and damaged files take the routes they must.
TEST_F(OpenSaveOpenersTest, EachKindOfFileTakesItsRoute) {
  const QString apng = _write(dir.filePath("walk.apng"),
                              _apng({_filled({3, 2}, Qt::red), _filled({3, 2}, Qt::blue)}, {0.25, 0.25}));
  const QString apng_as_png = _write(
      dir.filePath("Run.PNG"), _apng({_filled({2, 2}, Qt::red), _filled({2, 2}, Qt::green)}, {0.1, 0.3}));
  const QString still = _write(dir.filePath("still.png"), _png(_filled({5, 4}, Qt::green)));
  // The last frame's data no longer matches its checksum: the first frame still opens.
  QByteArray damaged_apng = _apng({_filled({3, 2}, Qt::red), _filled({3, 2}, Qt::blue)}, {0.25, 0.25});
  // A PNG stream ends with the 12-byte IEND chunk, and the 4 bytes before it are the checksum of
  // the last data chunk. Position size - 20 is therefore the fourth byte from the end of the last
  // frame's data. XOR with a non-zero value is certain to change the byte, whatever it was.
  damaged_apng[damaged_apng.size() - 20] = char(damaged_apng[damaged_apng.size() - 20] ^ 0x55);
  const QString broken_apng = _write(dir.filePath("broken.apng"), damaged_apng);
  // Damaged in its first frame's data (after signature, IHDR, acTL and fcTL): nothing to keep.
  QByteArray first_damaged = _apng({_filled({3, 2}, Qt::red), _filled({3, 2}, Qt::blue)}, {0.25, 0.25});
  // The signature takes 8 bytes; each chunk adds 12 bytes to its content, so IHDR takes 25, acTL
  // 20 and fcTL 38. That puts the first data chunk at 91. Its length and type fill 8 bytes, so
  // offset 100 is the second byte of its data.
  first_damaged[8 + 25 + 20 + 38 + 9] = char(first_damaged[8 + 25 + 20 + 38 + 9] ^ 0x55);
  const QString unreadable_apng = _write(dir.filePath("unreadable.apng"), first_damaged);
  // One sheet holds the frames side by side: two frames of 2x2 make the 4x2 picture encoded here.
  // frameCount has to agree with the sheet width divided by the project width.
  QJsonObject layer{
      {"name", "L"},
      {"opacity", 1},
      {"frameCount", 2},
      {"chunks", QJsonArray{QJsonObject{
                     {"base64PNG", "data:image/png;base64," +
                                       QString::fromLatin1(_png(_filled({4, 2}, Qt::red)).toBase64())}}}}};
  // In the Piskel format each entry of "layers" is a string that itself contains JSON, so the
  // layer object is serialised first and then embedded as text.
  const QString piskel = _write(
      dir.filePath("hop.piskel"),
      QJsonDocument(QJsonObject{{"piskel", QJsonObject{{"width", 2},
                                                       {"height", 2},
                                                       {"fps", 5},
                                                       {"layers", QJsonArray{QString::fromUtf8(
                                                                      QJsonDocument(layer).toJson())}}}}})
          .toJson());
  // One row gives a file and the state expected after loading it. For a file that cannot be
  // opened, size, frames and name describe the untouched project that stays current.
  struct Case {
    const char* what;
    QString path;
    int projects_after;  // with one untouched project open before
    int errors;
    QSize size;  // of the current project afterwards
    int frames;
    const char* name;
  };
  // projects_after tells replacing from adding: the PNG kinds take over the untouched project and
  // leave 1, while Piskel opens beside it and leaves 2. Names differ as well: pictures keep their
  // extension, "hop.piskel" becomes "hop". Damaged ORA and Piskel files raise one popup, a damaged
  // animated PNG none.
  const Case cases[] = {
      {"animated PNG", apng, 1, 0, {3, 2}, 2, "walk.apng"},  // replaces the untouched project
      {"animated PNG named .PNG", apng_as_png, 1, 0, {2, 2}, 2, "Run.PNG"},
      {"still PNG to the image loader", still, 1, 0, {5, 4}, 1, "still.png"},
      {"animated PNG damaged after its first frame", broken_apng, 1, 0, {3, 2}, 1, "broken.apng"},
      {"animated PNG damaged in its first frame: console only", unreadable_apng, 1, 0, {64, 64}, 1, "test"},
      {"Piskel", piskel, 2, 0, {2, 2}, 2, "hop"},
      {"damaged ORA", _write(dir.filePath("bad.ora"), "PK not really"), 1, 1, {64, 64}, 1, "test"},
      {"damaged Piskel", _write(dir.filePath("bad.piskel"), "[]"), 1, 1, {64, 64}, 1, "test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_fresh();
    // Made anew for each case, so its count starts at zero and covers this load alone.
    QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
    OpenSave::instance().handle_loading_file(c.path);
    EXPECT_EQ(errors.count(), c.errors);
    EXPECT_EQ(Global::instance().projects.size(), c.projects_after);
    const Project* p = Global::instance().current_project();
    // Stops the test here, because the lines below dereference the pointer.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->size(), c.size);
    EXPECT_EQ(p->frames.size(), c.frames);
    EXPECT_EQ(p->name(), c.name);
  }
  // Equal times give the rate; mixed ones their own seconds at 1 frame per second.
  open_fresh();
  OpenSave::instance().handle_loading_file(apng);
  // Both frames last 0.25 seconds, so the rate is 1 / 0.25 = 4.
  EXPECT_DOUBLE_EQ(Global::instance().current_project()->fps(), 4.0);
  OpenSave::instance().handle_loading_file(apng_as_png);
  // Asked for again, since the second load has made another project current. Its frames last 0.1
  // and 0.3 seconds; no single rate fits both, so at 1 frame per second the duration factor equals
  // the seconds.
  const Project* mixed = Global::instance().current_project();
  EXPECT_DOUBLE_EQ(mixed->fps(), 1.0);
  EXPECT_DOUBLE_EQ(mixed->frames[1]->duration, 0.3);
  EXPECT_TRUE(mixed->export_overwrite);  // a PNG source is overwritten by File > Export
}

// An imported picture's title names its source "(imported)" until it is renamed or saved.
TEST_F(OpenSaveOpenersTest, ImportedProjectsSayImportedInTheTitle) {
  // The percent sign is literally part of the name on disk. The title is expected to show the
  // decoded form, hence decoded_file_name below.
  const QString png = _write(dir.filePath("my%20pic.png"), _png(_filled({2, 2}, Qt::red)));
  const QString apng =
      _write(dir.filePath("a.apng"), _apng({_filled({2, 2}, Qt::red), _filled({2, 2}, Qt::red)}, {0.1, 0.1}));
  for (const QString& path : {png, apng}) {
    open_fresh();
    OpenSave::instance().handle_loading_file(path);
    Project* p = Global::instance().current_project();
    const QString name = ImageImporter::decoded_file_name(path);
    EXPECT_EQ(p->window_title(), name + " (imported) - Kavlen 1.0");
    p->set_has_changed(true);
    EXPECT_EQ(p->window_title(), name + " (imported) - Kavlen 1.0(*)");
    // Counts the signals of this one rename. The new title loses "(imported)" but keeps "(*)", as
    // a rename does not clear the changed state.
    QSignalSpy renamed(p, &Project::name_changed);
    p->set_name("other");
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(p->window_title(), "other - Kavlen 1.0(*)");
  }
  // Saving ends it too.
  open_fresh();
  OpenSave::instance().handle_loading_file(png);
  Project* p = Global::instance().current_project();
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(dir.filePath("my pic.png.kvl"), false));
  EXPECT_FALSE(p->window_title().contains("imported"));
}

// Every GIF, animated PNG and OpenRaster file of the shared corpus opens through the dispatcher as a
// project with the frames, sizes, rates, durations and layers its manifest states.
TEST_F(OpenSaveOpenersTest, CorpusAnimationsAndOpenRasterFilesOpenAsProjects) {
  const QString gif = kavlen_test::corpus_dir("gif"), apng = kavlen_test::corpus_dir("apng"),
                ora = kavlen_test::corpus_dir("ora");
  // All three folders are needed, so one empty path is enough to skip the whole test.
  KAVLEN_SKIP_WITHOUT_CORPUS(gif.isEmpty() || apng.isEmpty() || ora.isEmpty());
  // The length of durations doubles as the expected frame count. An fps of -1 means that the rate
  // is not compared.
  struct Case {
    QString path;
    const char* name;
    QSize size;
    double fps;
    QList<double> durations;
    int layers;
  };
  const auto in = [](const QString& folder, const char* file) { return QDir(folder).filePath(file); };
  // Durations are factors of the frame time: at 4 fps a factor of 1 lasts 0.25 seconds, while at 1
  // fps the factors are plain seconds. The still GIF with delay 0 is expected to come out as 0.1.
  const Case cases[] = {
      {in(gif, "im-anim.gif"), "im-anim", {16, 16}, 1, {0.1, 0.2, 0.3, 0.4, 0.5, 1.0}, 1},
      {in(gif, "gifsicle-anim.gif"), "gifsicle-anim", {12, 12}, 1, {0.05, 0.15, 0.25, 0.75}, 1},
      {in(gif, "gimp-anim.gif"), "gimp-anim", {16, 16}, 1, {0.1, 0.2, 0.3, 0.05}, 1},
      {in(gif, "im-static.gif"), "im-static", {16, 16}, 1, {0.1}, 1},  // delay 0
      {in(apng, "ffmpeg-rgba-4f.apng"), "ffmpeg-rgba-4f.apng", {12, 12}, 4, {1, 1, 1, 1}, 1},
      {in(apng, "ffmpeg-vfr.apng"), "ffmpeg-vfr.apng", {12, 12}, 1, {0.12, 0.48, 0.24, 1, 1}, 1},
      {in(apng, "ffmpeg-pal8.apng"), "ffmpeg-pal8.apng", {8, 8}, 2, {1, 1, 1}, 1},
      {in(ora, "krita-layers.ora"), "krita-layers", {32, 32}, -1, {1}, 17},
      {in(ora, "krita-from-gimp-groups.ora"), "krita-from-gimp-groups", {32, 32}, -1, {1}, 11},
      {in(ora, "krita-from-gimp-opacity-hidden.ora"), "krita-from-gimp-opacity-hidden", {32, 24}, -1, {1}, 7},
      {in(ora, "krita-from-gimp-blend-basic.ora"), "krita-from-gimp-blend-basic", {48, 16}, -1, {1}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    open_fresh();
    QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
    OpenSave::instance().handle_loading_file(c.path);
    EXPECT_EQ(errors.count(), 0);
    const Project* p = Global::instance().current_project();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name(), c.name);
    EXPECT_EQ(p->size(), c.size);
    if (c.fps > 0) {
      EXPECT_DOUBLE_EQ(p->fps(), c.fps);
    }
    // An ASSERT, because the loop below indexes frames by the positions in durations.
    ASSERT_EQ(p->frames.size(), c.durations.size());
    EXPECT_EQ(p->layers.size(), c.layers);
    for (int i = 0; i < c.durations.size(); ++i) {
      EXPECT_NEAR(p->frames[i]->duration, c.durations[i], 1e-9) << "frame " << i;
      // Each frame must carry one cel per layer, also when the file has a single frame and many
      // layers.
      EXPECT_EQ(p->frames[i]->cels.size(), c.layers);
    }
  }
}
