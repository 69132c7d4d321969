/*
 * Runs the effect shaders on one small image and compares the pixels that come back. The tests go
 * from weak to strong: each program renders, neutral parameters leave the image as it was, and
 * strong parameters change it only inside a selection mask. Each round takes a new fixture and a
 * new renderer, because rendering overwrites the image passed in and the error text belongs to one
 * renderer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGenericMatrix>
#include <QVector2D>
#include <functional>

#include "Classes/ShaderImageEffect.h"
#include "Platform/Color.h"
#include "Platform/Curve.h"
#include "Platform/CurveTexture.h"
#include "TestSupport/GlTestHelper.h"

namespace {

// A 16 x 16 fixture with every kind of pixel the programs meet: colour ramps, a transparent
// corner, half-transparent pixels and pure black and white.
QImage fixture() {
  QImage img(16, 16, QImage::Format_RGBA8888);
  for (int y = 0; y < 16; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < 16; ++x) {
      // The factor 17 spreads 0..15 over the full byte range, as 15 * 17 = 255. Blue peaks at 15 *
      // 15 = 225, so its modulo never wraps here.
      row[x * 4] = uchar(x * 17);
      row[x * 4 + 1] = uchar(y * 17);
      row[x * 4 + 2] = uchar((x * y) % 256);
      row[x * 4 + 3] = x < 4 && y < 4 ? 0 : (x == 10 ? 128 : 255);
    }
  }
  img.setPixelColor(12, 12, Qt::black);
  img.setPixelColor(13, 12, Qt::white);
  return img;
}

QImage identity_curve() {
  // The end points (0, 0) and (1, 1) are meant to give a curve that maps each value to itself; the
  // neutral ColorCurves case depends on that.
  return CurveTexture([] {
           auto c = std::make_shared<Curve>();
           c->add_point(QPointF(0, 0), 0, 1);
           c->add_point(QPointF(1, 1), 1, 0);
           return c;
         }())
      .get_image();
}

QString code_of(const QString& name) {
  // Takes the bare program name: "HSV" loads ":/shaders/Effects/HSV.shader".
  return ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/%1.shader").arg(name));
}

int max_difference(const QImage& a, const QImage& b) {
  // Compares bytes, so both images need four bytes per pixel, and b must be at least as large as
  // a. One channel off by 5 gives 5, however well the rest match.
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width() * 4; ++x)
      worst = std::max(worst, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
  }
  return worst;
}

QVariantMap curves() {
  // Fills all eight curve parameters. The caller owns the returned map and can replace one entry
  // by inserting under the same key, as the selection test does with curve_green.
  QVariantMap p;
  for (const char* n : {"curve_rgb", "curve_red", "curve_green", "curve_blue", "curve_alpha", "curve_hue",
                        "curve_sat", "curve_value"})
    p.insert(n, identity_curve());
  return p;
}

QImage gradient_row() {
  QImage g(256, 1, QImage::Format_RGBA8888);
  // Red rises while green falls, from (0, 255, 128) to (255, 0, 128), so each position along the
  // row has its own colour.
  for (int x = 0; x < 256; ++x) g.setPixelColor(x, 0, QColor(x, 255 - x, 128, 255));
  return g;
}

// One render: a program name for code_of and the parameters to pass to it.
struct Case {
  const char* program;
  QVariantMap params;
};

}  // namespace

// Every program of the effects folder compiles and renders; a broken one fails here by name.
TEST(EffectProgramsTest, EveryProgramRenders) {
  KAVLEN_REQUIRE_GL();
  const QStringList names = QDir(":/shaders/Effects").entryList({"*.shader"}, QDir::Files);
  // Without a lower bound, an empty or missing resource folder would pass, since the loop would
  // run zero times.
  ASSERT_GE(names.size(), 14);
  for (const QString& file : names) {
    QImage img = fixture();
    ShaderImageEffect renderer;
    // EXPECT rather than ASSERT, so one failing program does not hide the result of those after
    // it.
    EXPECT_TRUE(renderer.generate_image(img, ShaderImageEffect::load_shader(":/shaders/Effects/" + file), {},
                                        img.size()))
        << file.toStdString() << ": " << renderer.last_error().toStdString();
  }
}

// Neutral parameters keep every pixel within 1 per channel.
TEST(EffectProgramsTest, NeutralParametersKeepThePixels) {
  KAVLEN_REQUIRE_GL();
  // Some programs appear more than once because they have several ways to be neutral, such as a
  // blur with radius 0 or with amount 1. An empty map passes no parameters and so tests what the
  // program does by default.
  const QList<Case> cases = {
      {"HSV", {{"hue", 0.0}, {"saturation", 0.0}, {"value", 0.0}}},
      {"HSV", {{"hue", 0.0}, {"saturation", 0.0}, {"value", 0.0}, {"wrap_overflowing", true}}},
      {"ColorCurves", curves()},
      {"BrightnessContrast", {}},
      {"BrightnessContrast", {{"wrap_overflowing", true}}},
      {"ConvolutionMatrix", {}},
      {"Pixelize", {{"pixel_size", QVector2D(1, 1)}}},
      {"GaussianBlur", {{"blur_radius", 0.0}}},
      {"GaussianBlur", {{"blur_amount", 1}}},
      {"DropShadow", {{"shadow_color", QVariant::fromValue(Color(0, 0, 0, 0))}}},
      {"OutlineInline", {{"width", 0.0}}},
      {"Invert", {{"red", false}, {"green", false}, {"blue", false}}},
      {"Desaturate", {{"red", false}, {"green", false}, {"blue", false}}},
      {"Posterize", {{"colors", 255.0}}},
      {"IndexMap", {}},
  };
  for (const Case& c : cases) {
    QImage img = fixture();
    ShaderImageEffect renderer;
    ASSERT_TRUE(renderer.generate_image(img, code_of(c.program), c.params, img.size()))
        << c.program << ": " << renderer.last_error().toStdString();
    // Fully transparent pixels may lose their colour; compare what is visible.
    QImage expected = fixture();
    // Copies the fixture's 4 x 4 transparent corner over the result, which takes it out of the
    // comparison, alpha included. The half-transparent column x = 10 is still compared.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) img.setPixelColor(x, y, expected.pixelColor(x, y));
    EXPECT_LE(max_difference(img, expected), 1) << c.program;
  }
}

// Parameters that change pixels: outside the selection every pixel stays exact, inside some change.
TEST(EffectProgramsTest, PixelsOutsideTheSelectionStayExact) {
  KAVLEN_REQUIRE_GL();
  // The mask selects x 5..14 and y 4..13. That takes in part of the half-transparent column and
  // the black and white pixels, while the transparent corner stays outside.
  QImage mask(16, 16, QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = 4; y < 14; ++y)
    for (int x = 5; x < 15; ++x) mask.scanLine(y)[x] = 255;
  QImage palette(3, 1, QImage::Format_RGBA8888);
  palette.setPixelColor(0, 0, Qt::red);
  palette.setPixelColor(1, 0, Qt::blue);
  palette.setPixelColor(2, 0, Qt::yellow);
  QImage offsets(2, 1, QImage::Format_Grayscale8);
  offsets.scanLine(0)[0] = 0;
  offsets.scanLine(0)[1] = 255;
  QImage stops(2, 1, QImage::Format_RGBA8888);
  stops.setPixelColor(0, 0, Qt::green);
  stops.setPixelColor(1, 0, Qt::magenta);
  QVariantMap bent = curves();
  // Replaces one identity curve with a curve that has no points, so only the green curve differs
  // from the neutral set.
  bent.insert("curve_green", QImage(CurveTexture(std::make_shared<Curve>()).get_image()));
  // Each row must visibly alter at least one selected pixel of the fixture, or the final check
  // fails. The default QMatrix3x3 is the identity, so its weights sum to 3, the divisor given with
  // it.
  const QList<Case> cases = {
      {"HSV", {{"hue", 90.0}, {"saturation", 30.0}}},
      {"BrightnessContrast", {{"brightness", 0.5}, {"contrast", 2.0}}},
      {"ColorCurves", bent},
      {"DropShadow", {{"offset", QVector2D(2, 2)}, {"shadow_color", QVariant::fromValue(Color(1, 0, 0, 1))}}},
      {"GaussianBlur", {{"blur_radius", 3.0}}},
      {"GradientMap", {{"gradient_map", gradient_row()}}},
      {"OutlineInline",
       {{"width", 2.0}, {"color", QVariant::fromValue(Color(1, 0, 1, 1))}, {"inside", true}}},
      {"Palettize", {{"palette_texture", palette}}},
      {"Pixelize", {{"pixel_size", QVector2D(3, 3)}}},
      {"Posterize", {{"colors", 2.0}, {"dither_intensity", 1.0}}},
      {"Gradient", {{"gradient_texture", gradient_row()}, {"shape", 1}}},
      {"Gradient",
       {{"gradient_texture_no_interpolation", stops},
        {"gradient_offset_texture", offsets},
        {"use_dithering", true}}},
      {"ConvolutionMatrix", {{"kernel", QVariant::fromValue(QMatrix3x3())}, {"divisor", 3.0}}},
      {"IndexMap", {{"map_texture", palette}}},
      {"Invert", {}},
  };
  for (const Case& c : cases) {
    QImage img = fixture();
    QVariantMap params = c.params;
    // The case list is const, so the mask goes into a copy of the parameters.
    params.insert("selection", mask);
    ShaderImageEffect renderer;
    ASSERT_TRUE(renderer.generate_image(img, code_of(c.program), params, img.size()))
        << c.program << ": " << renderer.last_error().toStdString();
    const QImage before = fixture();
    bool changed = false;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (mask.constScanLine(y)[x] == 0) {
          // No tolerance here, unlike the neutral test, and the colour stored under alpha 0 counts
          // too. ASSERT stops at the first wrong pixel instead of reporting up to 156 of them.
          ASSERT_EQ(img.pixel(x, y), before.pixel(x, y)) << c.program << " at " << x << "," << y;
        } else if (img.pixel(x, y) != before.pixel(x, y)) {
          changed = true;
        }
      }
    }
    EXPECT_TRUE(changed) << c.program << " changed nothing inside the selection";
  }
}
