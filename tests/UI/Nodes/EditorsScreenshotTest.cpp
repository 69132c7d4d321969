/*
 * Shows each editor, renders it into an image, saves that, and compares chosen pixels with colours
 * worked out from the editor's own data. Data is set first and pending events and deletions are
 * handled before rendering, so that the picture matches the current state. The noise texture is
 * produced in the background, so its test waits for the image before it renders.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "EditorsTestSupport.h"
#include "TestSupport/Screenshots.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/GradientCursor.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/MaxMinEdit.h"
#include "UI/Nodes/NoiseGenerator.h"

// Renders the four editors into PNG files: in KAVLEN_SCREENSHOT_DIR when set (to look at them),
// else in a temporary folder that is removed. Checks the drawing where it is the behaviour: the
// curve passes through its points, the strip shows the gradient, the zone lies between the handles.
namespace {

// At scale 1 a widget coordinate is also a pixel coordinate, and ARGB32 lets the tests read pixels
// as plain colour values.
QImage render(QWidget* w) { return kavlen_test::render_widget(w, 1.0, QImage::Format_ARGB32); }

class EditorsScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override { out_dir = kavlen_test::screenshot_dir(temp.path()); }
  void save(const QImage& img, const QString& name) {
    const QString file = QDir(out_dir).filePath(name + ".png");
    ASSERT_TRUE(img.save(file)) << file.toStdString();
  }
  QTemporaryDir temp;
  QString out_dir;
};

// Each channel has to be within tol on its own; alpha is not compared.
bool near_colour(QRgb a, const QColor& b, int tol) {
  return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
         std::abs(qBlue(a) - b.blue()) <= tol;
}

TEST_F(EditorsScreenshotTest, CurveEditor) {
  CurveEdit edit;
  edit.resize(260, 220);
  edit.show();
  QCoreApplication::processEvents();
  edit.choose_preset(5);  // Bounce
  // Handles replaced by the preset are removed now, or they could still appear in the picture.
  editors_test::flush_deletes();
  const QImage img = render(&edit);
  save(img, "curve_edit_bounce");
  // The top of the bounce (0.5, 1) is drawn: a point handle square sits there.
  const QPointF top = edit.transform_point(QPointF(0.5, 1.0));
  const QColor fg = edit.palette().color(QPalette::WindowText);
  bool found = false;
  for (int dy = 0; dy <= 4 && !found; ++dy)
    for (int dx = -3; dx <= 3 && !found; ++dx)
      found = near_colour(img.pixel(int(top.x()) + dx, int(top.y()) + dy), fg, 40);
  EXPECT_TRUE(found);
  edit.set_show_axes(false);
  edit.choose_preset(4);
  save(render(&edit), "curve_edit_sawtooth_no_axes");
}

TEST_F(EditorsScreenshotTest, GradientEditor) {
  GradientEditNode edit;
  edit.resize(480, 70);
  edit.show();
  QCoreApplication::processEvents();
  edit.gradient()->set_points({0.0, 0.3, 0.65, 1.0}, {Color(0.1f, 0.1f, 0.4f), Color(0.9f, 0.2f, 0.2f),
                                                      Color(1, 0.9f, 0.3f), Color(1, 1, 1, 0.2f)});
  // The points were set on the gradient directly, so the resize handler is called to bring the
  // stop markers in line with them.
  edit._on_GradientEdit_resized();
  editors_test::flush_deletes();
  QCoreApplication::processEvents();
  const QImage img = render(&edit);
  save(img, "gradient_edit");
  // The strip, above the stops' markers, shows the gradient.
  const QPoint probe(edit.track_width() * 0.3 + 40, 4);
  const Color expected = edit.gradient()->sample((probe.x() + 0.5) / edit.strip()->width());
  EXPECT_TRUE(near_colour(img.pixel(probe), expected.to_qcolor(), 6));
}

TEST_F(EditorsScreenshotTest, RangeEditor) {
  MaxMinEdit edit;
  edit.set_start(0.2);
  edit.set_end(0.6);
  edit.set_zone_col(Color(0.2f, 0.6f, 1.0f));
  edit.resize(260, 32);
  edit.show();
  QCoreApplication::processEvents();
  const QImage img = render(&edit);
  save(img, "max_min_edit");
  // 0.4 is the middle of the zone from 0.2 to 0.6, and 0.8 lies beyond it on the grey bar.
  EXPECT_TRUE(
      near_colour(img.pixel(int(edit.track_width() * 0.4), 8), QColor::fromRgbF(0.2f, 0.6f, 1.0f), 3));
  EXPECT_TRUE(
      near_colour(img.pixel(int(edit.track_width() * 0.8), 8), QColor::fromRgbF(0.5f, 0.5f, 0.5f), 3));
}

TEST_F(EditorsScreenshotTest, NoiseGenerator) {
  NoiseGenerator gen;
  auto texture = std::make_shared<NoiseTexture>();
  texture->set_width(128);
  texture->set_height(128);
  auto ramp = std::make_shared<Gradient>();
  ramp->set_points({0.0, 0.5, 1.0},
                   {Color(0.05f, 0.1f, 0.3f), Color(0.2f, 0.6f, 0.3f), Color(0.95f, 0.95f, 0.9f)});
  texture->set_color_ramp(ramp);
  gen.set_noise_texture(texture);
  gen.resize(460, 900);
  gen.show();
  // Waits about 3 seconds at most. The null check covers the time before the first image exists,
  // when the texture may not yet report that it is updating.
  for (int i = 0; i < 300 && (texture->is_updating() || texture->get_image().isNull()); ++i) QTest::qWait(10);
  QCoreApplication::processEvents();
  save(render(&gen), "noise_generator");
  save(texture->get_image(), "noise_texture");
  EXPECT_FALSE(texture->get_image().isNull());
}

}  // namespace
