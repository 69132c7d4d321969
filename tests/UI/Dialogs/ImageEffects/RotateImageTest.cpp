/*
 * Drives the rotation dialog with its seven algorithms and checks pivot, angle, preview refreshes
 * and resulting pixels. The fixture puts a patterned project into Global, optionally with a
 * rectangular selection; a test then picks an algorithm, has the pivot computed, sets the angle
 * and calls reapply. That order matters where the dialog is not shown, because the pivot is
 * otherwise computed at the first opening. Quarter and half turns are compared exactly with
 * ImageOps, without tolerance, since they only rearrange pixels.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVector2D>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/RotateImage.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// 37 and 53 are odd, so red and green do not repeat within 256 pixels along their axis and each
// pixel has its own colour. A single misplaced pixel therefore breaks an exact comparison.
QImage pattern(QSize size) {
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255));
  return image;
}

// Counts the renders, preview ones included.
class CountingRotate : public RotateImage {
 public:
  int commits = 0;
  // The call is forwarded, so the dialog behaves as usual while the counter runs.
  bool commit_action(ImageExtended& image, Project* project = nullptr) override {
    ++commits;
    return RotateImage::commit_action(image, project);
  }
};

class RotateImageTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  std::shared_ptr<Project> add_project(QSize size) {
    auto project = model_test::make_project(1, "p", size);
    image(*project) = pattern(size);
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    return project;
  }
  static QImage& image(Project& project) { return project.frames[0]->cels[0]->get_image()->image; }
  // Sets both the map, which must have the project's size, and the has_selection flag, so that the
  // project counts as having a selection.
  static void select_rect(Project& project, const QRect& rect) {
    project.selection_map = std::make_shared<SelectionMap>(project.size());
    project.selection_map->select_rect(rect);
    project.has_selection = true;
  }
  // Looks the item up by its id rather than its position. An id that is not in the list gives -1,
  // which leaves the combo box without a current item.
  static void choose(RotateImage& dialog, int id) {
    dialog.type_option_button()->setCurrentIndex(dialog.type_option_button()->findData(id));
  }
};

// Listed in the order of the dialog's items, because the first test compares entry i with item i.
constexpr int kAllIds[] = {RotateImage::ROTXEL_SMEAR, RotateImage::CLEANEDGE, RotateImage::OMNISCALE,
                           RotateImage::NNS,          RotateImage::NN,        RotateImage::ROTXEL,
                           RotateImage::URD};

}  // namespace

TEST_F(RotateImageTest, SevenItemsWithTheIdsOfTheAlgorithmsAndSmearOptionsForTheFirst) {
  RotateImage dialog;
  const char* labels[] = {"Rotxel with Smear",
                          "cleanEdge",
                          "OmniScale",
                          "Nearest neighbour (Shader)",
                          "Nearest neighbour",
                          "Rotxel",
                          "Upscale, Rotate and Downscale"};
  ASSERT_EQ(dialog.type_option_button()->count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(dialog.type_option_button()->itemText(i), labels[i]);
    EXPECT_EQ(dialog.type_option_button()->itemData(i).toInt(), kAllIds[i]);
  }
  // The dialog is never shown here, so isVisible would be false in both cases; isHidden tells
  // whether the options were hidden themselves.
  EXPECT_FALSE(dialog.smear_options()->isHidden());
  choose(dialog, RotateImage::NN);
  EXPECT_TRUE(dialog.smear_options()->isHidden());
}

// The true centre for every algorithm, of the canvas or of the selection's rectangle.
TEST_F(RotateImageTest, PivotIsTheCentreOfTheCanvasOrOfTheSelection) {
  struct Case {
    QSize canvas;
    QRect selection;
    QPointF pivot;
  };
  // The selection at (10, 4) sized 4 x 5 has its centre at 10 + 4 / 2 = 12 and 4 + 5 / 2 = 6.5.
  // QRect::center works in whole pixels and would give (11, 6).
  const Case cases[] = {
      {QSize(64, 64), QRect(), QPointF(32, 32)},
      {QSize(5, 5), QRect(), QPointF(2.5, 2.5)},
      {QSize(64, 64), QRect(10, 4, 4, 5), QPointF(12, 6.5)},
  };
  for (const Case& c : cases) {
    for (int id : kAllIds) {
      model_test::reset_global();
      auto project = add_project(c.canvas);
      // A null rectangle in the table stands for no selection.
      if (!c.selection.isNull()) select_rect(*project, c.selection);
      RotateImage dialog;
      choose(dialog, id);
      dialog._calculate_pivot();
      EXPECT_EQ(dialog.pivot, c.pivot) << "id " << id << " canvas " << c.canvas.width();
      EXPECT_EQ(dialog.pivot_slider()->value(), QVector2D(c.pivot));
    }
  }
}

// A quarter turn about the default pivot is the exact permutation rotate_90 gives, with every
// algorithm, for odd and even canvases and selections.
TEST_F(RotateImageTest, AQuarterTurnEqualsRotate90) {
  struct Case {
    QSize canvas;
    QRect selection;
  };
  // The canvases without a selection and the selections themselves are square, so the turned
  // content fits exactly the area it came from.
  const Case cases[] = {
      {QSize(5, 5), QRect()},
      {QSize(64, 64), QRect()},
      {QSize(12, 10), QRect(3, 2, 4, 4)},
      {QSize(12, 10), QRect(6, 4, 5, 5)},
  };
  for (const Case& c : cases) {
    for (int id : kAllIds) {
      model_test::reset_global();
      auto project = add_project(c.canvas);
      if (!c.selection.isNull()) select_rect(*project, c.selection);
      const QImage before = image(*project).copy();
      QImage expected;
      if (c.selection.isNull()) {
        expected = ImageOps::rotate_90(before, true);
      } else {
        expected = before.copy();
        // The selected part is cut out, turned by itself and put back at its old corner; the rest
        // of the expected picture stays as it was.
        ImageOps::blit_rect(expected, ImageOps::rotate_90(before.copy(c.selection), true),
                            QRect(0, 0, c.selection.width(), c.selection.height()), c.selection.topLeft());
      }
      RotateImage dialog;
      choose(dialog, id);
      dialog._calculate_pivot();
      dialog.angle_slider()->set_value(90);
      dialog.reapply();
      // Exact equality is intended: a quarter turn about the true centre maps pixel centres onto
      // pixel centres, so nothing needs to be blended.
      EXPECT_EQ(image(*project), expected)
          << "id " << id << " canvas " << c.canvas.width() << " selection " << c.selection.width();
      EXPECT_EQ(project->undo_redo->get_history_count(), 1);
    }
  }
}

TEST_F(RotateImageTest, APositiveAngleTurnsClockwiseAndASelectionTurnsOnlyItsContent) {
  auto project = add_project(QSize(9, 9));
  QImage dot(9, 9, QImage::Format_RGBA8888);
  dot.fill(Qt::transparent);
  dot.setPixelColor(6, 4, Qt::red);  // right of the pivot (4.5, 4.5)
  image(*project) = dot;
  RotateImage dialog;
  choose(dialog, RotateImage::NN);
  dialog._calculate_pivot();
  dialog.angle_slider()->set_value(90);
  dialog.reapply();
  // The dot's centre (6.5, 4.5) lies 2 to the right of the pivot. With y pointing down, a
  // clockwise quarter turn puts it 2 below, at (4.5, 6.5), which is pixel (4, 6).
  EXPECT_EQ(image(*project).pixelColor(4, 6), QColor(Qt::red)) << "it moves below the pivot";
  EXPECT_EQ(image(*project).pixelColor(6, 4).alpha(), 0);

  // With a selection on the left half only that content turns, about the selection's centre,
  // laid over the rest; also for the half turn, which the processor kernels make about the
  // image's centre.
  for (int id : kAllIds) {
    model_test::reset_global();
    project = add_project(QSize(8, 4));
    select_rect(*project, QRect(0, 0, 4, 4));
    const QImage before = image(*project).copy();
    RotateImage selection_dialog;
    choose(selection_dialog, id);
    selection_dialog._calculate_pivot();
    // The canvas centre would be (4, 2), so this tells the two possible pivots apart.
    EXPECT_EQ(selection_dialog.pivot, QPointF(2, 2));
    selection_dialog.angle_slider()->set_value(180);
    selection_dialog.reapply();
    EXPECT_EQ(image(*project).copy(4, 0, 4, 4), before.copy(4, 0, 4, 4)) << "id " << id;
    EXPECT_EQ(image(*project).copy(0, 0, 4, 4), ImageOps::rotate_180(before.copy(0, 0, 4, 4))) << "id " << id;
  }
}

TEST_F(RotateImageTest, QuickAngleStepsWrapOnce) {
  struct Case {
    double angle, step, result;
  };
  // 350 + 45 = 395 wraps to 35 and 10 - 45 = -35 wraps to 325. A step of 0 is no step at all but
  // resets the angle to 0.
  for (const Case& c : {Case{350, 45, 35}, Case{10, -45, 325}, Case{120, 0, 0}, Case{0, 90, 90}}) {
    EXPECT_EQ(RotateImage::quick_angle(c.angle, c.step), c.result) << c.angle << " " << c.step;
  }
  add_project(QSize(4, 4));
  RotateImage dialog;
  dialog.angle_slider()->set_value(350);
  dialog._on_quick_angle(45);
  EXPECT_EQ(dialog.angle_slider()->value(), 35);
}

TEST_F(RotateImageTest, PivotMovesRefreshThePreviewOnlyWhenTurning) {
  add_project(QSize(16, 8));
  CountingRotate dialog;
  dialog.show();
  // Opening the dialog may already render, so counting starts afterwards.
  dialog.commits = 0;
  dialog.pivot_slider()->set_value(QVector2D(3, 3));
  EXPECT_EQ(dialog.pivot, QPointF(3, 3));
  // At angle 0 the pivot has no influence on the picture, so moving it needs no render.
  EXPECT_EQ(dialog.commits, 0);
  dialog.angle_slider()->set_value(30);
  // Setting the angle refreshes the preview itself; that render must not count towards the pivot
  // move.
  dialog.commits = 0;
  dialog.pivot_slider()->set_value(QVector2D(4, 3));
  EXPECT_EQ(dialog.commits, 1);
}

// The marker lies where the letterboxing label draws the image; a drag over it moves the pivot
// through the same mapping. The first opening computes the pivot, later ones keep it.
TEST_F(RotateImageTest, MarkerMapsThroughTheLetterboxedImage) {
  add_project(QSize(16, 8));
  RotateImage dialog;
  dialog.resize(500, 700);
  dialog.show();
  // The geometry compared below is final only once the window is exposed and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* preview = dialog.findChild<QLabel*>("Preview");
  const QRect expected = RotateImage::letterboxed_rect(preview->contentsRect(), QSize(16, 8));
  EXPECT_EQ(dialog.indicator()->geometry(), expected);
  EXPECT_EQ(expected.width(), expected.height() * 2);
  EXPECT_EQ(dialog.pivot, QPointF(8, 4));

  // Widget pixels per image pixel; multiplying an image position by it gives the position on the
  // marker.
  const double s = expected.width() / 16.0;
  QTest::mousePress(dialog.indicator(), Qt::LeftButton, {}, QPoint(int(2 * s), int(2 * s)));
  EXPECT_TRUE(dialog.drag_pivot);
  QTest::mouseMove(dialog.indicator(), QPoint(int(12 * s), int(6 * s)));
  // This move states the left button as held and is delivered synchronously by sendEvent, so the
  // drag has taken effect before the release.
  QMouseEvent move(QEvent::MouseMove, QPointF(12 * s, 6 * s),
                   dialog.indicator()->mapToGlobal(QPointF(12 * s, 6 * s)), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(dialog.indicator(), &move);
  QTest::mouseRelease(dialog.indicator(), Qt::LeftButton, {}, QPoint(int(12 * s), int(6 * s)));
  EXPECT_FALSE(dialog.drag_pivot);
  // Cutting the release position to whole widget pixels loses less than 1 / s of an image pixel,
  // hence the tolerance.
  EXPECT_NEAR(dialog.pivot.x(), 12, 0.5);
  EXPECT_NEAR(dialog.pivot.y(), 6, 0.5);

  // The delay is read at every opening; the pivot stays.
  dialog.hide();
  dialog.findChild<ValueSlider*>("WaitTime")->set_value(650);
  // An interval other than 650 is planted on purpose: the check after show can pass only if
  // opening reads WaitTime again.
  dialog.findChild<QTimer*>("WaitApply")->setInterval(10);
  dialog.show();
  EXPECT_EQ(dialog.findChild<QTimer*>("WaitApply")->interval(), 650);
  EXPECT_NEAR(dialog.pivot.x(), 12, 0.5);

  // Saves a picture of the dialog when the variable names a directory; the checks above do not
  // depend on it.
  if (const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
    dialog.angle_slider()->set_value(30);
    dialog.grab().save(dir + "/rotate_image_dialog.png");
  }
}

// The angle is animated per frame through the panel: the first frame of the scope keeps the
// initial 0, the last turns by the slider's 90.
TEST_F(RotateImageTest, AnAnimatedAngleTurnsEachFrameByItsOwnValue) {
  // Built here instead of through add_project, which makes a single frame, while an animation
  // needs two to have a start and an end.
  auto project = model_test::make_project(2, "p", QSize(6, 6));
  for (int f = 0; f < 2; ++f) project->frames[f]->cels[0]->get_image()->image = pattern(QSize(6, 6));
  Global::instance().projects.append(project);
  Global::instance().set_current_project(project);
  const QImage before = pattern(QSize(6, 6));
  RotateImage dialog;
  choose(dialog, RotateImage::NN);
  dialog._calculate_pivot();
  dialog.affect = ImageEffect::ALL_FRAMES;
  dialog.angle_slider()->set_value(90);
  ASSERT_TRUE(dialog.animate_panel);
  dialog.animate_panel->properties[RotateImage::ANGLE].can_animate = true;
  // The initial value is the start and the slider's value the end, so two frames get 0 and 90 with
  // nothing in between.
  dialog.animate_panel->properties[RotateImage::ANGLE].initial_value = 0;
  dialog.reapply();
  EXPECT_EQ(project->frames[0]->cels[0]->get_image()->image, before);
  EXPECT_EQ(project->frames[1]->cels[0]->get_image()->image, ImageOps::rotate_90(before, true));
}
