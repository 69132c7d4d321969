/*
 * Checks the ImageOps pixel operations byte for byte, from blitting and blending to resizing and
 * format conversion. Small images are built from number lists, run through an operation and read
 * back as a list, so that a table of cases can state its results directly. Where a table would not
 * reach far enough, results are held against a second computation: an integer blend formula, a
 * plain scan for used pixels, or the same work done on one thread. Refused input is checked too,
 * through a false return or a null image.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "Platform/ImageOps.h"

using ImageOps::Interpolation;

namespace {

// Pixels are written 0xRRGGBBAA, row by row.
QImage rgba(int w, int h, const std::vector<uint32_t>& px) {
  // QImage leaves new pixels uninitialised, so px must cover all w * h of them. Bytes are written
  // one at a time, which keeps the R, G, B, A order in memory on any byte order: 0x102030ff
  // becomes 10 20 30 ff.
  QImage img(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y) {
    uchar* d = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = px[size_t(y) * w + x];
      d[4 * x] = uchar(v >> 24);
      d[4 * x + 1] = uchar(v >> 16);
      d[4 * x + 2] = uchar(v >> 8);
      d[4 * x + 3] = uchar(v);
    }
  }
  return img;
}

// Works for formats with one byte per pixel. Rows are reached through scanLine because QImage pads
// them to four bytes, so a 3-pixel row does not end where the next begins.
QImage bytes(int w, int h, const std::vector<int>& px, QImage::Format f = QImage::Format_Grayscale8) {
  QImage img(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar(px[size_t(y) * w + x]);
  return img;
}

// Gives one number per pixel: the packed 0xRRGGBBAA word for RGBA, the plain byte for anything
// else, which must therefore be an 8-bit format. Row padding never enters the list, and a null
// image gives an empty one.
std::vector<uint32_t> pixels(const QImage& img) {
  std::vector<uint32_t> out;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* s = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      if (img.format() == QImage::Format_RGBA8888)
        out.push_back(uint32_t(s[4 * x]) << 24 | uint32_t(s[4 * x + 1]) << 16 | uint32_t(s[4 * x + 2]) << 8 |
                      s[4 * x + 3]);
      else
        out.push_back(s[x]);
    }
  }
  return out;
}

// Opaque and all different, so a result shows exactly which source pixel landed where. A and B
// form the top row of abcd(), C and D the bottom one.
const uint32_t A = 0x102030ff, B = 0x405060ff, C = 0x708090ff, D = 0xa0b0c0ff;

QImage abcd() { return rgba(2, 2, {A, B, C, D}); }

}  // namespace

TEST(ImageOps, BlitClipsAtEveryEdge) {
  struct Put {
    int x, y;
    uint32_t v;
  };
  // `pos` is where the corner of src_rect lands, even when that corner lies outside the source.
  // With the rectangle starting at (-1, -1) and pos (0, 0), source pixel A sits one step into the
  // rectangle and so lands on (1, 1). The extreme cases would overflow int if an edge were
  // computed by plain addition, such as INT_MAX + 2.
  struct Case {
    const char* name;
    QRect src_rect;
    QPoint pos;
    std::vector<Put> expected;
  } cases[] = {
      {"inside", {0, 0, 2, 2}, {1, 1}, {{1, 1, A}, {2, 1, B}, {1, 2, C}, {2, 2, D}}},
      {"top-left off", {0, 0, 2, 2}, {-1, -1}, {{0, 0, D}}},
      {"bottom-right off", {0, 0, 2, 2}, {3, 3}, {{3, 3, A}}},
      {"top-right off", {0, 0, 2, 2}, {3, -1}, {{3, 0, C}}},
      {"bottom-left off", {0, 0, 2, 2}, {-1, 3}, {{0, 3, B}}},
      {"part of source", {1, 0, 1, 2}, {0, 0}, {{0, 0, B}, {0, 1, D}}},
      {"rect starts before source", {-1, -1, 2, 2}, {0, 0}, {{1, 1, A}}},
      {"rect larger than source", {0, 0, 5, 5}, {2, 2}, {{2, 2, A}, {3, 2, B}, {2, 3, C}, {3, 3, D}}},
      {"right of destination", {0, 0, 2, 2}, {4, 0}, {}},
      {"far negative", {0, 0, 2, 2}, {-10, -10}, {}},
      {"empty rect", {0, 0, 0, 2}, {0, 0}, {}},
      {"negative-size rect", {1, 1, -2, -2}, {0, 0}, {}},
      {"extreme position", {0, 0, 2, 2}, {INT_MAX, INT_MAX}, {}},
      {"extreme rect",
       {INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX},
       {INT_MIN / 2, INT_MIN / 2},
       {{0, 0, A}, {1, 0, B}, {0, 1, C}, {1, 1, D}}},
  };
  for (const Case& c : cases) {
    QImage dst = ImageOps::create(4, 4);
    // A blit clipped away to nothing still returns true; false is kept for images that do not fit
    // together.
    ASSERT_TRUE(ImageOps::blit_rect(dst, abcd(), c.src_rect, c.pos)) << c.name;
    // Pixels not listed must stay 0, which also relies on create() returning a cleared image.
    std::vector<uint32_t> expected(16, 0);
    for (const Put& p : c.expected) expected[size_t(p.y) * 4 + p.x] = p.v;
    EXPECT_EQ(pixels(dst), expected) << c.name;
  }
}

TEST(ImageOps, BlitRefusesMismatchedImagesAndHandlesSelfOverlap) {
  QImage dst = ImageOps::create(4, 4);
  const QImage gray = bytes(2, 2, {1, 2, 3, 4});
  EXPECT_FALSE(ImageOps::blit_rect(dst, gray, gray.rect(), {0, 0}));
  EXPECT_FALSE(ImageOps::blit_rect(dst, QImage(), QRect(0, 0, 1, 1), {0, 0}));
  // Source and destination agree here, yet ARGB32 is refused because the format itself is not
  // supported.
  QImage argb(2, 2, QImage::Format_ARGB32);
  EXPECT_FALSE(ImageOps::blit_rect(argb, argb, argb.rect(), {0, 0}));
  EXPECT_FALSE(ImageOps::blend_rect(dst, gray, gray.rect(), {0, 0}));
  // The mask is smaller than the source, so it has no value for some source pixels.
  EXPECT_FALSE(ImageOps::blit_rect_mask(dst, abcd(), bytes(1, 1, {255}), QRect(0, 0, 2, 2), {0, 0}));
  // The refused calls above must have left the destination fully transparent.
  EXPECT_TRUE(ImageOps::is_invisible(dst));

  // Source and destination are the same pixels: the copy must read the original values.
  QImage row = rgba(3, 1, {A, B, C});
  // Copying forward pixel by pixel would read the A just written and end as A, A, A.
  ASSERT_TRUE(ImageOps::blit_rect(row, row, QRect(0, 0, 2, 1), {1, 0}));
  EXPECT_EQ(pixels(row), (std::vector<uint32_t>{A, A, B}));
  QImage shared = row;  // implicitly shared copy: writing must not change `row`
  ASSERT_TRUE(ImageOps::blit_rect(shared, row, QRect(2, 0, 1, 1), {0, 0}));
  EXPECT_EQ(pixels(shared), (std::vector<uint32_t>{B, A, B}));
  EXPECT_EQ(pixels(row), (std::vector<uint32_t>{A, A, B}));
}

TEST(ImageOps, MasksSelectBySourceCoordinates) {
  // The three masks switch on the same two pixels, B and C. Any value above zero counts as fully
  // on, be it 1 or 255. An RGBA mask is read by its alpha, so white with alpha 0 is off and black
  // with alpha 1 is on.
  const QImage masks[] = {bytes(2, 2, {0, 255, 1, 0}), bytes(2, 2, {0, 9, 200, 0}, QImage::Format_Alpha8),
                          rgba(2, 2, {0xffffff00, 0x00000001, 0x000000ff, 0xffffff00})};
  const uint32_t base = 0x11223344;
  for (const QImage& mask : masks) {
    QImage dst = rgba(2, 2, {base, base, base, base});
    ASSERT_TRUE(ImageOps::blit_rect_mask(dst, abcd(), mask, QRect(0, 0, 2, 2), {0, 0}));
    EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{base, B, C, base})) << mask.format();
    // A shifted source rectangle still reads the mask at the source pixel.
    dst = rgba(2, 2, {base, base, base, base});
    // Takes B and D, of which the mask lets B through. Read at the destination position instead,
    // the mask would block B at (0, 0) and pass D at (0, 1).
    ASSERT_TRUE(ImageOps::blit_rect_mask(dst, abcd(), mask, QRect(1, 0, 1, 2), {0, 0}));
    EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{B, base, base, base})) << mask.format();
    dst = rgba(2, 2, {0x0000ffff, 0x0000ffff, 0x0000ffff, 0x0000ffff});
    // The mask does not scale the blend: a mask value of 1 gives the same 0x80007fff as 255.
    ASSERT_TRUE(ImageOps::blend_rect_mask(dst, rgba(2, 2, {0xff000080, 0xff000080, 0xff000080, 0xff000080}),
                                          mask, QRect(0, 0, 2, 2), {0, 0}));
    EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{0x0000ffff, 0x80007fff, 0x80007fff, 0x0000ffff}));
  }
  QImage gray_dst = bytes(3, 1, {5, 5, 5});
  ASSERT_TRUE(ImageOps::blit_rect_mask(gray_dst, bytes(3, 1, {7, 8, 9}), bytes(3, 1, {1, 0, 1}),
                                       QRect(0, 0, 3, 1), {0, 0}));
  EXPECT_EQ(pixels(gray_dst), (std::vector<uint32_t>{7, 5, 9}));
}

TEST(ImageOps, BlendRoundsToNearest) {
  // Results are stored un-premultiplied. For the second case the combined weight is 128 * 255 +
  // 128 * 127 = 48896, so alpha is 48896 / 255 = 191.75, rounded to c0. Red is 255 * 128 * 255 /
  // 48896 = 170.2, giving aa, and blue is 255 * 128 * 127 / 48896 = 84.8, giving 55. Truncating
  // would get alpha and blue wrong by one.
  struct Case {
    uint32_t src, dst, out;
  } cases[] = {
      {0xff000080, 0x0000ffff, 0x80007fff},  // 50% red over opaque blue
      {0xff000080, 0x0000ff80, 0xaa0055c0},  // both half transparent
      {0x0a141e01, 0xc86432ff, 0xc76432ff},  // nearly transparent over opaque
      {0x6496c84d, 0x1e3c5ac8, 0x375c81d9},
      {0x12345600, 0xabcdefff, 0xabcdefff},  // transparent source leaves the destination
      {0x123456ff, 0xabcdef80, 0x123456ff},  // opaque source replaces it
      {0x12345640, 0xabcdef00, 0x12345640},  // over nothing: the source as it is
  };
  for (const Case& c : cases) {
    QImage dst = rgba(1, 1, {c.dst});
    ASSERT_TRUE(ImageOps::blend_rect(dst, rgba(1, 1, {c.src}), QRect(0, 0, 1, 1), {0, 0}));
    EXPECT_EQ(pixels(dst)[0], c.out) << std::hex << c.src << " over " << c.dst;
  }
  // Alpha8 blends as coverage: 128 over 128 gives 192, and 77 over nothing stays 77.
  QImage alpha = bytes(2, 1, {128, 0}, QImage::Format_Alpha8);
  ASSERT_TRUE(
      ImageOps::blend_rect(alpha, bytes(2, 1, {128, 77}, QImage::Format_Alpha8), QRect(0, 0, 2, 1), {0, 0}));
  EXPECT_EQ(pixels(alpha), (std::vector<uint32_t>{192, 77}));
  // Grayscale has no alpha, so blending simply replaces the value.
  QImage gray = bytes(1, 1, {200});
  ASSERT_TRUE(ImageOps::blend_rect(gray, bytes(1, 1, {3}), QRect(0, 0, 1, 1), {0, 0}));
  EXPECT_EQ(pixels(gray)[0], 3u);
}

// Every source colour/alpha pair over several destinations, against the formula in plain integers
// (the fast paths for opaque and empty pixels must give the same bytes).
TEST(ImageOps, BlendMatchesFormulaOnAllSourcePairs) {
  QImage src = ImageOps::create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uchar* p = src.scanLine(y) + 4 * x;
      // Red follows x and alpha follows y, so the 256x256 image holds each pair of the two exactly
      // once.
      p[0] = uchar(x), p[1] = uchar(255 - x), p[2] = uchar(x ^ y), p[3] = uchar(y);
    }
  // Takes both ends of the alpha range and their neighbours, where a shortcut for empty or opaque
  // destinations would begin or stop to apply.
  for (int da : {0, 1, 128, 254, 255}) {
    QImage dst = ImageOps::create(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        uchar* p = dst.scanLine(y) + 4 * x;
        p[0] = uchar(255 - y), p[1] = uchar(x * 7), p[2] = uchar(y), p[3] = uchar(da);
      }
    // A deep copy, since the blend works in place and the formula below needs the original
    // destination.
    const QImage before = dst.copy();
    ASSERT_TRUE(ImageOps::blend_rect(dst, src, src.rect(), {0, 0}));
    // The masked path works pixel by pixel; with every mask value on it must agree.
    QImage masked = before.copy();
    const QImage all_on = bytes(256, 256, std::vector<int>(65536, 1));
    ASSERT_TRUE(ImageOps::blend_rect_mask(masked, src, all_on, src.rect(), {0, 0}));
    EXPECT_TRUE(masked == dst) << "destination alpha " << da;
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const uchar* s = src.constScanLine(y) + 4 * x;
        const uchar* d = before.constScanLine(y) + 4 * x;
        const uchar* o = dst.constScanLine(y) + 4 * x;
        // `a` is the resulting alpha times 255, from 0 to 65025. Keeping that scale avoids
        // rounding before the final division.
        const int64_t sa = s[3], a = sa * 255 + int64_t(d[3]) * (255 - sa);
        uchar expect[4] = {d[0], d[1], d[2], d[3]};
        // With source and destination both empty there is no weight to divide by, and the
        // destination must keep its bytes, colour included.
        if (a > 0) {
          // Adding half the divisor rounds to nearest: (2n + a) / (2a) is n / a + 1/2 cut down to
          // an integer. The alpha line does the same for a / 255, so 48896 gives 98047 / 510 =
          // 192.
          for (int c = 0; c < 3; ++c)
            expect[c] = uchar((2 * (s[c] * sa * 255 + int64_t(d[c]) * d[3] * (255 - sa)) + a) / (2 * a));
          expect[3] = uchar((2 * a + 255) / 510);
        }
        // Counts every mismatch but prints the first four, so a broken blend does not flood the
        // log with 65536 lines.
        if (std::memcmp(expect, o, 4) != 0 && ++wrong < 5)
          ADD_FAILURE() << "at " << x << "," << y << " over alpha " << da;
      }
    EXPECT_EQ(wrong, 0) << "destination alpha " << da;
  }
}

TEST(ImageOps, FillAndFillRect) {
  QImage img = ImageOps::create(3, 2);
  ASSERT_TRUE(ImageOps::fill(img, Color::from_rgba8(1, 2, 3, 4)));
  EXPECT_EQ(pixels(img), std::vector<uint32_t>(6, 0x01020304));
  // Covers columns 2 to 6 and rows -1 to 0, of which the image has just the pixel (2, 0).
  ASSERT_TRUE(ImageOps::fill_rect(img, QRect(2, -1, 5, 2), Color::from_rgba8(9, 9, 9, 9)));
  EXPECT_EQ(pixels(img),
            (std::vector<uint32_t>{0x01020304, 0x01020304, 0x09090909, 0x01020304, 0x01020304, 0x01020304}));
  QImage gray = bytes(2, 1, {0, 0});
  // Filling a grayscale image ignores alpha: white with alpha 0 still writes 255.
  ASSERT_TRUE(ImageOps::fill_rect(gray, QRect(1, 0, 1, 1), Color(1, 1, 1, 0)));
  EXPECT_EQ(pixels(gray), (std::vector<uint32_t>{0, 255}));
  // Red turns into its luma, 0.2126 * 255 = 54.2, hence 54.
  ASSERT_TRUE(ImageOps::fill(gray, Color::from_rgba8(255, 0, 0)));
  EXPECT_EQ(pixels(gray), (std::vector<uint32_t>{54, 54}));
  QImage alpha = bytes(1, 1, {0}, QImage::Format_Alpha8);
  ASSERT_TRUE(ImageOps::fill(alpha, Color::from_rgba8(0, 0, 0, 77)));
  EXPECT_EQ(pixels(alpha)[0], 77u);
  QImage none;
  EXPECT_FALSE(ImageOps::fill(none, Color()));
}

TEST(ImageOps, UsedRectAndInvisible) {
  // In the middle-row case the leftmost pixel is in row 1 and the rightmost in row 2, so a scan
  // that took its sides from the first and last used rows would come out too narrow.
  struct Case {
    const char* name;
    std::vector<QPoint> set;
    QRect expected;
  } cases[] = {
      {"empty", {}, QRect()},
      {"single pixel", {{2, 1}}, QRect(2, 1, 1, 1)},
      {"corners", {{1, 0}, {3, 3}}, QRect(1, 0, 3, 4)},
      {"widest in a middle row", {{2, 0}, {2, 3}, {0, 1}, {3, 2}}, QRect(0, 0, 4, 4)},
      {"one row", {{0, 2}, {3, 2}}, QRect(0, 2, 4, 1)},
  };
  for (const Case& c : cases) {
    QImage img = rgba(4, 4, std::vector<uint32_t>(16, 0xffffff00));  // colour without alpha is unused
    QImage gray = ImageOps::create(4, 4, QImage::Format_Grayscale8);
    for (const QPoint& p : c.set) {
      // Sets alpha to 1, the smallest value that must count as used; the grayscale twin marks the
      // same pixel by its value.
      img.scanLine(p.y())[4 * p.x() + 3] = 1;
      gray.scanLine(p.y())[p.x()] = 1;
    }
    EXPECT_EQ(ImageOps::get_used_rect(img), c.expected) << c.name;
    EXPECT_EQ(ImageOps::get_used_rect(gray), c.expected) << c.name;
    EXPECT_EQ(ImageOps::is_invisible(img), c.set.empty()) << c.name;
    EXPECT_EQ(ImageOps::is_invisible(gray), c.set.empty()) << c.name;
  }
  EXPECT_TRUE(ImageOps::get_used_rect(QImage()).isEmpty());
  EXPECT_TRUE(ImageOps::is_invisible(QImage()));
}

// Crop keeps the top-left corner and does not scale. Growing fills the new area with zero, so 3x1
// gives A, B, 0, while 1x3 drops the right column and adds an empty row.
TEST(ImageOps, CropGrowsAndShrinks) {
  struct Case {
    int w, h;
    std::vector<uint32_t> expected;
  } cases[] = {{3, 1, {A, B, 0}},
               {1, 3, {A, C, 0}},
               {1, 1, {A}},
               {3, 3, {A, B, 0, C, D, 0, 0, 0, 0}},
               {2, 2, {A, B, C, D}}};
  for (const Case& c : cases) {
    const QImage out = ImageOps::crop(abcd(), c.w, c.h);
    ASSERT_EQ(out.size(), QSize(c.w, c.h));
    EXPECT_EQ(pixels(out), c.expected) << c.w << "x" << c.h;
  }
  EXPECT_EQ(pixels(ImageOps::crop(bytes(2, 1, {4, 5}), 3, 1)), (std::vector<uint32_t>{4, 5, 0}));
}

TEST(ImageOps, FlipsAndRotations) {
  using Op = QImage (*)(const QImage&);
  // Each operation is a plain function pointer; the lambdas capture nothing, so they convert to
  // one while fixing the direction flag of rotate_90. Turned clockwise, the bottom-left 4 comes to
  // the top left.
  struct Case {
    const char* name;
    Op op;
    QSize size;
    std::vector<int> expected;
  } cases[] = {
      {"flip_x", &ImageOps::flip_x, {3, 2}, {3, 2, 1, 6, 5, 4}},
      {"flip_y", &ImageOps::flip_y, {3, 2}, {4, 5, 6, 1, 2, 3}},
      {"clockwise", [](const QImage& i) { return ImageOps::rotate_90(i, true); }, {2, 3}, {4, 1, 5, 2, 6, 3}},
      {"counter-clockwise",
       [](const QImage& i) { return ImageOps::rotate_90(i, false); },
       {2, 3},
       {3, 6, 2, 5, 1, 4}},
      {"rotate_180", &ImageOps::rotate_180, {3, 2}, {6, 5, 4, 3, 2, 1}},
  };
  // 1 2 3
  // 4 5 6
  const std::vector<int> src = {1, 2, 3, 4, 5, 6};
  std::vector<uint32_t> src_rgba;
  // Spreads v over the channels as v, 2v, 3v, v, so 2 becomes 0x02040602 and a pixel whose bytes
  // were moved apart or mixed up shows. With v at most 6 no byte carries into the next.
  for (int v : src) src_rgba.push_back(0x01020300u * uint32_t(v) + uint32_t(v));
  for (const Case& c : cases) {
    const QImage g = c.op(bytes(3, 2, src));
    ASSERT_EQ(g.size(), c.size) << c.name;
    EXPECT_EQ(g.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(pixels(g), std::vector<uint32_t>(c.expected.begin(), c.expected.end())) << c.name;
    const QImage r = c.op(rgba(3, 2, src_rgba));
    std::vector<uint32_t> expected;
    for (int v : c.expected) expected.push_back(0x01020300u * uint32_t(v) + uint32_t(v));
    EXPECT_EQ(pixels(r), expected) << c.name;
  }
  // A null image passes through as null.
  EXPECT_TRUE(ImageOps::flip_x(QImage()).isNull());
}

TEST(ImageOps, ResizeNearestIsExact) {
  // Output pixel x takes the source pixel under its centre, floor((x + 0.5) * source / target).
  // From 3 to 2 the centres fall at 0.75 and 2.25, picking A and C. From 4 to 2 they fall at 1 and
  // 3, which is why the third RGBA shrink case has its colours at odd positions.
  struct Case {
    QImage src;
    QSize size;
    std::vector<uint32_t> expected;
  } cases[] = {
      {abcd(), {4, 4}, {A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}},
      {rgba(3, 1, {A, B, C}), {2, 1}, {A, C}},
      {rgba(3, 1, {A, B, C}), {5, 1}, {A, A, B, C, C}},
      {rgba(4, 4, {0, 0, 0, 0, 0, A, 0, B, 0, 0, 0, 0, 0, C, 0, D}), {2, 2}, {A, B, C, D}},
      {rgba(3, 1, {A, B, C}), {1, 2}, {B, B}},
      {bytes(2, 1, {10, 20}), {4, 1}, {10, 10, 20, 20}},
  };
  for (const Case& c : cases) {
    const QImage out = ImageOps::resize(c.src, c.size.width(), c.size.height(), Interpolation::NEAREST);
    ASSERT_EQ(out.size(), c.size);
    EXPECT_EQ(out.format(), c.src.format());
    EXPECT_EQ(pixels(out), c.expected) << c.size.width() << "x" << c.size.height();
  }
}

TEST(ImageOps, FilteredResizeValues) {
  const Interpolation all[] = {Interpolation::NEAREST, Interpolation::BILINEAR, Interpolation::CUBIC,
                               Interpolation::TRILINEAR, Interpolation::LANCZOS};
  // A flat image stays flat whatever the filter and direction (the weights sum to one).
  const QImage flat = rgba(5, 4, std::vector<uint32_t>(20, 0x0ac81e99));
  // The colour is partly transparent, so it must also survive being weighted by alpha and divided
  // back without losing a step.
  for (Interpolation f : all)
    for (QSize s : {QSize(11, 7), QSize(2, 3), QSize(1, 1)}) {
      const QImage out = ImageOps::resize(flat, s.width(), s.height(), f);
      EXPECT_EQ(pixels(out), std::vector<uint32_t>(size_t(s.width()) * s.height(), 0x0ac81e99)) << int(f);
    }

  const QImage ramp = bytes(2, 1, {0, 255});
  // Output centres map to -0.25, 0.25, 0.75 and 1.25 in the source. The outer two are held at the
  // edge pixels; the inner ones give 63.75 and 191.25, rounded to 64 and 191.
  EXPECT_EQ(pixels(ImageOps::resize(ramp, 4, 1, Interpolation::BILINEAR)),
            (std::vector<uint32_t>{0, 64, 191, 255}));
  // There is no smaller level to use when enlarging, so trilinear must equal bilinear.
  EXPECT_EQ(pixels(ImageOps::resize(ramp, 4, 1, Interpolation::TRILINEAR)),
            (std::vector<uint32_t>{0, 64, 191, 255}));
  // These kernels have negative lobes and can leave the 0 to 255 range near a step, so the exact
  // ends also show that results are clamped and do not wrap.
  for (Interpolation f : {Interpolation::CUBIC, Interpolation::LANCZOS}) {
    const std::vector<uint32_t> p = pixels(ImageOps::resize(ramp, 4, 1, f));
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[3], 255u);
    EXPECT_EQ(p[1] + p[2], 255u) << int(f);  // symmetric
    EXPECT_GT(p[1], 0u);
    EXPECT_LT(p[1], 64u);  // sharper than bilinear
  }

  // Shrinking a fine checkerboard: trilinear averages through the mipmaps, nearest picks one phase.
  std::vector<int> checker(16);
  // Black where column plus row is even. Each 2x2 block holds two black and two white pixels, an
  // average of 127.5 that rounds up to 128.
  for (int i = 0; i < 16; ++i) checker[i] = ((i % 4) + (i / 4)) % 2 ? 255 : 0;
  const QImage board = bytes(4, 4, checker);
  EXPECT_EQ(pixels(ImageOps::resize(board, 1, 1, Interpolation::TRILINEAR)), (std::vector<uint32_t>{128}));
  EXPECT_EQ(pixels(ImageOps::resize(board, 2, 2, Interpolation::TRILINEAR)),
            (std::vector<uint32_t>{128, 128, 128, 128}));
  // 3x3 falls between the 4x4 and 2x2 levels, so some of the pattern remains and a tolerance is
  // needed.
  for (uint32_t v : pixels(ImageOps::resize(board, 3, 3, Interpolation::TRILINEAR)))
    EXPECT_NEAR(int(v), 128, 40);
  for (uint32_t v : pixels(ImageOps::resize(board, 2, 2, Interpolation::LANCZOS)))
    EXPECT_NEAR(int(v), 128, 40);
  // Nearest reads columns and rows 1 and 3, whose sums are even, so it sees black alone.
  EXPECT_EQ(pixels(ImageOps::resize(board, 2, 2, Interpolation::NEAREST)),
            (std::vector<uint32_t>{0, 0, 0, 0}));

  // Left half black, right half white: an exact mip level.
  const QImage halves = bytes(4, 4, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
  EXPECT_EQ(pixels(ImageOps::resize(halves, 2, 2, Interpolation::TRILINEAR)),
            (std::vector<uint32_t>{0, 255, 0, 255}));

  // Resizing to the same size must change nothing, even with a filter that sharpens.
  const QImage same = ImageOps::resize(abcd(), 2, 2, Interpolation::LANCZOS);
  EXPECT_EQ(pixels(same), pixels(abcd()));
}

// Colour must be weighted by alpha while filtering, or the hidden colour of transparent pixels
// leaks into the edges. An even mix of opaque red and transparent green should be red at half
// alpha, 0xff000080; averaging the channels separately would give about 0x80800080.
TEST(ImageOps, FilteredResizeHasNoFringe) {
  const Interpolation filters[] = {Interpolation::BILINEAR, Interpolation::CUBIC, Interpolation::TRILINEAR,
                                   Interpolation::LANCZOS};
  for (uint32_t clear : {0x00000000u, 0x00ff0000u}) {  // transparent black, transparent green
    std::vector<uint32_t> px(81, clear);
    // Index 40 is row 4, column 4.
    px[40] = 0xff0000ff;  // one opaque red pixel in the middle of 9x9
    const QImage img = rgba(9, 9, px);
    for (Interpolation f : filters)
      for (QSize s : {QSize(20, 20), QSize(13, 6), QSize(4, 4), QSize(3, 2)}) {
        const QImage out = ImageOps::resize(img, s.width(), s.height(), f);
        bool seen = false;
        for (uint32_t p : pixels(out)) {
          if ((p & 0xff) == 0) {
            // An empty result must be zero in all four bytes, so the hidden green does not survive
            // there either.
            EXPECT_EQ(p, 0u);
            continue;
          }
          seen = true;
          // Alpha may take any value, but the colour must be exactly pure red.
          EXPECT_EQ(p & 0xffffff00, 0xff000000u) << std::hex << p << " filter " << int(f);
        }
        // Bilinear and cubic shrink by point sampling and may step over a lone pixel.
        const bool averaging = f == Interpolation::TRILINEAR || f == Interpolation::LANCZOS;
        // 13x6 is included although its height shrinks: bilinear row 2 is centred at 2.5 * 1.5 -
        // 0.5 = 3.25, so it still blends in row 4, where the red pixel is.
        if (averaging || s.width() > 9) {
          EXPECT_TRUE(seen) << int(f) << " " << s.width() << "x" << s.height();
        }
      }
  }
}

TEST(ImageOps, ConvertBothWays) {
  const QImage colour = rgba(3, 1, {0xff000080, 0x00ff00ff, 0x80808000});
  // Uses luma weights on the stored values: pure red gives 54 and pure green 0.7152 * 255 = 182.4,
  // so 182. Alpha plays no part, as the fully transparent grey still gives 128.
  EXPECT_EQ(pixels(ImageOps::convert(colour, QImage::Format_Grayscale8)),
            (std::vector<uint32_t>{54, 182, 128}));
  EXPECT_EQ(pixels(ImageOps::convert(colour, QImage::Format_Alpha8)), (std::vector<uint32_t>{128, 255, 0}));
  // Grayscale becomes opaque grey, while Alpha8 becomes white carrying that alpha.
  EXPECT_EQ(pixels(ImageOps::convert(bytes(2, 1, {0, 200}), QImage::Format_RGBA8888)),
            (std::vector<uint32_t>{0x000000ff, 0xc8c8c8ff}));
  EXPECT_EQ(pixels(ImageOps::convert(bytes(2, 1, {0, 200}, QImage::Format_Alpha8), QImage::Format_RGBA8888)),
            (std::vector<uint32_t>{0xffffff00, 0xffffffc8}));
  // Between the two 8-bit formats the byte itself is carried over. Going by way of RGBA would lose
  // it, since grey turns opaque there and both pixels would end as 255.
  const QImage alpha = ImageOps::convert(bytes(2, 1, {3, 250}), QImage::Format_Alpha8);
  EXPECT_EQ(alpha.format(), QImage::Format_Alpha8);
  EXPECT_EQ(pixels(alpha), (std::vector<uint32_t>{3, 250}));
  EXPECT_EQ(pixels(ImageOps::convert(colour, QImage::Format_RGBA8888)), pixels(colour));

  // Other formats come in through Qt, un-premultiplied.
  QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
  // Stored as 128, 0, 0, 128; converting must divide the colour by alpha again to get back ff.
  premultiplied.fill(QColor(255, 0, 0, 128));
  const QImage in = ImageOps::convert(premultiplied, QImage::Format_RGBA8888);
  ASSERT_EQ(in.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(pixels(in)[0], 0xff000080u);
  // A target outside the supported formats gives a null image, even though Qt itself could convert
  // to it.
  EXPECT_TRUE(ImageOps::convert(colour, QImage::Format_ARGB32).isNull());
  EXPECT_TRUE(ImageOps::convert(QImage(), QImage::Format_RGBA8888).isNull());
}

TEST(ImageOps, RefusesBadSizes) {
  // The limit is 16384 on each side, checked here from both directions. For INT_MAX by INT_MAX a
  // product of the sides would overflow int.
  const QSize bad[] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {16385, 1}, {1, 16385}, {INT_MAX, INT_MAX}};
  for (QSize s : bad) {
    EXPECT_FALSE(ImageOps::is_valid_size(s.width(), s.height()));
    EXPECT_TRUE(ImageOps::create(s.width(), s.height()).isNull());
    EXPECT_TRUE(ImageOps::crop(abcd(), s.width(), s.height()).isNull());
    for (Interpolation f : {Interpolation::NEAREST, Interpolation::LANCZOS})
      EXPECT_TRUE(ImageOps::resize(abcd(), s.width(), s.height(), f).isNull());
  }
  EXPECT_TRUE(ImageOps::is_valid_size(16384, 1));
  // One long side is fine on its own, so the largest allowed width must really allocate.
  EXPECT_EQ(ImageOps::create(16384, 1, QImage::Format_Alpha8).width(), 16384);
  EXPECT_TRUE(ImageOps::create(2, 2, QImage::Format_ARGB32).isNull());
  EXPECT_TRUE(ImageOps::resize(QImage(), 2, 2, Interpolation::BILINEAR).isNull());
  EXPECT_TRUE(ImageOps::resize(QImage(2, 2, QImage::Format_ARGB32), 4, 4, Interpolation::BILINEAR).isNull());
}

// Large enough to be split over threads; one thread must give the same bytes.
TEST(ImageOps, ThreadedResultsMatchOneThread) {
  QImage src = ImageOps::create(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uchar* p = src.scanLine(y) + 4 * x;
      // The channels wrap modulo 256 at different rates, so neighbouring pixels differ and a row
      // taken from the wrong place shows up. Alpha runs through empty and opaque values as well.
      p[0] = uchar(x * 3 + y), p[1] = uchar(x ^ y), p[2] = uchar(y * 5), p[3] = uchar(x + y * 7);
    }
  // One enlargement, one exact halving and one uneven shrink.
  const QSize sizes[] = {{600, 410}, {150, 100}, {97, 61}};
  const Interpolation filters[] = {Interpolation::NEAREST, Interpolation::BILINEAR, Interpolation::CUBIC,
                                   Interpolation::TRILINEAR, Interpolation::LANCZOS};
  auto run_all = [&] {
    std::vector<QImage> out;
    for (QSize s : sizes)
      for (Interpolation f : filters) out.push_back(ImageOps::resize(src, s.width(), s.height(), f));
    // Mirrored so that the destination differs from out[0], the 600x410 nearest result that is
    // blended over it at the same size.
    QImage blended = ImageOps::resize(src, 600, 410, Interpolation::NEAREST).mirrored(true, false);
    ImageOps::blend_rect(blended, out[0], out[0].rect(), {0, 0});
    out.push_back(blended);
    return out;
  };
  const std::vector<QImage> threaded = run_all();
  QThreadPool* pool = QThreadPool::globalInstance();
  // The global pool is shared by the whole process, so its limit is saved and put back before the
  // ASSERT below, which could otherwise leave later tests on one thread.
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  const std::vector<QImage> single = run_all();
  pool->setMaxThreadCount(threads);
  ASSERT_EQ(threaded.size(), single.size());
  // Cases run through the filters within each size, with the blend last: case 7 is the second size
  // with the third filter, and case 15 is the blend.
  for (size_t i = 0; i < single.size(); ++i) EXPECT_TRUE(threaded[i] == single[i]) << "case " << i;

  // Many row chunks: a flat image stays flat across their seams.
  QImage flat = ImageOps::create(300, 200);
  ImageOps::fill(flat, Color::from_rgba8(10, 200, 30, 153));
  for (QSize s : sizes)
    for (Interpolation f : filters) {
      const QImage out = ImageOps::resize(flat, s.width(), s.height(), f);
      QImage expected = ImageOps::create(s.width(), s.height());
      ImageOps::fill(expected, Color::from_rgba8(10, 200, 30, 153));
      EXPECT_TRUE(out == expected) << int(f) << " " << s.width() << "x" << s.height();
    }
}

// The word-at-a-time scan against a plain one, on widths around its eight-pixel steps, with
// opaque colour in every pixel and alpha only where set.
TEST(ImageOps, UsedRectMatchesAPlainScanAtEveryWidth) {
  // A fixed seed lets a failing run be repeated.
  std::mt19937 random(7);
  // Up to 41 = 5 * 8 + 1, so every remainder after whole eight-pixel steps occurs, including rows
  // shorter than one step.
  for (int w = 1; w <= 41; ++w) {
    for (int trial = 0; trial < 20; ++trial) {
      const int h = 1 + int(random() % 12);
      QImage img = ImageOps::create(w, h, QImage::Format_RGBA8888);
      QImage gray = ImageOps::create(w, h, QImage::Format_Grayscale8);
      for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        // Leaves the alpha byte at the 0 that create() gave it, so a scan that forgets to mask out
        // colour would report the whole image.
        for (int x = 0; x < w; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0xff;
      }
      // An area reaching past the image on some sides, scanned in place.
      const QRect area(int(random() % w) - 1, int(random() % h) - 1, 1 + int(random() % (w + 1)),
                       1 + int(random() % (h + 1)));
      // Starts as null rectangles, and uniting with one gives the other operand. If no pixel is
      // set, or none inside the area, they stay null, which is also what the scan must return.
      QRect expected, expected_in_area;
      for (int n = int(random() % 4); n > 0; --n) {
        // The same pixel may be drawn twice, which the union absorbs.
        const QPoint p(int(random() % w), int(random() % h));
        img.scanLine(p.y())[4 * p.x() + 3] = uchar(1 + random() % 255);
        gray.scanLine(p.y())[p.x()] = 1;
        expected |= QRect(p, QSize(1, 1));
        if (area.contains(p)) expected_in_area |= QRect(p, QSize(1, 1));
      }
      ASSERT_EQ(ImageOps::get_used_rect(img), expected) << w << "x" << h;
      ASSERT_EQ(ImageOps::get_used_rect(gray), expected) << w << "x" << h;
      // The result is in image coordinates, not relative to the corner of the area, and parts of
      // the area outside the image are ignored.
      ASSERT_EQ(ImageOps::get_used_rect(img, area), expected_in_area) << w << "x" << h;
      ASSERT_EQ(ImageOps::get_used_rect(gray, area), expected_in_area) << w << "x" << h;
    }
  }
}
