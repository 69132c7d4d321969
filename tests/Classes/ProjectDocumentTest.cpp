/*
 * Checks how Project becomes a document and is rebuilt from one: serialize gives a map,
 * document_to_json its text, and document_from_json followed by deserialize leads back. Small
 * builders supply the input, either hand-written JSON for old, slightly faulty and damaged
 * documents, or a zip that holds the document beside raw pixel and sound entries. open_text runs
 * both reading steps and returns the project, the result and the error together. Project palettes
 * are named against the global palette registry, so the fixture empties that registry and Global
 * on both sides of a test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "ModelTestUtil.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"

using model_test::make_project;

namespace {

// A mono 16-bit WAV of `samples` silent samples at 8 kHz.
QByteArray wav_bytes(int samples) {
  // WAV numbers are little-endian whatever the host is, so they are converted explicitly and not
  // copied from memory.
  auto le32 = [](quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  auto le16 = [](quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  // Two bytes per sample: 800 samples give 1600 data bytes. The RIFF size counts what follows its
  // own field, the 36 remaining header bytes plus the data, here 1636.
  const quint32 data_size = quint32(samples) * 2;
  // The format block says PCM, one channel, 8000 samples and 16000 bytes a second, 2 bytes per
  // sample frame and 16 bits.
  QByteArray out = "RIFF" + le32(36 + data_size) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
                   le32(16000) + le16(2) + le16(16) + "data" + le32(data_size);
  out.append(QByteArray(int(data_size), '\0'));
  return out;
}

// What the file container will do: the document plus one raw entry per pixel cel and sound.
QString pack(Project& project, const QDir& dir) {
  // The entry names must match those that deserialize looks up: frames and layers count from 1 in
  // them, sounds from 0.
  const QString path = dir.filePath("project.kvl");
  ZipWriter writer(path);
  writer.add_entry("data.json", Project::document_to_json(project.serialize()));
  for (int f = 0; f < project.frames.size(); ++f) {
    for (int l = 0; l < project.layers.size(); ++l) {
      // Cels without pixels, such as those of groups and audio layers, get no entry. The others
      // keep the number of their own layer, so the numbering may have gaps.
      auto* cel = dynamic_cast<PixelCel*>(project.frames[f]->cels[l].get());
      if (!cel) continue;
      const QImage& img = cel->image()->image;
      // At four bytes per pixel the rows of a QImage need no padding, so its memory can be written
      // as one block; a 6 x 5 cel makes 120 bytes. QByteArray takes its own copy.
      writer.add_entry(QString("image_data/frames/%1/layer_%2").arg(f + 1).arg(l + 1),
                       QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
  }
  // Counts sounds, not layers, because an audio layer without a sound takes no number when the
  // document is opened.
  int n = 0;
  for (const auto& audio : project.get_all_audio_layers())
    writer.add_entry(QString("audio/%1").arg(n++), audio->audio());
  // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(writer.commit()) << writer.error_text().toStdString();
  return path;
}

// The project is present even when opening failed, so a test may look at it in either case; error
// holds the text of the step that failed.
struct Opened {
  std::shared_ptr<Project> project;
  bool ok = false;
  QString error;
};

// With no archive the document is opened alone, without stored pixels or sounds.
Opened open_text(const QByteArray& json, ZipArchive* archive = nullptr) {
  Opened o;
  // Starts with no frames and with a size unlike the 4 x 4 of one_layer_doc.
  o.project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "opened", QSize(8, 8));
  o.project->export_directory_path.clear();  // the default folder need not exist here
  auto doc = Project::document_from_json(json, &o.error);
  // Text that cannot be parsed ends here, with ok still false.
  if (!doc) return o;
  o.ok = o.project->deserialize(*doc, archive, nullptr, &o.error);
  return o;
}

// One pixel layer over one frame, with extra top-level keys and layer keys spliced in.
QByteArray one_layer_doc(const QByteArray& top = "", const QByteArray& layer = "\"type\": 0") {
  // Both arguments are pasted in as raw JSON, so they must be key and value pairs without a comma
  // at either end. A given layer text replaces the default "type" key, so such a layer has a type
  // only if the caller writes one.
  QByteArray doc = "{\"size_x\": 4, \"size_y\": 4, \"layers\": [{" + layer +
                   ", \"new_cels_linked\": false}], \"frames\": [{\"cels\": [{\"opacity\": 1.0}]}]";
  // The comma is added only with something to follow it, since JSON allows no trailing comma.
  if (!top.isEmpty()) doc += ", " + top;
  return doc + "}";
}

}  // namespace

class ProjectDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    // A global palette left from another test could take a name that a project palette is about to
    // use and so change the names these tests expect.
    Palettes::instance().palettes.clear();
  }
  void TearDown() override {
    model_test::reset_global();
    Palettes::instance().palettes.clear();
  }
};

// Gives many fields unusual values, saves, reopens and compares the two JSON texts, which also
// covers fields with no check of their own. A new field needs a value other than its default here,
// or its loss would go unnoticed.
TEST_F(ProjectDocumentTest, RoundTripKeepsEveryRecord) {
  // Bottom first: two pixel layers in a group, the group, an audio layer without and one with a sound.
  auto project = make_project(3, "ppgaa", QSize(6, 5));
  auto& layers = project->layers;
  // A group has to lie above its children in the list; the damaged documents below include a
  // parent that does not.
  layers[0]->parent = layers[2].get();
  layers[1]->parent = layers[2].get();
  layers[1]->set_name("ink");
  layers[1]->blend_mode = BaseLayer::MULTIPLY;
  layers[1]->opacity = 0.5;
  layers[1]->set_ui_color(Color(0.2f, 0.4f, 0.6f, 1.0f));
  layers[1]->user_data = "layer data";
  layers[1]->metadata = {{"origin", "import"}};
  layers[2]->blend_mode = BaseLayer::NORMAL;
  auto effect = std::make_shared<LayerEffect>();
  effect->deserialize({{"name", "Outline"},
                       {"shader_path", "res://outline.shader"},
                       {"params", QVariantMap{{"width", "2"}}},
                       {"enabled", false}});
  layers[1]->effects.append(effect);
  // Frames 0 and 2 of the bottom layer are linked. link_cel records the membership, and
  // set_content then makes both cels hold the same content and texture.
  auto set = std::make_shared<CelLinkSet>();
  layers[0]->link_cel(project->frames[0]->cels[0].get(), set);
  layers[0]->link_cel(project->frames[2]->cels[0].get(), set);
  project->frames[2]->cels[0]->set_content(project->frames[0]->cels[0]->get_content(),
                                           project->frames[0]->cels[0]->image_texture);
  auto* inked = dynamic_cast<PixelCel*>(project->frames[1]->cels[1].get());
  // One red pixel makes this image unlike the blank ones, so a mix-up of frame or layer numbers in
  // the entry names would show.
  inked->image()->set_pixelv_custom(QPoint(2, 3), Color(1, 0, 0, 1));
  inked->set_z_index(1);
  inked->user_data = "cel data";
  inked->metadata = {{"n", 3}};
  project->frames[1]->duration = 2.5;
  project->frames[1]->user_data = "frame data";
  project->frames[1]->metadata = {{"beat", true}};
  // Without an accepted sound the layer would be silent and the sound comparison at the end would
  // mean nothing, so a failure stops the test.
  ASSERT_TRUE(static_cast<AudioLayer*>(layers[4].get())->set_audio(wav_bytes(800)));
  static_cast<AudioLayer*>(layers[4].get())->set_playback_frame(-2);
  // Tag ranges count frames from 1, so this tag covers the first two of the three frames.
  auto tag = std::make_shared<AnimationTag>("Walk", Color(1, 0.5f, 0, 1), 1, 2);
  tag->user_data = "tag data";
  project->set_animation_tags({tag});
  project->document_guides = {QVariantMap{{"type", 0}, {"pos", 12.5}},
                              QVariantMap{{"type", 1}, {"pos", 3.0}}};
  project->document_reference_images = {QVariantMap{{"x", 3.0},
                                                    {"y", 2.5},
                                                    {"scale_x", 2.0},
                                                    {"scale_y", 2.0},
                                                    {"rotation_degrees", 45.0},
                                                    {"overlay_color_r", 1.0},
                                                    {"overlay_color_g", 1.0},
                                                    {"overlay_color_b", 1.0},
                                                    {"overlay_color_a", 0.5},
                                                    {"filter", true},
                                                    {"monochrome", false},
                                                    {"color_clamping", 0.25},
                                                    {"image_path", "/tmp/ref.png"}}};
  project->vanishing_points = {
      QVariantMap{{"pos_x", 10.0},
                  {"pos_y", -5.0},
                  {"color", "ff0000e6"},
                  {"lines", QVariantList{QVariantMap{{"angle", 180.0}, {"length", 64.0}}}}}};
  project->tiles.x_basis = QPoint(6, 1);
  project->tiles.y_basis = QPoint(-1, 5);
  auto palette = std::make_shared<Palette>("Skin", 2, 2);
  palette->add_color(Color(1, 0.5f, 0.25f, 1));
  palette->is_project_palette = true;
  project->palettes.insert("Skin", palette);
  project->project_current_palette_name = "Skin";
  project->x_symmetry_point = 7;
  project->set_fps(12.0);
  // This has to be a folder that exists, because a missing one is not kept on opening and the two
  // texts would then differ.
  project->export_directory_path = QDir::tempPath();
  project->file_name = "walk";
  project->file_format = 4;
  project->license = "CC0";
  project->author_display_name = "me";
  project->metadata = {{"tool", "test"}};
  project->current_frame = 1;
  project->current_layer = 1;

  QTemporaryDir dir;
  // Taken before pack, which serializes the project once more for the zip.
  const QByteArray first = Project::document_to_json(project->serialize());
  ZipArchive archive;
  ASSERT_TRUE(archive.open_file(pack(*project, QDir(dir.path()))));
  const auto doc = Project::document_from_json(*archive.read_entry("data.json", 1 << 20));
  ASSERT_TRUE(doc);
  // Built without any arguments, so what the comparison finds in it was supplied by the document
  // and the archive or is a default.
  Project reopened;
  QString error;
  ASSERT_TRUE(reopened.deserialize(*doc, &archive, nullptr, &error)) << error.toStdString();
  // Compared as standard strings, which gtest prints as readable text when they differ.
  EXPECT_EQ(Project::document_to_json(reopened.serialize()).toStdString(), first.toStdString());

  // What the document only points at came back too: pixels, shared content, the sound.
  auto* back = dynamic_cast<PixelCel*>(reopened.frames[1]->cels[1].get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image()->image, inked->image()->image);
  // This compares identity, not pixels: the linked frames 0 and 2 share one image again, while
  // frame 1, equally blank, has its own.
  EXPECT_EQ(reopened.frames[0]->cels[0]->get_image(), reopened.frames[2]->cels[0]->get_image());
  EXPECT_NE(reopened.frames[0]->cels[0]->get_image(), reopened.frames[1]->cels[0]->get_image());
  EXPECT_EQ(static_cast<AudioLayer*>(reopened.layers[4].get())->audio(), wav_bytes(800));
  EXPECT_EQ(reopened.layers[0]->parent.data(), reopened.layers[2].get());
  EXPECT_EQ(reopened.size(), QSize(6, 5));
  EXPECT_EQ(reopened.tiles.y_basis, QPoint(-1, 5));
}

// serialize returns the document and also emits it, once per call, and the listener gets a map
// equal to the one returned.
TEST_F(ProjectDocumentTest, SerializeEmitsTheDocumentForListeners) {
  auto project = make_project(1, "p");
  QSignalSpy spy(project.get(), &Project::serialized);
  const QVariantMap doc = project->serialize();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toMap(), doc);
  EXPECT_EQ(doc.value("kvl_version").toInt(), Project::KVL_VERSION);
  // Colours are text in the JSON form.
  EXPECT_TRUE(Project::document_to_json(doc).contains("\"ui_color\":\"(0, 0, 0, 0)\""));
}

TEST_F(ProjectDocumentTest, LegacyBlendModesShiftOnlyBeforeVersionFour) {
  struct Case {
    QByteArray version;
    int stored, want;
  };
  // In a version 3 document mode 0 stays 0 and the higher ones move up by one, so 1 opens as 2 and
  // 19 as 20. From version 4 on the stored number is used as it is.
  const Case cases[] = {{"", 1, 1},
                        {"\"kvl_version\": 3", 1, 2},
                        {"\"kvl_version\": 3", 0, 0},
                        {"\"kvl_version\": 3", 19, 20},
                        {"\"kvl_version\": 4", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.toStdString() + " " + std::to_string(c.stored));
    const Opened o = open_text(one_layer_doc(c.version, "\"blend_mode\": " + QByteArray::number(c.stored)));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.project->layers[0]->blend_mode, c.want);
  }
}

// Opens older forms of the document one after another: durations in a list of their own, absent
// keys, former colour mode numbers and the former list of linked cels.
TEST_F(ProjectDocumentTest, LegacyKeysAndDefaults) {
  // Durations from the old top-level list, written once as an integer and once as a real.
  const QByteArray durations =
      "{\"layers\": [{\"type\": 0, \"new_cels_linked\": false}], \"frames\": [{\"cels\": [{\"opacity\": "
      "1}]}, "
      "{\"cels\": [{\"opacity\": 1}]}], \"frame_duration\": [2, 0.5]}";
  Opened o = open_text(durations);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  // The list is matched to the frames by position, so the first entry belongs to frame 0.
  EXPECT_DOUBLE_EQ(o.project->frames[0]->duration, 2.0);
  EXPECT_DOUBLE_EQ(o.project->frames[1]->duration, 0.5);

  // Missing fps and export format keep the project's; missing authors read as "", a missing
  // licence keeps the current one; the x symmetry point 64 puts the line at 32.5.
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "p", QSize(8, 8));
  // The project is made by hand instead of through open_text, because these values have to be in
  // it before deserialize runs.
  project->license = "mine";
  project->author_real_name = "someone";
  project->author_company = "firm";
  QString error;
  ASSERT_TRUE(
      project->deserialize(*Project::document_from_json(one_layer_doc("\"symmetry_points\": [64, 10.0]")),
                           nullptr, nullptr, &error))
      << error.toStdString();
  EXPECT_DOUBLE_EQ(project->fps(), 6.0);
  EXPECT_EQ(project->file_format, 0);
  EXPECT_EQ(project->license, "mine");
  EXPECT_EQ(project->author_real_name, "");
  EXPECT_EQ(project->author_company, "");
  // The stored point is halved and moved by half a pixel: 64 / 2 + 0.5 = 32.5, and for the other
  // axis 10 / 2 + 0.5 = 5.5.
  EXPECT_DOUBLE_EQ(project->symmetry_axis_points(Project::VERTICAL_AXIS).first.x(), 32.5);
  EXPECT_DOUBLE_EQ(project->symmetry_axis_points(Project::HORIZONTAL_AXIS).first.y(), 5.5);

  // Old indexed colour modes, and a legacy linked-cels list that wins over link sets.
  for (const QByteArray mode : {"40", "48"}) {
    // Both numbers must open as indexed; the unknown mode 5 in SmallFaultsAreRepaired must not.
    o = open_text(one_layer_doc("\"kvl_version\": 5, \"color_mode\": " + mode));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_TRUE(o.project->is_indexed());
  }
  o = open_text(
      "{\"layers\": [{\"new_cels_linked\": false, \"linked_cels\": [0, 1], \"ui_color\": \"(1, 0, 0, 1)\", "
      "\"link_sets\": [{\"cels\": [0], \"hue\": 0.9}]}], "
      "\"frames\": [{\"cels\": [{\"opacity\": 1}]}, {\"cels\": [{\"opacity\": 1}]}]}");
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  // The result is one set joining frames 0 and 1, although the link_sets record names frame 0
  // alone. The hue differs from the 0.9 in that record, which shows again that it was passed over.
  ASSERT_EQ(o.project->layers[0]->cel_link_sets.size(), 1);
  EXPECT_DOUBLE_EQ(*o.project->layers[0]->cel_link_sets[0]->hue, 1.0 / 3.0);
  EXPECT_EQ(o.project->frames[0]->cels[0]->get_image(), o.project->frames[1]->cels[0]->get_image());
  EXPECT_EQ(o.project->layers[0]->ui_color(), Color(1, 0, 0, 1));
}

// The first audio layer holds no sound, so "audio/0" belongs to the second. Numbering by layer
// would look for "audio/1", which is not in the archive. The same rule is then checked on a file
// made by KvlFile::Writer.
TEST_F(ProjectDocumentTest, SoundEntriesCountOnlyLayersThatHoldOne) {
  const QByteArray json =
      "{\"layers\": [{\"type\": 4, \"audio_type\": \"\"}, {\"type\": 4, \"audio_type\": \"AudioStreamWAV\", "
      "\"playback_frame\": 1}], \"frames\": [{\"cels\": [{\"opacity\": 1}, {\"opacity\": 1}]}]}";
  QTemporaryDir dir;
  // This archive is put together by hand, so the reader is tested before the writer comes into
  // play.
  ZipWriter writer(dir.filePath("a.kvl"));
  writer.add_entry("data.json", json);
  writer.add_entry("audio/0", wav_bytes(400));
  ASSERT_TRUE(writer.commit());
  ZipArchive archive;
  ASSERT_TRUE(archive.open_file(dir.filePath("a.kvl")));
  const Opened o = open_text(json, &archive);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  auto* first = static_cast<AudioLayer*>(o.project->layers[0].get());
  auto* second = static_cast<AudioLayer*>(o.project->layers[1].get());
  EXPECT_TRUE(first->audio().isEmpty());
  EXPECT_EQ(second->audio(), wav_bytes(400));
  EXPECT_EQ(second->playback_frame(), 1);
  // Written back, the one sound is again the first entry, and it opens on the second layer.
  const QString path = dir.filePath("b.kvl");
  QString error;
  ASSERT_TRUE(KvlFile::Writer().write(*o.project, path, false, &error)) << error.toStdString();
  ZipArchive written;
  ASSERT_TRUE(written.open_file(path));
  QStringList sounds;
  for (const ZipArchive::Entry& e : written.entries()) {
    // Filtering by prefix leaves the exact list of sounds, so an empty entry written for the
    // silent layer would show up here.
    if (e.name.startsWith(KvlFile::AUDIO_PREFIX)) sounds << e.name;
  }
  EXPECT_EQ(sounds, QStringList{"audio/0"});
  EXPECT_EQ(written.read_entry("audio/0", 1 << 20), std::optional<QByteArray>(wav_bytes(400)));
  const auto document = written.read_entry(KvlFile::DOCUMENT_ENTRY, 1 << 20);
  ASSERT_TRUE(document.has_value());
  // Opening the written file proves that writer and reader agree on the numbering; checking the
  // entry names alone would not.
  const Opened again = open_text(*document, &written);
  ASSERT_TRUE(again.ok) << again.error.toStdString();
  EXPECT_TRUE(static_cast<AudioLayer*>(again.project->layers[0].get())->audio().isEmpty());
  EXPECT_EQ(static_cast<AudioLayer*>(again.project->layers[1].get())->audio(), wav_bytes(400));
}

// A stored palette name is kept as it is, even if it ends in "copy", unless a global palette or an
// earlier palette of the same document has it. Only then is a free name made.
TEST_F(ProjectDocumentTest, PaletteNamesStayUnlessTheyCollide) {
  auto global = std::make_shared<Palette>("Taken");
  Palettes::instance().palettes.append(global);
  // Palettes are stored as text inside the document, so this JSON is itself embedded as a JSON
  // string.
  const QString text = Palette("x", 2, 1).serialize();
  // Turns a text into a JSON string literal with its escapes. QJsonDocument takes an array but not
  // a bare string, so the text is wrapped in an array of one and mid(1) and chopped(1) cut the
  // brackets off again.
  auto quoted = [](const QString& s) {
    return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  };
  // The third record has two keys where a palette record has a single name; it is left out without
  // an error.
  const QByteArray json =
      one_layer_doc("\"palettes\": [{\"A copy\": " + quoted(text) + "}, {\"Taken\": " + quoted(text) +
                    "}, {\"two\": \"\", \"keys\": \"\"}], " + "\"project_current_palette_name\": \"Taken\"");
  const Opened o = open_text(json);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  // "A copy" is not shortened to "A", while "Taken" clashes with the global palette and becomes
  // "Taken copy".
  EXPECT_EQ(o.project->palettes.keys(), (QStringList{"A copy", "Taken copy"}));
  // The current name has to follow the renaming, or it would point at the global palette's name.
  EXPECT_EQ(o.project->project_current_palette_name, "Taken copy");
  EXPECT_TRUE(o.project->palettes.value("A copy")->is_project_palette);
  EXPECT_EQ(o.project->palettes.value("A copy")->width, 2);

  // Two palettes stored under the current name: the first stays current.
  const Opened twice =
      open_text(one_layer_doc("\"palettes\": [{\"B\": " + quoted(text) + "}, {\"B\": " + quoted(text) +
                              "}], \"project_current_palette_name\": \"B\""));
  ASSERT_TRUE(twice.ok) << twice.error.toStdString();
  EXPECT_EQ(twice.project->palettes.keys(), (QStringList{"B", "B copy"}));
  EXPECT_EQ(twice.project->project_current_palette_name, "B");
}

TEST_F(ProjectDocumentTest, ExportSettingsFromOutsideAreMadeSafe) {
  struct Case {
    QByteArray name;
    QString want;
  };
  const Case cases[] = {{"\"walk\"", "walk"},
                        {"\"../../etc/passwd\"", "passwd"},
                        {"\"..\\\\..\\\\boot.ini\"", "boot.ini"},
                        {"\".hidden\"", "hidden"},
                        {"\"a\\u0001b\"", "ab"},
                        {"\"..\"", "untitled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const Opened o = open_text(one_layer_doc("\"export_file_name\": " + c.name +
                                             ", \"export_directory_path\": \"/no/such/folder/here\""));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.project->file_name, c.want);
    // A folder that does not exist on this machine is not taken over from the document.
    EXPECT_EQ(o.project->export_directory_path, "");
  }
}

// Each row spoils a document in one respect. Opening must fail with the common prefix and a
// message that points at the faulty part, and the project must be exactly as it was.
TEST_F(ProjectDocumentTest, DamagedDocumentsAreRefusedWhole) {
  struct Case {
    const char* what;
    QByteArray json;
    const char* message;  // part of the error
  };
  // Wrapped around a list of two layers. The frame has two cels to match, so the parent given in
  // the row is the only fault.
  const QByteArray two_layers_head = "{\"layers\": [";
  const QByteArray two_frames = "], \"frames\": [{\"cels\": [{\"opacity\": 1}, {\"opacity\": 1}]}]}";
  // Many rows replace a piece of the text from one_layer_doc. The replacement looks for that exact
  // spelling, so changing the helper can leave a row with an undamaged document. In "too many
  // pixels" each side is in range, but one cel takes 16384 * 16384 * 4 bytes = 1024 MiB and there
  // are 41 of them. In "broken run" layer 1 lies between a group and its child without belonging
  // to the group. In "palette slots" 16384 * 2 gives 32768 slots.
  const Case cases[] = {
      {"not json", "{\"size_x\": ", ""},
      {"text size", one_layer_doc("").replace("\"size_x\": 4", "\"size_x\": \"4\""),
       "\"size_x\" is not a whole number"},
      {"real size", one_layer_doc("").replace("\"size_x\": 4", "\"size_x\": 4.5"),
       "\"size_x\" is not a whole number"},
      {"huge size", one_layer_doc("").replace("\"size_x\": 4", "\"size_x\": 100000"), "out of range"},
      {"too many pixels",
       "{\"size_x\": 16384, \"size_y\": 16384, \"layers\": [{\"new_cels_linked\": false}], \"frames\": [" +
           QByteArray("{\"cels\": [{\"opacity\": 1}]},").repeated(40) + "{\"cels\": [{\"opacity\": 1}]}]}",
       "MiB"},
      {"layers not a list", "{\"layers\": {}, \"frames\": []}", "\"layers\" is not a list"},
      {"layer not a record", "{\"layers\": [3], \"frames\": [{\"cels\": [{}]}]}", "layers[0]"},
      {"no frames", "{\"layers\": [{\"new_cels_linked\": true}], \"frames\": []}", "no frames"},
      {"cel count", one_layer_doc("").replace("{\"opacity\": 1.0}", "{\"opacity\": 1.0}, {\"opacity\": 1.0}"),
       "frame 0 has 2 cels for 1 layers"},
      {"cel not a record", one_layer_doc("").replace("{\"opacity\": 1.0}", "7"), "frame 0"},
      {"opacity text", one_layer_doc("", "\"opacity\": \"half\""), "layer 0: \"opacity\" is not a number"},
      {"name number", one_layer_doc("", "\"name\": 5"), "\"name\" is not a text"},
      {"visible text", one_layer_doc("", "\"visible\": \"yes\""), "true or false"},
      {"bad colour", one_layer_doc("", "\"ui_color\": \"red\""), "\"ui_color\" is not a colour"},
      {"blend mode", one_layer_doc("", "\"blend_mode\": 99"), "unknown blend mode 99"},
      {"layer type", one_layer_doc("", "\"type\": 9"), "unknown type 9"},
      {"effects text", one_layer_doc("", "\"effects\": \"glow\""), "\"effects\" is not a list"},
      {"effect params", one_layer_doc("", "\"effects\": [{\"params\": 3}]"), "params"},
      {"link set frames", one_layer_doc("", "\"link_sets\": [{\"cels\": [\"a\"]}]"), "frame numbers"},
      {"parent cycle",
       two_layers_head +
           "{\"type\": 1, \"expanded\": true, \"parent\": 1}, {\"type\": 1, \"expanded\": true, \"parent\": "
           "0}" +
           two_frames,
       "does not lie above it"},
      {"parent self",
       two_layers_head + "{\"type\": 1, \"expanded\": true, \"parent\": 0}, {\"type\": 0}" + two_frames,
       "does not lie above it"},
      {"parent not a group", two_layers_head + "{\"type\": 0, \"parent\": 1}, {\"type\": 0}" + two_frames,
       "not a group"},
      {"broken run",
       "{\"layers\": [{\"parent\": 2}, {}, {\"type\": 1, \"expanded\": true}], \"frames\": [{\"cels\": [{}, "
       "{}, {}]}]}",
       "not part of it"},
      {"duration text", one_layer_doc("").replace("{\"cels\"", "{\"duration\": \"long\", \"cels\""),
       "\"duration\""},
      {"old durations text", one_layer_doc("\"frame_duration\": [\"x\"]"), "frame_duration"},
      {"z index", one_layer_doc("").replace("{\"opacity\": 1.0}", "{\"opacity\": 1, \"z_index\": 1e12}"),
       "z_index"},
      {"fps text", one_layer_doc("\"fps\": \"fast\""), "\"fps\" is not a number"},
      {"tag range", one_layer_doc("\"tags\": [{\"name\": \"a\", \"color\": \"ff0000ff\"}]"),
       "no frame range"},
      {"tag colour",
       one_layer_doc("\"tags\": [{\"name\": \"a\", \"color\": \"nope\", \"from\": 1, \"to\": 1}]"),
       "\"color\" is not a colour"},
      {"frame without cels",
       one_layer_doc("").replace("{\"cels\": [{\"opacity\": 1.0}]}", "{\"duration\": 1}"),
       "frame 0 has 0 cels for 1 layers"},
      {"guide without pos", one_layer_doc("\"guides\": [{\"type\": 1}]"), "needs \"type\" and \"pos\""},
      {"guide pos", one_layer_doc("\"guides\": [{\"type\": 0, \"pos\": \"x\"}]"), "guide 0"},
      {"reference scale", one_layer_doc("\"reference_images\": [{\"scale_x\": []}]"), "reference image 0"},
      {"vanishing lines", one_layer_doc("\"vanishing_points\": [{\"lines\": 4}]"), "vanishing point 0"},
      {"palette grid",
       one_layer_doc("\"palettes\": [{\"P\": \"{\\\"width\\\": 1000000, \\\"height\\\": 2}\"}]"),
       "palette 0"},
      {"palette slots",
       one_layer_doc("\"palettes\": [{\"P\": \"{\\\"width\\\": 16384, \\\"height\\\": 2}\"}]"), "slots"},
      {"brush size", one_layer_doc("\"brushes\": [{\"size_x\": 0, \"size_y\": 3}]"), "brush 0"},
      {"symmetry", one_layer_doc("\"symmetry_points\": [1]"), "symmetry_points"},
      {"version", one_layer_doc("\"kvl_version\": -1"), "kvl_version"},
      {"metadata list", one_layer_doc("\"metadata\": []"), "\"metadata\" is not a record"},
      {"tileset index", one_layer_doc("", "\"type\": 3, \"tileset_index\": 0"), "names tileset 0 of 0"},
      {"tile size", one_layer_doc("\"tilesets\": [{\"tile_size\": \"(0, 8)\"}]"), "tile_size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "p", QSize(8, 8));
    // about_to_deserialize marks the point where the project begins to change. A count of zero
    // shows that the checks were finished before that.
    QSignalSpy about(project.get(), &Project::about_to_deserialize);
    QString error;
    auto doc = Project::document_from_json(c.json, &error);
    // A text that is not JSON fails in document_from_json already, so deserialize is skipped. Both
    // steps report with the same prefix.
    if (doc) {
      EXPECT_FALSE(project->deserialize(*doc, nullptr, nullptr, &error));
    }
    EXPECT_TRUE(error.startsWith("the file is damaged: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    // Nothing was built or changed.
    EXPECT_EQ(about.count(), 0);
    EXPECT_TRUE(project->layers.isEmpty());
    EXPECT_TRUE(project->frames.isEmpty());
    // Still the size from the constructor, although most rows carry another one.
    EXPECT_EQ(project->size(), QSize(8, 8));
  }
}

// The counterpart of the refused documents: these faults are clamped, replaced by a default or
// dropped, and the document still opens.
TEST_F(ProjectDocumentTest, SmallFaultsAreRepaired) {
  const QByteArray two_frames =
      "\"frames\": [{\"cels\": [{\"opacity\": 2}]}, {\"duration\": 0, \"cels\": [{}]}]";
  const QByteArray json =
      "{\"layers\": [{\"parent\": 7, \"blend_mode\": -2, \"opacity\": -1}], " + two_frames +
      ", \"current_frame\": 99, \"current_layer\": -4, \"fps\": -3, \"export_file_format\": 42, "
      "\"color_mode\": 5, \"guides\": [{\"type\": 7, \"pos\": 1}, {\"type\": 1, \"pos\": 2}], "
      "\"tags\": [{\"name\": \"late\", \"color\": \"00ff00ff\", \"from\": 5, \"to\": 6}, "
      "{\"name\": \"long\", \"color\": \"00ff00ff\", \"from\": 2, \"to\": 9}]}";
  // Opacity 2 becomes 1 and -1 becomes 0. Parent 7 does not exist, so the layer has none. Duration
  // 0 becomes 1, and fps -3 leaves the project's 6. The guide of type 7 is dropped. With two
  // frames, the tag from 5 to 6 lies outside and is dropped, while the one from 2 to 9 is cut to
  // end at 2.
  const Opened o = open_text(json);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  Project& p = *o.project;
  EXPECT_EQ(p.layers[0]->parent.data(), nullptr);
  EXPECT_EQ(p.layers[0]->blend_mode, BaseLayer::NORMAL);  // pass-through is for groups
  EXPECT_DOUBLE_EQ(p.layers[0]->opacity, 0.0);
  EXPECT_DOUBLE_EQ(p.frames[0]->cels[0]->opacity, 1.0);
  EXPECT_DOUBLE_EQ(p.frames[1]->cels[0]->opacity, 1.0);
  EXPECT_DOUBLE_EQ(p.frames[1]->duration, 1.0);
  EXPECT_FALSE(p.is_indexed());
  EXPECT_DOUBLE_EQ(p.fps(), 6.0);
  EXPECT_EQ(p.file_format, 0);
  EXPECT_EQ(p.document_guides.size(), 1);
  ASSERT_EQ(p.animation_tags().size(), 1);
  EXPECT_EQ(p.animation_tags()[0]->to, 2);
  // The current cel is chosen at the end of the frame; without a main loop at once.
  EXPECT_EQ(p.current_frame, 1);
  EXPECT_EQ(p.current_layer, 0);
  // Each point is a frame and a layer in that order, and the selection follows the repaired
  // numbers.
  EXPECT_EQ(p.selected_cels, (QList<QPoint>{QPoint(1, 0)}));
}

TEST_F(ProjectDocumentTest, TilemapAnd3DRecordsRoundTrip) {
  // A version-2 document: its 3D cel record is kept unconverted, with its own version.
  const QByteArray json =
      "{\"kvl_version\": 2, \"size_x\": 2, \"size_y\": 1, "
      "\"tilesets\": [{\"name\": \"t\", \"tile_size\": \"(2, 1)\", \"tile_amount\": 1, \"tile_shape\": 0, "
      "\"tile_data\": {}}], "
      "\"layers\": [{\"type\": 3, \"new_cels_linked\": false, \"tileset_index\": 0, \"place_only_mode\": "
      "true}, "
      "{\"type\": 2, \"name\": \"scene\"}], "
      "\"frames\": [{\"cels\": [{\"opacity\": 1, \"cell_data\": {\"(0, 0)\": {\"index\": 1, \"flip_h\": true}, \"0,0\": 5}}, "
      "{\"opacity\": 0.5, \"scene_properties\": {\"camera\": 1}}]}]}";
  Opened o = open_text(json);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  // Type 3 has to build a tile map layer with a matching cel, and type 2 a 3D cel. The casts check
  // this before anything is read from them.
  auto* tilemap = qobject_cast<LayerTileMap*>(o.project->layers[0].get());
  ASSERT_TRUE(tilemap);
  EXPECT_EQ(tilemap->tileset_index(), 0);
  ASSERT_TRUE(dynamic_cast<CelTileMap*>(o.project->frames[0]->cels[0].get()));
  auto* scene = dynamic_cast<Cel3D*>(o.project->frames[0]->cels[1].get());
  ASSERT_TRUE(scene);
  // The unreadable scene value is dropped: the default scene, no objects.
  EXPECT_EQ(scene->scene_properties, Cel3D::default_scene_properties());
  EXPECT_TRUE(scene->object_properties.isEmpty());

  const QVariantMap doc = o.project->serialize();
  EXPECT_EQ(doc.value("tilesets").toList().size(), 1);
  const QVariantMap layer0 = doc.value("layers").toList()[0].toMap();
  EXPECT_EQ(layer0.value("type").toInt(), 3);
  EXPECT_EQ(layer0.value("place_only_mode").toBool(), true);
  EXPECT_EQ(doc.value("layers").toList()[1].toMap().value("name").toString(), "scene");
  const QVariantList cels = doc.value("frames").toList()[0].toMap().value("cels").toList();
  // A cell record under coordinates that cannot be read is dropped.
  const QVariantMap cell_data = cels[0].toMap().value("cell_data").toMap();
  // Coordinates need the form "(0, 0)"; the key "0,0" lacks the parentheses. The valid cell beside
  // it keeps its index and its flip.
  EXPECT_FALSE(cell_data.contains("0,0"));
  EXPECT_EQ(cell_data.value("(0, 0)").toMap().value("index").toInt(), 1);
  EXPECT_TRUE(cell_data.value("(0, 0)").toMap().value("flip_h").toBool());
  // The version stands at the top of the document, so no cel record repeats it.
  EXPECT_FALSE(cels[0].toMap().contains("kvl_version"));
  EXPECT_FALSE(cels[1].toMap().contains("kvl_version"));
  // The input had one unusable key. The six written now are those of the default scene.
  EXPECT_EQ(cels[1].toMap().value("scene_properties").toMap().size(), 6);
  EXPECT_DOUBLE_EQ(cels[1].toMap().value("opacity").toDouble(), 0.5);

  // Written at the current version and read again, the document is the same.
  const QByteArray written = Project::document_to_json(doc);
  // The comparison starts from the written text and not from the original input, which lost its
  // unreadable records and gained defaults on the first opening. From here on, opening and saving
  // must change nothing.
  o = open_text(written);
  ASSERT_TRUE(o.ok) << o.error.toStdString();
  EXPECT_EQ(Project::document_to_json(o.project->serialize()).toStdString(), written.toStdString());
}

// The old form has its pixels in one stream without names, frame by frame and layer by layer, so a
// wrong length for one cel shifts all that follow it.
TEST_F(ProjectDocumentTest, LegacyStreamSkipsTheRenderOf3DCels) {
  const QByteArray json =
      "{\"size_x\": 1, \"size_y\": 1, \"layers\": [{\"new_cels_linked\": false}, {\"type\": 2}], "
      "\"frames\": [{\"cels\": [{\"opacity\": 1}, {\"opacity\": 1}]}, {\"cels\": [{\"opacity\": 1}, "
      "{\"opacity\": 1}]}]}";
  // Each 1 x 1 cel takes four bytes: the pixel of frame 0, the render of its 3D cel, then the same
  // two for frame 1, 16 bytes in all. If the render were not passed over, frame 1 would take its
  // colour from the bytes "3D3D".
  QByteArray bytes = QByteArray("\x10\x20\x30\xff", 4) + QByteArray("3D3D", 4) +
                     QByteArray("\x40\x50\x60\xff", 4) + QByteArray("3d3d", 4);
  BinaryReader stream(bytes);
  Project project;
  QString error;
  // No archive is given, so the pixels can come from the stream alone.
  ASSERT_TRUE(project.deserialize(*Project::document_from_json(json), nullptr, &stream, &error))
      << error.toStdString();
  auto pixel = [&](int f) {
    return static_cast<PixelCel*>(project.frames[f]->cels[0].get())->image()->image.pixelColor(0, 0);
  };
  EXPECT_EQ(pixel(0), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(pixel(1), QColor(0x40, 0x50, 0x60));
  // The last render has no pixel after it, so the colours alone would not show whether it was
  // read. The position does, by reaching the end.
  EXPECT_EQ(stream.position(), bytes.size());
}
