/*
 * Checks the rotation algorithms, called directly, through their common entry point by id, or
 * through the viewport variant, which also takes scaling matrices. Quarter and half turns have
 * exact answers, so they are compared pixel by pixel with a permutation of the source; other
 * angles are checked against an equivalent chain of steps or against properties such as unchanged
 * red. The images are transformed in place, so each test works on a copy of its source. The
 * remaining tests cover what happens to the parameters, bounds, scale removal and degenerate
 * input.
 */
#include <gtest/gtest.h>

#include <QVector2D>
#include <limits>
#include <numbers>

#include "PixelArtFixture.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"

using pixel_art::at;
using pixel_art::draw;
using pixel_art::same_pixels;
using Rot = DrawingAlgos::RotationAlgorithm;

namespace {

constexpr double PI = std::numbers::pi;

// Works on a copy, since the transform changes its image in place, and discards the parameter map,
// which some ids rewrite. The pivot is in pixels.
QImage rotated(const QImage& src, int algorithm, double angle, QPointF pivot) {
  QImage img = src;
  QVariantMap params{{"transformation_matrix", QVariant::fromValue(QTransform().rotateRadians(angle))},
                     {"pivot", QVector2D(pivot)}};
  DrawingAlgos::transform_image_with_algorithm(img, params, algorithm);
  return img;
}

// Mirroring both axes moves pixels without any sampling, so it gives an exact half turn to compare
// with.
QImage turned_180(const QImage& src) { return src.mirrored(true, true); }

// The outline touches all four sides, so cutting to the visible pixels keeps 6 x 6. The single Y,
// G and B pixels make a wrong direction of turning visible.
const QImage& sprite() {
  static const QImage s = draw({"..KK..", ".KRRK.", "KRYRRK", "KRRRGK", ".KRRK.", "..KB.."});
  return s;
}

}  // namespace

TEST(DrawingAlgosRotate, ProcessorSpecialAnglesIgnoreThePivot) {
  for (int algorithm : {Rot::NN, Rot::ROTXEL, Rot::URD}) {
    // Angles within 0.000004 of zero or of a full turn must count as no rotation at all, in either
    // direction.
    for (double angle : {0.0, 0.000004, 2 * PI, 2 * PI - 0.000004, -2 * PI}) {
      EXPECT_TRUE(same_pixels(rotated(sprite(), algorithm, angle, {1, 4}), sprite()))
          << algorithm << " " << angle;
    }
    // The result is the same half turn about the centre for each pivot. An ordinary half turn
    // about (0, 0) would carry the sprite out of the image.
    for (QPointF pivot : {QPointF(3, 3), QPointF(0, 0), QPointF(5, 1)}) {
      EXPECT_TRUE(same_pixels(rotated(sprite(), algorithm, PI, pivot), turned_180(sprite()))) << algorithm;
      EXPECT_TRUE(same_pixels(rotated(sprite(), algorithm, -PI, pivot), turned_180(sprite()))) << algorithm;
    }
  }
}

TEST(DrawingAlgosRotate, QuarterTurnsOfTheScale3xRotationsAreNearestNeighbour) {
  for (double angle : {PI / 2, 3 * PI / 2}) {
    QImage nn = sprite();
    // The pivot (3, 2) is not the centre, so part of the sprite is cut off, and both functions
    // must cut it exactly as nn_rotate does.
    DrawingAlgos::nn_rotate(nn, angle, {3, 2});
    for (auto fn : {&DrawingAlgos::rotxel, &DrawingAlgos::fake_rotsprite}) {
      QImage img = sprite();
      fn(img, angle, {3, 2});
      EXPECT_TRUE(same_pixels(img, nn)) << angle;
    }
  }
  // nn_rotate's quarter turn about the centre is an exact permutation despite cos(pi / 2) not
  // being 0.
  QImage nn = sprite();
  DrawingAlgos::nn_rotate(nn, PI / 2, {3, 3});
  // The result at (0, 0) comes from (5, 0), the top-right corner of the source, and the result at
  // (5, 0) from (5, 5).
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(nn, x, y), at(sprite(), 5 - y, x)) << x << "," << y;
}

