/*
 * Samples gradients at chosen offsets and compares the colours within a tolerance, across stop
 * orders, interpolation modes and colour spaces. Edits must raise the revision, and a
 * GradientTexture sharing the gradient must show an edit the next time its image is fetched.
 */
#include <gtest/gtest.h>

#include "Platform/Gradient.h"
#include "Platform/GradientTexture.h"

namespace {

// The default tolerance suits plain sRGB mixing; tests that convert to another colour space and
// back pass a wider one.
void expect_color(const Color& c, float r, float g, float b, float a, float tol = 1e-4f) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
  EXPECT_NEAR(c.a, a, tol);
}

TEST(GradientTest, DefaultIsBlackToWhiteLinearSrgb) {
  Gradient g;
  ASSERT_EQ(g.get_point_count(), 2);
  EXPECT_EQ(g.get_interpolation_mode(), Gradient::GRADIENT_INTERPOLATE_LINEAR);
  EXPECT_EQ(g.get_interpolation_color_space(), Gradient::GRADIENT_COLOR_SPACE_SRGB);
  expect_color(g.sample(0.25), 0.25f, 0.25f, 0.25f, 1.0f);
  expect_color(g.sample(-3.0), 0, 0, 0, 1);
  expect_color(g.sample(7.0), 1, 1, 1, 1);
}

TEST(GradientTest, SamplesInOffsetOrderWhateverTheStoredOrder) {
  Gradient g;
  g.clear();
  g.add_point(1.0, Color(0, 0, 1));
  g.add_point(0.0, Color(1, 0, 0));
  g.add_point(0.5, Color(0, 1, 0));
  // 0.25 lies halfway between red at 0.0 and green at 0.5, though these are stored second and
  // third.
  expect_color(g.sample(0.25), 0.5f, 0.5f, 0, 1);
  expect_color(g.sample(0.75), 0, 0.5f, 0.5f, 1);
  EXPECT_EQ(g.sorted_indices(), (QList<int>{1, 2, 0}));
}

TEST(GradientTest, ConstantGivesTheStopOnTheLeft) {
  Gradient g;
  g.set_points({0.0, 0.5}, {Color(1, 0, 0), Color(0, 1, 0)});
  g.set_interpolation_mode(Gradient::GRADIENT_INTERPOLATE_CONSTANT);
  expect_color(g.sample(0.49), 1, 0, 0, 1);
  // A stop takes effect at its own offset, so 0.5 already gives green.
  expect_color(g.sample(0.5), 0, 1, 0, 1);
  expect_color(g.sample(0.99), 0, 1, 0, 1);
}

TEST(GradientTest, ColourSpacesKeepTheEndsAndDifferInTheMiddle) {
  Gradient g;
  g.set_points({0.0, 1.0}, {Color(1, 0, 0), Color(0, 0, 1)});
  const Color srgb = g.sample(0.5);
  g.set_interpolation_color_space(Gradient::GRADIENT_COLOR_SPACE_LINEAR_SRGB);
  // Linear 0.5 encodes as 1.055 * 0.5^(1/2.4) - 0.055, about 0.7354.
  const Color linear = g.sample(0.5);
  g.set_interpolation_color_space(Gradient::GRADIENT_COLOR_SPACE_OKLAB);
  const Color oklab = g.sample(0.5);
  expect_color(g.sample(0.0), 1, 0, 0, 1, 1e-3f);
  expect_color(g.sample(1.0), 0, 0, 1, 1, 1e-3f);
  expect_color(srgb, 0.5f, 0, 0.5f, 1);
  // Half of linear red is brighter than 0.5 once encoded back to sRGB.
  EXPECT_NEAR(linear.r, 0.7354f, 1e-3f);
  EXPECT_GT(oklab.r, 0.5f);
  EXPECT_GT(oklab.b, 0.5f);
}

TEST(GradientTest, CubicPassesThroughItsStops) {
  Gradient g;
  g.set_points({0.0, 0.3, 1.0}, {Color(0, 0, 0), Color(0.8f, 0.2f, 0.4f), Color(1, 1, 1)});
  g.set_interpolation_mode(Gradient::GRADIENT_INTERPOLATE_CUBIC);
  expect_color(g.sample(0.3), 0.8f, 0.2f, 0.4f, 1);
}

TEST(GradientTest, RevisionGrowsOnEveryEdit) {
  Gradient g;
  quint64 r = g.revision();
  g.set_color(0, Color(1, 0, 0));
  EXPECT_GT(g.revision(), r);
  r = g.revision();
  g.reverse();
  EXPECT_GT(g.revision(), r);
  // Index 0 now holds offset 1.0: after reverse() the stored points need not be in offset order.
  EXPECT_DOUBLE_EQ(g.get_offset(0), 1.0);
}

TEST(GradientTextureTest, FillsLeftToRightAndRedrawsAfterAnEdit) {
  auto g = std::make_shared<Gradient>();
  GradientTexture tex(g, 4, 3);
  QImage img = tex.get_image();
  ASSERT_EQ(img.format(), QImage::Format_RGBA8888);
  ASSERT_EQ(img.size(), QSize(4, 3));
  // Texel x samples at (x + 0.5) / 4: 0.125, 0.375, ...
  EXPECT_EQ(img.constScanLine(2)[0], Color::to_8bit(0.125f));
  // Byte 12 is the red of texel 3, sampled at 3.5 / 4 = 0.875; row 2 is the last, so the fill
  // reaches the bottom.
  EXPECT_EQ(img.constScanLine(2)[12], Color::to_8bit(0.875f));
  // The edit goes through the shared gradient and the texture is not told. Both stops now have red
  // 1, so texel 0 must read 255.
  g->set_color(0, Color(1, 0, 0));
  img = tex.get_image();
  EXPECT_EQ(img.constScanLine(0)[0], 255);
}

}  // namespace
