#include <gtest/gtest.h>

#include <QPainter>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"

// Three reference pictures behind a small frame (plain and current with its outline, monochrome
// in blue, clamped), two vanishing points with lines and their circles, into
// KAVLEN_SCREENSHOT_DIR (or /tmp/kavlen_canvas_screenshots).
namespace {

QImage gradient(int w, int h) {
  QImage image(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixelColor(x, y, QColor(255 * x / w, 255 * y / h, 255 - 255 * x / w));
  return image;
}

}  // namespace

TEST(ReferenceImagesScreenshot, PicturesOutlinesShadingAndPerspectiveLines) {
  canvas_test::ViewSettingsGuard settings;
  auto project = canvas_test::make_current(1, "p", QSize(32, 24));
  canvas_test::paint_rect(*project, 0, 0, QRect(12, 8, 8, 8), Color(1, 0.9f, 0.1f, 1));
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(640, 480);
  view.camera()->set_viewport_size(QSizeF(640, 480));
  view.camera()->set_zoom(QPointF(8, 8));
  view.camera()->set_offset(QPointF(16, 12));
  ReferenceImages& layer = *canvas.reference_image_container;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(layer.add_reference_image_from_image(gradient(40, 30)));
  QList<ReferenceImage*> pictures = layer.pictures(project.get());
  struct Placement {
    QPointF position;
    double scale, degrees;
  };
  const Placement placed[3] = {{{-8, 4}, 0.4, 0}, {{16, 30}, 0.5, 15}, {{42, 6}, 0.4, -20}};
  for (int i = 0; i < 3; ++i) {
    pictures[i]->position = placed[i].position;
    pictures[i]->scale = QPointF(placed[i].scale, placed[i].scale);
    pictures[i]->rotation = placed[i].degrees * M_PI / 180;
    pictures[i]->overlay_color = Color(1, 1, 1, 1);
  }
  pictures[1]->monochrome = true;
  pictures[1]->overlay_color = Color(0.4f, 0.6f, 1, 1);
  pictures[2]->color_clamping = 0.6;
  for (ReferenceImage* p : pictures) p->change_properties();
  project->set_reference_image_index(0);

  project->vanishing_points = {
      QVariantMap{{"pos_x", -14},
                  {"pos_y", 10},
                  {"color", "ff3030ff"},
                  {"lines", QVariantList{QVariantMap{{"angle", 10}, {"length", 60}},
                                         QVariantMap{{"angle", 350}, {"length", 19999}}}}},
      QVariantMap{{"pos_x", 46},
                  {"pos_y", 10},
                  {"color", "30c0ffff"},
                  {"lines", QVariantList{QVariantMap{{"angle", 170}, {"length", 50}}}}}};
  PerspectiveEditor editor;
  const QImage img = canvas_test::render(view);
  ASSERT_TRUE(img.save(canvas_test::out_dir() + "/reference_images.png"));

  const QTransform t = view.camera()->canvas_transform();
  auto at = [&](QPointF canvas_point) { return img.pixelColor(t.map(canvas_point).toPoint()); };
  // The monochrome picture is grey tinted blue: its red is below its blue.
  const QColor mono = at(QPointF(16, 33));
  EXPECT_LT(mono.red(), mono.blue());
  // The clamped one has no channel near 0 or 255.
  const QColor clamped = at(QPointF(42, 6));
  for (int c : {clamped.red(), clamped.green(), clamped.blue()}) {
    EXPECT_GT(c, 60);
    EXPECT_LT(c, 195);
  }
  // The current picture's outline in green; the frame stays on top of the pictures.
  const QPolygonF outline = t.map(pictures[0]->outline());
  const QColor edge = img.pixelColor(((outline[0] + outline[1]) / 2).toPoint());
  EXPECT_GT(edge.green(), 200);
  EXPECT_EQ(at(QPointF(16, 12)), QColor(255, 230, 26));
  // The first point's filled circle in its colour.
  const QColor point = at(QPointF(-14, 10));
  EXPECT_GT(point.red(), 150);
  EXPECT_LT(point.green(), 120);
}