// Every id turns pixel centres about the pivot, so a quarter turn about the default pivot (the
// centre) maps a square onto itself, odd sides and even alike.
TEST(DrawingAlgosRotate, QuarterTurnsAboutTheDefaultPivotAreExactForEveryId) {
  const QImage even = sprite();
  // Seven by seven, with different colours in the two bottom corners, so a shift by one pixel or a
  // swapped corner shows.
  const QImage odd = draw({"..KKK..", ".KRYRK.", "KRRRRGK", "KRRDRRK", ".KRRRK.", "..KBK..", "B.....G"});
  for (const QImage& src : {even, odd}) {
    const int n = src.width();
    for (double angle : {PI / 2, 3 * PI / 2}) {
      for (int algorithm = Rot::ROTXEL_SMEAR; algorithm <= Rot::URD; ++algorithm) {
        QImage img = src;
        // There is no "pivot" entry, which is what selects the default.
        QVariantMap params{{"transformation_matrix", QVariant::fromValue(QTransform().rotateRadians(angle))}};
        DrawingAlgos::transform_image_with_algorithm(img, params, algorithm);
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) {
            // The turn by 3 * pi / 2 is the inverse of the one by pi / 2. With n = 7, the result
            // at (0, 0) is source (6, 0) for the first angle and (0, 6) for the second.
            const uint32_t want = angle < PI ? at(src, n - 1 - y, x) : at(src, y, n - 1 - x);
            ASSERT_EQ(at(img, x, y), want)
                << "id " << algorithm << " size " << n << " angle " << angle << " at " << x << "," << y;
          }
      }
    }
  }
}

// A pivot that is not finite (a dialog's "not computed yet") falls back to the centre instead of
// sampling at NaN coordinates.
TEST(DrawingAlgosRotate, ANonFinitePivotTurnsAboutTheCentre) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int algorithm = Rot::ROTXEL_SMEAR; algorithm <= Rot::URD; ++algorithm) {
    // (3, 3) is the centre of the 6 x 6 sprite, so this is the result the fallback must match.
    const QImage about_centre = rotated(sprite(), algorithm, PI / 2, QPointF(3, 3));
    QImage img = sprite();
    QVariantMap params{{"transformation_matrix", QVariant::fromValue(QTransform().rotateRadians(PI / 2))},
                       {"pivot", QPointF(inf, inf)}};
    DrawingAlgos::transform_image_with_algorithm(img, params, algorithm);
    EXPECT_TRUE(same_pixels(img, about_centre)) << "id " << algorithm;
  }
}

// Upscale, rotate and downscale is computed without the enlarged images; it must give exactly what
// the three steps give.
TEST(DrawingAlgosRotate, UpscaleRotateDownscaleMatchesItsSteps) {
  // Seven wide and six high, so the two axes differ in parity and a mix-up of width and height
  // shows.
  const QImage odd = draw({"..KKK..", ".KRYRK.", "KRRRRGK", "KRRDRRK", ".KRRRK.", "..KBK.."});
  for (const QImage& src : {sprite(), odd}) {
    for (double angle : {0.3, PI / 6, 2.0, -0.7, 4.1}) {
      for (QPointF pivot : {QPointF(3, 3), QPointF(1.5, 4.25)}) {
        QImage big = DrawingAlgos::scale_3x(src);
        // The pivot is in pixels of the image being turned, so it grows with it: (1.5, 4.25)
        // becomes (4.5, 12.75).
        DrawingAlgos::nn_rotate(big, angle, pivot * 3);
        const QImage expect =
            ImageOps::resize(big, src.width(), src.height(), ImageOps::Interpolation::NEAREST);
        QImage img = src;
        DrawingAlgos::fake_rotsprite(img, angle, pivot);
        EXPECT_TRUE(same_pixels(img, expect)) << angle << " " << pivot.x() << " " << src.width();
      }
    }
  }
}

