/*
 * Packs two undo snapshots of one image, taken before and after a change, and compares the result
 * with packing the later snapshot alone. The bytes have to be equal either way, while pointer
 * comparison shows whether bands were really shared. Restoring writes into the live image, so the
 * test keeps its own copies of both states to compare with.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <memory>

#include "Classes/Edits/CelImagePacker.h"
#include "Classes/ImageExtended.h"
#include "Classes/UndoSnapshot.h"

namespace {

// The fixed seed gives the same pixels on each run, and the alpha bits are forced on so that every
// pixel is opaque.
QImage noise(int w, int h, quint32 seed) {
  QImage image(w, h, QImage::Format_RGBA8888);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, rng.generate() | 0xff000000u);
  return image;
}

}  // namespace

// Packing the "after" snapshot with its "before" gives the very bytes it gives alone, whether a
// band's rows changed or not (the unchanged ones share their packed bytes with the "before"), and
// both unpack to their pixels.
TEST(CelImagePacker, BandsOfUnchangedRowsAreTheSameBytesAsPackedAlone) {
  struct Case {
    const char* what;
    int width, height;
    QRect changed;  // empty: the image is unchanged
    // True when at least one band of the later snapshot has to point at the earlier one's bytes.
    bool some_taken_over;
  };
  // The first case changes rows 200 to 299 of 600 and leaves rows above and below to share; the
  // second leaves none. The last one changes rows 70000 and 70001, beyond what a 16-bit row number
  // can hold.
  const Case cases[] = {{"middle rows", 512, 600, {10, 200, 50, 100}, true},
                        {"every row", 400, 700, {0, 0, 400, 700}, false},
                        {"one pixel", 300, 900, {299, 899, 1, 1}, true},
                        {"nothing", 300, 900, {}, true},
                        {"tall and narrow", 3, 200000, {1, 70000, 1, 2}, true}};
  for (const Case& c : cases) {
    auto image = std::make_shared<ImageExtended>(noise(c.width, c.height, 3));
    UndoSnapshot before, after;
    before.add_image(image);
    const QImage old_pixels = image->image.copy();
    if (!c.changed.isEmpty()) {
      // Seed 9 instead of 3, so the patch differs from the pixels it covers.
      const QImage patch = noise(c.changed.width(), c.changed.height(), 9);
      for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
          image->image.setPixel(c.changed.x() + x, c.changed.y() + y, patch.pixel(x, y));
    }
    after.add_image(image);
    const auto together = CelImagePacker::pack_all({&before, &after});
    const auto alone = CelImagePacker::pack_all({&after});
    ASSERT_EQ(together.size(), 2u) << c.what;
    ASSERT_EQ(together[1].size(), alone[0].size()) << c.what;
    int shared = 0;
    for (size_t e = 0; e < alone[0].size(); ++e) {
      const CelImagePacker::PackedImage& t = together[1][e];
      const CelImagePacker::PackedImage& a = alone[0][e];
      EXPECT_EQ(t.size, a.size) << c.what;
      EXPECT_EQ(t.length, a.length) << c.what;
      ASSERT_EQ(t.bands, a.bands) << c.what;
      // Equal addresses, not equal contents, prove sharing. Entries whose target has indices set
      // are left out of the count.
      for (qsizetype b = 0; !t.target.indices && b < t.bands.size(); ++b)
        shared += t.bands[b].constData() == together[0][e].bands[b].constData() ? 1 : 0;
    }
    EXPECT_EQ(shared > 0, c.some_taken_over) << c.what;
    // Back to the pixels of each side.
    const QImage new_pixels = image->image.copy();
    // The new pixels had to be copied first, because this overwrites the image they came from.
    for (const CelImagePacker::PackedImage& p : together[0]) CelImagePacker::restore(p);
    EXPECT_EQ(image->image, old_pixels) << c.what;
    for (const CelImagePacker::PackedImage& p : together[1]) CelImagePacker::restore(p);
    EXPECT_EQ(image->image, new_pixels) << c.what;
  }
}
