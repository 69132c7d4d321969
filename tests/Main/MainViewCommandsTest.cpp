/*
 * Triggers view commands by name and checks that the flag on Global and the check mark of the
 * matching shortcut action follow. The greyscale test also compares renderings of the window,
 * because that view works by putting a graphics effect on the canvas panel. The luminance test
 * skips the window and feeds a small image to the conversion directly. Global outlives a single
 * command, so the toggling commands run an even number of times and end where they began.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "MainTestFixture.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/GreyscaleVision.h"

namespace {

class MainViewCommandsTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    // With this preference off, no splash window opens over the window under test.
    Global::instance().config_cache.set_value("preferences", "startup", false);
  }
  QAction* action(const char* name) { return Global::instance().shortcuts->get_qaction(name); }
};

TEST_F(MainViewCommandsTest, GreyscaleViewGreysTheCanvasPanelOnlyWhileOn) {
  Main* w = shown_window();
  ASSERT_TRUE(w);
  Global& g = Global::instance();
  QWidget* canvas = w->main_ui->get_panel("Main Canvas");
  ASSERT_TRUE(canvas);
  // A red drawing, so that colour shows until the greyscale view is on.
  Project* project = g.current_project();
  ASSERT_TRUE(project);
  project->frames[0]->cels[0]->get_image()->image.fill(QColor(255, 0, 0));
  // The fill writes straight into the image, so the change is announced by hand and a redraw
  // requested before the first count.
  project->frames[0]->cels[0]->get_image()->mark_changed();
  emit g.canvas_redraw_requested();
  drain();
  // Counts sampled pixels of the canvas area whose red, green and blue differ. The whole of
  // main_ui is rendered and the canvas rectangle mapped into it, so the count sees the panel as
  // composed with its graphics effect.
  const auto coloured = [&] {
    QImage image(w->main_ui->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w->main_ui->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect area(canvas->mapTo(w->main_ui, QPoint(0, 0)), canvas->size());
    int count = 0;
    // Every third pixel is enough for a solid red drawing. The bounds are clipped to the image
    // because QImage::pixel() is not valid outside it.
    for (int y = area.top(); y < std::min(area.bottom(), image.height()); y += 3) {
      for (int x = area.left(); x < std::min(area.right(), image.width()); x += 3) {
        const QRgb p = image.pixel(x, y);
        if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(coloured(), 0);
  EXPECT_FALSE(g.greyscale_view);
  ASSERT_TRUE(Commands::instance().trigger("grayscale_view"));
  EXPECT_TRUE(g.greyscale_view);
  EXPECT_TRUE(action("grayscale_view")->isChecked());
  auto* effect = qobject_cast<GreyscaleVision*>(canvas->graphicsEffect());
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->objectName(), "GreyscaleVision");
  EXPECT_EQ(coloured(), 0);
  Commands::instance().trigger("grayscale_view");
  EXPECT_FALSE(g.greyscale_view);
  // Switching off has to remove the effect object itself, not just disable it.
  EXPECT_EQ(canvas->graphicsEffect(), nullptr);
  EXPECT_FALSE(action("grayscale_view")->isChecked());
}

TEST_F(MainViewCommandsTest, LuminanceOfKnownColours) {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 255, 0, 255));
  image.setPixel(2, 0, qRgba(0, 0, 0, 0));
  const QImage grey = GreyscaleVision::to_greyscale(image).convertToFormat(QImage::Format_ARGB32);
  // Green weighs more than red: 0.299 * 255 = 76.2 gives 76, and 0.587 * 255 = 149.7 gives 150.
  // For the transparent pixel only the alpha matters, so its colour is not compared.
  EXPECT_EQ(grey.pixel(0, 0), qRgba(76, 76, 76, 255));
  EXPECT_EQ(grey.pixel(1, 0), qRgba(150, 150, 150, 255));
  EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 0);
}

TEST_F(MainViewCommandsTest, CenterMirrorAndReferenceImages) {
  start();
  Global& g = Global::instance();
  Project* project = g.current_project();
  ASSERT_TRUE(project && g.camera);
  project->set_size(QSize(65, 31));
  g.camera->set_offset(QPointF(3, 4));
  Commands::instance().trigger("center_canvas");
  // Both sizes are odd, so the centre falls on half a pixel and the expected offset is rounded
  // down: 65 / 2 = 32.5 gives 32, 31 / 2 = 15.5 gives 15.
  EXPECT_EQ(g.camera->offset(), QPointF(32, 15));
  // Mirror twice each way: the flag alone says how the canvas and the outline are drawn.
  for (int i = 0; i < 4; ++i) {
    Commands::instance().trigger("mirror_view");
    // The view starts unmirrored, so the flag is on after the first and third trigger (i = 0, 2)
    // and off after the second and fourth.
    EXPECT_EQ(g.mirror_view, i % 2 == 0);
    EXPECT_EQ(action("mirror_view")->isChecked(), g.mirror_view);
  }
  EXPECT_TRUE(g.show_reference_images);
  EXPECT_TRUE(action("show_reference_images")->isChecked());
  Commands::instance().trigger("show_reference_images");
  EXPECT_FALSE(g.show_reference_images);
  EXPECT_FALSE(action("show_reference_images")->isChecked());
  Commands::instance().trigger("show_reference_images");
  EXPECT_TRUE(g.show_reference_images);
}

}  // namespace