// At a tiny angle Rotxel keeps every pixel, whatever the parity of the width: the first candidate
// is the turned pixel centre, the centre sub-pixel of its own block.
TEST(DrawingAlgosRotate, RotxelKeepsThePixelsAtATinyAngleForEveryWidth) {
  // The two black pixels touch only at a corner, a pattern whose sub-pixels scale_3x changes.
  // Taking any but the centre sub-pixel first could therefore alter the picture.
  const QStringList cases[] = {
      {"WWWWW", "WWKWW", "WKWWW", "WWWWW", "WWWWW"},
      {"WWWW", "WWKW", "WKWW", "WWWW", "WWWW"},
      {"WWWW", "WWKW", "WKWW", "WWWW"},
  };
  for (const auto& rows : cases) {
    const QImage src = draw(rows);
    QImage img = src;
    // Dividing by 2.0 keeps the half: a width of 5 has its centre at 2.5.
    DrawingAlgos::rotxel(img, 0.001, {src.width() / 2.0, src.height() / 2.0});
    EXPECT_TRUE(same_pixels(img, src)) << src.width() << "x" << src.height();
  }
}

TEST(DrawingAlgosRotate, EveryAlgorithmKeepsAOnePixelLineThinAtAQuarterTurn) {
  const QImage line = draw({".........", ".........", ".........", ".........", ".KRGBYOK.", ".........",
                            ".........", ".........", "........."});
  for (int algorithm = Rot::ROTXEL_SMEAR; algorithm <= Rot::URD; ++algorithm) {
    const QImage out = rotated(line, algorithm, PI / 2, {4, 4});
    ASSERT_EQ(out.size(), line.size()) << algorithm;
    // The first visible pixel sets the column, and the others must share it. The test leaves open
    // which column that is, because the pivot (4, 4) is not the centre (4.5, 4.5).
    int column = -1, count = 0;
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        if (out.constScanLine(y)[4 * x + 3] == 0) continue;
        ++count;
        if (column < 0) column = x;
        EXPECT_EQ(x, column) << "algorithm " << algorithm << " row " << y;
        EXPECT_EQ(out.constScanLine(y)[4 * x + 3], 255) << "algorithm " << algorithm;
      }
    }
    // The line has seven pixels, and each must survive the turn exactly once.
    EXPECT_EQ(count, 7) << "algorithm " << algorithm;
  }
}

TEST(DrawingAlgosRotate, ShaderIdsRewriteTheirParameters) {
  QImage img = sprite();
  QTransform m;
  // The matrix gets a scale and a shift besides the rotation; after the call only the rotation may
  // be left in it.
  m.rotateRadians(PI / 6);
  m.scale(2, 3);
  m.translate(5, 7);
  QVariantMap params{
      {"transformation_matrix", QVariant::fromValue(m)}, {"pivot", QVector2D(3, 1.5)}, {"tint", 4}};
  DrawingAlgos::transform_image_with_algorithm(img, params, Rot::CLEANEDGE);
  const QTransform t = params["transformation_matrix"].value<QTransform>();
  EXPECT_NEAR(t.m11(), std::cos(PI / 6), 1e-9);
  EXPECT_NEAR(t.m12(), std::sin(PI / 6), 1e-9);
  EXPECT_NEAR(t.m21(), -std::sin(PI / 6), 1e-9);
  EXPECT_NEAR(t.m22(), std::cos(PI / 6), 1e-9);
  EXPECT_EQ(t.dx(), 0);
  EXPECT_EQ(t.dy(), 0);
  // The pivot comes back as a fraction of the image size: 3 / 6 = 0.5 and 1.5 / 6 = 0.25. The
  // unrelated "tint" entry must pass through unchanged.
  EXPECT_EQ(params["pivot"].value<QVector2D>(), QVector2D(0.5f, 0.25f));
  EXPECT_EQ(params["tint"].toInt(), 4);
  // The default pivot is the image's centre; used_rect's size is the result's size.
  QVariantMap defaults;
  QImage odd = draw({"KRG", "BYO", "KRG"});
  // The empty map is filled in by the call, with the pivot again as a fraction although the result
  // has another size than the source.
  DrawingAlgos::transform_image_with_algorithm(odd, defaults, Rot::NNS, QRect(0, 0, 6, 4));
  EXPECT_EQ(odd.size(), QSize(6, 4));
  EXPECT_EQ(defaults["pivot"].value<QVector2D>(), QVector2D(0.5f, 0.5f));
}

