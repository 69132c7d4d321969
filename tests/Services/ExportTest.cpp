/*
 * Drives the Export singleton from frame choice to finished files and checks each stage by reading
 * pixels, names and folder contents back. Most tests build a small project whose frames carry
 * their number in the red channel, set options on Export, composite and process the images, then
 * inspect them or have them written to a temporary folder. cache_blended_frames has to run before
 * process_data, and export_processed_images writes what those two left in the singleton, while
 * external_export is called without that preparation. Because settings, registered formats, the
 * effect pass and the browser bridge outlive a test, the fixture and the tests themselves put them
 * back.
 */
#include <ImfArray.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <cstring>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/FileFormats.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/LayerEffect.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/SelectionMap.h"
#include "Platform/BrowserBridge.h"
#include "Services/Export.h"
#include "Services/ExportTestUtil.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/RecordingBridge.h"

using model_test::make_project;

namespace {

using export_test::numbered;
using export_test::set_cel;
using export_test::solid;

// Which frame (from 0) a pixel shows, -1 for transparent.
int frame_at(const QImage& img, int x, int y) {
  // Frame f is expected to be painted with red f + 1, so red 3 reads as frame 2. The shift by one
  // also means that red 0 gives -1, the same answer as transparent.
  const QColor c = img.pixelColor(x, y);
  return c.alpha() == 0 ? -1 : c.red() - 1;
}

::testing::AssertionResult same_pixels(const QImage& got, const QImage& want) {
  // Both sides go to one format with four bytes per pixel, so a difference in storage format alone
  // does not count. The bytes are compared as they are, including the colour of pixels whose alpha
  // is 0.
  const QImage a = got.convertToFormat(QImage::Format_RGBA8888),
               b = want.convertToFormat(QImage::Format_RGBA8888);
  // The sizes must agree before the rows are compared, or memcmp would read beyond the smaller
  // image.
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure()
           << "size " << a.width() << "x" << a.height() << " want " << b.width() << "x" << b.height();
  }
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) {
      return ::testing::AssertionFailure() << "row " << y << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// The range counts frames from 1 and includes both ends: a tag from 2 to 4 covers the frame
// indices 1, 2 and 3. The list is copied, extended and handed back through the setter.
void add_tag(Project& p, const QString& name, int from, int to) {
  auto tags = p.animation_tags();
  tags.append(std::make_shared<AnimationTag>(name, Color(1, 0, 0, 1), from, to));
  p.set_animation_tags(tags);
}

// Folders and hidden entries are listed too, so a leftover temporary file makes a comparison fail.
// The order is by name, which lets the callers compare whole lists.
QStringList files_in(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The export dialog as Export reaches it: two alerts and the answer to the overwrite question.
class DialogStandIn : public QObject {
  Q_OBJECT
 public:
  // Codes received, in order: 0 for an unusable folder, 1 for an invalid file name, 2 when both
  // are wrong.
  QList<int> path_alerts;
  QStringList exists_alerts;
  // The answer given to the overwrite question, after the event loop turns once.
  bool cancel = false;
  Q_INVOKABLE void open_path_validation_alert_popup(int path_or_name) { path_alerts.append(path_or_name); }
  // Keeps the question's text and answers it later. A caller that begins to wait for the signal
  // after this call returns would miss one emitted from inside it.
  Q_INVOKABLE void open_file_exists_alert_popup(const QString& text) {
    exists_alerts.append(text);
    QTimer::singleShot(0, this, [this] {
      // The answer is stored before the signal goes out, so whoever is woken by it already finds
      // the right value.
      Export::instance().stop_export = cancel;
      emit resume_export_function();
    });
  }
 signals:
  void resume_export_function();
};

// An extension's exporter object.
class ExtensionExporter : public QObject {
  Q_OBJECT
 public:
  QVariantMap received;
  bool answer = true;
  // Records the details of the latest call and returns the prepared answer, which lets a test
  // check both what Export hands over and what it makes of a refusal.
  Q_INVOKABLE bool override_export(const QVariantMap& details) {
    received = details;
    return answer;
  }
};

using kavlen_test::RecordingBridge;

// Gives each test default settings and an empty folder of its own. The helpers below work on the
// one Export instance, so what one call sets is still there for the next until reset_settings
// runs.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Export::instance().reset_settings();
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    Export::instance().reset_settings();
    // The bridge is a local of the test body and is already destroyed here, so the pointer to it
    // must not stay registered.
    BrowserBridge::set_instance(nullptr);
    model_test::reset_global();
  }
  // Builds the processed images of the current settings.
  QList<ProcessedImage> build(Project& p) {
    // Returns a copy of the list, so images kept from one call do not change when a later call
    // processes the project again.
    Export& ex = Export::instance();
    ex.cache_blended_frames(&p);
    ex.process_data(&p);
    return ex.processed_images;
  }
  QList<int> indices(Project& p) {
    // Translates the frames Export picks back to their positions in the project. A frame listed
    // twice gives its index twice, which is how the ping-pong cases are checked.
    QList<int> out;
    for (const auto& f : Export::instance()._calculate_frames(&p)) out.append(int(p.frames.indexOf(f)));
    return out;
  }
  // Folder, name and format belong to the project and not to Export, so reset_settings does not
  // undo them and it may run before or after this.
  void target(Project& p, const QString& name = "x", int format = Export::PNG) {
    p.export_directory_path = dir.path();
    p.file_name = name;
    p.file_format = format;
  }
  QString at(const QString& name) const { return QDir(dir.path()).filePath(name); }

  QTemporaryDir dir;
};

// ---------------------------------------------------------------- the engine

