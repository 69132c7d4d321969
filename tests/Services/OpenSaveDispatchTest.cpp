/*
 * Sends files of many kinds through OpenSave::handle_loading_file and checks where each one ends:
 * as a project, in the import dialog, as an audio layer, among the shaders, fonts or palettes, or
 * in one error message. The inputs are mostly written into a temporary folder, and signal spies
 * count the messages and imports. Global, OpenSave and Palettes are singletons that outlive a
 * test, so the fixture and the tests put back what they change there.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/SoundFiles.h"
#include "TestSupport/TestPaths.h"

using model_test::make_project;

namespace {

using kavlen_test::write_file;

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file extension to go by, so the format has to be named.
  image.save(&buffer, format);
  return bytes;
}

QImage picture(QSize size, QColor color = QColor(255, 0, 0)) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(color);
  return image;
}

QByteArray wav(double seconds) {
  return kavlen_test::encoded_silence(SF_FORMAT_WAV | SF_FORMAT_PCM_16, seconds);
}

class OpenSaveDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    OpenSave& os = OpenSave::instance();
    os.ready();
    // Stopped after ready() has run, so that no autosave fires in the middle of a test.
    os.autosave_timer()->stop();
    os.SHADERS_DIRECTORY = dir.filePath("shaders");
    QDir().mkpath(os.SHADERS_DIRECTORY);
    // Stands in for the dialog: it only records the request, so a file sent here opens no project.
    os.show_import_dialog = [this](const QString& path, const QImage& image) {
      dialogs.append({path, image.size()});
    };
  }
  void TearDown() override {
    OpenSave& os = OpenSave::instance();
    // The callback captures this fixture, while OpenSave lives on, so it has to go before the
    // fixture does.
    os.show_import_dialog = nullptr;
    os.SHADERS_DIRECTORY.clear();
    // Loops over a copy, because remove_import_option() takes entries out of the list itself.
    for (const auto& [name, id] : QList(os.custom_import_names)) os.remove_import_option(id);
    model_test::reset_global();
  }
  // Replaces all open projects with count new ones and returns the last, which is also made the
  // current one.
  std::shared_ptr<Project> open_fresh(int count = 1) {
    Global& g = Global::instance();
    g.projects.clear();
    for (int i = 0; i < count; ++i) g.projects.append(make_project(1, "p"));
    g.set_current_project_index(count - 1);
    return g.projects.last();
  }
  QTemporaryDir dir;
  QList<std::pair<QString, QSize>> dialogs;
};

TEST_F(OpenSaveDispatchTest, ImagesOpenAsProjectsOrGoToTheImportDialog) {
  const QString png = write_file(dir.filePath("Sprite.PNG"), encoded(picture({5, 3}), "png"));
  const QString jpg = write_file(dir.filePath("photo.jpg"), encoded(picture({4, 2}), "jpeg"));
  // The header announces one row of two pixels, four bytes each. The length 8 is given because the
  // data holds zero bytes, at which a plain C string would end.
  const QString exr_named_hdr =
      write_file(dir.filePath("x.hdr"),
                 QByteArray("#?RADIANCE\n\n-Y 1 +X 2\n") + QByteArray("\x80\0\0\x80\x80\0\0\x80", 8));
  QString backslashes = png;
  backslashes.replace('/', '\\');
  struct Case {
    const char* what;
    QString path;
    int open_before;
    bool forced;
    bool dialog_seam;
    int projects_after;
    int dialogs;
    QSize size;  // of the current project afterwards
  };
  // A lone untouched project gives way to the picture, so the count stays 1 and no dialog is asked
  // for. Forcing the dialog, or having two projects open, sends the picture to the dialog and
  // leaves the projects as they were.
  const QList<Case> cases{
      {"untouched project replaced", png, 1, false, true, 1, 0, {5, 3}},
      {"backslashes", backslashes, 1, false, true, 1, 0, {5, 3}},
      {"JPEG", jpg, 1, false, true, 1, 0, {4, 2}},
      {"Radiance", exr_named_hdr, 1, false, true, 1, 0, {2, 1}},
      {"forced dialog", png, 1, true, true, 1, 1, {64, 64}},
      {"two projects open", png, 2, false, true, 2, 1, {64, 64}},
      // The untouched current project is closed, as for a single one.
      {"no dialog yet: a new tab", png, 2, false, false, 2, 0, {5, 3}},
  };
  OpenSave& os = OpenSave::instance();
  // Kept aside because the loop clears the callback for the row that has no dialog.
  const auto dialog = os.show_import_dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.clear();
    os.show_import_dialog = c.dialog_seam ? dialog : nullptr;
    auto fresh = open_fresh(c.open_before);
    // No picture here has this size, so {64, 64} in the table means that the current project is
    // still this one.
    fresh->set_size({64, 64});
    QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
    os.handle_loading_file(c.path, c.forced);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(Global::instance().projects.size(), c.projects_after);
    EXPECT_EQ(dialogs.size(), c.dialogs);
    ASSERT_TRUE(Global::instance().current_project());
    EXPECT_EQ(Global::instance().current_project()->size(), c.size);
  }
  // The last row left the callback null.
  os.show_import_dialog = dialog;

  // The new project takes the source's name and folder as its export target; a PNG is overwritten.
  open_fresh();
  os.handle_loading_file(png);
  const Project* p = Global::instance().current_project();
  EXPECT_EQ(p->name(), "Sprite.PNG");
  EXPECT_EQ(p->file_name, "Sprite");
  EXPECT_EQ(p->export_directory_path, dir.path());
  EXPECT_TRUE(p->was_exported);
  EXPECT_TRUE(p->export_overwrite);
  EXPECT_FALSE(p->undo_redo->has_undo());
  auto* cel = dynamic_cast<PixelCel*>(p->frames[0]->cels[0].get());
  // (4, 2) is the last pixel of the 5 x 3 picture, so the whole area was filled.
  EXPECT_EQ(cel->image()->image.pixelColor(4, 2), QColor(255, 0, 0));
  // A JPEG source is not marked for overwriting, unlike the PNG above.
  open_fresh();
  os.handle_loading_file(jpg);
  EXPECT_FALSE(Global::instance().current_project()->export_overwrite);
}

TEST_F(OpenSaveDispatchTest, WhatNoReaderTakesEndsInOneMessage) {
  QByteArray noise(300, 0);
  // The bytes differ from run to run, so the expected message depends on the file name alone.
  for (char& b : noise) b = char(QRandomGenerator::global()->bounded(256));
  // Messages show the decoded name: "%20" in the file name comes out as a space. The last path is
  // never written, so a file that does not exist is covered too.
  struct Case {
    QString path;
    QString message;
  } cases[] = {
      {write_file(dir.filePath("junk.xyz"), noise), "Can't load file 'junk.xyz'."},
      {write_file(dir.filePath("no%20picture.png"), "not a picture"), "Can't load file 'no picture.png'."},
      {write_file(dir.filePath("bad.gif"), "GIF89a broken"), "Can't load file 'bad.gif'."},
      {dir.filePath("absent"), "Can't load file 'absent'."},
  };
  for (const Case& c : cases) {
    auto fresh = open_fresh();
    QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
    OpenSave::instance().handle_loading_file(c.path);
    // However many readers were tried, the user gets one message. The ASSERT also guards the index
    // in the next check.
    ASSERT_EQ(errors.count(), 1) << c.path.toStdString();
    EXPECT_EQ(errors[0][0].toString(), c.message);
    // Compares pointers: the very same project must still be open, and alone.
    EXPECT_EQ(Global::instance().projects, QList<std::shared_ptr<Project>>{fresh});
  }
}

TEST_F(OpenSaveDispatchTest, BufferDecoderTriesTheFormatsInTurn) {
  const QImage image = picture({3, 2}, QColor(0, 0, 255));
  for (const char* format : {"png", "jpeg", "webp", "bmp"}) {
    const QImage decoded = OpenSave::load_image_from_buffer(encoded(image, format));
    ASSERT_EQ(decoded.size(), QSize(3, 2)) << format;
    // JPEG is lossy, so the blue of 255 may come back slightly lower.
    EXPECT_GE(decoded.pixelColor(1, 1).blue(), 250) << format;
  }
  QByteArray noise(256, 0);
  // A fixed formula, 11, 48, 85 and so on, cut to one byte, so each run tests the same noise.
  for (int i = 0; i < noise.size(); ++i) noise[i] = char(i * 37 + 11);
  EXPECT_TRUE(OpenSave::load_image_from_buffer(noise).isNull());
  EXPECT_TRUE(OpenSave::load_image_from_buffer({}).isNull());
}

TEST_F(OpenSaveDispatchTest, ImportOptionNamesAreUniqueAndIdsReused) {
  OpenSave& os = OpenSave::instance();
  struct Step {
    const char* name;  // null: remove the id below
    int id;
    const char* registered;
  };
  // The steps build on one another. A second "Slicer" gets a suffix, and so does "NEW_TAB", though
  // no step registered it before. Removing id 11 frees both the id, which "Other" then takes, and
  // the name, which the last step gets without a suffix under the next new id, 14.
  const Step steps[] = {
      {"Slicer", 11, "Slicer"}, {"Slicer", 12, "Slicer_1"}, {"NEW_TAB", 13, "NEW_TAB_1"},
      {nullptr, 11, nullptr},   {"Other", 11, "Other"},     {"Slicer", 14, "Slicer"},
  };
  for (const Step& s : steps) {
    if (!s.name) {
      os.remove_import_option(s.id);
      EXPECT_FALSE(os.custom_importer_scenes.contains(s.id));
      continue;
    }
    EXPECT_EQ(os.add_import_option(s.name, QString("scene of %1").arg(s.name)), s.id) << s.name;
    EXPECT_EQ(os.custom_import_names.last(), (QPair<QString, int>{s.registered, s.id}));
    EXPECT_EQ(os.custom_importer_scenes.value(s.id).toString(), QString("scene of %1").arg(s.name));
  }
  // Five additions less one removal.
  EXPECT_EQ(os.custom_import_names.size(), 4);
}

TEST_F(OpenSaveDispatchTest, ShadersAreCopiedUnderASafeNameOnlyWhenTheyTranslate) {
  const QByteArray shader = "void fragment() {\n  COLOR = texture(TEXTURE, UV);\n}\n";
  OpenSave& os = OpenSave::instance();
  QSignalSpy copied(&os, &OpenSave::shader_copied);
  // The second name decodes to "x/../../evil.shader", of which only the last part may be used for
  // the copy.
  struct Case {
    QString file;
    QByteArray text;
    QString copy;  // empty: nothing is copied
  } cases[] = {
      {"my%20glow.shader", shader, "my glow.shader"},
      {"x%2F..%2F..%2Fevil.shader", shader, "evil.shader"},
      {"broken.shader", "void fragment( {", ""},
  };
  for (const Case& c : cases) {
    // One spy serves all the cases, so the signals of the case before must go first.
    copied.clear();
    os.handle_loading_file(write_file(dir.filePath(c.file), c.text));
    if (c.copy.isEmpty()) {
      EXPECT_EQ(copied.count(), 0);
      EXPECT_FALSE(QFile::exists(QDir(os.SHADERS_DIRECTORY).filePath(c.file)));
      continue;
    }
    ASSERT_EQ(copied.count(), 1) << c.file.toStdString();
    EXPECT_EQ(copied[0][0].toString(), QDir(os.SHADERS_DIRECTORY).filePath(c.copy));
    QFile f(copied[0][0].toString());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.text);
  }
  // Joined to the shader folder as it stands, the decoded path would have ended up here, one level
  // above it.
  EXPECT_FALSE(QFile::exists(dir.filePath("evil.shader")));
}

TEST_F(OpenSaveDispatchTest, SoundsFillAnEmptyAudioLayerOrComeAsANewUndoableLayer) {
  const QString sound = write_file(dir.filePath("Beep%20one.wav"), wav(0.5));
  // Each letter of layers makes one layer, in index order: p for pixel, a for audio, g for group.
  // With "pg" and the group current, the sound goes in at index 1, below the group, which moves up
  // to 2.
  struct Case {
    const char* what;
    const char* layers;
    int current_layer;
    int layers_after;
    int audio_at;  // layer holding the sound
    bool undoable;
    bool in_group;
  } cases[] = {
      {"empty audio layer filled", "pap", 0, 3, 1, false, false},
      {"above the current layer", "pp", 0, 3, 1, true, false},
      {"inside the current group", "pg", 1, 3, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto project = make_project(2, c.layers);
    // The letters give no nesting, so the pixel layer is put into the group by hand.
    if (QString(c.layers) == "pg") project->layers[0]->parent = project->layers[1].get();
    Global::instance().projects = {project};
    Global::instance().set_current_project_index(0);
    project->change_cel(0, c.current_layer);
    OpenSave::instance().handle_loading_file(sound);
    ASSERT_EQ(project->layers.size(), c.layers_after);
    auto* audio = qobject_cast<AudioLayer*>(project->layers[c.audio_at].get());
    ASSERT_TRUE(audio);
    EXPECT_FALSE(audio->audio().isEmpty());
    EXPECT_TRUE(project->has_changed());
    EXPECT_EQ(project->undo_redo->has_undo(), c.undoable);
    // Each frame must keep exactly one cel per layer, also after a layer is inserted.
    for (const auto& frame : project->frames) EXPECT_EQ(frame->cels.size(), c.layers_after);
    // Filling an existing layer leaves no undo step, so the checks on name, parent and undo apply
    // to new layers only.
    if (!c.undoable) continue;
    EXPECT_EQ(audio->name(), "Beep one");
    // The insertion has pushed the group to the end, so last() is the group in the "pg" case and a
    // plain pixel layer in the "pp" case.
    EXPECT_EQ(audio->parent == project->layers.last().get(), c.in_group);
    project->undo_redo->undo();
    EXPECT_EQ(project->layers.size(), c.layers_after - 1);
    project->undo_redo->redo();
    // Redo must bring back the same layer object, not an equal one, so the addresses are compared.
    EXPECT_EQ(project->layers[c.audio_at].get(), audio);
  }
  // Not a sound: nothing happens.
  auto project = make_project(1, "p");
  Global::instance().projects = {project};
  Global::instance().set_current_project_index(0);
  OpenSave::instance().handle_loading_file(write_file(dir.filePath("fake.wav"), "RIFF nothing"));
  EXPECT_EQ(project->layers.size(), 1);
}

TEST_F(OpenSaveDispatchTest, OutlineFontsAreCopiedAndOfferedBitmapFontsAreNot) {
  const QString system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!QFile::exists(system_font)) GTEST_SKIP() << "no DejaVu font on this machine";
  Global& g = Global::instance();
  QFile source(system_font);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  // The first two rows hold the same valid font, so the .fnt one is refused for its extension. The
  // third has a font extension but unusable content.
  struct Case {
    const char* file;
    QByteArray bytes;
    bool kept;
  } cases[] = {
      {"Mono%20Font.ttf", bytes, true},
      {"same.fnt", bytes, false},
      {"broken.otf", "not a font", false},
  };
  for (const Case& c : cases) {
    const qsizetype fonts = g.loaded_fonts.size();
    OpenSave::instance().handle_loading_file(write_file(dir.filePath(c.file), c.bytes));
    EXPECT_EQ(g.loaded_fonts.size(), fonts + (c.kept ? 1 : 0)) << c.file;
    const QString copy = QDir(Global::FONTS_DIR_PATH()).filePath(QUrl::fromPercentEncoding(c.file));
    EXPECT_EQ(QFile::exists(copy), c.kept) << c.file;
    if (c.kept) {
      // The family comes from the font data, not from the file name "Mono Font.ttf".
      EXPECT_EQ(g.loaded_fonts.last().family(), "DejaVu Sans Mono");
    }
    // The copy lies in the fonts folder of Global, not in the temporary one, so it is not cleaned
    // up with the fixture. Removing a file that was never made just returns false.
    QFile::remove(copy);
  }
}

// Every palette file of the corpus goes through the dispatcher to the palette registry.
TEST_F(OpenSaveDispatchTest, CorpusPalettesOpenThroughTheDispatcher) {
  const QString gpl = kavlen_test::corpus_dir("gpl"), pal = kavlen_test::corpus_dir("pal");
  KAVLEN_SKIP_WITHOUT_CORPUS(gpl.isEmpty() || pal.isEmpty());
  open_fresh();
  QStringList files;
  for (const QString& folder : {gpl, pal}) {
    for (const QString& name : QDir(folder).entryList({"*.gpl", "*.pal"}, QDir::Files))
      files.append(QDir(folder).filePath(name));
  }
  // Without this, a corpus folder with no matching files would let the loop below pass without
  // testing anything.
  ASSERT_GE(files.size(), 7);
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  // The copies go into a folder of this test.
  Palettes& palettes = Palettes::instance();
  // The path belongs to a singleton and is put back at the end. A failed ASSERT returns at once,
  // so from here on only EXPECT is used.
  const QString saved_write_path = palettes.palettes_write_path;
  palettes.palettes_write_path = dir.filePath("palettes");
  QDir().mkpath(palettes.palettes_write_path);
  QSignalSpy imported(&palettes, &Palettes::new_palette_imported);
  for (const QString& file : files) {
    imported.clear();
    OpenSave::instance().handle_loading_file(file);
    EXPECT_EQ(imported.count(), 1) << file.toStdString();
  }
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(Global::instance().projects.size(), 1);
  // Equal counts also mean that no copy has replaced another of the same name.
  EXPECT_EQ(QDir(palettes.palettes_write_path).entryList(QDir::Files).size(), files.size());
  palettes.palettes_write_path = saved_write_path;
}

}  // namespace

// A video goes through the fallback chain to the encoder: its frames become a new project and
// its sound an audio layer; a GIF that is really a video takes the same route.
TEST_F(OpenSaveDispatchTest, VideosOpenThroughTheEncoder) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  if (ffmpeg.isEmpty()) {
    // A build machine has to have ffmpeg, while elsewhere the test is merely skipped.
    if (qEnvironmentVariable("CI") == "true") FAIL() << "ffmpeg is missing";
    GTEST_SKIP() << "ffmpeg is missing";
  }
  Global& g = Global::instance();
  const QString previous = g.ffmpeg_path;
  g.ffmpeg_path = ffmpeg;
  const QString video = dir.filePath("clip.mp4");
  QProcess encode;
  // Makes three frames at 5 per second with a tone beside them. The "file:" prefix stops ffmpeg
  // from taking a colon in the path for a protocol.
  encode.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=24x16:rate=5", "-f", "lavfi",
                        "-i", "sine=frequency=440:duration=1", "-frames:v", "3", "-pix_fmt", "yuv420p",
                        "-shortest", "file:" + video});
  ASSERT_TRUE(encode.waitForFinished(60000));
  ASSERT_EQ(encode.exitCode(), 0) << encode.readAllStandardError().toStdString();
  // The same bytes under a .gif name, so the extension points to the wrong reader and the content
  // has to decide.
  const QString disguised = write_file(dir.filePath("clip.gif"), [&] {
    QFile f(video);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }());
  for (const QString& path : {video, disguised}) {
    open_fresh();
    QSignalSpy errors(&g, &Global::error_popup_requested);
    OpenSave::instance().handle_loading_file(path);
    EXPECT_EQ(errors.count(), 0) << path.toStdString();
    // Unlike a picture, a video leaves the untouched project open and adds its own after it.
    ASSERT_EQ(g.projects.size(), 2) << path.toStdString();
    const Project& p = *g.projects.last();
    EXPECT_EQ(p.size(), QSize(24, 16));
    EXPECT_GE(p.frames.size(), 3);
    bool has_audio = false;
    // The cast gives null for other kinds of layer, so one audio layer anywhere is enough.
    for (const auto& layer : p.layers) has_audio |= bool(std::dynamic_pointer_cast<AudioLayer>(layer));
    EXPECT_TRUE(has_audio) << path.toStdString();
  }
  g.ffmpeg_path = previous;
}
