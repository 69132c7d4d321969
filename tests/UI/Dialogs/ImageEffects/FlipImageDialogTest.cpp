#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"

namespace {

// Every pixel its own opaque colour.
QImage pattern(QSize size, int seed) {
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor(x * 20 + seed, y * 20, 100 + seed, 255));
  return image;
}

// Mask of `size` with the listed mask positions selected.
QImage mask_of(QSize size, const QList<QPoint>& selected) {
  QImage mask(size, QImage::Format_Grayscale8);
  mask.fill(0);
  for (const QPoint& p : selected) mask.scanLine(p.y())[p.x()] = 255;
  return mask;
}

QList<QPoint> selected_of(const QImage& mask) {
  QList<QPoint> points;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (mask.constScanLine(y)[x]) points << QPoint(x, y);
  return points;
}

class FlipImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }

  std::shared_ptr<Project> add_project(QSize size, int seed) {
    auto project = model_test::make_project(1, "p", size);
    image(*project) = pattern(size, seed);
    Global::instance().projects.append(project);
    if (!Global::instance().current_project()) Global::instance().set_current_project(project);
    return project;
  }
  static QImage& image(Project& project) { return project.frames[0]->cels[0]->get_image()->image; }
  static void select(Project& project, const QImage& mask, QPoint offset) {
    project.selection_map = std::make_shared<SelectionMap>(mask);
    project.set_selection_offset(offset);
    project.has_selection = true;
  }
  static void flip(FlipImageDialog& dialog, bool horizontal, bool vertical) {
    dialog.flip_horizontal()->setChecked(horizontal);
    dialog.flip_vertical()->setChecked(vertical);
    dialog.reapply();
  }
};

}  // namespace

TEST_F(FlipImageDialogTest, WholeImageMirrorsAsOneDrawStep) {
  struct Case {
    bool horizontal, vertical;
    QImage (*expected)(const QImage&);
  };
  const Case cases[] = {
      {true, false, ImageOps::flip_x},
      {false, true, ImageOps::flip_y},
      {true, true, ImageOps::rotate_180},
      // Both off changes nothing, yet the confirmation is still a step.
      {false, false, [](const QImage& i) { return i; }},
  };
  for (const Case& c : cases) {
    model_test::reset_global();
    auto project = add_project(QSize(5, 3), 0);
    const QImage before = image(*project).copy();
    FlipImageDialog dialog;
    flip(dialog, c.horizontal, c.vertical);
    EXPECT_EQ(image(*project), c.expected(before)) << c.horizontal << c.vertical;
    ASSERT_EQ(project->undo_redo->get_history_count(), 1);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
    project->undo_redo->undo();
    EXPECT_EQ(image(*project), before);
  }
}

TEST_F(FlipImageDialogTest, AnLShapedSelectionAndItsOutlineMirrorInsideTheirRectangle) {
  auto project = add_project(QSize(8, 8), 0);
  // An L: a column at x = 1 (rows 1 to 4) and the bottom row to x = 3; bounding box x 1..3.
  const QList<QPoint> l_shape{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}};
  select(*project, mask_of(QSize(8, 8), l_shape), QPoint(0, 0));
  const QImage before = image(*project).copy();
  FlipImageDialog dialog;
  flip(dialog, true, false);

  QImage expected = before.copy();
  for (const QPoint& p : l_shape) expected.setPixelColor(p, Qt::transparent);
  for (const QPoint& p : l_shape) expected.setPixelColor(4 - p.x(), p.y(), before.pixelColor(p));
  EXPECT_EQ(image(*project), expected);
  QList<QPoint> mirrored;
  for (const QPoint& p : l_shape) mirrored << QPoint(4 - p.x(), p.y());
  std::sort(mirrored.begin(), mirrored.end(),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  EXPECT_EQ(selected_of(project->selection_map->image()), mirrored);

  // Undo brings back pixels, outline and offset (moved since, outside the history).
  project->set_selection_offset(QPoint(3, 3));
  project->undo_redo->undo();
  EXPECT_EQ(image(*project), before);
  EXPECT_EQ(selected_of(project->selection_map->image()), l_shape);
  EXPECT_EQ(project->selection_offset(), QPoint(0, 0));
  project->undo_redo->redo();
  EXPECT_EQ(image(*project), expected);
  EXPECT_EQ(selected_of(project->selection_map->image()), mirrored);
}

// The mask reaches 2 pixels past the left edge (offset -2): content and outline mirror about
// the same canvas rectangle, in each project of the all-projects scope with its own selection.
TEST_F(FlipImageDialogTest, ASelectionPastTheLeftEdgeInEveryProjectOfTheScope) {
  auto first = add_project(QSize(8, 2), 0);
  auto second = add_project(QSize(8, 2), 7);
  // Mask x 0, 1, 3, 5 of row 1 are canvas x -2, -1, 1, 3: the rectangle spans canvas -2..3, so
  // canvas x maps to 1 - x.
  const QList<QPoint> selected{{0, 1}, {1, 1}, {3, 1}, {5, 1}};
  for (Project* p : {first.get(), second.get()}) select(*p, mask_of(QSize(10, 2), selected), QPoint(-2, 0));
  const QImage before_first = image(*first).copy(), before_second = image(*second).copy();
  FlipImageDialog dialog;
  dialog.findChild<QComboBox*>("AffectOptionButton")->setCurrentIndex(ImageEffect::ALL_PROJECTS);
  dialog.affect = ImageEffect::ALL_PROJECTS;
  flip(dialog, true, false);

  for (auto [project, before] :
       {std::pair{first.get(), before_first}, std::pair{second.get(), before_second}}) {
    QImage expected = before.copy();
    expected.setPixelColor(1, 1, Qt::transparent);
    expected.setPixelColor(3, 1, Qt::transparent);
    expected.setPixelColor(0, 1, before.pixelColor(1, 1));  // canvas 3 lands at -2, off the canvas
    EXPECT_EQ(image(*project), expected);
    // The outline mirrors inside its own used rectangle (mask x 0..5): x becomes 5 - x.
    EXPECT_EQ(selected_of(project->selection_map->image()), (QList<QPoint>{{0, 1}, {2, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(project->selection_offset(), QPoint(-2, 0));
    EXPECT_EQ(project->undo_redo->get_history_count(), 1);
  }
  second->undo_redo->undo();
  EXPECT_EQ(image(*second), before_second);
  EXPECT_EQ(selected_of(second->selection_map->image()), selected);
  EXPECT_NE(image(*first), before_first);
}

TEST_F(FlipImageDialogTest, WithTheSelectionSwitchOffTheWholeImageMirrors) {
  auto project = add_project(QSize(4, 4), 0);
  select(*project, mask_of(QSize(4, 4), {{0, 0}}), QPoint(0, 0));
  const QImage before = image(*project).copy();
  FlipImageDialog dialog;
  dialog.findChild<QCheckBox*>("SelectionCheckBox")->setChecked(false);
  flip(dialog, false, true);
  EXPECT_EQ(image(*project), ImageOps::flip_y(before));
  EXPECT_EQ(selected_of(project->selection_map->image()), (QList<QPoint>{{0, 0}}));
}
