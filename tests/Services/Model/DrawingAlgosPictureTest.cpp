/*
 * Runs one 16 x 16 sprite through each rotation id and each interpolation id and checks sizes and
 * colours of the results. The expected colours come from collecting the sprite's own pixel values
 * once, before either loop. Each result is also appended to a list, and the lists are laid out as
 * sheets at the end, so the sheets depend on both loops having finished. Only the writing of files
 * depends on the environment variable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QVector2D>
#include <numbers>
#include <set>

#include "PixelArtFixture.h"
#include "Services/Model/DrawingAlgos.h"

using pixel_art::draw;

// Renders a small sprite with every rotation (30 degrees) and every scaling (x3). With
// KAVLEN_PICTURE_DIR set, the results are written there as PNGs (and a contact sheet) for a look;
// the checks are the properties that hold without looking: sizes, and no new colours from the
// algorithms that only pick source pixels.
namespace {

const QImage& fixture() {
  static const QImage s = draw({
      "................",
      ".....KKKKKK.....",
      "...KKRRRRRRKK...",
      "..KRRYYRRRRRRK..",
      "..KRYYRRRRRRRK..",
      ".KRRYRRRRRRRRRK.",
      ".KRRRRRRRRRRRDK.",
      ".KRRRRRRRRRRRDK.",
      ".KRRRRRRRRRRDDK.",
      ".KRRRRRRRRRDDDK.",
      "..KRRRRRRRDDDK..",
      "..KDRRRRDDDDDK..",
      "...KKDDDDDDKK...",
      ".....KKKKKK.....",
      "ssssssssssssssss",
      "KWKWKWKWBBBBBBBB",
  });
  return s;
}

std::set<uint32_t> colours(const QImage& img) {
  std::set<uint32_t> c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) c.insert(pixel_art::at(img, x, y));
  return c;
}

// The append comes before the directory check, so the list is complete even when nothing is
// written; the test later indexes into it.
void save(const QImage& img, const QString& name, QList<QPair<QString, QImage>>& sheet) {
  sheet.append({name, img});
  const QString dir = qEnvironmentVariable("KAVLEN_PICTURE_DIR");
  if (!dir.isEmpty()) img.save(QDir(dir).filePath(name + ".png"));
}

void save_sheet(const QList<QPair<QString, QImage>>& sheet, const QString& name, int zoom) {
  const QString dir = qEnvironmentVariable("KAVLEN_PICTURE_DIR");
  if (dir.isEmpty()) return;
  // Pictures stand in one row with 8 pixels after each, and 16 more on top for the names. Seven 16
  // x 16 results at zoom 12 need 7 * (192 + 8) = 1400 by 192 + 16 = 208.
  int w = 0, h = 0;
  for (const auto& [n, img] : sheet) {
    w += img.width() * zoom + 8;
    h = std::max(h, img.height() * zoom);
  }
  QImage out(w, h + 16, QImage::Format_RGBA8888);
  out.fill(QColor(120, 140, 160));
  QPainter p(&out);
  int x = 0;
  for (const auto& [n, img] : sheet) {
    p.drawImage(QRect(x, 16, img.width() * zoom, img.height() * zoom), img);
    p.drawText(x + 2, 12, n);
    x += img.width() * zoom + 8;
  }
  p.end();
  out.save(QDir(dir).filePath(name + ".png"));
}

}  // namespace

TEST(DrawingAlgosPicture, RotationsBy30DegreesAndScalingBy3) {
  const std::set<uint32_t> source = colours(fixture());
  QList<QPair<QString, QImage>> rotations, scalings;
  // Indexed by the algorithm id, so the order must follow the enum.
  const char* rotation_names[] = {"rotxel_smear", "cleanedge", "omniscale", "nn_shader",
                                  "nn",           "rotxel",    "urd"};
  for (int algorithm = 0; algorithm <= DrawingAlgos::RotationAlgorithm::URD; ++algorithm) {
    QImage img = fixture();
    QVariantMap params{
        {"transformation_matrix", QVariant::fromValue(QTransform().rotateRadians(std::numbers::pi / 6))},
        {"pivot", QVector2D(8, 8)}};
    DrawingAlgos::transform_image_with_algorithm(img, params, algorithm);
    ASSERT_EQ(img.size(), fixture().size());
    // OMNISCALE mixes colours, so it is left out. The value 0 is accepted for pixels that the
    // turned sprite does not cover.
    if (algorithm != DrawingAlgos::RotationAlgorithm::OMNISCALE) {
      for (uint32_t c : colours(img)) EXPECT_TRUE(c == 0 || source.count(c)) << rotation_names[algorithm];
    }
    save(img, QString("rotate30_%1").arg(rotation_names[algorithm]), rotations);
  }
  const char* scale_names[] = {"nearest", "bilinear", "cubic",     "trilinear",
                               "lanczos", "scale3x",  "cleanedge", "omniscale"};
  for (int interp = 0; interp <= DrawingAlgos::Interpolation::OMNISCALE; ++interp) {
    const QImage img = DrawingAlgos::resize_image(fixture(), 48, 48, interp);
    ASSERT_EQ(img.size(), QSize(48, 48));
    // Nearest, scale3x and cleanedge only pick source pixels.
    if (interp == 0 || interp == 5 || interp == 6) {
      for (uint32_t c : colours(img)) EXPECT_TRUE(source.count(c)) << scale_names[interp];
    }
    save(img, QString("scale3_%1").arg(scale_names[interp]), scalings);
  }
  save_sheet(rotations, "sheet_rotate30", 12);
  save_sheet(scalings, "sheet_scale3", 3);
  // Entries 0, 6 and 7 are nearest, cleanedge and omniscale.
  save_sheet({scalings[0], scalings[6], scalings[7]}, "sheet_scale3_pixel_art", 8);
}
