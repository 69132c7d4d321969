/*
 * Runs the invert and desaturate dialogs with their shaders on a small gradient image, so the
 * tests need a working GL context. They check the resulting pixels by hand-computed values, the
 * limit set by a selection, the undo step, and what happens when the shader does not compile. The
 * fixture holds one project with one pixel cel, and image() gives access to its live pixels.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QToolButton>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/GlTestHelper.h"
#include "UI/Dialogs/ImageEffects/DesaturateDialog.h"
#include "UI/Dialogs/ImageEffects/InvertColorsDialog.h"

namespace {

// Red is x * 16, green is y * 16 and blue is 40, all opaque, so an expected pixel can be worked
// out from its position. At 16 x 16 the largest value is 15 * 16 = 240, which fits in a byte.
class InvertColorsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(1, "p", QSize(16, 16));
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    QImage& img = image();
    for (int y = 0; y < 16; ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < 16; ++x) {
        row[x * 4] = uchar(x * 16);
        row[x * 4 + 1] = uchar(y * 16);
        row[x * 4 + 2] = 40;
        row[x * 4 + 3] = 255;
      }
    }
  }
  void TearDown() override { model_test::reset_global(); }
  QImage& image() { return project->frames[0]->cels[0]->get_image()->image; }
  std::shared_ptr<Project> project;
};

}  // namespace

TEST_F(InvertColorsDialogTest, InvertsTheChosenChannelsAsOneUndoStep) {
  KAVLEN_REQUIRE_GL();
  const QImage before = image().copy();
  InvertColorsDialog dialog;
  dialog.show();
  EXPECT_TRUE(dialog.preview_error().isEmpty()) << dialog.preview_error().toStdString();
  // Turning green off through its toggle keeps green.
  auto* green = dialog.findChild<QToolButton*>("green");
  ASSERT_TRUE(green);
  // Goes through the button rather than setting the parameter, so the link from toggle to "green"
  // is tested too.
  green->click();
  EXPECT_FALSE(dialog.params.value("green").toBool());
  // To look at it: KAVLEN_SCREENSHOT_DIR=/some/dir.
  if (const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
    dialog.resize(420, 560);
    dialog.grab().save(dir + "/effects_invert_dialog.png");
  }
  dialog.accept();
  // Pixel (5, 3) starts as (80, 48, 40). Red becomes 175 and blue 215, while green stays 48 and
  // alpha 255.
  const uchar* px = image().constScanLine(3);
  EXPECT_EQ(px[5 * 4], 255 - 5 * 16);
  EXPECT_EQ(px[5 * 4 + 1], 3 * 16);
  EXPECT_EQ(px[5 * 4 + 2], 255 - 40);
  EXPECT_EQ(px[5 * 4 + 3], 255);
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);
  project->undo_redo->undo();
  EXPECT_EQ(image(), before);
}

TEST_F(InvertColorsDialogTest, DesaturateOnlyInsideTheSelection) {
  KAVLEN_REQUIRE_GL();
  project->selection_map = std::make_shared<SelectionMap>(project->size());
  QImage mask(project->size(), QImage::Format_Grayscale8);
  mask.fill(0);
  // Selects the single pixel (1, 0).
  mask.scanLine(0)[1] = 255;
  project->selection_map->set_image(mask);
  project->has_selection = true;
  const QImage before = image().copy();
  DesaturateDialog dialog;
  dialog.reapply();
  const uchar* px = image().constScanLine(0);
  // Bytes 4 to 6 are the red, green and blue of pixel 1. They start as 16, 0 and 40, so equal
  // values prove that it changed.
  EXPECT_EQ(px[4], px[5]);  // (1, 0) is gray now
  EXPECT_EQ(px[5], px[6]);
  // Compares columns 2 to 15 over the full height; the first two columns are not part of this
  // check.
  EXPECT_EQ(QImage(image()).copy(2, 0, 14, 16), before.copy(2, 0, 14, 16));
}

TEST_F(InvertColorsDialogTest, ABrokenShaderLeavesTheImageUntouchedAndSaysSo) {
  KAVLEN_REQUIRE_GL();
  const QImage before = image().copy();
  InvertColorsDialog dialog;
  // `nonsense` is not declared, so the shader cannot compile.
  dialog.set_shader_code("shader_type canvas_item;\nvoid fragment() { COLOR = nonsense; }\n");
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  dialog.show();
  EXPECT_FALSE(dialog.preview_error().isEmpty());
  dialog.accept();
  EXPECT_EQ(image(), before);
  // One popup in total, counted from before the dialog opened: the preview reports through
  // preview_error() and adds no second popup.
  EXPECT_EQ(errors.size(), 1);
}
