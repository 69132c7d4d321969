/*
 * Runs the offset-and-scale effect through its dialog and compares the outcome with pixels worked
 * out on the CPU. The fixture builds a one-frame project with patterned layers and makes it
 * current in Global, which has to happen before the dialog is created. A test then sets the
 * sliders, applies or previews, and checks the cel or preview image against expected_offset, one
 * step per byte being tolerated. Global is shared by the tests, so it is reset before and after
 * each one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QVector2D>
#include <cmath>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/GlTestHelper.h"
#include "UI/Dialogs/ImageEffects/OffsetScaleImage.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// Alpha alternates between 255 and 215 like a checkerboard, so errors in handling partly
// transparent pixels show up too. The seed goes into blue unwrapped and must stay at 225 or below
// to keep the colour valid.
QImage pattern(QSize size, int seed = 0) {
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(
          x, y, QColor((x * 40 + seed) % 256, (y * 60 + seed) % 256, 30 + seed, 255 - 40 * ((x + y) % 2)));
  return image;
}

// What the program promises: output pixel centre c takes source pixel floor((c - offset) / s),
// wrapped by the scaled size or transparent outside.
QImage expected_offset(const QImage& src, QPointF offset, double s, bool wrap) {
  QImage out(src.size(), QImage::Format_RGBA8888);
  // A new QImage has undefined contents, and pixels whose source falls outside are skipped below,
  // so they must already be transparent.
  out.fill(0);
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      // With offset 1 and scale 1, column 0 gives -0.5 and stays empty while column 1 gives 0.5
      // and takes source column 0. At scale 0.5 without offset, column 2 gives 5, which is already
      // outside a 5-pixel width.
      double sx = (x + 0.5 - offset.x()) / s, sy = (y + 0.5 - offset.y()) / s;
      if (wrap) {
        // Subtracting the floored multiple also brings negative positions into range: -0.5 at
        // width 5 becomes 4.5, the last column. A truncating remainder would leave it negative.
        sx -= src.width() * std::floor(sx / src.width());
        sy -= src.height() * std::floor(sy / src.height());
      }
      const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      if (ix >= 0 && iy >= 0 && ix < src.width() && iy < src.height())
        out.setPixelColor(x, y, src.pixelColor(ix, iy));
    }
  }
  return out;
}

::testing::AssertionResult within_one(const QImage& a, const QImage& b) {
  // The loops index both images by the size of the first, so unequal sizes must be turned away
  // before them.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  // One shared byte layout makes equal byte positions mean the same channel of the same pixel.
  const QImage ca = a.convertToFormat(QImage::Format_RGBA8888),
               cb = b.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x)
      if (std::abs(int(ca.constScanLine(y)[x]) - int(cb.constScanLine(y)[x])) > 1)
        return ::testing::AssertionFailure()
               << "byte " << x << " of row " << y << ": " << int(ca.constScanLine(y)[x]) << " vs "
               << int(cb.constScanLine(y)[x]);
  return ::testing::AssertionSuccess();
}

class OffsetScaleImageTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  std::shared_ptr<Project> add_project(QSize size, const char* kinds = "p") {
    auto project = model_test::make_project(1, kinds, size);
    // Seeds 50 apart give the layers different colours, so a swapped or missing layer changes the
    // blended result.
    for (int l = 0; l < project->layers.size(); ++l) image(*project, l) = pattern(size, l * 50);
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    return project;
  }
  static QImage& image(Project& project, int layer = 0) {
    return project.frames[0]->cels[layer]->get_image()->image;
  }
};

}  // namespace

TEST_F(OffsetScaleImageTest, OffsetRangesFollowTheSizeAndTheScale) {
  add_project(QSize(64, 48));
  OffsetScaleImage dialog;
  dialog.show();
  EXPECT_EQ(dialog.offset_sliders()->min_value(), QVector2D(-64, -48));
  EXPECT_EQ(dialog.offset_sliders()->max_value(), QVector2D(64, 48));
  // The slider is in percent: 150 turns 64 x 48 into 96 x 72, and the range follows the scaled
  // size.
  dialog.scale_slider()->set_value(150);
  EXPECT_EQ(dialog.offset_sliders()->min_value(), QVector2D(-96, -72));
  EXPECT_EQ(dialog.offset_sliders()->max_value(), QVector2D(96, 72));
  // Rounded down on both ends.
  dialog.scale_slider()->set_value(33);
  // 64 * 0.33 is 21.12 and 48 * 0.33 is 15.84, so flooring gives -22 and -16 here but 21 and 15 at
  // the upper end.
  EXPECT_EQ(dialog.offset_sliders()->min_value(), QVector2D(-22, -16));
  EXPECT_EQ(dialog.offset_sliders()->max_value(), QVector2D(21, 15));
}

TEST_F(OffsetScaleImageTest, ProgramMovesScalesAndWrapsStraightPixels) {
  KAVLEN_REQUIRE_GL();
  struct Case {
    QPointF offset;
    double scale;
    bool wrap;
  };
  // The offset of -5 on a 5-pixel width pushes the whole picture out, so the expected result there
  // is fully transparent.
  const Case cases[] = {
      {{1, 0}, 100, false}, {{1, 0}, 100, true}, {{-2, -1}, 100, true}, {{0, 0}, 200, false},
      {{1, 1}, 200, true},  {{0, 0}, 50, false}, {{2, 1}, 50, true},    {{-5, 0}, 100, false},
  };
  for (const Case& c : cases) {
    // A fresh project per case keeps the history count at the end of the loop body about this case
    // alone.
    model_test::reset_global();
    auto project = add_project(QSize(5, 3));
    const QImage before = image(*project).copy();
    OffsetScaleImage dialog;
    // The scale first: it sets the offsets' range.
    dialog.scale_slider()->set_value(c.scale);
    dialog.offset_sliders()->set_value(QVector2D(c.offset));
    dialog.wrap_checkbox()->setChecked(c.wrap);
    dialog.reapply();
    EXPECT_TRUE(within_one(image(*project), expected_offset(before, c.offset, c.scale / 100, c.wrap)))

        << c.offset.x() << "," << c.offset.y() << " scale " << c.scale << " wrap " << c.wrap;
    EXPECT_EQ(project->undo_redo->get_history_count(), 1);
  }
}

TEST_F(OffsetScaleImageTest, OnlySelectedPixelsChange) {
  KAVLEN_REQUIRE_GL();
  auto project = add_project(QSize(6, 4));
  project->selection_map = std::make_shared<SelectionMap>(project->size());
  project->selection_map->select_rect(QRect(2, 0, 3, 4));
  project->has_selection = true;
  const QImage before = image(*project).copy();
  OffsetScaleImage dialog;
  dialog.offset_sliders()->set_value(QVector2D(1, 0));
  dialog.reapply();
  QImage expected = before.copy();
  const QImage moved = expected_offset(before, QPointF(1, 0), 1, false);
  // Only the selected columns 2 to 4 take moved pixels. Column 2 shows source column 1, so content
  // from outside the selection may move into it.
  ImageOps::blit_rect(expected, moved, QRect(2, 0, 3, 4), QPoint(2, 0));
  EXPECT_TRUE(within_one(image(*project), expected));
}

// Layer order and drawing order differ (a z-index); with the selected cels only those layers
// show, each moved, each with its own blend mode and opacity.
TEST_F(OffsetScaleImageTest, PreviewMovesEachShownLayerAndKeepsItsBlending) {
  KAVLEN_REQUIRE_GL();
  auto project = add_project(QSize(6, 4), "ppp");
  project->frames[0]->cels[0]->set_z_index(2);
  project->layers[1]->blend_mode = BaseLayer::MULTIPLY;
  project->layers[1]->opacity = 0.5;
  // The points are frame, then layer: layers 0 and 1 of frame 0.
  project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
  const QList<int> order_before = project->ordered_layers;
  OffsetScaleImage dialog;
  dialog.show();
  dialog.offset_sliders()->set_value(QVector2D(1, 1));
  // Copied now because the cels are overwritten below to build the expected picture.
  const QImage shown = dialog.preview_image.image.copy();
  EXPECT_TRUE(dialog.preview_error().isEmpty()) << dialog.preview_error().toStdString();

  // The same layers, moved on the CPU, through the compositor.
  for (int l = 0; l < 3; ++l)
    image(*project, l) = expected_offset(image(*project, l), QPointF(1, 1), 1, false);
  QImage expected(project->size(), QImage::Format_RGBA8888);
  expected.fill(0);
  DrawingAlgos::blend_layers(expected, project->frames[0].get(), QPoint(0, 0), project.get(), true);
  EXPECT_TRUE(within_one(shown, expected));
  // The whole frame differs from it: layer 2 is not among the selected cels.
  QImage all(project->size(), QImage::Format_RGBA8888);
  all.fill(0);
  DrawingAlgos::blend_layers(all, project->frames[0].get(), QPoint(0, 0), project.get(), false);
  // Without this check the comparison above could pass even if the selected cels made no
  // difference.
  EXPECT_FALSE(within_one(shown, all));
  EXPECT_EQ(project->ordered_layers, order_before) << "the drawing order is restored";
}