TEST_F(ExportTest, FrameChoiceAndDirection) {
  struct Case {
    const char* what;
    int frames;
    // The first two choices are all frames (0) and selected frames (1), so tag i is chosen by i +
    // 2. With tags a and b, the value 3 means b, whose range 4 to 5 gives the indices 3 and 4.
    int current_tag;
    // Each point is a cel: x is the frame index, y the layer index. Cels (2, 0) and (2, 1) name
    // the same frame, which therefore appears once.
    QList<QPoint> selected;
    Export::AnimationDirection direction;
    QList<int> want;
    // The choice left in Export afterwards; it differs from current_tag when the chosen tag does
    // not exist.
    int want_tag;
  };
  // Ping-pong runs to the end and back without repeating either end: four frames give 0 1 2 3 and
  // then 2 1. With one or two frames nothing lies between the ends, so the way back adds nothing.
  const Case cases[] = {
      {"ping-pong of one", 1, Export::ALL_FRAMES, {}, Export::PING_PONG, {0}, 0},
      {"ping-pong of two", 2, Export::ALL_FRAMES, {}, Export::PING_PONG, {0, 1}, 0},
      {"ping-pong of four", 4, Export::ALL_FRAMES, {}, Export::PING_PONG, {0, 1, 2, 3, 2, 1}, 0},
      {"backwards", 3, Export::ALL_FRAMES, {}, Export::BACKWARDS, {2, 1, 0}, 0},
      {"selection order, each frame once, out of range dropped",
       4,
       Export::SELECTED_FRAMES,
       {{2, 0}, {0, 0}, {2, 1}, {9, 0}},
       Export::FORWARD,
       {2, 0},
       1},
      {"the second tag", 5, 3, {}, Export::FORWARD, {3, 4}, 3},
      {"ping-pong over a tag", 5, 2, {}, Export::PING_PONG, {1, 2, 3, 2}, 2},
      {"a tag that no longer exists: all frames", 3, 4, {}, Export::FORWARD, {0, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = numbered(c.frames);
    // The five-frame cases are the ones with tags. The three-frame case asks for choice 4, the
    // third tag, in a project without tags and so reaches the fallback.
    if (c.frames == 5) {
      add_tag(*p, "a", 2, 4);
      add_tag(*p, "b", 4, 5);
    }
    p->selected_cels = c.selected;
    Export& ex = Export::instance();
    ex.reset_settings();
    ex.frame_current_tag = c.current_tag;
    ex.direction = c.direction;
    EXPECT_EQ(indices(*p), c.want);
    // Has to follow the call to indices: working out the frame list is what replaces a choice that
    // no longer exists.
    EXPECT_EQ(ex.frame_current_tag, c.want_tag);
    // Every frame is composited once, also when the list repeats it.
    ex.cache_blended_frames(p.get());
    // Ping-pong over four frames lists six entries but four different frames, so four composites
    // are expected.
    EXPECT_EQ(ex.blended_frames.size(), QSet<int>(c.want.begin(), c.want.end()).size());
    // The processed images keep the frame's own index and its duration.
    ex.process_data(p.get());
    // Stops here on a wrong count, since the loop below indexes the list by the expected length.
    ASSERT_EQ(ex.processed_images.size(), c.want.size());
    for (int i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(ex.processed_images[i].frame_index, c.want[i]);
      EXPECT_EQ(frame_at(ex.processed_images[i].image, 0, 0), c.want[i]);
      EXPECT_DOUBLE_EQ(ex.processed_images[i].duration, 1.0 / p->fps());
    }
  }
}

// The visible-layer composites are the compositor's, blend modes, groups and clipping included;
// a single layer is its cel (or a group's children) whatever its visibility and mode.
TEST_F(ExportTest, CompositesComeFromTheOneCompositor) {
  const QSize size(3, 2);
  // One letter per layer, in index order: p makes a pixel layer and g a group. Here layers 0 to 2
  // hold pixels and layer 3 is the group.
  auto p = make_project(2, "pppg", size);
  for (int f = 0; f < 2; ++f) {
    QImage base = solid(size, qRgba(200, 100, 50, 255));
    // A transparent hole, at a different place in each of the two lower layers, brings pixels into
    // the comparison where one of them contributes nothing.
    base.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    set_cel(*p, f, 0, base);
    // Alpha is 180 in frame 0 and 130 in frame 1, so a composite taken from the wrong frame would
    // not match.
    QImage top = solid(size, qRgba(30, 60, 240, 180 - 50 * f));
    top.setPixelColor(2, 1, QColor(0, 0, 0, 0));
    set_cel(*p, f, 1, top);
    set_cel(*p, f, 2, solid(size, qRgba(10, 250, 10, 128)));
  }
  // Layers 1 and 2 move into the group, which follows its children in the list. Layer 0 stays
  // outside and is what the group's MULTIPLY works on.
  p->layers[1]->parent = p->layers[3].get();
  p->layers[2]->parent = p->layers[3].get();
  p->layers[2]->clipping_mask = true;
  p->layers[3]->blend_mode = BaseLayer::MULTIPLY;
  p->layers[1]->blend_mode = BaseLayer::SCREEN;
  Export& ex = Export::instance();
  const QList<ProcessedImage> images = build(*p);
  ASSERT_EQ(images.size(), 2);
  for (int f = 0; f < 2; ++f) {
    // The expected image comes from calling the compositor directly, so this checks that Export
    // agrees with it and not that the blending itself is right.
    QImage want = p->new_empty_image();
    DrawingAlgos::blend_layers(want, p->frames[f].get(), QPoint(0, 0), p.get());
    EXPECT_TRUE(same_pixels(images[f].image, want)) << f;
  }
  // A hidden, half-opaque layer alone: its cel as it is.
  p->layers[0]->set_visible(false);
  p->layers[0]->opacity = 0.5;
  // A single layer is chosen by its index plus 2: the value 2 is layer 0, 5 further down is layer
  // 3, and 9 would be layer 7, which a project of four layers does not have.
  ex.export_layers = 2;
  EXPECT_TRUE(
      same_pixels(build(*p)[1].image, static_cast<PixelCel*>(p->frames[1]->cels[0].get())->image()->image));
  // The group alone: its children blended.
  ex.export_layers = 5;
  EXPECT_TRUE(same_pixels(
      build(*p)[0].image,
      DrawingAlgos::instance().blend_children(*qobject_cast<GroupLayer*>(p->layers[3].get()), 0)->image));
  // A layer that no longer exists: the visible layers.
  ex.export_layers = 9;
  // The fallback is also written into the setting, so the next export starts from the visible
  // layers.
  build(*p);
  EXPECT_EQ(ex.export_layers, Export::VISIBLE_LAYERS);
}

// Many frames at once, for every layer choice: each composite is that frame's own, as the
// compositor gives it for the frame alone. An effect pass keeps the export to one thread and
// still shows.
TEST_F(ExportTest, ManyFramesComposedAtOnceAreEachTheirOwn) {
  // Enough frames to keep several threads busy at once, so a composite stored under the wrong
  // frame has a chance to show.
  const int frames = 12;
  const QSize size(24, 16);
  // 0 base; 1, 2 in the MULTIPLY group 3 (2 clips to 1, in SCREEN); 4 on top.
  auto p = make_project(frames, "pppgp", size);
  p->layers[1]->parent = p->layers[3].get();
  p->layers[2]->parent = p->layers[3].get();
  p->layers[2]->clipping_mask = true;
  p->layers[2]->blend_mode = BaseLayer::SCREEN;
  p->layers[3]->blend_mode = BaseLayer::MULTIPLY;
  p->layers[4]->blend_mode = BaseLayer::OVERLAY;
  for (int f = 0; f < frames; ++f) {
    for (int l : {0, 1, 2, 4}) {
      // Red is 20 * l + f with f at most 11, so no two cels share a colour: layer 1 covers 20 to
      // 31, layer 2 covers 40 to 51. A mix-up of frames or layers changes the pixels.
      QImage img = solid(size, qRgba(20 * l + f, 250 - 9 * f, 60 + 30 * l, 120 + 10 * l));
      // The hole's column follows the frame and its row the layer, so it sits at a different pixel
      // in every painted cel.
      img.setPixelColor(f % size.width(), l, QColor(0, 0, 0, 0));
      set_cel(*p, f, l, img);
    }
    // The top layer goes under the group in odd frames.
    p->frames[f]->cels[4]->set_z_index(f % 2 ? -2 : 0);
  }
  // Both cels lie in frame 0 and name layer 0 and the group, yet the composites of all twelve
  // frames are compared in the selected-layers case.
  p->selected_cels = {QPoint(0, 0), QPoint(0, 3)};
  struct Case {
    const char* name;
    int export_layers;
    bool effect;
  };
  const Case cases[] = {
      {"visible layers", Export::VISIBLE_LAYERS, false},
      {"selected layers", Export::SELECTED_LAYERS, false},
      {"the group alone", 2 + 3, false},
      {"one layer alone", 2 + 4, false},
      {"an effect on the top layer", Export::VISIBLE_LAYERS, true},
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  // The pool is shared by the whole process, so its limit is remembered and put back after each
  // run.
  const int threads = pool->maxThreadCount();
  DrawingAlgos& algos = DrawingAlgos::instance();
  // Takes the place of the real effect pass: it inverts the colours, leaves alpha alone and
  // ignores the shader and parameters. The result is easy to tell from the plain layer.
  algos.set_effect_pass([](ImageExtended& image, const QString&, const QVariantMap&) {
    image.image.invertPixels(QImage::InvertRgb);
    return true;
  });
  Export& ex = Export::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The project is shared by the cases, so an effect added for one of them must not stay on the
    // layer for another.
    p->layers[4]->effects.clear();
    if (c.effect) {
      p->layers[4]->effects.append(std::make_shared<LayerEffect>(
          "invert", std::make_shared<const LayerEffect::Shader>(LayerEffect::Shader{"", "invert"})));
    }
    ex.export_layers = c.export_layers;
    // The reference images, one per frame, are made in this loop one after the other before Export
    // composites them together.
    QList<QImage> alone;
    for (int f = 0; f < frames; ++f) {
      QImage image = p->new_empty_image();
      // Three routes to the expected image: the layer compositor for visible or selected layers,
      // the blended children for a group, and the cel with its effects for any other layer. The
      // last argument of blend_layers limits it to the selected layers.
      if (c.export_layers == Export::VISIBLE_LAYERS || c.export_layers == Export::SELECTED_LAYERS) {
        DrawingAlgos::blend_layers(image, p->frames[f].get(), QPoint(0, 0), p.get(), false,
                                   c.export_layers == Export::SELECTED_LAYERS);
      } else if (auto* group = qobject_cast<GroupLayer*>(p->layers[c.export_layers - 2].get())) {
        image = algos.blend_children(*group, f)->image;
      } else {
        image = p->layers[c.export_layers - 2]
                    ->display_effects(p->frames[f]->cels[c.export_layers - 2].get())
                    ->image;
      }
      alone.append(image);
    }
    // Without this check the case could pass with no effect applied on either side. Frame 0 is
    // blended once more with effects off and has to differ from its reference.
    if (c.effect) {
      QImage plain = p->new_empty_image();
      p->layers[4]->effects_enabled = false;
      DrawingAlgos::blend_layers(plain, p->frames[0].get(), QPoint(0, 0), p.get());
      p->layers[4]->effects_enabled = true;
      ASSERT_NE(plain, alone[0]);  // the effect shows
    }
    // Allows at least 8 threads even on a machine with few cores, where the frames might otherwise
    // be composited one by one and prove nothing about running together.
    pool->setMaxThreadCount(std::max(threads, 8));
    ex.cache_blended_frames(p.get());
    pool->setMaxThreadCount(threads);
    ASSERT_EQ(ex.blended_frames.size(), frames);
    for (int f = 0; f < frames; ++f) {
      // A frame without an entry yields a null image here, which fails on its size instead of
      // passing unnoticed.
      EXPECT_TRUE(same_pixels(ex.blended_frames.value(p->frames[f].get()), alone[f])) << "frame " << f;
    }
  }
  // The pass and its cached images live in the shared compositor. Left behind, they would let a
  // later test with effects see inverted layers.
  algos.set_effect_pass(nullptr);
  algos.clear_effect_cache();
}

// Red carries the frame and green the layer, each plus 1. The order is all layers of a frame,
// bottom first, then the next frame: image 3 is frame 3 / 2 = 1, layer 3 % 2 = 1.
TEST_F(ExportTest, SplitLayersGiveEveryCelFrameByFrame) {
  auto p = make_project(3, "pp");
  for (int f = 0; f < 3; ++f) {
    for (int l = 0; l < 2; ++l) set_cel(*p, f, l, solid(p->size(), qRgba(f + 1, l + 1, 0, 255)));
  }
  // The hidden layer must still be delivered: six images are expected, not three.
  p->layers[1]->set_visible(false);
  Export::instance().split_layers = true;
  const QList<ProcessedImage> images = build(*p);
  ASSERT_EQ(images.size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(images[i].frame_index, i / 2);
    EXPECT_EQ(images[i].image.pixelColor(0, 0), QColor(i / 2 + 1, i % 2 + 1, 0, 255)) << i;
  }
}

TEST_F(ExportTest, TrimAndEraseOutsideTheSelection) {
  const QSize size(4, 3);
  // Every pixel has a colour of its own, from (1, 1, 3) up to (151, 121, 3), so a result shifted
  // by one pixel cannot match.
  QImage picture(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      picture.setPixelColor(x, y, QColor(x * 50 + 1, y * 60 + 1, 3, 255));
  }
  struct Case {
    const char* what;
    bool trim, erase, select;
    QImage frame;
    QSize want_size;
    QRgb want_corner;  // the result's (0, 0)
  };
  // The one visible pixel has an alpha of 4 out of 255. Trimming must still count it as used and
  // must bring its exact value through.
  QImage dot(size, QImage::Format_RGBA8888);
  dot.fill(Qt::transparent);
  dot.setPixelColor(2, 1, QColor(1, 2, 3, 4));
  // In the last case the selection leaves canvas pixels (1, 1) and (2, 1), so the trimmed image is
  // 2 x 1 and its corner is the picture's (1, 1). Trimming before erasing would keep the full 4 x
  // 3.
  const Case cases[] = {
      {"trim to the used rectangle", true, false, false, dot, QSize(1, 1), qRgba(1, 2, 3, 4)},
      {"trim of nothing visible: 1 x 1 transparent", true, false, false, QImage(), QSize(1, 1), 0},
      {"erase outside the selection", false, true, true, picture, size, 0},
      {"erase without a selection changes nothing", false, true, false, picture, size, picture.pixel(0, 0)},
      {"erase, then trim to what stays", true, true, true, picture, QSize(2, 1), picture.pixel(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = make_project(1, "p", size);
    // A null frame leaves the new project's cel as it was made, with nothing visible to trim to.
    if (!c.frame.isNull()) set_cel(*p, 0, 0, c.frame);
    if (c.select) {
      // Mask pixels (2, 2) and (3, 2) at offset (-1, -1): canvas (1, 1) and (2, 1).
      p->selection_map = std::make_shared<SelectionMap>(QSize(5, 5));
      p->selection_map->select_rect(QRect(2, 2, 2, 1));
      p->set_selection_offset(QPoint(-1, -1));
      p->has_selection = true;
    }
    Export& ex = Export::instance();
    ex.reset_settings();
    ex.trim_images = c.trim;
    ex.erase_unselected_area = c.erase;
    const QList<ProcessedImage> images = build(*p);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].image.size(), c.want_size);
    EXPECT_EQ(images[0].image.pixel(0, 0), c.want_corner);
    // These canvas coordinates hold for the untrimmed image alone; after trimming, the same two
    // pixels sit at (0, 0) and (1, 0).
    if (c.erase && c.select && !c.trim) {
      EXPECT_EQ(images[0].image.pixel(1, 1), picture.pixel(1, 1));
      EXPECT_EQ(images[0].image.pixel(2, 1), picture.pixel(2, 1));
      // The used rectangle shows that nothing outside the two selected pixels survived, which
      // checking those pixels alone would not.
      EXPECT_EQ(ImageOps::get_used_rect(images[0].image), QRect(1, 1, 2, 1));
    }
  }
}

TEST_F(ExportTest, SpriteSheetLayouts) {
  struct Case {
    const char* what;
    int frames;
    QList<QPoint> tags;  // from, to
    int current_tag;     // with selected frames: frames 1..5
    Export::Orientation orientation;
    // The number of rows for COLUMNS and of columns for ROWS; the other side grows with the frame
    // count. Ten frames in 3 rows need 4 columns, and list entry 7 goes to column 7 / 3 = 2, row 7
    // % 3 = 1.
    int lines;
    Export::AnimationDirection direction;
    QSize cells;  // columns x rows
    // Column and row of each listed frame, in list order.
    QList<QPoint> want;
  };
  // With tags 1 to 3 and 4 to 5, frame 6 has no tag and takes row 0, which pushes the tags to rows
  // 1 and 2. The longest row holds three frames, hence 3 x 3 cells. When no listed frame is
  // untagged, that extra row is dropped and the first tag moves up to row 0.
  const Case cases[] = {
      {"columns: 10 frames in 3 rows",
       10,
       {},
       Export::ALL_FRAMES,
       Export::COLUMNS,
       3,
       Export::FORWARD,
       {4, 3},
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}}},
      {"rows: 5 frames in 2 columns",
       5,
       {},
       Export::ALL_FRAMES,
       Export::ROWS,
       2,
       Export::FORWARD,
       {2, 3},
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"a line count below 1 counts as 1",
       2,
       {},
       Export::ALL_FRAMES,
       Export::ROWS,
       0,
       Export::FORWARD,
       {1, 2},
       {{0, 0}, {0, 1}}},
      {"tags by row: untagged frame 6 in row 0",
       6,
       {{1, 3}, {4, 5}},
       Export::ALL_FRAMES,
       Export::TAGS_BY_ROW,
       1,
       Export::FORWARD,
       {3, 3},
       {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {0, 0}}},
      {"tags by row, only tagged frames: the first tag is row 0",
       6,
       {{1, 3}, {4, 5}},
       Export::SELECTED_FRAMES,
       Export::TAGS_BY_ROW,
       1,
       Export::FORWARD,
       {3, 2},
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
      {"tags by column",
       6,
       {{1, 3}, {4, 5}},
       Export::ALL_FRAMES,
       Export::TAGS_BY_COLUMN,
       1,
       Export::FORWARD,
       {3, 3},
       {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {0, 0}}},
      {"no tags: one row",
       3,
       {},
       Export::ALL_FRAMES,
       Export::TAGS_BY_ROW,
       1,
       Export::FORWARD,
       {3, 1},
       {{0, 0}, {1, 0}, {2, 0}}},
      {"no tags by column: one column",
       3,
       {},
       Export::ALL_FRAMES,
       Export::TAGS_BY_COLUMN,
       1,
       Export::FORWARD,
       {1, 3},
       {{0, 0}, {0, 1}, {0, 2}}},
      // 1 2 3 4 3 2: the tag's row receives five frames.
      {"ping-pong over a tag",
       4,
       {{1, 3}},
       Export::ALL_FRAMES,
       Export::TAGS_BY_ROW,
       1,
       Export::PING_PONG,
       {5, 2},
       {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {3, 1}, {4, 1}}},
      // Frames 2 and 3 belong to the first tag that holds them; no frame is left untagged.
      {"overlapping tags",
       4,
       {{1, 3}, {2, 4}},
       Export::ALL_FRAMES,
       Export::TAGS_BY_ROW,
       1,
       Export::FORWARD,
       {3, 2},
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Width and height differ, so a layout that swaps them gives the wrong sheet size.
    const QSize canvas(2, 3);
    auto p = numbered(c.frames, canvas);
    for (const QPoint& t : c.tags) add_tag(*p, "t", t.x(), t.y());
    // Every case gets frames 1 to 5 selected, but this matters to the one using SELECTED_FRAMES:
    // there it leaves out frame 6, the untagged one.
    p->selected_cels.clear();
    for (int f = 0; f < 5; ++f) p->selected_cels.append(QPoint(f, 0));
    Export& ex = Export::instance();
    ex.reset_settings();
    ex.current_tab = Export::SPRITESHEET;
    ex.frame_current_tag = c.current_tag;
    ex.orientation = c.orientation;
    ex.lines_count = c.lines;
    ex.direction = c.direction;
    const QList<ProcessedImage> images = build(*p);
    // The whole sheet counts as one image, with index 0 and a fixed duration of 1, whatever the
    // frames' own durations are.
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].frame_index, 0);
    EXPECT_EQ(images[0].duration, 1.0);
    const QImage& sheet = images[0].image;
    // Cells take the canvas size: 4 x 3 cells of 2 x 3 pixels make a sheet of 8 x 9.
    EXPECT_EQ(sheet.size(), QSize(canvas.width() * c.cells.width(), canvas.height() * c.cells.height()));
    // The list keeps its repeats, so a ping-pong over four frames is compared with six wanted
    // cells.
    const QList<int> listed = indices(*p);
    ASSERT_EQ(listed.size(), c.want.size());
    EXPECT_EQ(ex.number_of_frames, listed.size());
    // The probe is pixel (1, 2) of each cell, its bottom right corner.
    for (int k = 0; k < listed.size(); ++k) {
      // Each frame's own cell shows it (a frame placed twice shows in both).
      EXPECT_EQ(frame_at(sheet, c.want[k].x() * canvas.width() + 1, c.want[k].y() * canvas.height() + 2),
                listed[k])
          << k;
    }
  }
}