TEST(DrawingAlgosRotate, BoundsAndScaleRemoval) {
  const QRectF r = DrawingAlgos::get_transformed_bounds(QSizeF(10, 4), QTransform().rotateRadians(PI / 2));
  // The corner (10, 4) goes to (-4, 10), so the box reaches from -4 to 0 across and from 0 to 10
  // down.
  EXPECT_NEAR(r.x(), -4, 1e-9);
  EXPECT_NEAR(r.y(), 0, 1e-9);
  EXPECT_NEAR(r.width(), 4, 1e-9);
  EXPECT_NEAR(r.height(), 10, 1e-9);
  const QTransform skew(2, 0, 3, 4, 9, 9);
  const QTransform t = DrawingAlgos::transform_remove_scale(skew);
  // Each axis is divided by its own length: (2, 0) by 2 and (3, 4) by 5, giving (0.6, 0.8). The
  // shift is dropped, but the axes stay skewed.
  EXPECT_EQ(t, QTransform(1, 0, 0.6, 0.8, 0, 0));
}

TEST(DrawingAlgosRotate, ViewportTransformEdgeCases) {
  // Flattened to zero width: unchanged.
  QImage flat = sprite();
  DrawingAlgos::transform_image_with_viewport(flat, QTransform::fromScale(0, 1), {3, 3}, 0);
  EXPECT_TRUE(same_pixels(flat, sprite()));
  // One pixel wide renders two wide; the second column stays transparent.
  QImage thin = draw({"KKKK", "KKKK", "KKKK", "KKKK"});
  DrawingAlgos::transform_image_with_viewport(thin, QTransform::fromScale(0.25, 1), {0, 0}, 0,
                                              QRect(0, 0, 2, 4));
  ASSERT_EQ(thin.size(), QSize(2, 4));
  // Bytes 3 and 7 are the alpha of the first and second pixel in the row.
  EXPECT_EQ(thin.constScanLine(1)[3], 255);
  EXPECT_EQ(thin.constScanLine(1)[7], 0);
  // Nothing visible: an empty image.
  QImage clear = draw({"...", "..."});
  DrawingAlgos::transform_image_with_viewport(clear, QTransform().rotateRadians(0.3), {1, 1}, 1);
  EXPECT_EQ(clear.size(), QSize(0, 0));
  // A quarter turn cut to the visible pixels is the exact turned sprite, for each program.
  for (int algorithm : {0, 1, 2, 3}) {
    QImage img = sprite();
    DrawingAlgos::transform_image_with_viewport(img, QTransform().rotateRadians(PI / 2), {3, 3}, algorithm);
    // Qt's own turn by 90 degrees is the reference.
    const QImage expect = sprite().transformed(QTransform().rotate(90));
    EXPECT_TRUE(same_pixels(img, expect)) << algorithm << " " << img.width() << "x" << img.height() << " "
                                          << expect.width() << " " << expect.format();
  }
}

TEST(DrawingAlgosRotate, RotationsNeverDarkenSemiTransparentPixels) {
  const QImage src = draw({"......", ".ssss.", ".srrs.", ".srrs.", ".ssss.", "......"});
  for (int algorithm = Rot::ROTXEL_SMEAR; algorithm <= Rot::URD; ++algorithm) {
    const QImage out = rotated(src, algorithm, 0.5, {3, 3});
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) {
        const uint8_t* p = out.constScanLine(y) + 4 * x;
        // The colour of a fully transparent pixel cannot be seen, so it is not checked.
        if (p[3] == 0) continue;
        ASSERT_GE(p[0], 253) << "algorithm " << algorithm;
        ASSERT_LE(p[1], 2) << "algorithm " << algorithm;
      }
  }
  for (int algorithm : {0, 1, 2, 3}) {
    QImage img = src;
    // Turning and scaling by uneven factors makes samples fall between pixels, where opaque, half
    // transparent and empty ones meet.
    DrawingAlgos::transform_image_with_viewport(img, QTransform().rotateRadians(0.5).scale(1.7, 1.3), {3, 3},
                                                algorithm);
    // An empty result would skip the loops below and pass without a single check.
    ASSERT_FALSE(img.isNull());
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const uint8_t* p = img.constScanLine(y) + 4 * x;
        if (p[3] != 0) {
          ASSERT_GE(p[0], 253) << "viewport algorithm " << algorithm;
        }
      }
  }
}
