/*
 * Checks how an indexed image keeps its one-byte index plane and its RGBA pixels in step with the
 * current palette. An index is 0 for a transparent pixel and slot + 1 otherwise, so blue in slot 3
 * is stored as 4. The palette comes from the Palettes singleton, so tests of indexed mode select
 * one, or null, before they create images and leave null selected at the end. The last tests cover
 * snapshots restored through a project's history and the rectangles that changed_since reports.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/UndoSnapshot.h"

namespace {

Color c8(int r, int g, int b, int a = 255) { return Color::from_rgba8(r, g, b, a); }

// Reads the four bytes straight from the scan line, which holds for RGBA8888 images only; x * 4 is
// the byte offset of the pixel.
Color pixel(const ImageExtended& img, int x, int y) {
  const uchar* p = img.image.constScanLine(y) + x * 4;
  return c8(p[0], p[1], p[2], p[3]);
}

int stored(const ImageExtended& img, int x, int y) { return img.indices_image.constScanLine(y)[x]; }

// A 4 x 1 palette made current: slot 0 empty unless asked, red twice (slots 1 and 2), blue.
class IndexedImageTest : public ::testing::Test {
 protected:
  // Palettes outlives the test, so a slot selection or button source left by an earlier one would
  // change which slot a write picks. Both are cleared before the palette is selected.
  void SetUp() override {
    palette = std::make_shared<Palette>("Test", 4, 1);
    palette->add_color(c8(255, 0, 0), 1);
    palette->add_color(c8(255, 0, 0), 2);
    palette->add_color(c8(0, 0, 255), 3);
    Palettes::instance().left_selected_color = -1;
    Palettes::instance().right_selected_color = -1;
    Palettes::instance().active_button_source = nullptr;
    Palettes::instance().select_palette(palette);
  }
  void TearDown() override {
    Palettes::instance().active_button_source = nullptr;
    Palettes::instance().select_palette(nullptr);
  }
  std::shared_ptr<Palette> palette;
};

}  // namespace

TEST_F(IndexedImageTest, PixelWritesPickSlots) {
  struct Case {
    const char* name;
    Color color;
    int selected_left;  // -1: none
    int expected_stored;
    Color expected_rgb;
  };
  // The nearest colour to (10, 10, 200) is blue in slot 3, stored as 4. The faint red lies closest
  // to the empty slot 0, so it stores 0 + 1 = 1 and not 0, although the pixel looks the same as a
  // transparent one.
  const Case cases[] = {
      {"exact colour held twice takes the first slot", c8(255, 0, 0), -1, 2, c8(255, 0, 0)},
      {"selected slot wins when it holds the colour", c8(255, 0, 0), 2, 3, c8(255, 0, 0)},
      {"selected slot ignored when it holds another colour", c8(255, 0, 0), 3, 2, c8(255, 0, 0)},
      {"nearest non-empty slot, its colour written", c8(10, 10, 200), -1, 4, c8(0, 0, 255)},
      {"transparent stores 0", ImageExtended::TRANSPARENT, -1, 0, ImageExtended::TRANSPARENT},
      {"faint colour nearest to empty slot 0 stores 1, writes transparent", c8(20, 0, 0, 10), -1, 1,
       ImageExtended::TRANSPARENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = ImageExtended::create_custom(2, 2, false, QImage::Format_RGBA8888, true);
    Palettes::instance().left_selected_color = c.selected_left;
    // The source names the left button as the active one, which makes left_selected_color the
    // selection that the write consults.
    Palettes::instance().active_button_source = [] { return int(Qt::LeftButton); };
    img->set_pixelv_custom(QPoint(1, 1), c.color);
    EXPECT_EQ(stored(*img, 1, 1), c.expected_stored);
    EXPECT_EQ(pixel(*img, 1, 1), c.expected_rgb);
    // A neighbour must keep index 0, so a write that spills over shows up here.
    EXPECT_EQ(stored(*img, 0, 0), 0);
  }
}

TEST_F(IndexedImageTest, IndexOnlyWriteLeavesRgb) {
  auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
  // The third argument limits the write to the index plane: blue's index 4 is stored while the
  // RGBA pixel stays transparent.
  img->set_pixelv_custom(QPoint(0, 0), c8(0, 0, 255), true);
  EXPECT_EQ(stored(*img, 0, 0), 4);
  EXPECT_EQ(pixel(*img, 0, 0), ImageExtended::TRANSPARENT);
  img->set_pixelv_custom(QPoint(5, 0), c8(0, 0, 255));  // outside: ignored
}

TEST_F(IndexedImageTest, PlainImageWritesTheColour) {
  // Without the indexed flag the current palette plays no part, so even an alpha of 4 is kept as
  // given.
  auto img = ImageExtended::create_custom(1, 1);
  img->set_pixel_custom(0, 0, c8(1, 2, 3, 4));
  EXPECT_EQ(pixel(*img, 0, 0), c8(1, 2, 3, 4));
}

TEST_F(IndexedImageTest, CopyIntoIndexedModeRecolours) {
  QImage src(3, 1, QImage::Format_RGBA8888);
  uchar* p = src.scanLine(0);
  // Three RGBA pixels: a near red, a fully transparent one and a near blue. They become indices 2,
  // 0 and 4, and the opaque ones take the exact palette colours.
  const uchar px[12] = {250, 5, 5, 255, 0, 0, 0, 0, 5, 5, 240, 255};
  std::memcpy(p, px, 12);
  ImageExtended img;
  img.copy_from_custom(src, true);
  EXPECT_EQ(stored(img, 0, 0), 2);
  EXPECT_EQ(stored(img, 1, 0), 0);
  EXPECT_EQ(stored(img, 2, 0), 4);
  EXPECT_EQ(pixel(img, 0, 0), c8(255, 0, 0));
  EXPECT_EQ(pixel(img, 2, 0), c8(0, 0, 255));
}

TEST_F(IndexedImageTest, GrowingKeepsTopLeftIndicesAndMapsNewArea) {
  auto img = ImageExtended::create_custom(2, 1, false, QImage::Format_RGBA8888, true);
  img->set_pixelv_custom(QPoint(0, 0), c8(0, 0, 255));
  // The grown RGBA content: old pixels plus a red column and a transparent row.
  QImage grown(3, 2, QImage::Format_RGBA8888);
  grown.fill(Qt::transparent);
  // Eight bytes are the two old pixels. The next four bytes are pixel (2, 0), where setting red
  // and alpha is enough because the fill left green and blue at 0.
  std::memcpy(grown.scanLine(0), img->image.constScanLine(0), 8);
  uchar* p = grown.scanLine(0) + 8;
  p[0] = 255, p[3] = 255;
  img->set_image(grown);
  EXPECT_EQ(img->indices_image.size(), QSize(3, 2));
  // The old index survives the growth, while the new red pixel is looked up and gets the first red
  // slot, 1 + 1 = 2.
  EXPECT_EQ(stored(*img, 0, 0), 4);
  EXPECT_EQ(stored(*img, 2, 0), 2);
  EXPECT_EQ(stored(*img, 2, 1), 0);
}

TEST_F(IndexedImageTest, ResizeIndicesKeepsTopLeftAndZeroesNewArea) {
  auto img = ImageExtended::create_custom(2, 2, false, QImage::Format_RGBA8888, true);
  img->set_pixelv_custom(QPoint(1, 1), c8(0, 0, 255));
  // Replacing the RGBA image alone leaves the index plane at 2 x 2 until resize_indices runs. The
  // new pixels are never filled, so the zero expected in the new column can't be derived from
  // them.
  img->image = QImage(3, 1, QImage::Format_RGBA8888);
  img->resize_indices();
  EXPECT_EQ(img->indices_image.size(), QSize(3, 1));
  EXPECT_EQ(stored(*img, 0, 0), 0);
  EXPECT_EQ(stored(*img, 2, 0), 0);
}

TEST_F(IndexedImageTest, PaletteEditsRecolourFromIndices) {
  auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
  img->set_pixelv_custom(QPoint(0, 0), c8(0, 0, 255));
  // The image isn't touched between the edit and the check: it has to follow the palette by
  // itself. Its index stays 4 and only the colour behind slot 3 changes.
  palette->set_color(3, c8(0, 255, 0));
  EXPECT_EQ(stored(*img, 0, 0), 4);
  EXPECT_EQ(pixel(*img, 0, 0), c8(0, 255, 0));
  palette->remove_color(3);
  EXPECT_EQ(pixel(*img, 0, 0), ImageExtended::TRANSPARENT);
}

// A selected palette recolours the shown project's cels; a background project's cels take it
// when their project becomes current.
TEST_F(IndexedImageTest, SelectedPaletteReachesTheShownProjectFirst) {
  model_test::reset_global();
  QList<std::shared_ptr<Project>> projects;
  QList<std::shared_ptr<ImageExtended>> images;
  for (int i = 0; i < 2; ++i) {
    auto project = model_test::make_project(1, "pp", QSize(1, 1));
    project->set_color_mode(Project::INDEXED_MODE);
    kavlen_test::open_project(project, false);
    projects.append(project);
    images.append(std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image());
    // Both images hold index 4, so what they show later depends on slot 3 of the palette last
    // applied to them.
    images.last()->set_pixelv_custom(QPoint(0, 0), c8(0, 0, 255));
  }
  // A switch as the editor makes it: the project becomes current, then refreshes itself.
  const auto switch_to = [&](int i) {
    kavlen_test::open_project(projects[i]);
    projects[i]->change_project();
  };
  switch_to(0);
  // Slot 3 is the only one filled, so index 4 turns from blue to (9, 9, 9) in an image that this
  // palette has reached.
  auto other = std::make_shared<Palette>("Other", 4, 1);
  other->add_color(c8(9, 9, 9), 3);
  Palettes::instance().select_palette(other);
  EXPECT_EQ(pixel(*images[0], 0, 0), c8(9, 9, 9));
  EXPECT_EQ(pixel(*images[1], 0, 0), c8(0, 0, 255));
  switch_to(1);
  EXPECT_EQ(pixel(*images[1], 0, 0), c8(9, 9, 9));
  // The second project is now the current one, so a later edit of the palette must reach its cel
  // without another switch.
  other->remove_color(3);
  EXPECT_EQ(pixel(*images[1], 0, 0), ImageExtended::TRANSPARENT);
  model_test::reset_global();
}

TEST_F(IndexedImageTest, NoPaletteLeavesIndexedImageAlone) {
  Palettes::instance().select_palette(nullptr);
  auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
  // Filling the RGBA image directly bypasses the index plane, so a changed index could come only
  // from the conversion below.
  img->image.fill(Qt::red);
  img->convert_rgb_to_indexed();
  EXPECT_EQ(stored(*img, 0, 0), 0);
  EXPECT_EQ(img->image.pixelColor(0, 0), QColor(Qt::red));
}

TEST(IndexedImageKernels, LargePaletteNeverWrapsToTransparent) {
  // 300 slots: slot 299 holds pure green, slot 10 a near green; slot 299 cannot be stored.
  std::vector<std::array<uint8_t, 4>> pal(300, {0, 0, 0, 0});
  pal[5] = {200, 0, 0, 255};
  pal[10] = {0, 250, 0, 255};
  pal[299] = {0, 255, 0, 255};
  // A byte holds slot + 1, so slot 254 is the last one that fits. Slot 299 would wrap to 300 - 256
  // = 44, and slot 255 to 0, which means transparent. The exact match is therefore passed over for
  // the near green in slot 10.
  EXPECT_EQ(ImageExtended::slot_for_rgba8({0, 255, 0, 255}, pal), 10);

  auto palette = std::make_shared<Palette>("Big", 300, 1);
  palette->add_color(c8(200, 0, 0), 5);
  palette->add_color(c8(0, 250, 0), 10);
  palette->add_color(c8(0, 255, 0), 299);
  Palettes::instance().select_palette(palette);
  auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
  // The same limit seen through a pixel write: slot 10 is stored as 11, and the pixel takes that
  // slot's colour rather than the requested one.
  img->set_pixelv_custom(QPoint(0, 0), c8(0, 255, 0));
  EXPECT_EQ(stored(*img, 0, 0), 11);
  EXPECT_EQ(pixel(*img, 0, 0), c8(0, 250, 0));
  // There is no fixture to clean up here, so the test has to clear the singleton itself.
  Palettes::instance().select_palette(nullptr);
}

TEST(IndexedImageKernels, ConversionMatchesPixelWritesAndRoundTrips) {
  // A large image (threaded path) of palette colours and off-palette colours.
  auto palette = std::make_shared<Palette>("P", 8, 8);
  // The fixed seed gives the same pixels on every run, so a mismatch can be reproduced.
  QRandomGenerator rng(7);
  // The red part i * 4 differs for each slot, so a slot's colour leads back to that slot alone.
  // The round trip at the end needs this: with a colour held twice, the later slot would come back
  // as the first.
  for (int i = 0; i < 64; ++i) palette->add_color(c8(i * 4, 255 - i * 3, (i * 37) % 256), i);
  Palettes::instance().select_palette(palette);
  const int side = 600;
  QImage src(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    uchar* p = src.scanLine(y);
    for (int x = 0; x < side; ++x) {
      const quint32 r = rng.generate();
      p[x * 4 + 0] = uchar(r), p[x * 4 + 1] = uchar(r >> 8), p[x * 4 + 2] = uchar(r >> 16);
      // About 20 in 256 pixels get alpha 0. Half of those keep their random colour and the next
      // line blacks out the rest, so both kinds of transparent pixel are covered.
      p[x * 4 + 3] = (r >> 24) < 20 ? 0 : 255;
      if ((r >> 24) < 10) p[x * 4 + 0] = p[x * 4 + 1] = p[x * 4 + 2] = 0;
    }
  }
  ImageExtended converted;
  converted.copy_from_custom(src, true);
  auto written = ImageExtended::create_custom(side, side, false, QImage::Format_RGBA8888, true);
  // The strides 7 and 3 leave 86 x 200 = 17200 pixels to write one by one instead of 360000.
  for (int y = 0; y < side; y += 7) {
    const uchar* p = src.constScanLine(y);
    for (int x = 0; x < side; x += 3) {
      written->set_pixelv_custom(QPoint(x, y), c8(p[x * 4], p[x * 4 + 1], p[x * 4 + 2], p[x * 4 + 3]));
      ASSERT_EQ(stored(converted, x, y), stored(*written, x, y)) << x << "," << y;
      ASSERT_EQ(pixel(converted, x, y), pixel(*written, x, y));
    }
  }
  // Indices -> RGB -> indices gives the same indices.
  QImage again;
  // The input is the converted image, so it holds palette colours and transparent pixels, and no
  // nearest match can blur the comparison.
  ImageExtended::rgba_to_indices(converted.image, converted.palette8(), again);
  EXPECT_EQ(again, converted.indices_image);
  Palettes::instance().select_palette(nullptr);
}

TEST(IndexedImageUndo, SnapshotOrderIndexFirstAndRetargetable) {
  auto a = ImageExtended::create_custom(1, 1);
  auto b = ImageExtended::create_custom(1, 1);
  UndoSnapshot data;
  a->add_data_to_dictionary(data, a);
  // Stores a's content under b as the target, which is how one image's state can later be restored
  // into another. Each call adds an index entry followed by a pixel entry, so two calls make four.
  a->add_data_to_dictionary(data, b);
  ASSERT_EQ(data.size(), 4);
  EXPECT_TRUE(data.entries()[0].target.indices);
  EXPECT_EQ(data.entries()[0].target.image, a);
  EXPECT_FALSE(data.entries()[1].target.indices);
  EXPECT_EQ(data.entries()[2].target.image, b);
  a->image.fill(Qt::red);
  a->add_data_to_dictionary(data, b);  // same keys replace, no new entries
  ASSERT_EQ(data.size(), 4);
  // Restored through a history, as every pixel edit is: b takes a's content.
  Project project;
  project.undo_redo->create_action("Draw");
  // The snapshot is the do side of the action and the undo side is empty. Nothing is written to b
  // until commit_action runs the action.
  project.deserialize_cel_undo_data(data, UndoSnapshot());
  ASSERT_TRUE(project.undo_redo->commit_action());
  EXPECT_EQ(b->image.pixelColor(0, 0), QColor(Qt::red));
}

// What changed between two asks stays apart: a reader asking after every step gets the last
// step's rectangles only; another one k steps behind gets every step since and none from long
// before, however long the run; a change without a rectangle makes earlier revisions unknown.
TEST(ImageExtendedChanges, ChangedSinceStaysCloseToWhatChanged) {
  ImageExtended image(QImage(2048, 64, QImage::Format_RGBA8888));
  const quint64 start = image.revision();
  // An empty rectangle means that nothing changed, unlike an empty optional, which means that the
  // answer isn't known.
  EXPECT_EQ(image.changed_since(start), QRect()) << "nothing since now";
  // Each step writes four pixels along a row, as a stroke between two pointer events.
  const int steps = 300;
  QList<quint64> at_step;
  for (int i = 0; i < steps; ++i) {
    at_step.append(image.revision());
    // Each mark raises the revision by one, so the four marks of this step are what lies after
    // revision() - 4, and they join into one 4 x 1 rectangle.
    for (int k = 0; k < 4; ++k) image.mark_changed(QRect(i * 4 + k, 7, 1, 1));
    EXPECT_EQ(image.changed_since(image.revision() - 4), QRect(i * 4, 7, 4, 1)) << "the reader at every step";
  }
  for (int behind = 1; behind <= steps; ++behind) {
    const auto since = image.changed_since(at_step[steps - behind]);
    ASSERT_TRUE(since.has_value()) << behind;
    // QRect::right is inclusive, so the last pixel written is 300 * 4 - 1 = 1199.
    EXPECT_EQ(since->right(), steps * 4 - 1) << behind;
    EXPECT_LE(since->left(), (steps - behind) * 4) << "every change since is inside: " << behind;
    // The answer may reach back too far by as many steps as the reader is behind, plus 16. For 10
    // steps behind, the left edge must lie between (300 - 20 - 16) * 4 = 1056 and 290 * 4 = 1160.
    EXPECT_GE(since->left(), (steps - 2 * behind - 16) * 4) << "nothing from long before: " << behind;
  }
  EXPECT_FALSE(image.changed_since(image.revision() + 1).has_value()) << "a revision not reached yet";
  const quint64 now = image.revision();
  image.mark_changed();
  EXPECT_FALSE(image.changed_since(now).has_value());
  const quint64 after = image.revision();
  // A change without a rectangle spoils only the revisions before it; from after onwards the
  // answers are exact again.
  image.mark_changed(QRect(1, 1, 1, 1));
  EXPECT_EQ(image.changed_since(after), QRect(1, 1, 1, 1));
  // A pixel written through the image says where.
  const quint64 before_pixel = image.revision();
  image.set_pixel_custom(9, 4, Color(1, 0, 0, 1));
  EXPECT_EQ(image.changed_since(before_pixel), QRect(9, 4, 1, 1));
}