TEST_F(ExportTest, SpriteSheetOfSplitLayers) {
  auto p = make_project(2, "ppp");
  for (int f = 0; f < 2; ++f) {
    for (int l = 0; l < 3; ++l) set_cel(*p, f, l, solid(p->size(), qRgba(f + 1, l + 1, 0, 255)));
  }
  Export& ex = Export::instance();
  ex.current_tab = Export::SPRITESHEET;
  ex.split_layers = true;
  ex.orientation = Export::ROWS;
  ex.lines_count = 2;
  QList<ProcessedImage> images = build(*p);
  ASSERT_EQ(images.size(), 1);
  // Two frames side by side give 8 x 4 for one layer, and three layers stacked give the height of
  // 12.
  ASSERT_EQ(images[0].image.size(), QSize(8, 12));
  // The bottom layer's sheet is the lowest band.
  for (int l = 0; l < 3; ++l) {
    // Column 5 lies in the second cell, so red is 2 for frame 1. Layer 0 is found at y = 4 * (2 -
    // 0) = 8 and layer 2 at y = 0, the same stacking as in the layer list.
    EXPECT_EQ(images[0].image.pixelColor(5, 4 * (2 - l)), QColor(2, l + 1, 0, 255)) << l;
  }
  ex.sheet_layers_as_separate_files = true;
  images = build(*p);
  // As separate files the sheets come bottom layer first, and each starts at its own (0, 0), which
  // shows frame 0.
  ASSERT_EQ(images.size(), 3);
  for (int l = 0; l < 3; ++l) EXPECT_EQ(images[l].image.pixelColor(0, 0), QColor(1, l + 1, 0, 255));
}

