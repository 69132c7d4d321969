#include <gtest/gtest.h>

#include "PixelArtFixture.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"

using pixel_art::at;
using pixel_art::draw;
using pixel_art::rgba;
using Interp = DrawingAlgos::Interpolation;

TEST(DrawingAlgosResize, SimilarColorsTolerances) {
  struct Case {
    int r1, r2;
    float tol;
    bool similar;
  } cases[] = {
      {200, 100, 0.392157f, true}, {201, 100, 0.392157f, false}, {100, 100, 0.0f, true},
      {101, 100, 0.0f, false},     {149, 100, 0.196078f, true},  {150, 100, 0.196078f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        DrawingAlgos::similar_colors(Color::from_rgba8(c.r1, 0, 0), Color::from_rgba8(c.r2, 0, 0), c.tol),
        c.similar)
        << c.r1 << " vs " << c.r2 << " at " << c.tol;
  }
  // Alpha counts like any component.
  EXPECT_FALSE(DrawingAlgos::similar_colors(Color::from_rgba8(9, 9, 9, 255), Color::from_rgba8(9, 9, 9, 0)));
}

TEST(DrawingAlgosResize, Scale3xBlocksSitOnTheirPixel) {
  // One pixel gives a full 3 x 3 block; a uniform image stays uniform to its last row and column.
  const QImage one = draw({"R"});
  const QImage big = DrawingAlgos::scale_3x(one);
  ASSERT_EQ(big.size(), QSize(3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(big, x, y), at(one, 0, 0)) << x << "," << y;

  const QImage uniform = draw({"GGGG", "GGGG"});
  const QImage ubig = DrawingAlgos::scale_3x(uniform);
  ASSERT_EQ(ubig.size(), QSize(12, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(at(ubig, x, y), at(uniform, 0, 0)) << x << "," << y;
}

TEST(DrawingAlgosResize, Scale3xRoundsTheInnerCornerOnly) {
  // Left and top neighbours of the centre match: only its top-left sub-pixel turns; every block
  // centre is the source pixel.
  const QImage src = draw({"WKW", "KWW", "WWW"});
  const QImage big = DrawingAlgos::scale_3x(src);
  EXPECT_EQ(at(big, 3, 3), at(src, 0, 1));
  EXPECT_EQ(at(big, 4, 3), at(src, 1, 1));
  EXPECT_EQ(at(big, 3, 4), at(src, 1, 1));
  EXPECT_EQ(at(big, 5, 5), at(src, 1, 1));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(big, 3 * x + 1, 3 * y + 1), at(src, x, y));
  // A tolerance that makes black and white alike leaves everything square.
  const QImage flat = DrawingAlgos::scale_3x(src, 1.0f);
  EXPECT_EQ(at(flat, 3, 3), at(src, 1, 1));
}

TEST(DrawingAlgosResize, NearestAndTheRefusedSizes) {
  const QImage src = draw({"RG", "BY"});
  const QImage big = DrawingAlgos::resize_image(src, 4, 2, Interp::NEAREST);
  ASSERT_EQ(big.size(), QSize(4, 2));
  const uint32_t expect[2][4] = {{at(src, 0, 0), at(src, 0, 0), at(src, 1, 0), at(src, 1, 0)},
                                 {at(src, 0, 1), at(src, 0, 1), at(src, 1, 1), at(src, 1, 1)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(big, x, y), expect[y][x]);
  for (int interp = 0; interp <= Interp::OMNISCALE; ++interp) {
    EXPECT_TRUE(DrawingAlgos::resize_image(src, 0, 4, interp).isNull()) << interp;
    EXPECT_TRUE(DrawingAlgos::resize_image(src, 4, -1, interp).isNull()) << interp;
    EXPECT_TRUE(DrawingAlgos::resize_image(src, 20000, 4, interp).isNull()) << interp;
  }
  EXPECT_TRUE(DrawingAlgos::resize_image(src, 4, 4, 8).isNull());
}

TEST(DrawingAlgosResize, ContainerFiltersOnATinyRamp) {
  // Black then white, 2 x 1 to 4 x 1: the grey levels of each filter.
  const QImage src = draw({"KW"});
  struct Case {
    int interpolation;
    int grey[4];
  } cases[] = {
      {Interp::NEAREST, {0, 0, 255, 255}},
      {Interp::BILINEAR, {0, 64, 191, 255}},
      {Interp::CUBIC, {0, 52, 203, 255}},
      {Interp::TRILINEAR, {0, 64, 191, 255}},
  };
  for (const auto& c : cases) {
    const QImage out = DrawingAlgos::resize_image(src, 4, 1, c.interpolation);
    ASSERT_EQ(out.size(), QSize(4, 1));
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(out.constScanLine(0)[4 * x], c.grey[x]) << c.interpolation << " at " << x;
      EXPECT_EQ(out.constScanLine(0)[4 * x + 3], 255);
    }
  }
  // Each id is the container's filter of that number (Lanczos included), for reductions too.
  const QImage sprite = draw({"KRGB", "YOWK", "RsGB"});
  for (int interp = Interp::NEAREST; interp <= Interp::LANCZOS; ++interp) {
    for (QSize size : {QSize(9, 7), QSize(2, 1)}) {
      EXPECT_TRUE(pixel_art::same_pixels(
          DrawingAlgos::resize_image(sprite, size.width(), size.height(), interp),
          ImageOps::resize(sprite, size.width(), size.height(), ImageOps::Interpolation(interp))))
          << interp;
    }
  }
}

TEST(DrawingAlgosResize, Scale3xPassesAreTheFewestThatReachTheFactor) {
  const QImage src = draw({"K..K", ".KK.", ".KW.", "K..K"});
  auto nearest = [](const QImage& img, int w, int h) {
    return DrawingAlgos::resize_image(img, w, h, Interp::NEAREST);
  };
  const QImage once = DrawingAlgos::scale_3x(src);
  const QImage twice = DrawingAlgos::scale_3x(once);
  const QImage thrice = DrawingAlgos::scale_3x(twice);
  struct Case {
    int size;
    QImage via;
  } cases[] = {{4, nearest(src, 4, 4)},
               {8, nearest(once, 8, 8)},
               {12, once},
               {13, nearest(twice, 13, 13)},
               {36, twice},
               {64, nearest(thrice, 64, 64)},
               {2, nearest(src, 2, 2)}};
  for (const auto& c : cases) {
    const QImage out = DrawingAlgos::resize_image(src, c.size, c.size, Interp::SCALE3X);
    EXPECT_TRUE(pixel_art::same_pixels(out, c.via)) << c.size;
  }
}

TEST(DrawingAlgosResize, CleanEdgeCutsStaircasesAndKeepsLines) {
  // A 1:1 staircase: the corners along the slope are cut, nothing else changes.
  const QImage stairs = draw({"KWW", "KKW", "KKK"});
  const QImage out = DrawingAlgos::resize_image(stairs, 12, 12, Interp::CLEANEDGE);
  ASSERT_EQ(out.size(), QSize(12, 12));
  EXPECT_EQ(at(out, 7, 4), at(stairs, 2, 1));  // black pixel (1, 1): top-right corner turns white
  EXPECT_EQ(at(out, 8, 7), at(stairs, 1, 1));  // white pixel (2, 1): bottom-left corner turns black
  EXPECT_EQ(at(out, 5, 5), at(stairs, 1, 1));  // the middle stays
  EXPECT_EQ(at(out, 1, 1), at(stairs, 0, 0));  // the image corner is not rounded
  // A one-pixel line and a lone pixel keep their square shape: the result is nearest neighbour.
  const QImage line = draw({"WWWWW", "WKKKW", "WWWWW", "WWKWW", "WWWWW"});
  EXPECT_TRUE(pixel_art::same_pixels(DrawingAlgos::resize_image(line, 20, 20, Interp::CLEANEDGE),
                                     DrawingAlgos::resize_image(line, 20, 20, Interp::NEAREST)));
}

TEST(DrawingAlgosResize, CleanEdgeJoinsTwoToOneSteps) {
  // Steps two wide, one high: the cut runs from riser to riser through both pixels of a step.
  const QImage src = draw({"WWWWWW", "KKWWWW", "KKKKWW", "KKKKKK"});
  const QImage out = DrawingAlgos::resize_image(src, 24, 16, Interp::CLEANEDGE);
  const uint32_t black = at(src, 0, 1), white = at(src, 0, 0);
  // White pixel (2, 1): its lower left is black under the line from (2, 1.5) to (3, 2).
  EXPECT_EQ(at(out, 8, 7), black);   // (2.125, 1.875)
  EXPECT_EQ(at(out, 10, 7), black);  // (2.625, 1.875): below the line
  EXPECT_EQ(at(out, 10, 5), white);  // (2.625, 1.375): above it
  // Black pixel (1, 1): its upper right is white above the line from (1, 1) to (2, 1.5).
  EXPECT_EQ(at(out, 7, 4), white);  // (1.875, 1.125)
  EXPECT_EQ(at(out, 5, 4), white);  // (1.375, 1.125): still above
  EXPECT_EQ(at(out, 5, 5), black);  // (1.375, 1.375): below the line
  // Nearest neighbour would keep the step square.
  const QImage nn = DrawingAlgos::resize_image(src, 24, 16, Interp::NEAREST);
  EXPECT_EQ(at(nn, 10, 7), white);
  EXPECT_EQ(at(nn, 7, 4), black);
}

TEST(DrawingAlgosResize, OmniScaleSmoothsSlopesAndKeepsStraightEdges) {
  const QImage stairs = draw({"KWW", "KKW", "KKK"});
  const QImage out = DrawingAlgos::resize_image(stairs, 12, 12, Interp::OMNISCALE);
  // Straight pixel edges stay exact at an integer factor.
  EXPECT_EQ(at(out, 1, 1), at(stairs, 0, 0));
  EXPECT_EQ(at(out, 10, 1), at(stairs, 2, 0));
  // On the slope the pixel that the cut line crosses is a mix, opaque.
  const uint8_t* mixed = out.constScanLine(4) + 4 * 6;  // (1.625, 1.125), on the cut line
  EXPECT_EQ(mixed[3], 255);
  EXPECT_GT(mixed[0], 0);
  EXPECT_LT(mixed[0], 255);
  // A reduction averages what it covers.
  const QImage checker = draw({"KW", "WK"});
  const QImage one = DrawingAlgos::resize_image(checker, 1, 1, Interp::OMNISCALE);
  EXPECT_NEAR(one.constScanLine(0)[0], 128, 1);
}

// Semi-transparent pixels next to transparent ones never turn darker, whichever filter mixes them.
TEST(DrawingAlgosResize, NoFilterDarkensSemiTransparentPixels) {
  // One red, opaque and half transparent: any darkening shows in the red channel.
  const QImage src = draw({"....", ".ss.", ".sr.", "...."});
  for (int interp = 0; interp <= Interp::OMNISCALE; ++interp) {
    for (QSize size : {QSize(11, 7), QSize(2, 2), QSize(12, 12)}) {
      const QImage out = DrawingAlgos::resize_image(src, size.width(), size.height(), interp);
      ASSERT_EQ(out.size(), size) << interp;
      for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
          const uint8_t* p = out.constScanLine(y) + 4 * x;
          if (p[3] == 0) continue;
          ASSERT_GE(p[0], 253) << "interpolation " << interp << " at " << x << "," << y;
          ASSERT_LE(p[1], 2) << "interpolation " << interp << " at " << x << "," << y;
        }
      }
    }
  }
}
