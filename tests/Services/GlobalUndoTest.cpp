/*
 * Drives project undo histories through pixel edits and hand-built snapshots, then compares
 * pixels, change marks, notices and cels_changed emissions after undo and redo. Many tests go
 * through _draw, which wraps a change in a PixelEdit; others fill one UndoSnapshot before a change
 * and one after it, and turn the pair into an action themselves. The Global singleton is shared
 * state, so the fixture resets it around each test and makes its own two-frame, two-layer project
 * current. Tests that take several history steps drain the frame scheduler in between, so that
 * work queued by one step is done before the next is judged.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"
#include "../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionMap.h"
#include "Platform/Compression.h"
#include "Platform/FrameScheduler.h"

using model_test::make_project;

namespace {

// A pattern that differs per seed, so restoring the wrong buffer shows.
void _paint(ImageExtended& image, int seed) {
  for (int y = 0; y < image.height(); ++y) {
    // The non-const scanLine detaches shared pixel data, so a QImage copy taken before painting
    // keeps its old pixels. The tests rely on this for their "before" images.
    uchar* row = image.image.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      uchar* p = row + x * 4;
      // Values wrap at 256. With seed 50 the pixel at x = 3, y = 1 gets red 98, green 16 and blue
      // 94 (350 - 256). The four bytes per pixel mean the image must be in a 32-bit format.
      p[0] = uchar(x * 16 + seed), p[1] = uchar(y * 16), p[2] = uchar(seed * 7), p[3] = 255;
    }
  }
  image.mark_changed();
}

// The pixel-edit protocol as a drawing tool runs it.
void _draw(Project& project, const QList<std::shared_ptr<BaseCel>>& cels, const std::function<void()>& change,
           const QString& name = "Draw") {
  // The edit has to exist before change() runs, because undo needs the cels' old contents;
  // commit() then takes the new ones. A failed ASSERT returns from this helper only, so the
  // calling test goes on.
  PixelEdit edit(project, name, cels);
  change();
  ASSERT_TRUE(edit.commit());
}

// What a view hears of cels_changed: (frames, layers, rect) per emission.
struct CelsHeard {
  // The lists grow together, so the same position in each belongs to the same emission, and
  // count() may read any one of them.
  QList<QList<int>> frames, layers;
  QList<QRect> rects;
  explicit CelsHeard(Project& project) {
    // The connection has no context object and captures this, so it lasts as long as the project.
    // An instance that dies earlier must be disconnected before the next emission.
    QObject::connect(&project, &Project::cels_changed,
                     [this](const QList<int>& f, const QList<int>& l, const QRect& r) {
                       frames.append(f);
                       layers.append(l);
                       rects.append(r);
                     });
  }
  int count() const { return int(frames.size()); }
};

class GlobalUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    g.redone = false;
    // Set before the project is made, because a new project's history takes its step limit from
    // Global.
    g.max_undo_steps = 0;
    project = make_project(2, "pp", QSize(8, 8));
    // Stores the title as it reads at each change of the mark, so the list shows both how often
    // the mark changed and what the window would say. Only the fixture's own project is heard.
    QObject::connect(project.get(), &Project::changed_mark_changed,
                     [this] { titles.append(project->window_title()); });
    g.projects.append(project);
    g.set_current_project(project);
  }
  void TearDown() override {
    model_test::reset_global();
    Global::instance().max_undo_steps = 0;
  }

  // Deep copies of the pixels, frame by frame and layer by layer: four entries of 8 * 8 * 4 = 256
  // bytes for the fixture's project. A cel linked into two frames appears twice.
  QList<QByteArray> _bytes() const {
    QList<QByteArray> out;
    for (const auto& frame : project->frames) {
      for (const auto& cel : frame->cels) {
        const QImage& img = cel->get_image()->image;
        out.append(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
      }
    }
    return out;
  }

  // Created before SetUp runs and, being declared before the project, destroyed after it. One test
  // resets it early to run the history without a queue.
  std::unique_ptr<FrameScheduler> scheduler = std::make_unique<FrameScheduler>();
  std::shared_ptr<Project> project;
  QStringList titles;
};

TEST_F(GlobalUndoTest, DrawOnTwoFramesUndoesAndRedoesExactly) {
  Global& g = Global::instance();
  QSignalSpy notices(&g, &Global::notification_label_requested);
  CelsHeard heard(*project);
  _paint(*project->frames[0]->cels[0]->get_image(), 1);
  _paint(*project->frames[1]->cels[0]->get_image(), 2);
  const QList<QByteArray> before = _bytes();
  const QList<std::shared_ptr<BaseCel>> cels{project->frames[0]->cels[0], project->frames[1]->cels[0]};
  // Read before the edit, so a higher number afterwards shows that the texture was updated along
  // with the image.
  const quint64 texture_revision = cels[1]->image_texture->revision();

  _draw(*project, cels, [&] {
    _paint(*cels[0]->get_image(), 50);
    _paint(*cels[1]->get_image(), 90);
  });
  const QList<QByteArray> after = _bytes();
  // Without this check, identical buffers would let the undo and redo comparisons below pass
  // without proving anything.
  ASSERT_NE(before, after);
  // Committing notifies nothing; a listener hears once which cels changed, and the mark is set.
  EXPECT_EQ(notices.count(), 0);
  ASSERT_EQ(heard.count(), 1);
  EXPECT_EQ(heard.frames[0], (QList<int>{0, 1}));
  EXPECT_EQ(heard.layers[0], QList<int>{0});
  EXPECT_GT(cels[1]->image_texture->revision(), texture_revision);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(titles, QStringList{"test - Kavlen (*)"});

  // A second change keeps the mark without touching the title again.
  _draw(*project, {cels[0]}, [&] { _paint(*cels[0]->get_image(), 60); });
  // Draining first gives queued work its chance to run, so a late title change would be counted
  // too.
  scheduler->drain();
  EXPECT_EQ(titles.size(), 1);
  // Takes back only the second edit. The first is still applied, so the project remains different
  // from its starting version.
  project->commit_undo();
  scheduler->drain();

  project->commit_undo();
  EXPECT_EQ(_bytes(), before);
  ASSERT_EQ(notices.count(), 2);
  EXPECT_EQ(notices.last().at(0).toString(), "Undo: Draw");
  // Two commits and two undos make four emissions; the redo below adds the fifth. Notices come
  // from the undos alone, hence two.
  EXPECT_EQ(heard.count(), 4);
  EXPECT_EQ(heard.frames.last(), (QList<int>{0, 1}));
  // Back at the saved (here: the new project's) version the mark is gone again.
  EXPECT_FALSE(project->has_changed());
  EXPECT_EQ(titles.last(), "test - Kavlen ");

  project->commit_redo();
  // One redo leads to the state after the first edit, not to the later painting with seed 60,
  // which is still waiting to be redone.
  EXPECT_EQ(_bytes(), after);
  EXPECT_EQ(notices.last().at(0).toString(), "Redo: Draw");
  EXPECT_FALSE(g.redone);
  EXPECT_EQ(heard.count(), 5);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(titles.last(), "test - Kavlen (*)");
}

// The mark depends on the distance from the saved position, not on whether anything was undone.
// Counting edits, the save happens at 1 and the next edit goes to 2; undoing to 1 clears the mark,
// and undoing to 0 sets it again because the file holds edit 1.
TEST_F(GlobalUndoTest, SavedVersionTracksTheLastSave) {
  auto cel = project->frames[0]->cels[0];
  _draw(*project, {cel}, [&] { _paint(*cel->get_image(), 3); });
  scheduler->drain();
  project->set_has_changed(false);  // saved here
  _draw(*project, {cel}, [&] { _paint(*cel->get_image(), 4); });
  scheduler->drain();
  EXPECT_TRUE(project->has_changed());
  project->commit_undo();
  scheduler->drain();
  EXPECT_FALSE(project->has_changed());
  // Undoing past the save changes the document again.
  project->commit_undo();
  scheduler->drain();
  EXPECT_TRUE(project->has_changed());
}

// With the scheduler gone nothing can be deferred, so the mark must be right as soon as commit or
// undo returns. The two titles are one for setting the mark and one for clearing it.
TEST_F(GlobalUndoTest, ChangeMarkFollowsTheHistoryWithoutAFrameQueue) {
  scheduler.reset();
  auto cel = project->frames[0]->cels[0];
  _draw(*project, {cel}, [&] { _paint(*cel->get_image(), 3); });
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(titles.size(), 1);
  project->commit_undo();
  EXPECT_FALSE(project->has_changed());
  EXPECT_EQ(titles.size(), 2);
}

// The action name is free text, so what views are told must not depend on it. Only the notice
// varies here, and it follows show_notification_label rather than the name.
TEST_F(GlobalUndoTest, EveryEditNamesItsCelsWhateverItsName) {
  Global& g = Global::instance();
  struct Case {
    QString name;
    bool notices_on;
    int notices_after_undo;
  };
  const Case cases[] = {
      {"Draw", true, 1},
      {"Draw", false, 0},
      {"Add Layer", true, 1},
      {"Some Extension's Edit", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    g.show_notification_label = c.notices_on;
    // Each round starts from an unmarked project, so the has_changed check further down is about
    // this round's edit.
    project->set_has_changed(false);
    CelsHeard heard(*project);
    QSignalSpy notices(&g, &Global::notification_label_requested);
    auto cel = project->frames[1]->cels[1];
    _draw(
        *project, {cel}, [&] { _paint(*cel->get_image(), 9); }, c.name);
    ASSERT_EQ(heard.count(), 1);
    EXPECT_EQ(heard.frames[0], QList<int>{1});
    EXPECT_EQ(heard.layers[0], QList<int>{1});
    // A null rect tells a view which cels changed but gives no area inside them.
    EXPECT_TRUE(heard.rects[0].isNull());
    EXPECT_TRUE(project->has_changed());
    project->commit_undo();
    EXPECT_EQ(heard.count(), 2);
    EXPECT_EQ(heard.frames[1], QList<int>{1});
    EXPECT_EQ(notices.count(), c.notices_after_undo);
    // The local CelsHeard dies at the end of the round while its lambda still points to it. This
    // drops every connection to the signal, so the next round's edit cannot call into a dead
    // object.
    QObject::disconnect(project.get(), &Project::cels_changed, nullptr, nullptr);
  }
}

TEST_F(GlobalUndoTest, LinkedCelsAreNamedAtEveryPlaceTheyShow) {
  auto shared = project->frames[0]->cels[1];
  // Both frames now hold the same cel object on layer 1. The edit is given it once, yet both
  // frames must be named or the view of the other one would stay stale; layer 1 is still listed
  // only once.
  project->frames[1]->cels[1] = shared;
  CelsHeard heard(*project);
  _draw(*project, {shared}, [&] { _paint(*shared->get_image(), 4); });
  ASSERT_EQ(heard.count(), 1);
  EXPECT_EQ(heard.frames[0], (QList<int>{0, 1}));
  EXPECT_EQ(heard.layers[0], QList<int>{1});
}

// Marks belong to the project that was edited, not to the current one. An empty titles list shows
// that the fixture's project never changed its mark.
TEST_F(GlobalUndoTest, ProjectThatIsNotCurrentKeepsItsOwnMark) {
  auto other = make_project(1, "p");
  Global::instance().projects.append(other);
  QSignalSpy other_marks(other.get(), &Project::changed_mark_changed);
  auto cel = other->frames[0]->cels[0];
  _draw(
      *other, {cel}, [&] { _paint(*cel->get_image(), 5); }, "Draw");
  EXPECT_TRUE(other->has_changed());
  EXPECT_FALSE(project->has_changed());
  EXPECT_TRUE(titles.isEmpty());
  EXPECT_EQ(other_marks.count(), 1);
}

TEST_F(GlobalUndoTest, ScaleRestoresEveryCelSelectionAndView) {
  Global& g = Global::instance();
  project->selection_map->select_rect(QRect(1, 1, 2, 2));
  project->selection_map_changed();
  QList<std::shared_ptr<BaseCel>> cels;
  for (const auto& frame : project->frames) cels += frame->cels;
  for (int i = 0; i < cels.size(); ++i) _paint(*cels[i]->get_image(), i);
  const QList<QByteArray> before = _bytes();
  const QImage mask_before = project->selection_map->image();
  const QSize old_size = project->size(), new_size(4, 2);

  UndoSnapshot undo_data, redo_data;
  // The undo snapshot is filled before the images and selection are cropped, the redo snapshot
  // after. Filling both on the same side of the crop would leave nothing to restore.
  project->serialize_cel_undo_data(cels, undo_data);
  undo_data.add_selection_map(project->selection_map);
  for (const auto& cel : cels) cel->get_image()->set_image(cel->get_image()->image.copy(0, 0, 4, 2));
  project->selection_map->crop_or_extend(new_size);
  project->serialize_cel_undo_data(cels, redo_data);
  redo_data.add_selection_map(project->selection_map);
  Project* p = project.get();
  auto edit = PixelEdit::from_snapshots(*project, "Scale", undo_data, redo_data);
  // The cels are already 4 x 2 here while the project still has its old size. Committing runs the
  // first function, which sets the project to 4 x 2; undo runs the second and returns it to 8 x 8.
  edit->add_step([p, new_size] { p->set_size(new_size); }, [p, old_size] { p->set_size(old_size); });
  ASSERT_TRUE(edit->commit());
  EXPECT_EQ(project->size(), new_size);

  // The listeners are attached after the commit, so the counts below belong to the undo alone: one
  // resize, and a single emission covering all four cels.
  QSignalSpy resized(project.get(), &Project::resized);
  CelsHeard heard(*project);
  QSignalSpy presence(&g, &Global::selection_presence_changed);
  project->commit_undo();
  EXPECT_EQ(project->size(), old_size);
  for (const auto& cel : cels) EXPECT_EQ(cel->image_texture->get_size(), old_size);
  EXPECT_EQ(_bytes(), before);
  EXPECT_EQ(project->selection_map->image(), mask_before);
  EXPECT_EQ(resized.count(), 1);
  ASSERT_EQ(heard.count(), 1);
  EXPECT_EQ(heard.frames[0], (QList<int>{0, 1}));
  EXPECT_EQ(heard.layers[0], (QList<int>{0, 1}));
  ASSERT_EQ(presence.count(), 1);
  EXPECT_TRUE(presence.first().at(0).toBool());
  project->commit_redo();
  EXPECT_EQ(project->frames[1]->cels[1]->get_image()->size(), new_size);
  EXPECT_EQ(project->selection_map->size(), new_size);
}

TEST_F(GlobalUndoTest, IndexedCelRestoresIndicesAndCropsBeforeRebuilding) {
  auto palette = std::make_shared<Palette>("P", 4, 1);
  palette->add_color(Color(1, 0, 0, 1), 0);
  palette->add_color(Color(0, 0, 1, 1), 1);
  Palettes::instance().select_palette(palette);
  project->set_color_mode(Project::INDEXED_MODE);
  auto cel = project->frames[0]->cels[0];
  auto image = cel->get_image();
  image->set_pixel_custom(7, 7, Color(0, 0, 1, 1));
  image->set_pixel_custom(0, 0, Color(1, 0, 0, 1));
  const QImage indices_before = image->indices_image;
  const QImage colours_before = image->image;
  // Stored indices are one above the palette position: blue sits at position 1 and is stored as 2.
  ASSERT_EQ(indices_before.constScanLine(7)[7], 2);

  // A crop to 4 x 4 that also repaints: the size changes on both images.
  _draw(*project, {cel}, [&] {
    image->image = image->image.copy(0, 0, 4, 4);
    // resize_indices is given no size, so the cropped colour image must already be in place. The
    // pixel is set afterwards, when both images are 4 x 4.
    image->resize_indices();
    image->set_pixel_custom(0, 0, Color(0, 0, 1, 1));
  });
  ASSERT_EQ(image->size(), QSize(4, 4));
  ASSERT_EQ(image->indices_image.constScanLine(0)[0], 2);

  project->commit_undo();
  // Without the crop first, the rebuild would cut the restored indices to the old image's size.
  EXPECT_EQ(image->indices_image, indices_before);
  EXPECT_EQ(image->image, colours_before);
  project->commit_redo();
  EXPECT_EQ(image->size(), QSize(4, 4));
  EXPECT_EQ(image->image.pixelColor(0, 0), QColor(Qt::blue));
  // The palette selection lives in a singleton that outlasts this test.
  Palettes::instance().select_palette(nullptr);
}

TEST_F(GlobalUndoTest, DamagedBuffersLeaveTheImageAlone) {
  auto image = project->frames[0]->cels[0]->get_image();
  _paint(*image, 4);
  const QImage kept = image->image;
  // The valid payload is 8 * 8 * 4 = 256 bytes. Each case below spoils one thing about it: 8 x 7
  // pixels would need 224 bytes, for example, and a length of 252 does not fit 8 x 8.
  QByteArray raw(8 * 8 * 4, '\x11');
  const QByteArray good = Compression::compress(raw);
  QByteArray broken = good;
  // XOR with a non-zero value is certain to change the byte, while the length of the compressed
  // data stays the same.
  broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
  struct Case {
    const char* what;
    QSize size;
    QList<QByteArray> bytes;
    qsizetype length;
    QImage::Format format;
  };
  const Case cases[] = {
      {"flipped byte", QSize(8, 8), {broken}, raw.size(), QImage::Format_RGBA8888},
      {"length not of the size", QSize(8, 7), {good}, raw.size(), QImage::Format_RGBA8888},
      {"wrong length", QSize(8, 8), {good}, raw.size() - 4, QImage::Format_RGBA8888},
      {"no format", QSize(8, 8), {good}, raw.size(), QImage::Format_Invalid},
      {"no bands", QSize(8, 8), {}, raw.size(), QImage::Format_RGBA8888},
      {"bands not of the rows", QSize(8, 8), {good, good}, raw.size(), QImage::Format_RGBA8888},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoSnapshot::Target target;
    target.image = image;
    Global::undo_redo_draw_op(target, c.size, c.bytes, c.length, c.format);
    EXPECT_EQ(image->image, kept);
  }
  UndoSnapshot::Target target;
  target.image = image;
  // The same call with nothing spoiled does replace the image, which shows that the cases above
  // were refused because of their damage.
  Global::undo_redo_draw_op(target, QSize(8, 8), {good}, raw.size(), QImage::Format_RGBA8888);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->image.constBits()), image->image.sizeInBytes()),
            raw);
}

TEST_F(GlobalUndoTest, PaddedRowsRoundTrip) {
  // Grayscale rows of 3 pixels are padded to 4 bytes in memory; only the pixels are stored.
  auto selection = std::make_shared<SelectionMap>(QSize(3, 5));
  // The five rows take 20 bytes in memory for 15 pixels. A pixel in the last row and one in the
  // first column would land elsewhere if padding were counted as pixels.
  selection->select_pixel(QPoint(2, 4));
  selection->select_pixel(QPoint(0, 1));
  const QImage before = selection->image();
  UndoSnapshot undo_data, redo_data;
  undo_data.add_selection_map(selection);
  selection->clear();
  redo_data.add_selection_map(selection);
  project->undo_redo->create_action("Select");
  // The redo snapshot comes first and the undo snapshot second. An action must already be open,
  // since the restoring calls are added to it.
  Global::instance().undo_redo_compress_images(redo_data, undo_data, project.get());
  project->undo_redo->commit_action();
  project->undo_redo->undo();
  EXPECT_EQ(selection->image(), before);
  project->undo_redo->redo();
  EXPECT_TRUE(selection->is_empty());
}

TEST_F(GlobalUndoTest, LargeImagesRoundTripInBands) {
  // Big enough to be packed in several bands on several threads, one of them with padded rows.
  auto image = ImageExtended::create_custom(640, 600);
  _paint(*image, 3);
  // Rows of 1001 pixels are padded to 1004 bytes, while the 640-pixel colour rows of 2560 bytes
  // need no padding. The selected rectangle leaves a border free, so inverting it gives a mask
  // with both kinds of pixel.
  auto selection = std::make_shared<SelectionMap>(QSize(1001, 700));
  selection->select_rect(QRect(3, 5, 900, 600));
  const QImage pixels_before = image->image, mask_before = selection->image();
  UndoSnapshot undo_data, redo_data;
  undo_data.add_image(image);
  undo_data.add_selection_map(selection);
  _paint(*image, 200);
  selection->invert();
  redo_data.add_image(image);
  redo_data.add_selection_map(selection);
  const QImage pixels_after = image->image, mask_after = selection->image();
  project->undo_redo->create_action("Select");
  Global::instance().undo_redo_compress_images(redo_data, undo_data, project.get());
  project->undo_redo->commit_action(false);
  project->undo_redo->undo();
  EXPECT_EQ(image->image, pixels_before);
  EXPECT_EQ(selection->image(), mask_before);
  project->undo_redo->redo();
  EXPECT_EQ(image->image, pixels_after);
  EXPECT_EQ(selection->image(), mask_after);
}

TEST_F(GlobalUndoTest, StepLimitChangesOnLiveHistories) {
  Global& g = Global::instance();
  auto other = make_project(1, "p");
  g.projects.append(other);
  for (const auto& p : {project, other}) {
    for (int i = 0; i < 5; ++i) {
      // Empty actions count as steps too. The histories run from A0 to A4, so a limit of 2 leaves
      // A3 and A4, with A3 at position 0. The project that is not current is trimmed as well.
      p->undo_redo->create_action(QString("A%1").arg(i));
      p->undo_redo->commit_action();
    }
  }
  g.set_max_undo_steps(2);
  EXPECT_EQ(project->undo_redo->get_history_count(), 2);
  EXPECT_EQ(other->undo_redo->get_history_count(), 2);
  EXPECT_EQ(project->undo_redo->get_action_name(0), "A3");
  // A project made after the change starts with the new limit, although it is not in the project
  // list.
  EXPECT_EQ(Project().undo_redo->get_max_steps(), 2);
  g.set_max_undo_steps(0);
  EXPECT_EQ(project->undo_redo->get_max_steps(), 0);
}

TEST_F(GlobalUndoTest, UndoDuringLiveTransformCancelsIt) {
  bool transforming = true;
  int cancelled = 0;
  kavlen_test::install_fake_selection().transforming = [&] { return transforming; };
  kavlen_test::install_fake_selection().cancel = [&] {
    ++cancelled;
    // Ending the transform here lets the second undo reach the history; otherwise it would cancel
    // once more.
    transforming = false;
  };
  auto cel = project->frames[0]->cels[0];
  _draw(*project, {cel}, [&] { _paint(*cel->get_image(), 8); });
  const QList<QByteArray> drawn = _bytes();
  project->commit_undo();
  EXPECT_EQ(cancelled, 1);
  // The first undo is used up by the cancel and leaves the drawn pixels in place. Only the second
  // takes the drawing back.
  EXPECT_EQ(_bytes(), drawn);
  project->commit_undo();
  EXPECT_EQ(cancelled, 1);
  EXPECT_NE(_bytes(), drawn);
}

}  // namespace