// The composites stored in the project file stand for the frames only while the file is the one
// the project last saved; an entry of the wrong size is never taken.
TEST_F(ExportTest, StoredCompositesOnlyFromTheSameFile) {
  auto p = numbered(2);
  const QString path = at("p.kvl");
  QString error;
  ASSERT_TRUE(KvlFile::Writer().write(*p, path, true, &error)) << error.toStdString();
  // Puts the project in the state it has right after saving: it knows the path, it remembers the
  // file found there and it has no pending changes.
  p->save_path = path;
  p->remember_save_file();
  p->set_has_changed(false);
  // Pixels changed behind the change mark: the stored composite shows the saved ones.
  set_cel(*p, 0, 0, solid(p->size(), qRgba(50, 0, 0, 255)));
  // The cel now has red 50, which would read as 49. Getting 0 proves that the composite came from
  // the file.
  EXPECT_EQ(frame_at(build(*p)[0].image, 0, 0), 0);
  // Another file at that path: composited again.
  ASSERT_TRUE(KvlFile::Writer().write(*numbered(3), path, true, &error));
  QFile grown(path);
  ASSERT_TRUE(grown.open(QIODevice::Append));
  grown.write("x");
  grown.close();
  // Here 49 is the painted pixel. Frame 0 of either saved project would give 0, so neither the old
  // nor the new file's composite was used.
  EXPECT_EQ(frame_at(build(*p)[0].image, 0, 0), 49);
}

