/*
 * Draws a small painted project through a real canvas and view and writes PNG images to be judged
 * by eye. No pixels are compared: a test fails only when an image cannot be saved or the selection
 * is not in the expected state beforehand. The project is made current first, then the canvas and
 * view are built and the selection is changed through the project's map or the canvas's selection
 * node.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPainter>

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ModifySelection.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

// Renders the selection into KAVLEN_SCREENSHOT_DIR (or /tmp/kavlen_canvas_screenshots): the ants
// on a holed mask, a rotated transform with handles and pivot (also mirrored), and the
// modify-selection dialog per type.
namespace {

using canvas_test::out_dir;
using canvas_test::render;

std::shared_ptr<Project> fixture() {
  auto project = canvas_test::make_current(1, "p", QSize(16, 12));
  // The two blocks overlap in pixel row 6, where the second one painted wins for x 3 to 8.
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 6, 16, 6), Color(0.2f, 0.4f, 0.9f, 1));
  canvas_test::paint_rect(*project, 0, 0, QRect(3, 2, 6, 5), Color(1, 0.9f, 0.1f, 1));
  return project;
}

// At zoom 24 the 16 x 12 project takes 384 x 288 of the 640 x 480 view, and offset (8, 6) is its
// middle, which leaves room around it for handles.
void view_at(CanvasView& view) {
  view.resize(640, 480);
  view.camera()->set_viewport_size(QSizeF(640, 480));
  view.camera()->set_zoom(QPointF(24, 24));
  view.camera()->set_offset(QPointF(8, 6));
}

}  // namespace

TEST(SelectionScreenshot, AntsOnAHoledMask) {
  auto project = fixture();
  Canvas canvas;
  CanvasView view(&canvas);
  view_at(view);
  project->selection_map->select_rect(QRect(2, 1, 10, 8));
  // Passing false takes the 3 x 3 block out of the selection; it lies wholly inside the first
  // rectangle, so the outline gets an inner edge too.
  project->selection_map->select_rect(QRect(5, 3, 3, 3), false);
  project->selection_map_changed();
  ASSERT_FALSE(canvas.selection->outline_path().isEmpty());
  const QImage img = render(view);
  EXPECT_TRUE(img.save(out_dir() + "/selection_ants_holed.png"));
}

TEST(SelectionScreenshot, RotatedTransformWithHandlesAndPivot) {
  auto project = fixture();
  Global& g = Global::instance();
  Canvas canvas;
  CanvasView view(&canvas);
  view_at(view);
  project->selection_map->select_rect(QRect(3, 2, 6, 5));
  project->selection_map_changed();
  canvas.selection->begin_transform();
  canvas.selection->rotate_transform(0.5);
  ASSERT_TRUE(canvas.selection->transformation_handles->is_rotated_or_skewed());
  EXPECT_TRUE(render(view).save(out_dir() + "/selection_rotated.png"));
  // The mirror flag lives in the shared Global instance, so it is put back to false before the
  // test ends or later tests would render mirrored.
  g.mirror_view = true;
  EXPECT_TRUE(render(view).save(out_dir() + "/selection_rotated_mirrored.png"));
  g.mirror_view = false;
  canvas.selection->transform_content_cancel();
}

TEST(SelectionScreenshot, ModifyDialogPerType) {
  auto project = fixture();
  Canvas canvas;
  const char* names[] = {"expand", "shrink", "border", "center"};
  for (int type = 0; type < 4; ++type) {
    ModifySelection dialog(canvas.selection);
    // The loop index is cast to the dialog type and also picks the file name, so the names must
    // stay in the order of the enum.
    dialog.popup_with_type(ModifySelection::Types(type));
    if (type == 3) dialog.with_content->setChecked(true);
    // The scheduler may not exist, and without it the dialog is grabbed with no frame run.
    if (FrameScheduler* s = FrameScheduler::instance()) {
      s->process_frame();
      s->frame_drawn();
    }
    dialog.adjustSize();
    EXPECT_TRUE(dialog.grab().save(out_dir() + QString("/modify_selection_%1.png").arg(names[type])));
    dialog.hide();
  }
}
