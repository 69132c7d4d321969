/*
 * Drives the project-wide operations (centre, scale, canvas resize, crops) on small in-memory
 * projects and checks the pixels, sizes, selection, symmetry points and undo history they leave
 * behind. Each test paints straight into cel images, runs an operation, then compares positions
 * worked out by hand, often again after undo and redo. The last test watches signals as well, to
 * show that refreshes do not depend on the interface language. Global state is reset around each
 * test, and the palette and translator tests also take back what they install.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionMap.h"
#include "Platform/PoTranslator.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

using Interp = DrawingAlgos::Interpolation;

// The frame index comes first, then the layer. The returned pointer shares the cel's image, so
// painting through it changes the project directly and records no undo step.
std::shared_ptr<ImageExtended> cel_image(const Project& p, int frame, int layer) {
  return p.frames[frame]->cels[layer]->get_image();
}

void fill(ImageExtended& img, const QRect& r, QColor c) {
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
  // QRect(0, 0, 10, 6) paints x 0 to 9 and y 0 to 5.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) img.image.setPixelColor(x, y, c);
}

void select(Project& p, const QRect& r) {
  p.selection_map->select_rect(r);
  // The map was edited directly, so the project is told afterwards.
  p.selection_map_changed();
}

class DrawingAlgosProjectTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
};

}  // namespace

TEST_F(DrawingAlgosProjectTest, CenterMovesEachFrameByItsOwnContent) {
  auto p = model_test::make_project(3, "pp", QSize(64, 64));
  fill(*cel_image(*p, 0, 0), QRect(0, 0, 10, 6), Qt::red);
  fill(*cel_image(*p, 0, 1), QRect(2, 2, 1, 1), Qt::blue);  // inside the block: moves with it
  fill(*cel_image(*p, 1, 1), QRect(5, 9, 3, 3), Qt::green);
  const QImage untouched = cel_image(*p, 2, 0)->image;
  // Frame 2 is empty and must stay as it is; frame 7 does not exist in this project of three
  // frames and must not upset the others.
  DrawingAlgos::center({0, 1, 2, 7}, p.get());

  EXPECT_EQ(p->undo_redo->get_history_count(), 1);
  EXPECT_EQ(p->undo_redo->get_action_name(0), "Center Frames");
  // The content of frame 0 is 10 x 6, so it starts at ((64 - 10) / 2, (64 - 6) / 2) = (27, 29) and
  // ends at (36, 34). The blue pixel of the second layer keeps its place in the block: (2, 2)
  // becomes (29, 31).
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(27, 29), QColor(Qt::red));
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(36, 34), QColor(Qt::red));
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(26, 29).alpha(), 0);
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(cel_image(*p, 0, 1)->image.pixelColor(29, 31), QColor(Qt::blue));
  // A 3 x 3 block leaves 61 pixels over; 61 / 2 is cut to 30, so it covers 30 to 32 on both axes.
  EXPECT_EQ(cel_image(*p, 1, 1)->image.pixelColor(30, 30), QColor(Qt::green));
  EXPECT_EQ(cel_image(*p, 1, 1)->image.pixelColor(32, 32), QColor(Qt::green));
  EXPECT_EQ(cel_image(*p, 1, 1)->image.pixelColor(5, 9).alpha(), 0);
  EXPECT_EQ(cel_image(*p, 2, 0)->image, untouched);

  ASSERT_TRUE(p->undo_redo->undo());
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(27, 29).alpha(), 0);
  ASSERT_TRUE(p->undo_redo->redo());
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(27, 29), QColor(Qt::red));
}

TEST_F(DrawingAlgosProjectTest, ScaleUndoRestoresSizePixelsSelectionAndSymmetry) {
  auto p = model_test::make_project(2, "p", QSize(64, 64));
  // Frame 1 shares frame 0's image (a linked cel): it is scaled once.
  std::static_pointer_cast<PixelCel>(p->frames[1]->cels[0])->set_image(cel_image(*p, 0, 0));
  fill(*cel_image(*p, 0, 0), QRect(0, 0, 2, 1), Qt::red);
  select(*p, QRect(3, 3, 1, 1));
  const QImage old_pixels = cel_image(*p, 0, 0)->image;
  const QImage old_selection = p->selection_map->image();
  ASSERT_EQ(p->x_symmetry_point, 63);

  DrawingAlgos::scale_project(128, 128, Interp::NEAREST, p.get());
  ASSERT_EQ(p->undo_redo->get_action_name(0), "Scale");
  // Run after the first scaling and again after redo, so both must give the same state.
  auto check_scaled = [&] {
    EXPECT_EQ(p->size(), QSize(128, 128));
    EXPECT_EQ(cel_image(*p, 0, 0)->size(), QSize(128, 128));
    // This compares the pointers, not the pixels: the linked cels must still share one image.
    EXPECT_EQ(cel_image(*p, 1, 0), cel_image(*p, 0, 0));
    // The 2 x 1 red block doubles to 4 x 2, so (3, 1) is its last pixel and (4, 0) the first one
    // outside.
    EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(3, 1), QColor(Qt::red));
    EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(4, 0).alpha(), 0);
    // The point grows with the size, 63 * 128 / 64 = 126; it is not set anew to width - 1, which
    // would be 127.
    EXPECT_EQ(p->x_symmetry_point, 126);
    EXPECT_EQ(p->y_symmetry_point, 126);
    // The selection is extended, not scaled.
    EXPECT_EQ(p->selection_map->size(), QSize(128, 128));
    // The selected pixel stays at (3, 3). Had the map been scaled by two, the selection would
    // cover (6, 6) to (7, 7).
    EXPECT_EQ(p->selection_map->image().constScanLine(3)[3], 255);
    EXPECT_EQ(p->selection_map->image().constScanLine(7)[7], 0);
    EXPECT_TRUE(p->has_selection);
  };
  check_scaled();
  ASSERT_TRUE(p->undo_redo->undo());
  EXPECT_EQ(p->size(), QSize(64, 64));
  EXPECT_EQ(cel_image(*p, 0, 0)->image, old_pixels);
  EXPECT_EQ(p->selection_map->image(), old_selection);
  EXPECT_EQ(p->x_symmetry_point, 63);
  EXPECT_EQ(p->y_symmetry_point, 63);
  ASSERT_TRUE(p->undo_redo->redo());
  check_scaled();
}

TEST_F(DrawingAlgosProjectTest, RefusedSizesRecordNothing) {
  auto p = model_test::make_project(1, "p", QSize(8, 8));
  DrawingAlgos::scale_project(0, 8, Interp::NEAREST, p.get());
  // 42 is not an interpolation id; the size itself is valid and equal to the current one.
  DrawingAlgos::scale_project(8, 8, 42, p.get());
  DrawingAlgos::resize_canvas(-3, 8, 0, 0, p.get());
  DrawingAlgos::general_do_and_undo_scale(8, 0, {}, {}, p.get());
  DrawingAlgos::crop_to_selection(p.get());  // no selection
  DrawingAlgos::crop_to_content(p.get());    // nothing drawn
  EXPECT_EQ(p->undo_redo->get_history_count(), 0);
  EXPECT_EQ(p->size(), QSize(8, 8));
}

TEST_F(DrawingAlgosProjectTest, CropsToSelectionAndToContent) {
  auto p = model_test::make_project(2, "pp", QSize(64, 64));
  fill(*cel_image(*p, 0, 0), QRect(22, 23, 1, 1), Qt::red);
  fill(*cel_image(*p, 1, 1), QRect(40, 50, 2, 2), Qt::blue);
  select(*p, QRect(20, 20, 10, 10));

  DrawingAlgos::crop_to_selection(p.get());
  EXPECT_EQ(p->size(), QSize(10, 10));
  // The selection starts at (20, 20), so red moves from (22, 23) to (2, 3).
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(2, 3), QColor(Qt::red));
  // The other frame is cut to the same size although its blue block lies outside the selection.
  EXPECT_EQ(cel_image(*p, 1, 1)->size(), QSize(10, 10));
  // The map is cut from its top-left corner, where nothing was selected.
  EXPECT_EQ(p->selection_map->size(), QSize(10, 10));
  EXPECT_FALSE(p->has_selection);
  // The second crop starts from the full 64 x 64 project again, so it relies on this undo.
  ASSERT_TRUE(p->undo_redo->undo());
  EXPECT_TRUE(p->has_selection);

  DrawingAlgos::crop_to_content(p.get());
  // The box spans the content of both frames and both layers: 41 - 22 + 1 = 20 wide and 51 - 23 +
  // 1 = 29 high. Blue then starts at (40 - 22, 50 - 23) = (18, 27).
  EXPECT_EQ(p->size(), QSize(20, 29));  // (22, 23) to (41, 51)
  EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(cel_image(*p, 1, 1)->image.pixelColor(18, 27), QColor(Qt::blue));
  EXPECT_EQ(cel_image(*p, 1, 1)->image.pixelColor(19, 28), QColor(Qt::blue));
  // The result is 19.6875: the symmetry point keeps its fraction.
  EXPECT_DOUBLE_EQ(p->x_symmetry_point, 63.0 * 20 / 64);
}

TEST_F(DrawingAlgosProjectTest, ResizeCanvasPlacesContentAtTheOffset) {
  // An offset of -10 brings the red pixel from x = 10 to the first column; -11 pushes it to x =
  // -1, where it is lost.
  struct Case {
    QSize size;
    QPoint offset;
    QPoint red_at;  // where (10, 0) lands; outside when cut
    bool kept;
  } cases[] = {
      {QSize(64, 64), QPoint(-10, 0), QPoint(0, 0), true},
      {QSize(64, 64), QPoint(-11, 0), QPoint(-1, 0), false},
      {QSize(80, 70), QPoint(5, 5), QPoint(15, 5), true},
  };
  for (const auto& c : cases) {
    auto p = model_test::make_project(1, "p", QSize(64, 64));
    fill(*cel_image(*p, 0, 0), QRect(10, 0, 1, 1), Qt::red);
    DrawingAlgos::resize_canvas(c.size.width(), c.size.height(), c.offset.x(), c.offset.y(), p.get());
    const QImage& img = cel_image(*p, 0, 0)->image;
    ASSERT_EQ(img.size(), c.size);
    if (c.kept) {
      EXPECT_EQ(img.pixelColor(c.red_at), QColor(Qt::red)) << c.offset.x();
    }
    // Counting the whole image shows that the pixel was neither repeated nor wrapped to the other
    // side, which a look at one position would miss.
    int visible = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) visible += img.pixelColor(x, y).alpha() > 0;
    EXPECT_EQ(visible, c.kept ? 1 : 0) << c.offset.x();
  }
}

TEST_F(DrawingAlgosProjectTest, ResizingAnIndexedImageKeepsItIndexed) {
  auto palette = std::make_shared<Palette>("P", 2, 1);
  palette->add_color(Color::from_rgba8(255, 0, 0), 0);
  palette->add_color(Color::from_rgba8(0, 0, 255), 1);
  // The palette has to be current before the image is painted, since the blue below is expected to
  // be stored as one of its slots.
  Palettes::instance().select_palette(palette);
  auto img = ImageExtended::create_custom(2, 2, false, QImage::Format_RGBA8888, true);
  img->set_pixelv_custom(QPoint(1, 0), Color::from_rgba8(0, 0, 255));
  for (int interp = 0; interp <= Interp::OMNISCALE; ++interp) {
    const auto big = DrawingAlgos::resize_image(*img, 6, 6, interp);
    ASSERT_TRUE(big) << interp;
    EXPECT_TRUE(big->is_indexed);
    EXPECT_EQ(big->indices_image.size(), QSize(6, 6));
    // Column 5 of row 0 is the top-right corner of the result and belongs to source pixel (1, 0),
    // the blue one. Even the filters that mix colours must end on its slot there.
    EXPECT_EQ(big->indices_image.constScanLine(0)[5], 2) << interp;  // slot 1, stored as 2
    EXPECT_EQ(img->size(), QSize(2, 2));
  }
  Palettes::instance().select_palette(nullptr);
}

// The history matches image actions by their untranslated names: under a translated interface
// the actions must still refresh every cel (and, for "Scale", the cameras), and only the notice
// is translated.
TEST_F(DrawingAlgosProjectTest, TranslatedInterfaceStillRefreshesImageActions) {
  PoTranslator german;
  ASSERT_TRUE(german.parse(R"po(
msgid "Scale"
msgstr "Skalieren"

msgid "Center Frames"
msgstr "Bilder zentrieren"

msgid "Undo: %1"
msgstr "Rückgängig: %1"
)po"));
  QCoreApplication::installTranslator(&german);
  // Declared after the translator, so it is destroyed first and the application lets go of the
  // translator while that still exists. It also runs when an ASSERT leaves the test early.
  struct Guard {
    PoTranslator* translator;
    ~Guard() { QCoreApplication::removeTranslator(translator); }
  } guard{&german};
  // Without a working translation the cases below would pass without showing anything.
  ASSERT_EQ(QCoreApplication::translate("DrawingAlgos", "Scale"), "Skalieren");

  struct Case {
    const char* name;
    std::function<void(Project*)> run;
    int camera_refits;
    QList<int> frames;  // what changed: frame 1 is empty, so centring leaves it
  } cases[] = {
      {"Scale", [](Project* p) { DrawingAlgos::scale_project(8, 6, Interp::NEAREST, p); }, 1, {0, 1}},
      {"Scale", [](Project* p) { DrawingAlgos::resize_canvas(5, 5, 1, 1, p); }, 1, {0, 1}},
      {"Center Frames",
       [](Project* p) {
         DrawingAlgos::center({0, 1}, p);
       },
       0,
       {0}},
  };
  Global& g = Global::instance();
  for (const auto& c : cases) {
    auto p = model_test::make_project(2, "pp", QSize(4, 4));
    fill(*cel_image(*p, 0, 0), QRect(0, 0, 1, 1), Qt::red);
    // The spies are attached after the setup, so they count only what the operation and its undo
    // emit.
    QSignalSpy textures(p.get(), &Project::cels_changed);
    QSignalSpy cameras(p.get(), &Project::resized);
    QSignalSpy notices(&g, &Global::notification_label_requested);
    // Nothing is drawn in this cel, yet its texture must be refreshed too, so the revision has to
    // grow.
    const quint64 revision = p->frames[c.frames.last()]->cels[1]->image_texture->revision();
    c.run(p.get());
    ASSERT_EQ(p->undo_redo->get_history_count(), 1) << c.name;
    EXPECT_EQ(p->undo_redo->get_action_name(0).toStdString(), c.name);
    ASSERT_EQ(textures.count(), 1) << c.name;
    // The first argument of the signal lists the frames, the second the layers.
    EXPECT_EQ(textures.first().at(0).value<QList<int>>(), c.frames) << c.name;
    EXPECT_EQ(textures.first().at(1).value<QList<int>>(), (QList<int>{0, 1})) << c.name;
    EXPECT_EQ(cameras.count(), c.camera_refits) << c.name;
    EXPECT_GT(p->frames[c.frames.last()]->cels[1]->image_texture->revision(), revision) << c.name;
    EXPECT_TRUE(p->has_changed());
    ASSERT_TRUE(p->undo_redo->undo());
    // Undo sends the same refreshes once more, so each count doubles. The single notice comes from
    // the undo, as its text shows.
    EXPECT_EQ(textures.count(), 2) << c.name;
    EXPECT_EQ(cameras.count(), 2 * c.camera_refits) << c.name;
    ASSERT_EQ(notices.count(), 1) << c.name;
    // The notice is translated; whether it names the action in English is the notice's business.
    EXPECT_TRUE(notices.first().at(0).toString().startsWith("Rückgängig: ")) << c.name;
    EXPECT_EQ(p->size(), QSize(4, 4));
    EXPECT_EQ(cel_image(*p, 0, 0)->image.pixelColor(0, 0), QColor(Qt::red)) << c.name;
  }
}