// ---------------------------------------------------------------- the outputs

TEST_F(ExportTest, NamingExamples) {
  struct Case {
    const char* what;
    int frames;
    const char* layers;
    QString tag;
    bool multifile;
    // The number to print, the layer index or -1 for none, and the frame's position from 0, by
    // which its tag is found.
    int frame, layer, frame_index;
    Export::ExportTab tab;
    bool tag_in_name, dir_per_tag;
    int format;
    QString file_name;
    QString want;
  };
  // With the tag in the name the number counts from the tag's start: index 2 is frame 3, and in a
  // tag from 2 that makes 3 - 2 + 1 = 2. A folder per tag leaves the number as it is. Spaces and
  // punctuation in the tag drop out, so the name contains Walkcycle.
  const Case cases[] = {
      {"one frame", 1, "p", "", false, 1, -1, 0, Export::IMAGE, false, false, Export::PNG, "untitled",
       "untitled.png"},
      {"third of three frames", 3, "p", "", true, 3, -1, 2, Export::IMAGE, false, false, Export::PNG,
       "untitled", "untitled_0003.png"},
      {"split layers, Ink, frame 1", 1, "pp", "", true, 1, 1, 0, Export::IMAGE, false, false, Export::PNG,
       "untitled", "untitled(Ink) _0001.png"},
      {"sheet per layer, Ink at 0", 1, "pp", "", true, 1, 0, 0, Export::SPRITESHEET, false, false,
       Export::PNG, "untitled", "untitled(Ink) _0000.png"},
      {"tag in the name", 3, "p", "Walk cycle!", true, 3, -1, 2, Export::IMAGE, true, false, Export::PNG,
       "untitled", "untitled_Walkcycle_0002.png"},
      {"folder per tag", 3, "p", "Walk cycle!", true, 2, -1, 2, Export::IMAGE, false, true, Export::PNG,
       "untitled", "Walkcycle/untitled_0002.png"},
      {"GIF", 3, "p", "", false, 1, -1, 0, Export::IMAGE, false, false, Export::GIF, "untitled",
       "untitled.gif"},
      {"{name} with a slash", 1, "p", "", false, 1, -1, 0, Export::IMAGE, false, false, Export::PNG,
       "{name}-{name}", "evil-evil.png"},
      {"split layers with the tag in the name keep the layer", 3, "pp", "Walk", true, 1, 1, 1, Export::IMAGE,
       true, false, Export::JPEG, "untitled", "untitled(Ink) _Walk_0001.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = make_project(c.frames, c.layers);
    // All layers share one name, so the wanted text holds for whichever layer index a case uses.
    for (const auto& layer : p->layers) layer->set_name("Ink");
    // A project name with path parts in it: {name} must become evil and not lead out of the
    // folder.
    p->set_name("../evil");
    if (!c.tag.isEmpty()) add_tag(*p, c.tag, 2, 3);
    target(*p, c.file_name, c.format);
    Export& ex = Export::instance();
    ex.reset_settings();
    ex.current_tab = c.tab;
    ex.include_tag_in_filename = c.tag_in_name;
    ex.new_dir_for_each_frame_tag = c.dir_per_tag;
    const QString path = ex._create_export_path(c.multifile, p.get(), c.frame, c.layer, c.frame_index);
    // Compared relative to the export folder, so a path that climbs out would show up with leading
    // dots.
    EXPECT_EQ(QDir(dir.path()).relativeFilePath(path), c.want);
  }
}

TEST_F(ExportTest, FormatsByExtensionAndRegistration) {
  Export& ex = Export::instance();
  ExtensionExporter exporter;
  const int id = ex.add_custom_file_format("MY_FORMAT", ".myf", &exporter, Export::SPRITESHEET, false);
  // Tab value 7 is neither the image nor the sheet tab, and the format is then offered in both
  // lists. Its animated flag makes it a single-file format.
  const int animated = ex.add_custom_file_format("MOVIE", ".mov2", &exporter, 7, true);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(animated, 12);
  struct Case {
    QString extension;
    int want;
  };
  // Letter case and a leading dot do not matter. An extension that is not registered, jpeg
  // included, falls back to PNG.
  const Case cases[] = {{"JPG", Export::JPEG}, {".jpg", Export::JPEG}, {"jpeg", Export::PNG},
                        {"xyz", Export::PNG},  {"EXR", Export::EXR},   {"webm", Export::WEBM},
                        {"MYF", id},           {".mov2", animated}};
  for (const Case& c : cases)
    EXPECT_EQ(Export::get_file_format_from_extension(c.extension), c.want) << c.extension.toStdString();
  EXPECT_EQ(ex.file_format_description(id), "My Format");
  EXPECT_EQ(ex.file_format_description(Export::JPEG), "JPG Image");
  EXPECT_EQ(ex.file_format_string(id), ".myf");
  EXPECT_EQ(ex.file_format_string(40), "");
  EXPECT_TRUE(ex.spritesheet_exports.contains(id));
  EXPECT_FALSE(ex.image_exports.contains(id));
  EXPECT_TRUE(ex.image_exports.contains(animated) && ex.spritesheet_exports.contains(animated));
  auto p = make_project(1, "p");
  p->file_format = animated;
  EXPECT_TRUE(ex.is_single_file_format(p.get()));
  // Registered formats stay in the singleton, and the exporter given with them is a local object,
  // so they are taken out before the test ends. Removing the unknown id 99 must change nothing.
  ex.remove_custom_file_format(id);
  ex.remove_custom_file_format(animated);
  ex.remove_custom_file_format(99);
  EXPECT_EQ(Export::get_file_format_from_extension("myf"), Export::PNG);
  EXPECT_FALSE(ex.animated_formats.contains(animated));
  EXPECT_FALSE(ex.spritesheet_exports.contains(id));
}

TEST_F(ExportTest, PathChecksAndTheOverwriteQuestion) {
  auto p = numbered(2);
  Export& ex = Export::instance();
  DialogStandIn dialog;
  struct Case {
    QString folder, name;
    int want_alert;
  };
  const Case cases[] = {{at("missing"), "x", 0}, {dir.path(), "a:b", 1}, {"", " x", 2}, {dir.path(), "", 1}};
  for (const Case& c : cases) {
    p->export_directory_path = c.folder;
    p->file_name = c.name;
    build(*p);
    dialog.path_alerts.clear();
    // With false as the first argument, Export asks before replacing files; with true it writes
    // over them without a question.
    EXPECT_FALSE(ex.export_processed_images(false, &dialog, p.get()));
    EXPECT_EQ(dialog.path_alerts, QList<int>{c.want_alert}) << c.name.toStdString();
  }
  EXPECT_TRUE(files_in(dir.path()).isEmpty());

  target(*p);
  // One of the two targets exists, so the question should name that file alone while cancelling
  // holds back both.
  QFile old(at("x_0002.png"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // Cancel Export: nothing is written.
  dialog.cancel = true;
  build(*p);
  EXPECT_FALSE(ex.export_processed_images(false, &dialog, p.get()));
  ASSERT_EQ(dialog.exists_alerts.size(), 1);
  EXPECT_EQ(dialog.exists_alerts[0],
            "The following files already exist. Do you wish to overwrite them?\n" + at("x_0002.png"));
  EXPECT_EQ(files_in(dir.path()), QStringList{"x_0002.png"});
  // Confirmed: both written.
  dialog.cancel = false;
  // The images from the build above are still in Export, so the confirmed export needs no new one.
  EXPECT_TRUE(ex.export_processed_images(false, &dialog, p.get()));
  EXPECT_EQ(files_in(dir.path()), (QStringList{"x_0001.png", "x_0002.png"}));
  // Red 2 is frame 1, so the old text content really was replaced.
  EXPECT_EQ(QImage(at("x_0002.png")).pixelColor(0, 0).red(), 2);
  // An external export overwrites without asking.
  EXPECT_TRUE(ex.external_export(p.get()));
  // Still the two questions from the cancelled and the confirmed export.
  EXPECT_EQ(dialog.exists_alerts.size(), 2);
}

// Names and separators that would climb out of the export folder, make a hidden file of dots or cut
// the name at a NUL are refused with the invalid-name alert; nothing is written anywhere.
TEST_F(ExportTest, ExportNamesStayInsideTheExportFolder) {
  Export& ex = Export::instance();
  DialogStandIn dialog;
  // Two levels down, so that a climbing name would land where the test sees it.
  const QString folder = at("a/b");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Lists the whole temporary folder and not just the export folder, so a file one or two levels
  // up is found as well. The iterator promises no order, so the list is sorted before it is
  // compared.
  const auto everything = [this] {
    QStringList out;
    QDirIterator it(dir.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(dir.path()).relativeFilePath(it.next()));
    out.sort();
    return out;
  };
  struct Case {
    const char* what;
    QString name, separator;
    int frames, format;
  };
  const QList<Case> cases{
      {"dot dot with a climbing separator", "..", "/../", 3, Export::PNG},
      {"dot dot, one file", "..", "_", 1, Export::PNG},
      {"dot", ".", "_", 1, Export::PNG},
      {"dots alone, several files", "...", "_", 2, Export::PNG},
      {"dots alone, animated", "..", "_", 2, Export::GIF},
      {"a NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "_", 1, Export::PNG},
      {"a climbing separator", "x", "/../", 2, Export::PNG},
      {"a separator with a slash", "x", "/", 2, Export::PNG},
      {"a separator with a backslash", "x", "\\", 2, Export::PNG},
      {"dots in the separator", "x", "..", 2, Export::PNG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = numbered(c.frames);
    p->export_directory_path = folder;
    p->file_name = c.name;
    p->file_format = c.format;
    ex.separator_character = c.separator;
    build(*p);
    dialog.path_alerts.clear();
    // Overwriting is allowed here, so the refusal comes from the name check and not from the
    // question about existing files.
    EXPECT_FALSE(ex.export_processed_images(true, &dialog, p.get()));
    // An animated export may still be writing after the call returns; waiting first means a late
    // file would be in the listing.
    ex.wait_for_animated_export();
    EXPECT_EQ(dialog.path_alerts, QList<int>{1});
    EXPECT_EQ(everything(), (QStringList{"a", "a/b"}));
  }
  // Without the dialog the user reads the same text.
  QStringList errors;
  // Serves as the connection's context object. It is destroyed before the errors list, so the
  // lambda can no longer run once that list is gone.
  QObject listener;
  QObject::connect(&Global::instance(), &Global::error_popup_requested, &listener,
                   [&](const QString& text) { errors.append(text); });
  auto p = numbered(2);
  p->export_directory_path = folder;
  p->file_name = "..";
  ex.separator_character = "_";
  EXPECT_FALSE(ex.external_export(p.get()));
  EXPECT_EQ(errors, QStringList{"File name is not valid!"});
  // Dots and separators inside a name are fine.
  p->file_name = "v1..2";
  // The separator holds one dot and the name two in a row, and both appear unchanged in front of
  // the four-digit number.
  ex.separator_character = "-.";
  EXPECT_TRUE(ex.external_export(p.get()));
  EXPECT_EQ(everything(), (QStringList{"a", "a/b", "a/b/v1..2-.0001.png", "a/b/v1..2-.0002.png"}));
}

TEST_F(ExportTest, ScaleAppliesOnceAcrossExports) {
  auto p = numbered(1, QSize(2, 3));
  target(*p);
  Export& ex = Export::instance();
  // A percentage: 2 x 3 at 250 gives 5 x 7.5, and the half pixel is dropped, hence 5 x 7.
  ex.resize = 250;
  build(*p);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(ex.export_processed_images(true, nullptr, p.get()));
    EXPECT_EQ(QImage(at("x.png")).size(), QSize(5, 7)) << round;
    // The scaled picture must not replace the processed one. If it did, the second round would
    // scale 5 x 7 again and write a file 12 pixels wide.
    EXPECT_EQ(ex.processed_images[0].image.size(), QSize(2, 3));
  }
}

TEST_F(ExportTest, StillFormatsRoundTrip) {
  // Alpha runs from 0 at (0, 0) to 240 at (4, 2), so the formats have to carry fully and partly
  // transparent pixels.
  QImage picture(5, 3, QImage::Format_RGBA8888);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      picture.setPixelColor(x, y, QColor(x * 60, y * 100, 255 - x * 13, (x + y) * 40 % 256));
  }
  struct Case {
    int format;
    const char* file;
    int tolerance;  // per channel, where alpha > 0; -1 compares alpha only
  };
  // A tolerance of 0 asks for the exact values back, which a lossy WebP would not give; the
  // quality of 1.0 set below is part of that.
  const Case cases[] = {{Export::PNG, "x.png", 0},
                        {Export::WEBP, "x.webp", 0},
                        {Export::JPEG, "x.jpg", -1},
                        {Export::EXR, "x.exr", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto p = make_project(1, "p", picture.size());
    set_cel(*p, 0, 0, picture);
    target(*p, "x", c.format);
    Export& ex = Export::instance();
    ex.save_quality = 1.0;
    build(*p);
    ASSERT_TRUE(ex.export_processed_images(true, nullptr, p.get()));
    QImage back;
    if (c.format == Export::EXR) {
      Imf::RgbaInputFile file(at(c.file).toLocal8Bit().constData());
      const Imath::Box2i box = file.dataWindow();
      // The data window names its first and last pixel, both included, so each length needs the
      // extra 1.
      const int w = box.max.x - box.min.x + 1, h = box.max.y - box.min.y + 1;
      Imf::Array2D<Imf::Rgba> px(h, w);
      // The strides are 1 per column and w per row, so pixel (x, y) lands at px[y][x] when the
      // window starts at (0, 0).
      file.setFrameBuffer(&px[0][0], 1, w);
      file.readPixels(box.min.y, box.max.y);
      back = QImage(w, h, QImage::Format_RGBA8888);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const Imf::Rgba& v = px[y][x];
          // Multiplies by 255 and rounds, with no gamma step and no division by alpha, so the file
          // is expected to hold plain channel values over 255. A half float is exact enough in 0
          // to 1 for rounding to return the original number.
          const auto b = [](half h) { return int(std::lround(float(h) * 255.0f)); };
          back.setPixelColor(x, y, QColor(b(v.r), b(v.g), b(v.b), b(v.a)));
        }
      }
    } else {
      back = QImage(at(c.file)).convertToFormat(QImage::Format_RGBA8888);
    }
    ASSERT_EQ(back.size(), picture.size());
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const QColor a = back.pixelColor(x, y), b = picture.pixelColor(x, y);
        if (c.tolerance < 0) {
          // JPEG keeps no alpha; with its colours mixed over black the picture is still recognisable.
          EXPECT_EQ(a.alpha(), 255);
          continue;
        }
        EXPECT_EQ(a.alpha(), b.alpha()) << x << "," << y;
        // The colour of a fully transparent pixel is not part of the result and may differ between
        // formats.
        if (b.alpha() == 0) continue;
        EXPECT_LE(std::abs(a.red() - b.red()), c.tolerance) << x << "," << y;
        EXPECT_LE(std::abs(a.green() - b.green()), c.tolerance);
        EXPECT_LE(std::abs(a.blue() - b.blue()), c.tolerance);
      }
    }
  }
  // JPEG of an opaque picture within a tolerance.
  auto p = make_project(1, "p", QSize(8, 8));
  // Smooth gradients suit JPEG, so a small tolerance is enough. The quality of 1.0 from the loop
  // above still applies, as the settings are not reset in between.
  QImage opaque(8, 8, QImage::Format_RGBA8888);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) opaque.setPixelColor(x, y, QColor(100 + x * 10, 50 + y * 5, 200, 255));
  }
  set_cel(*p, 0, 0, opaque);
  target(*p, "o", Export::JPEG);
  build(*p);
  ASSERT_TRUE(Export::instance().export_processed_images(true, nullptr, p.get()));
  const QImage back = QImage(at("o.jpg")).convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_LE(std::abs(back.pixelColor(x, y).red() - opaque.pixelColor(x, y).red()), 6);
      EXPECT_LE(std::abs(back.pixelColor(x, y).blue() - opaque.pixelColor(x, y).blue()), 6);
    }
  }
}

