/*
 * Checks noise at three levels: the sampling functions of Noise, the synchronous
 * NoiseTexture::generate, and the live NoiseTexture object. The first two take plain settings
 * structs and must give repeatable results, so tests copy a struct, change a field and compare
 * outputs. The live object collects edits and announces its new image later through a signal, so
 * its test has to run the event loop before it looks at the result.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "Platform/Noise.h"
#include "Platform/NoiseTexture.h"

namespace {

TEST(NoiseTest, EveryKindIsDeterministicBoundedAndSeedDependent) {
  for (int type = 0; type <= Noise::TYPE_VALUE; ++type) {
    for (int fractal = 0; fractal <= Noise::FRACTAL_PING_PONG; ++fractal) {
      Noise::Settings s;
      s.noise_type = type;
      s.fractal_type = fractal;
      s.frequency = 0.1;
      // Warping is switched on for a single fractal kind, so each noise type runs both with and
      // without it and the loops need no third level.
      s.domain_warp_enabled = fractal == Noise::FRACTAL_RIDGED;
      Noise::Settings other = s;
      other.seed = 7;
      double spread = 0, diff = 0;
      // The limits start crossed, at opposite ends of the allowed range, so the first sample
      // replaces both of them.
      float lo = 1, hi = -1;
      for (int i = 0; i < 200; ++i) {
        const double x = i * 3.7, y = i * 1.3;
        const float a = Noise::sample_2d(s, x, y);
        const float b = Noise::sample_3d(s, x, y, 0.0);
        // Exact equality is intended here, and it also catches NaN, which never equals itself.
        ASSERT_EQ(a, Noise::sample_2d(s, x, y));
        ASSERT_TRUE(a >= -1.0f && a <= 1.0f) << type << " " << fractal << " " << a;
        ASSERT_TRUE(b >= -1.0f && b <= 1.0f) << type << " " << fractal << " " << b;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        diff += std::abs(a - Noise::sample_2d(other, x, y));
      }
      spread = hi - lo;
      EXPECT_GT(spread, 0.1) << "flat noise, type " << type << " fractal " << fractal;
      // The differences are summed over 200 points, so the threshold of 1.0 asks for an average
      // change of just 0.005 per sample.
      EXPECT_GT(diff, 1.0) << "seed ignored, type " << type << " fractal " << fractal;
    }
  }
}

TEST(NoiseTest, OffsetShiftsTheField) {
  Noise::Settings s;
  s.frequency = 0.05;
  Noise::Settings shifted = s;
  shifted.offset = QVector3D(10, -4, 0);
  // The offset is in the same units as the coordinates and is added before the frequency scales
  // them. Added afterwards, 10 would act like a shift of 10 / 0.05 = 200.
  EXPECT_FLOAT_EQ(Noise::sample_2d(shifted, 0, 0), Noise::sample_2d(s, 10, -4));
}

TEST(NoiseTest, PropertiesByNameAndOutOfRangeKinds) {
  Noise n;
  QSignalSpy spy(&n, &Noise::changed);
  EXPECT_TRUE(n.setProperty("seed", 42));
  EXPECT_TRUE(n.setProperty("offset", QVector3D(1, 2, 3)));
  EXPECT_EQ(n.settings().seed, 42);
  EXPECT_EQ(n.property("offset").value<QVector3D>(), QVector3D(1, 2, 3));
  EXPECT_EQ(spy.count(), 2);
  // Setting the value already held must not emit changed, so the count stays at 2.
  n.set_seed(42);
  EXPECT_EQ(spy.count(), 2);
  // Values beyond the range are clamped, not rejected: 99 becomes the last kind and 1000 the
  // octave limit.
  n.set_noise_type(99);
  n.set_fractal_octaves(1000);
  EXPECT_EQ(n.noise_type(), Noise::TYPE_VALUE);
  EXPECT_EQ(n.fractal_octaves(), Noise::kMaxOctaves);
}

NoiseTexture::Params small_params() {
  NoiseTexture::Params p;
  p.width = 32;
  p.height = 16;
  p.has_noise = true;
  p.noise.frequency = 0.1;
  return p;
}

TEST(NoiseTextureTest, NormalisedGreyCoversTheWholeRangeAndInvertFlipsIt) {
  NoiseTexture::Params p = small_params();
  const QImage img = NoiseTexture::generate(p);
  ASSERT_EQ(img.size(), QSize(32, 16));
  ASSERT_EQ(img.format(), QImage::Format_RGBA8888);
  int lo = 255, hi = 0;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      lo = std::min<int>(lo, row[x * 4]);
      hi = std::max<int>(hi, row[x * 4]);
      ASSERT_EQ(row[x * 4], row[x * 4 + 1]);
      ASSERT_EQ(row[x * 4 + 3], 255);
    }
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  p.invert = true;
  const QImage inv = NoiseTexture::generate(p);
  // Pixel 5 starts at byte 20, with four bytes per pixel. Inversion comes after the stretch to
  // 0..255, so a grey of 200 turns into 55.
  EXPECT_EQ(inv.constScanLine(3)[5 * 4], 255 - img.constScanLine(3)[5 * 4]);
}

TEST(NoiseTextureTest, SeamlessEdgesMeetAndRampColours) {
  NoiseTexture::Params p = small_params();
  p.width = p.height = 64;
  p.seamless = true;
  p.normalize = false;
  p.noise.frequency = 0.05;
  p.noise.fractal_type = Noise::FRACTAL_NONE;
  auto seam_and_interior = [](const QImage& img) {
    double seam = 0, interior = 0;
    for (int y = 0; y < img.height(); ++y) {
      const uchar* row = img.constScanLine(y);
      seam += std::abs(int(row[(img.width() - 1) * 4]) - int(row[0]));
      // Stopping one pixel early keeps x * 4 + 4 inside the row. A row of 64 pixels therefore has
      // 63 steps, which is why the average divides by width - 1.
      for (int x = 0; x + 1 < img.width(); ++x) interior += std::abs(int(row[x * 4 + 4]) - int(row[x * 4]));
    }
    return std::pair(seam / img.height(), interior / (img.height() * (img.width() - 1.0)));
  };
  // Across the seam (last column to first) the step is like any step inside; without seamless it is not.
  const auto [seam, interior] = seam_and_interior(NoiseTexture::generate(p));
  EXPECT_LT(seam, 2.0 * interior + 1.0);
  p.seamless = false;
  const auto [plain_seam, plain_interior] = seam_and_interior(NoiseTexture::generate(p));
  EXPECT_GT(plain_seam, 4.0 * plain_interior);
  p.seamless = true;
  auto ramp = std::make_shared<Gradient>();
  // Both ends of the ramp are the same red, so the noise value under the tested pixel does not
  // matter.
  ramp->set_points({0.0, 1.0}, {Color(1, 0, 0), Color(1, 0, 0)});
  p.color_ramp = ramp;
  const QImage red = NoiseTexture::generate(p);
  EXPECT_EQ(red.constScanLine(10)[10 * 4], 255);
  EXPECT_EQ(red.constScanLine(10)[10 * 4 + 1], 0);
}

TEST(NoiseTextureTest, WithoutANoiseGeneratorTheImageIsFlat) {
  NoiseTexture::Params p;
  p.width = 4;
  p.height = 4;
  p.normalize = false;
  const QImage img = NoiseTexture::generate(p);
  // With no generator the noise value counts as 0, the middle of -1..1, which lands at 127.5 and
  // is stored as 128.
  EXPECT_EQ(img.constScanLine(0)[0], 128);
}

TEST(NoiseTextureTest, ChangesRegenerateAsynchronouslyAndGather) {
  NoiseTexture tex;
  tex.set_width(16);
  tex.set_height(16);
  QSignalSpy spy(&tex, &NoiseTexture::changed);
  tex.set_noise(new Noise);
  tex.noise()->set_seed(3);
  tex.setProperty("invert", true);
  EXPECT_TRUE(tex.is_updating());
  EXPECT_EQ(spy.count(), 0);
  ASSERT_TRUE(spy.wait(5000));
  // The first signal has already arrived; this extra wait gives a second one time to show up, so a
  // count of 1 proves that the three edits were merged.
  QTest::qWait(50);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(tex.get_image().size(), QSize(16, 16));
  EXPECT_FALSE(tex.color_ramp_variant().isValid());
  // Comparing with a direct generate call shows that the image includes the last edit, not just
  // the first.
  EXPECT_EQ(tex.get_image(), NoiseTexture::generate(tex.params()));
}

}  // namespace
