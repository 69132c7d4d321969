#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ColorIndex.h"
#include "UI/Canvas/OnionSkinning.h"
#include "UI/CanvasPreviewContainer/CanvasPreview.h"
#include "UI/CanvasPreviewContainer/CanvasPreviewContainer.h"

// Renders the canvas of a small fixture project into PNG files in KAVLEN_SCREENSHOT_DIR, or
// /tmp/kavlen_canvas_screenshots: the checker, two layers (the upper one multiplied), onion
// skins on both sides, the index overlay at high zoom, the mirror view and the preview panel.
// Checks the drawing where it is the behaviour.
namespace {

using canvas_test::out_dir;
using canvas_test::render;

std::shared_ptr<Project> fixture() {
  auto project = canvas_test::make_current(3, "pp", QSize(32, 24));
  for (int f = 0; f < 3; ++f) {
    // Bottom: a blue ground with a yellow square that walks right frame by frame.
    canvas_test::paint_rect(*project, f, 0, QRect(0, 12, 32, 12), Color(0.2f, 0.4f, 0.9f, 1));
    canvas_test::paint_rect(*project, f, 0, QRect(4 + f * 8, 4, 6, 6), Color(1, 0.9f, 0.1f, 1));
    // Top: a half-transparent grey band, multiplied.
    canvas_test::paint_rect(*project, f, 1, QRect(0, 8, 16, 10), Color(0.5f, 0.5f, 0.5f, 0.8f));
  }
  project->layers[1]->blend_mode = BaseLayer::MULTIPLY;
  project->current_frame = 1;
  project->selected_cels = {QPoint(1, 0)};
  // An indexed-looking current cel for the overlay.
  ImageExtended& image = canvas_test::image_of(*project, 1, 0);
  image.is_indexed = true;
  image.indices_image = QImage(32, 24, QImage::Format_Grayscale8);
  image.indices_image.fill(0);
  for (int y = 4; y < 10; ++y) {
    for (int x = 12; x < 18; ++x) image.indices_image.scanLine(y)[x] = uchar(x == 17 ? 121 : 6);
  }
  return project;
}

}  // namespace

TEST(CanvasScreenshot, FixtureProjectRenders) {
  auto project = fixture();
  Global& g = Global::instance();
  g.onion_skinning = true;
  g.onion_skinning_blue_red = true;
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(400, 300);
  view.camera()->set_viewport_size(QSizeF(400, 300));
  view.camera()->fit_to_frame(QSizeF(project->size()));

  const QImage normal = render(view);
  ASSERT_TRUE(normal.save(out_dir() + "/canvas_fit.png"));
  // The yellow square of the current frame at canvas (13, 5).
  const QPoint square = view.camera()->canvas_transform().map(QPointF(13.5, 5.5)).toPoint();
  const QColor shown = normal.pixelColor(square);
  EXPECT_GT(shown.red(), 200);
  EXPECT_LT(shown.blue(), 100);
  // A transparent corner shows the checker, in one of its two colours.
  const QPoint corner = view.camera()->canvas_transform().map(QPointF(31.5, 0.5)).toPoint();
  const QColor checker = normal.pixelColor(corner);
  EXPECT_TRUE(checker == g.checker_color_1.to_qcolor() || checker == g.checker_color_2.to_qcolor())
      << checker.name().toStdString();

  g.mirror_view = true;
  canvas.queue_redraw();
  const QImage mirrored = render(view);
  g.mirror_view = false;
  ASSERT_TRUE(mirrored.save(out_dir() + "/canvas_mirror.png"));
  // Canvas column 13 is shown at column 32 - 13 - 1 = 18.
  const QPoint mirrored_square = view.camera()->canvas_transform().map(QPointF(18.5, 5.5)).toPoint();
  EXPECT_EQ(mirrored.pixelColor(mirrored_square), shown);

  // High zoom: the index numbers over the square.
  canvas.color_index->set_enabled(true);
  view.camera()->set_zoom(QPointF(20, 20));
  view.camera()->set_offset(QPointF(15, 7));
  const QImage zoomed = render(view);
  canvas.color_index->set_enabled(false);
  ASSERT_TRUE(zoomed.save(out_dir() + "/canvas_indices.png"));
  g.onion_skinning = false;
  g.onion_skinning_blue_red = false;

  CanvasPreviewContainer panel(&canvas);
  panel.resize(220, 260);
  panel.show();
  panel.preview()->camera()->fit_to_frame(QSizeF(project->size()));
  QImage preview(panel.size(), QImage::Format_ARGB32_Premultiplied);
  preview.fill(Qt::black);
  panel.render(&preview);
  ASSERT_TRUE(preview.save(out_dir() + "/canvas_preview_panel.png"));
}