// A file that cannot be written stops the export with its code; the files before it stay, no
// partial or temporary file is left, and the result is false.
TEST_F(ExportTest, WriteFailuresAreReportedAndLeaveNoPartialFile) {
  QStringList errors;
  QObject::connect(&Global::instance(), &Global::error_popup_requested,
                   [&](const QString& text) { errors.append(text); });
  auto p = numbered(3);
  target(*p);
  // A folder where the second file should go.
  ASSERT_TRUE(QDir(dir.path()).mkdir("x_0002.png"));
  Export& ex = Export::instance();
  EXPECT_FALSE(ex.external_export(p.get()));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("File failed to save. Error code 12 (")) << errors[0].toStdString();
  // The second name is the folder made above. That x_0003.png is absent shows the export stopped
  // at the failure instead of going on.
  EXPECT_EQ(files_in(dir.path()), (QStringList{"x_0001.png", "x_0002.png"}));
  EXPECT_FALSE(p->was_exported);
  // An unwritable JSON file fails the export before any image.
  QDir(dir.path()).rmdir("x_0002.png");
  QFile::remove(at("x_0001.png"));
  p->set_name("doc");
  // The JSON file takes the project's name and not the export file name, so this folder blocks
  // doc.json and no image.
  ASSERT_TRUE(QDir(dir.path()).mkdir("doc.json"));
  ex.export_json = true;
  errors.clear();
  EXPECT_FALSE(ex.external_export(p.get()));
  EXPECT_EQ(errors.size(), 1);
  // The first image is absent, which shows that the JSON file is written ahead of the images.
  EXPECT_EQ(files_in(dir.path()), QStringList{"doc.json"});
  // A read-only folder (not for root, which writes anyway).
  if (geteuid() != 0) {
    QDir(dir.path()).rmdir("doc.json");
    ex.export_json = false;
    // The folder can still be listed and entered, but nothing can be created in it.
    QFile(dir.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    errors.clear();
    EXPECT_FALSE(ex.external_export(p.get()));
    EXPECT_EQ(errors.size(), 1);
    // Write permission comes back before the listing, and the temporary folder needs it to be
    // removed at the end.
    QFile(dir.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(files_in(dir.path()).isEmpty());
  }
}

TEST_F(ExportTest, ExtensionExportersAndTheirContract) {
  Export& ex = Export::instance();
  ExtensionExporter with;
  // A plain QObject has no override_export, which leads to the fallback of writing PNG data.
  QObject without;
  const int own = ex.add_custom_file_format("OWN", ".own", &with, Export::IMAGE, false);
  const int plain = ex.add_custom_file_format("PLAIN", ".pln", &without, Export::IMAGE, false);
  auto p = numbered(2, QSize(2, 2));
  // The exporter must receive images already scaled: 2 x 2 at 200 percent arrives as 4 x 4.
  ex.resize = 200;
  target(*p, "x", own);
  with.answer = false;
  // The exporter's own answer is the result of the export, so its false comes back here.
  EXPECT_FALSE(ex.external_export(p.get()));
  const QVariantList images = with.received.value("processed_images").toList();
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images[1].value<ProcessedImage>().image.size(), QSize(4, 4));
  EXPECT_EQ(images[1].value<ProcessedImage>().frame_index, 1);
  EXPECT_EQ(with.received.value("export_paths").toStringList(),
            (QStringList{at("x_0001.own"), at("x_0002.own")}));
  EXPECT_EQ(with.received.value("project").value<QObject*>(), p.get());
  // The exporter took over the writing, and Export itself put nothing in the folder.
  EXPECT_TRUE(files_in(dir.path()).isEmpty());
  // Without override_export: PNG data under the format's extension.
  target(*p, "y", plain);
  EXPECT_TRUE(ex.external_export(p.get()));
  // The extension tells Qt nothing, so the format reported comes from the file's content.
  EXPECT_EQ(QImageReader(at("y_0002.pln")).format(), "png");
  // No bookkeeping for extension formats.
  EXPECT_FALSE(p->was_exported);
  // Both exporters are locals, so their formats leave the registry before the objects are
  // destroyed.
  ex.remove_custom_file_format(own);
  ex.remove_custom_file_format(plain);
}

