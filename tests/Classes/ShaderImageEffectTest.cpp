/*
 * Checks ShaderImageEffect by rendering small images through real shaders and comparing the
 * resulting bytes. generate_image() replaces the image it is given, so tests keep a source copy or
 * build the expected image beforehand. The tests cover formulas, masks, render sizes, blending,
 * the cached instance, uniform types and failures, and then images that are re-indexed to a
 * palette after the render. Rendering tests use a fixture that requires OpenGL, while the failure
 * tests are plain tests that can also run without it.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QGenericMatrix>
#include <QSignalSpy>
#include <QVector2D>
#include <QVector3D>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/Color.h"
#include "Platform/GpuContext.h"
#include "TestSupport/GlTestHelper.h"

namespace {

using Rgba = std::array<int, 4>;

// Fills the image row by row and starts the list again when it runs out, so a single entry gives a
// uniform image. The list must not be empty, because its size is the divisor. In a 3 x 2 image,
// pixel (1, 1) takes entry 1 * 3 + 1 = 4.
QImage make_image(int w, int h, const std::vector<Rgba>& pixels) {
  QImage img(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const Rgba& p = pixels[size_t(y * w + x) % pixels.size()];
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = uchar(p[c]);
    }
  }
  return img;
}

// Reads four bytes per pixel in R, G, B, A order, so the image must be RGBA8888 and the position
// must lie inside it; nothing here checks either.
Rgba pixel_at(const QImage& img, int x, int y) {
  const uchar* p = img.constScanLine(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Pixel-by-pixel comparison within `tolerance` per channel (GPU rounding may differ by one).
::testing::AssertionResult images_near(const QImage& actual, const QImage& expected, int tolerance = 1) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                         << " instead of " << expected.width() << "x" << expected.height();
  }
  // The bytes are comparable only when both images have the same layout, so the format is settled
  // before any scan line is read.
  if (actual.format() != expected.format())
    return ::testing::AssertionFailure() << "format " << actual.format();
  // Every format other than Grayscale8 is taken to have four bytes per pixel.
  const int channels = actual.format() == QImage::Format_Grayscale8 ? 1 : 4;
  for (int y = 0; y < actual.height(); ++y) {
    const uchar* a = actual.constScanLine(y);
    const uchar* e = expected.constScanLine(y);
    // The loop stops at width times channels and not at the line's byte length, because QImage
    // pads scan lines to four bytes and the padding holds no pixels.
    for (int i = 0; i < actual.width() * channels; ++i) {
      if (std::abs(int(a[i]) - int(e[i])) > tolerance) {
        return ::testing::AssertionFailure()
               << "pixel (" << i / channels << ", " << y << ") channel " << i % channels << ": " << int(a[i])
               << " instead of " << int(e[i]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Computes on the CPU what the invert shader gives with its default parameters: three channels
// flipped and alpha kept. The conversion makes the four-byte steps below valid for other input
// formats.
QImage inverted_rgb(const QImage& img) {
  QImage out = img.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x) {
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = uchar(255 - row[x * 4 + c]);
    }
  }
  return out;
}

QString invert_shader() {
  return ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/Invert.shader"));
}
QString desaturate_shader() {
  return ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/Desaturate.shader"));
}
// Has no fragment function, so the render shows the sampled image itself. That leaves size,
// sampling and blending as the only things that can alter a pixel.
const QString kIdentity = QStringLiteral("shader_type canvas_item;\nrender_mode unshaded;\n");

// A 3 x 2 fixture with opaque, semi-transparent and fully transparent pixels.
QImage fixture() {
  return make_image(3, 2,
                    {{255, 0, 0, 255},
                     {10, 200, 30, 255},
                     {40, 80, 120, 128},
                     {0, 0, 0, 0},
                     {255, 255, 255, 255},
                     {90, 60, 30, 10}});
}

class ShaderImageEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { KAVLEN_REQUIRE_GL(); }
};

TEST_F(ShaderImageEffectTest, BuiltInShadersAreResources) {
  EXPECT_TRUE(invert_shader().contains(QStringLiteral("fragment")));
  EXPECT_TRUE(desaturate_shader().contains(QStringLiteral("fragment")));
}

TEST_F(ShaderImageEffectTest, InvertAndDesaturateMatchTheirFormulas) {
  const QImage source = fixture();
  struct Case {
    const char* name;
    QString shader;
    QVariantMap params;
    std::function<Rgba(Rgba)> expected;
  };
  // Weighted grey rounded to the nearest integer. For (10, 200, 30) the sum is 2.99 + 117.4 + 3.42
  // = 123.81, which gives 124.
  auto gray = [](Rgba p) { return int(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])); };
  // Parameters that a case leaves out keep the shader's own initial values: red, green and blue
  // are on, and alpha is off for the invert shader. The second case therefore names red, blue and
  // alpha but not green.
  const std::vector<Case> cases = {
      {"invert rgb",
       invert_shader(),
       {},
       [](Rgba p) {
         return Rgba{255 - p[0], 255 - p[1], 255 - p[2], p[3]};
       }},
      {"invert green and alpha",
       invert_shader(),
       {{"red", false}, {"blue", false}, {"alpha", true}},
       [](Rgba p) {
         return Rgba{p[0], 255 - p[1], p[2], 255 - p[3]};
       }},
      {"desaturate",
       desaturate_shader(),
       {},
       [&](Rgba p) {
         return Rgba{gray(p), gray(p), gray(p), p[3]};
       }},
      {"desaturate red only",
       desaturate_shader(),
       {{"green", false}, {"blue", false}},
       [&](Rgba p) {
         return Rgba{gray(p), p[1], p[2], p[3]};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the untouched source, since generate_image() overwrites `img`. QImage
    // shares its data until one side is written, so the assignment leaves `source` as it was.
    QImage img = source;
    ShaderImageEffect effect;
    ASSERT_TRUE(effect.generate_image(img, c.shader, c.params, img.size()))
        << effect.last_error().toStdString();
    QImage expected = source;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const Rgba e = c.expected(pixel_at(source, x, y));
        uchar* p = expected.scanLine(y) + x * 4;
        for (int k = 0; k < 4; ++k) p[k] = uchar(e[k]);
      }
    }
    // The shader works in floats and the formula in integers, so the default tolerance of one
    // level applies.
    EXPECT_TRUE(images_near(img, expected));
  }
}

TEST_F(ShaderImageEffectTest, SelectionMaskLimitsTheEffect) {
  QImage img = make_image(2, 2, {{10, 20, 30, 255}});
  QImage mask(2, 2, QImage::Format_Grayscale8);
  mask.fill(0);
  // Only the top left pixel is selected. It turns from 10, 20, 30 into 245, 235, 225, while its
  // right and lower neighbours must keep their values.
  mask.scanLine(0)[0] = 255;
  ShaderImageEffect effect;
  ASSERT_TRUE(effect.generate_image(img, invert_shader(), {{"selection", mask}}, img.size()));
  EXPECT_EQ(pixel_at(img, 0, 0), (Rgba{245, 235, 225, 255}));
  EXPECT_EQ(pixel_at(img, 1, 0), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(pixel_at(img, 0, 1), (Rgba{10, 20, 30, 255}));
}

TEST_F(ShaderImageEffectTest, OnePixelSidesArePaddedAndCroppedBack) {
  struct Case {
    QSize image;
    QSize render;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}},
      {{1, 3}, {1, 3}},
      {{3, 1}, {3, 1}},
      // A render side of 1 on a wider image keeps the image's first column (row) only.
      {{4, 3}, {1, 3}},
      {{3, 4}, {3, 1}},
      {{5, 5}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height() << " at "
                                    << c.render.width() << "x" << c.render.height());
    QImage img = make_image(c.image.width(), c.image.height(),
                            {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}, {50, 60, 70, 255}});
    // Built before the effect runs, because `img` is replaced by the result. For the 4 x 3 image
    // at 1 x 3, the four colours repeat once per row, so the first column is (200, 10, 10)
    // throughout and the expected result is (55, 245, 245).
    const QImage expected = inverted_rgb(img.copy(0, 0, c.render.width(), c.render.height()));
    ShaderImageEffect effect;
    ASSERT_TRUE(effect.generate_image(img, invert_shader(), {}, c.render));
    EXPECT_TRUE(images_near(img, expected));
  }
}

TEST_F(ShaderImageEffectTest, OtherRenderSizeStretchesWithNearestSampling) {
  const QImage small =
      make_image(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}});
  QImage up = small;
  ShaderImageEffect effect;
  ASSERT_TRUE(effect.generate_image(up, kIdentity, {}, QSize(4, 4)));
  // The tolerance is 0 because nearest sampling copies source pixels and mixes none; a blended
  // edge would show up at once.
  EXPECT_TRUE(images_near(up, small.scaled(4, 4, Qt::IgnoreAspectRatio, Qt::FastTransformation), 0));

  // 6 wide to 2: the centres of the two target pixels fall on source columns 1 and 4.
  QImage wide(6, 2, QImage::Format_RGBA8888);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x) {
      uchar* p = wide.scanLine(y) + x * 4;
      // Red encodes the column and green the row, so a pixel of the result tells which source
      // pixel it was sampled from.
      p[0] = uchar(x * 40), p[1] = uchar(y * 100), p[2] = 7, p[3] = 255;
    }
  }
  QImage down = wide;
  ASSERT_TRUE(effect.generate_image(down, kIdentity, {}, QSize(2, 2)));
  ASSERT_EQ(down.size(), QSize(2, 2));
  EXPECT_EQ(pixel_at(down, 0, 0), pixel_at(wide, 1, 0));
  // Each target column covers three source columns. The centre of target column 1 lies at 1.5 * 3
  // = 4.5, inside source column 4.
  EXPECT_EQ(pixel_at(down, 1, 0), pixel_at(wide, 4, 0));
  EXPECT_EQ(pixel_at(down, 1, 1), pixel_at(wide, 4, 1));
}

TEST_F(ShaderImageEffectTest, UnshadedKeepsStraightAlphaAndMixBlendsOverTransparency) {
  // The copy of an unshaded shader blends with premultiplied alpha, so its colours come back as
  // written; a shader with the default blending is mixed over the transparent target.
  const QImage source = make_image(2, 2, {{200, 100, 50, 128}});
  QImage straight = source;
  QImage mixed = source;
  ShaderImageEffect effect;
  ASSERT_TRUE(effect.generate_image(straight, kIdentity, {}, source.size()));
  ASSERT_TRUE(effect.generate_image(mixed, QStringLiteral("shader_type canvas_item;\n"), {}, source.size()));
  EXPECT_TRUE(images_near(straight, source));
  // Mixing over a transparent target scales the colour by its alpha: 200 * 128 / 255 is about 100,
  // 100 gives 50 and 50 gives 25. The alpha itself stays 128.
  EXPECT_TRUE(images_near(mixed, make_image(2, 2, {{100, 50, 25, 128}})));
}

TEST_F(ShaderImageEffectTest, CachedInstanceKeepsItsShaderAndEarlierParameters) {
  ShaderImageEffect effect;
  QImage img = make_image(2, 2, {{10, 20, 30, 255}});
  // The last argument, false, keeps the rendering instance for the next call; leaving it out
  // releases the instance. The argument before it governs re-indexing.
  ASSERT_TRUE(effect.generate_image(img, invert_shader(), {{"red", false}}, img.size(), true, false));
  const quint64 rid = effect.cache_mat_rid();
  EXPECT_NE(rid, 0u);
  EXPECT_EQ(pixel_at(img, 0, 0), (Rgba{10, 235, 225, 255}));

  // The desaturate shader passed now is not used; red stays off from the first call.
  img = make_image(2, 2, {{10, 20, 30, 255}});
  ASSERT_TRUE(effect.generate_image(img, desaturate_shader(), {{"green", false}}, img.size(), true, false));
  EXPECT_EQ(effect.cache_mat_rid(), rid);
  // With red and green both off, only blue is inverted: 255 - 30 = 225. A lost red setting would
  // give 245 in the first channel, and the desaturate shader would give about 18.
  EXPECT_EQ(pixel_at(img, 0, 0), (Rgba{10, 20, 225, 255}));

  // A releasing call still renders with the cached instance, then lets it go.
  img = make_image(2, 2, {{10, 20, 30, 255}});
  ASSERT_TRUE(effect.generate_image(img, desaturate_shader(), {{"blue", false}}, img.size()));
  // Blue is now off as well, so with all three channels off the image comes back unchanged.
  EXPECT_EQ(pixel_at(img, 0, 0), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(effect.cache_mat_rid(), 0u);
  EXPECT_TRUE(effect.cache_shader().isEmpty());

  img = make_image(2, 2, {{10, 20, 30, 255}});
  // The released instance took its parameters with it. A new one starts from the shader's initial
  // values and inverts all three channels.
  ASSERT_TRUE(effect.generate_image(img, invert_shader(), {}, img.size()));
  EXPECT_EQ(pixel_at(img, 0, 0), (Rgba{245, 235, 225, 255}));
}

TEST_F(ShaderImageEffectTest, InstancesSharingAProgramDoNotShareValues) {
  // Both renderers use the one cached program; the second must not inherit the first's values.
  ShaderImageEffect keeper;
  ShaderImageEffect other;
  QImage a = make_image(2, 2, {{10, 20, 30, 255}});
  ASSERT_TRUE(
      keeper.generate_image(a, invert_shader(), {{"red", false}, {"green", false}}, a.size(), true, false));
  // `keeper` still holds its instance at this point, with red and green off. If those values
  // leaked through the shared program, `other` would return 10, 20, 225.
  QImage b = make_image(2, 2, {{10, 20, 30, 255}});
  ASSERT_TRUE(other.generate_image(b, invert_shader(), {}, b.size()));
  EXPECT_EQ(pixel_at(b, 0, 0), (Rgba{245, 235, 225, 255}));
  a = make_image(2, 2, {{10, 20, 30, 255}});
  // Passes no parameters, so the result shows that the values `keeper` set earlier have survived
  // the render made by `other` in between.
  ASSERT_TRUE(keeper.generate_image(a, invert_shader(), {}, a.size(), true, false));
  EXPECT_EQ(pixel_at(a, 0, 0), (Rgba{10, 20, 225, 255}));
}

TEST_F(ShaderImageEffectTest, CallersShaderTextIsUnchangedAndOnlyRenderModeIsRewritten) {
  // The word "unshaded" also appears in a comment and inside a uniform's name. A plain replacement
  // of the word would damage both, and renaming the uniform in one place would break the shader.
  const QString shader = QStringLiteral(
      "shader_type canvas_item;\n"
      "render_mode unshaded; // unshaded\n"
      "uniform float unshaded_mix = 1.0;\n"
      "void fragment() { COLOR.r = unshaded_mix; }\n");
  const QString before = shader;
  ShaderImageEffect effect;
  QImage img = make_image(2, 2, {{0, 0, 0, 255}});
  ASSERT_TRUE(effect.generate_image(img, shader, {}, img.size(), true, false))
      << effect.last_error().toStdString();
  EXPECT_EQ(shader, before);
  // The search text includes "render_mode" and the semicolon, so it matches once and the comment
  // and `unshaded_mix` stay as they are. The replacement works on a temporary copy, not on
  // `before`.
  EXPECT_EQ(effect.cache_shader(),
            QString(before).replace(QStringLiteral("render_mode unshaded;"),
                                    QStringLiteral("render_mode unshaded, blend_premul_alpha;")));
  // The uniform's initial value 1.0 is written to red only, so black becomes (255, 0, 0).
  EXPECT_EQ(pixel_at(img, 1, 1), (Rgba{255, 0, 0, 255}));
}

TEST_F(ShaderImageEffectTest, OneChannelImageGetsTheRenderInOneChannel) {
  QImage img(4, 2, QImage::Format_Grayscale8);
  const uchar values[] = {0, 60, 200, 255};
  for (int y = 0; y < 2; ++y) std::copy(values, values + 4, img.scanLine(y));
  ShaderImageEffect effect;
  ASSERT_TRUE(effect.generate_image(img, invert_shader(), {}, img.size()));
  ASSERT_EQ(img.format(), QImage::Format_Grayscale8);
  // A grey level such as 60 must come back as 195, still in one byte per pixel.
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(img.constScanLine(1)[x], 255 - values[x], 1);
}

TEST_F(ShaderImageEffectTest, ParametersOfEveryKindReachTheirUniforms) {
  QMatrix3x3 m;
  const float rows[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};  // row-major
  m = QMatrix3x3(rows);
  const QImage green = make_image(1, 1, {{10, 200, 30, 255}});
  // The two layers differ in colour, so the case that samples the array at layer 1 must return
  // blue; red would mean that it read layer 0.
  const QList<QImage> layers = {make_image(2, 2, {{255, 0, 0, 255}}), make_image(2, 2, {{0, 0, 255, 255}})};
  struct Case {
    const char* name;
    const char* declarations;
    const char* expression;
    QVariantMap params;
    Rgba expected;
  };
  // Expected bytes are the shader's floats times 255: 0.25 gives 64 and 0.5 gives 128. GLSL
  // indexes a matrix by column first, so for the row-major values above v[0][1] is column 0, row
  // 1, which is 0.4 or 102. In the same way v[1][0] is 0.2 or 51, and v[2][2] is 0.9 or 230. A
  // transposed upload would swap the first two.
  const std::vector<Case> cases = {
      {"float", "uniform float v;", "vec4(v, 0.0, 0.0, 1.0)", {{"v", 0.5}}, {128, 0, 0, 255}},
      {"initial value", "uniform float v = 0.25;", "vec4(v, 0.0, 0.0, 1.0)", {}, {64, 0, 0, 255}},
      {"bool",
       "uniform bool v;",
       "v ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0)",
       {{"v", true}},
       {255, 0, 0, 255}},
      {"int", "uniform int v;", "vec4(float(v) / 4.0, 0.0, 0.0, 1.0)", {{"v", qint64(2)}}, {128, 0, 0, 255}},
      {"vec2", "uniform vec2 v;", "vec4(v, 0.0, 1.0)", {{"v", QVector2D(0.25f, 0.75f)}}, {64, 191, 0, 255}},
      {"vec3", "uniform vec3 v;", "vec4(v, 1.0)", {{"v", QVector3D(1.0f, 0.5f, 0.0f)}}, {255, 128, 0, 255}},
      {"Color",
       "uniform vec4 v : source_color;",
       "v",
       {{"v", QVariant::fromValue(Color(0.2f, 0.4f, 0.6f, 1.0f))}},
       {51, 102, 153, 255}},
      {"QColor", "uniform vec4 v : source_color;", "v", {{"v", QColor(10, 20, 30)}}, {10, 20, 30, 255}},
      {"mat3",
       "uniform mat3 v;",
       "vec4(v[0][1], v[1][0], v[2][2], 1.0)",
       {{"v", QVariant::fromValue(m)}},
       {102, 51, 230, 255}},
      {"texture", "uniform sampler2D v;", "texture(v, vec2(0.5))", {{"v", green}}, {10, 200, 30, 255}},
      {"texture array",
       "uniform sampler2DArray v;",
       "texture(v, vec3(0.5, 0.5, 1.0))",
       {{"v", QVariant::fromValue(layers)}},
       {0, 0, 255, 255}},
      {"missing texture, black",
       "uniform sampler2D v : hint_default_black;",
       "texture(v, vec2(0.5))",
       {},
       {0, 0, 0, 255}},
      {"missing texture, white", "uniform sampler2D v;", "texture(v, vec2(0.5))", {}, {255, 255, 255, 255}},
      {"unknown name ignored", "uniform float v = 1.0;", "vec4(v)", {{"nothing", 3}}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The declaration and the expression are filled in by one arg() call, so neither text is
    // searched for place markers after it has been inserted.
    const QString shader = QStringLiteral(
                               "shader_type canvas_item;\nrender_mode unshaded;\n%1\n"
                               "void fragment() { COLOR = %2; }\n")
                               .arg(QString::fromUtf8(c.declarations), QString::fromUtf8(c.expression));
    // The starting colour differs from every expected one by more than the tolerance, so an image
    // left untouched cannot pass.
    QImage img = make_image(2, 2, {{1, 2, 3, 255}});
    ShaderImageEffect effect;
    ASSERT_TRUE(effect.generate_image(img, shader, c.params, img.size()))
        << effect.last_error().toStdString();
    EXPECT_TRUE(images_near(img, make_image(2, 2, {c.expected})));
  }
}

// Kept at namespace level because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList g_messages;
void _collect(QtMsgType, const QMessageLogContext&, const QString& message) { g_messages.append(message); }

// A plain test and not one of the fixture's, so the case without OpenGL still runs on a machine
// that has none.
TEST(ShaderImageEffectFailure, FailuresLeaveTheImageAndEmitDoneOnce) {
  GpuContext no_gl(false);
  struct Case {
    const char* name;
    QString shader;
    QSize size;
    bool without_gl;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {"compile error", QStringLiteral("shader_type canvas_item;\n\nvoid fragment() {\n  COLOR = nope;\n}\n"),
       QSize(3, 2), false, "line 4:"},
      {"outside the dialect", QStringLiteral("shader_type canvas_item;\nvoid vertex() {}\n"), QSize(3, 2),
       false, "line 2:"},
      {"empty render size", kIdentity, QSize(0, 2), false, "not valid"},
      {"huge render size", kIdentity, QSize(20000, 2), false, "not valid"},
      {"no OpenGL", kIdentity, QSize(3, 2), true, "no OpenGL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips just this case; the one that brings its own context without OpenGL goes on.
    if (!c.without_gl && !kavlen_test::gl_available()) continue;
    ShaderImageEffect effect(c.without_gl ? &no_gl : nullptr);
    QSignalSpy done(&effect, &ShaderImageEffect::done);
    QImage img = fixture();
    // copy() makes a deep copy, so the comparison below does not rest on pixel data shared with
    // `img`.
    const QImage before = img.copy();
    EXPECT_FALSE(effect.generate_image(img, c.shader, {}, c.size, true, false));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(img, before);
    EXPECT_TRUE(effect.last_error().contains(QString::fromUtf8(c.error_part)))
        << effect.last_error().toStdString();
    // The call asked to keep the instance, but a failed one leaves nothing in the cache.
    EXPECT_EQ(effect.cache_mat_rid(), 0u);
  }
}

TEST(ShaderImageEffectFailure, WithoutOpenGlOneMessageForManyCalls) {
  GpuContext no_gl(false);
  g_messages.clear();
  // The handler applies to the whole process. The checks up to its restoring are EXPECT ones,
  // which do not return early and so cannot leave it installed.
  QtMessageHandler previous = qInstallMessageHandler(_collect);
  for (int i = 0; i < 3; ++i) {
    // A new effect each time round, all on the same context. The single message therefore cannot
    // depend on state held in one effect object.
    ShaderImageEffect effect(&no_gl);
    QImage img = fixture();
    EXPECT_FALSE(effect.generate_image(img, invert_shader(), {}, img.size()));
    EXPECT_EQ(img, fixture());
  }
  qInstallMessageHandler(previous);
  EXPECT_EQ(g_messages.size(), 1) << g_messages.join(u'\n').toStdString();
}

TEST_F(ShaderImageEffectTest, DoneOnceOnSuccess) {
  ShaderImageEffect effect;
  QSignalSpy done(&effect, &ShaderImageEffect::done);
  // The counterpart to the failure cases: `done` is emitted once whichever way the call ends.
  QImage img = fixture();
  EXPECT_TRUE(effect.generate_image(img, invert_shader(), {}, img.size()));
  EXPECT_EQ(done.count(), 1);
}

// Stands for a project image until the document model's indexed image is wired: it snaps every
// opaque pixel to the nearer of two palette colours when re-indexed.
struct TwoColourIndexedImage {
  QImage image;
  int reindexed = 0;
  // There is no common base class with the real indexed image; the effect works with this type
  // through its `image` member and this method. The counter shows whether the method was called.
  void convert_rgb_to_indexed() {
    ++reindexed;
    for (int y = 0; y < image.height(); ++y) {
      uchar* p = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x, p += 4) {
        // Fully transparent pixels are left out, as they would otherwise be turned opaque below.
        if (p[3] == 0) continue;
        // The mean uses integer division, and 128 or more counts as white. After inversion (245,
        // 235, 225) has mean 235 and becomes 255, while (15, 25, 155) has mean 65 and becomes 0.
        const uchar v = (p[0] + p[1] + p[2]) / 3 < 128 ? 0 : 255;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    }
  }
};

TEST_F(ShaderImageEffectTest, ProjectImageIsReindexedOnlyWhenAsked) {
  ShaderImageEffect effect;
  TwoColourIndexedImage snapped{make_image(2, 1, {{10, 20, 30, 255}, {240, 230, 100, 255}})};
  ASSERT_TRUE(effect.generate_image(snapped, invert_shader(), {}, QSize(2, 1)));
  EXPECT_EQ(snapped.reindexed, 1);
  EXPECT_EQ(pixel_at(snapped.image, 0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(snapped.image, 1, 0), (Rgba{0, 0, 0, 255}));

  TwoColourIndexedImage raw{make_image(2, 1, {{10, 20, 30, 255}, {240, 230, 100, 255}})};
  // The false at the end turns re-indexing off, so the inverted values stay unsnapped.
  ASSERT_TRUE(effect.generate_image(raw, invert_shader(), {}, QSize(2, 1), false));
  EXPECT_EQ(raw.reindexed, 0);
  EXPECT_EQ(pixel_at(raw.image, 0, 0), (Rgba{245, 235, 225, 255}));

  TwoColourIndexedImage failed{make_image(2, 1, {{10, 20, 30, 255}})};
  // The shader is rejected, and an image that received no render must not be re-indexed either.
  EXPECT_FALSE(effect.generate_image(failed, QStringLiteral("void vertex() {}"), {}, QSize(2, 1)));
  EXPECT_EQ(failed.reindexed, 0);
}

}  // namespace

namespace {

// An indexed project image over a current palette of black, white and red.
class IndexedProjectImageTest : public ShaderImageEffectTest {
 protected:
  void SetUp() override {
    ShaderImageEffectTest::SetUp();
    // A skip or a fatal failure inside the base SetUp() returns from that function only, so
    // without this check the palette would still be built and selected.
    if (IsSkipped() || HasFailure()) return;
    palette = std::make_shared<Palette>("Effect test", 3, 1);
    palette->add_color(Color::from_rgba8(0, 0, 0), 0);
    palette->add_color(Color::from_rgba8(255, 255, 255), 1);
    palette->add_color(Color::from_rgba8(255, 0, 0), 2);
    Palettes::instance().select_palette(palette);
  }
  // Palettes is shared by all tests in the process, so the selection is cleared here. Google Test
  // calls TearDown() even when SetUp() skipped the test, and then there is simply nothing selected
  // to clear.
  void TearDown() override { Palettes::instance().select_palette(nullptr); }

  std::shared_ptr<ImageExtended> indexed_image() {
    auto img = ImageExtended::create_custom(3, 1, false, QImage::Format_RGBA8888, true);
    img->set_pixelv_custom(QPoint(0, 0), Color::from_rgba8(0, 0, 0));
    img->set_pixelv_custom(QPoint(1, 0), Color::from_rgba8(255, 0, 0));
    return img;  // (2, 0) stays transparent
  }
  std::shared_ptr<Palette> palette;
};

TEST_F(IndexedProjectImageTest, SnapsToThePaletteUnlessAskedNotTo) {
  // Lists the fully transparent pixel next to the palette's three colours, because the image's
  // last pixel starts out transparent.
  const std::vector<Rgba> in_palette = {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}};
  ShaderImageEffect effect;

  auto snapped = indexed_image();
  ImageExtended* identity = snapped.get();
  const quint64 revision = snapped->revision();
  ASSERT_TRUE(effect.generate_image(*snapped, invert_shader(), {}, snapped->size()));
  EXPECT_EQ(snapped.get(), identity);
  // The object is changed in place, so the higher revision is what tells others that its pixels
  // are new.
  EXPECT_GT(snapped->revision(), revision);
  for (int x = 0; x < 3; ++x) {
    const Rgba p = pixel_at(snapped->image, x, 0);
    EXPECT_NE(std::find(in_palette.begin(), in_palette.end(), p), in_palette.end())
        << "pixel " << x << ": " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
  }
  // Black inverts to white, which the palette holds in slot 1.
  EXPECT_EQ(pixel_at(snapped->image, 0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(snapped->indices_image.constScanLine(0)[0], 2);  // slot 1 stored as 2

  // Without re-indexing the raw render stays: inverted red is cyan, not a palette colour.
  auto raw = indexed_image();
  ASSERT_TRUE(effect.generate_image(*raw, invert_shader(), {}, raw->size(), false));
  EXPECT_EQ(pixel_at(raw->image, 1, 0), (Rgba{0, 255, 255, 255}));
}

TEST_F(IndexedProjectImageTest, ScaledIndexedImageIsReindexedAtItsNewSize) {
  auto img = indexed_image();
  ShaderImageEffect effect;
  ASSERT_TRUE(effect.generate_image(*img, kIdentity, {}, QSize(6, 2)));
  EXPECT_EQ(img->size(), QSize(6, 2));
  EXPECT_EQ(img->indices_image.size(), QSize(6, 2));
  // Each source pixel covers two columns and both rows. Column 3 has its centre at 3.5 / 2 = 1.75,
  // inside source column 1, which is red.
  EXPECT_EQ(pixel_at(img->image, 3, 1), (Rgba{255, 0, 0, 255}));
  // Red is in slot 2 and indices are stored one higher, hence 3. The index image must be rebuilt
  // at the new size for this position to exist.
  EXPECT_EQ(img->indices_image.constScanLine(1)[3], 3);
}

}  // namespace