TEST_F(ExportTest, SuccessBookkeepingAndTagFolders) {
  auto p = numbered(3);
  add_tag(*p, "Walk", 2, 3);
  target(*p);
  p->set_name("doc");
  Export& ex = Export::instance();
  ex.new_dir_for_each_frame_tag = true;
  ex.export_json = true;
  QStringList menu;
  QObject listener;
  QObject::connect(&ex, &Export::export_menu_text_changed, &listener,
                   [&](const QString& text) { menu.append(text); });
  // Exports twice because a folder changed by the first round would show in the second, as Walk
  // inside Walk.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ex.external_export(p.get()));
    // The folder stays the chosen one, so tag folders never nest.
    EXPECT_EQ(p->export_directory_path, dir.path());
  }
  // Frame 1 lies outside the tag and stays in the chosen folder; the tagged frames keep their
  // numbers 2 and 3 in theirs.
  EXPECT_EQ(files_in(dir.path()), (QStringList{"Walk", "doc.json", "x_0001.png"}));
  EXPECT_EQ(files_in(at("Walk")), (QStringList{"x_0002.png", "x_0003.png"}));
  EXPECT_TRUE(Project::document_from_json([&] {
                QFile f(at("doc.json"));
                f.open(QIODevice::ReadOnly);
                return f.readAll();
              }())
                  .has_value());
  EXPECT_TRUE(p->was_exported);
  // The menu text has the plain name without a frame number, although the export wrote several
  // files.
  EXPECT_EQ(menu.last(), "Export x.png");
  // The folder remembered for next time is the chosen one as well, not the tag's.
  EXPECT_EQ(Global::instance().config_cache.get_value("data", "current_dir").toString(), dir.path());
  // A sheet whose first frame lies in a tag gets its folder made too.
  auto q = numbered(2);
  add_tag(*q, "Run", 1, 2);
  target(*q, "sheet");
  ex.export_json = false;
  ex.current_tab = Export::SPRITESHEET;
  ASSERT_TRUE(ex.external_export(q.get()));
  // The sheet lands in the first frame's tag folder, and its width holds both frames side by side.
  EXPECT_EQ(QImage(QDir(at("Run")).filePath("sheet.png")).size(), QSize(4, 2));
}

TEST_F(ExportTest, BrowserBuildOffersDownloads) {
  RecordingBridge bridge;
  // From here on Export hands finished files to the bridge as downloads in place of writing them
  // to the folder.
  BrowserBridge::set_instance(&bridge);
  auto p = numbered(2);
  p->set_name("doc");
  target(*p, "x", Export::WEBP);
  Export::instance().export_json = true;
  ASSERT_TRUE(Export::instance().external_export(p.get()));
  // The JSON file comes first and the two frames follow, so entry 2 is the second frame.
  ASSERT_EQ(bridge.downloads.size(), 3);
  EXPECT_EQ(bridge.downloads[0].name, "doc.json");
  EXPECT_EQ(bridge.downloads[0].mime, "application/json");
  EXPECT_EQ(bridge.downloads[2].name, "x_0002.webp");
  EXPECT_EQ(bridge.downloads[2].mime, "image/webp");
  // Decodes the delivered bytes again, so the data is checked and not just its name and type.
  EXPECT_EQ(frame_at(QImage::fromData(bridge.downloads[2].data), 0, 0), 1);
  EXPECT_TRUE(files_in(dir.path()).isEmpty());
}

}  // namespace

#include "ExportTest.moc"
