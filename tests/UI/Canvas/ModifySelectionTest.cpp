/*
 * Drives the ModifySelection dialog against a live project and a SelectionNode, then checks the
 * selection mask, the undo history and the node's transform after accept. The fixture opens the
 * dialog and runs one scheduler frame, because the option groups are only up to date after that.
 * Mask results are read as a selection rectangle in canvas coordinates, so they depend on the
 * project's selection offset. Operations with content go into the node's live transform instead,
 * which stays open until it is confirmed or cancelled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "Classes/SelectionMap.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/ModifySelection.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

namespace {

class ModifySelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = canvas_test::make_current(1, "p", QSize(16, 16));
    node = std::make_unique<SelectionNode>(nullptr);
    dialog = std::make_unique<ModifySelection>(node.get());
  }
  void TearDown() override {
    // The dialog was built on a raw pointer to the node, so it goes first; the global project
    // state is reset once both are gone.
    dialog.reset();
    node.reset();
    model_test::reset_global();
  }
  void open(ModifySelection::Types type) {
    dialog->popup_with_type(type);
    scheduler.process_frame();
    scheduler.frame_drawn();
  }
  void select(const QRect& r) {
    // The mask is written directly, so the project has to be told separately that it changed.
    project->selection_map->select_rect(r);
    project->selection_map_changed();
  }
  // The one deferred-call queue, drained by hand: the groups wait for a drawn frame.
  FrameScheduler scheduler;
  std::shared_ptr<Project> project;
  std::unique_ptr<SelectionNode> node;
  std::unique_ptr<ModifySelection> dialog;
};

}  // namespace

TEST_F(ModifySelectionTest, GroupsFollowTheTypeOneFrameLater) {
  struct Case {
    ModifySelection::Types type;
    const char* title;
    bool content, width;
  };
  for (const Case& c : {Case{ModifySelection::EXPAND, "Expand Selection", true, true},
                        Case{ModifySelection::SHRINK, "Shrink Selection", true, true},
                        Case{ModifySelection::BORDER, "Border Selection", false, true},
                        Case{ModifySelection::CENTER, "Center Selection", true, false}}) {
    // Set again for each case: BORDER clears the box, and CENTER after it would otherwise start
    // unchecked.
    dialog->with_content->setChecked(true);
    open(c.type);
    EXPECT_EQ(dialog->windowTitle(), c.title);
    // isHidden() reports the widget's own flag, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_EQ(!dialog->content_group->isHidden(), c.content) << c.title;
    EXPECT_EQ(!dialog->width_group->isHidden(), c.width) << c.title;
    // BORDER never offers with-content: the box is unchecked there.
    EXPECT_EQ(dialog->with_content->isChecked(), c.content) << c.title;
    EXPECT_EQ(!dialog->center_content_group->isHidden(), c.type == ModifySelection::CENTER) << c.title;
    dialog->hide();
  }
  // With content only the square brush stays available.
  dialog->with_content->setChecked(true);
  EXPECT_EQ(dialog->brush_option->currentIndex(), 2);
  // The entries live in a QStandardItemModel, which lets one brush be disabled while it stays in
  // the list.
  auto* model = qobject_cast<QStandardItemModel*>(dialog->brush_option->model());
  EXPECT_FALSE(model->item(0)->isEnabled());
  dialog->with_content->setChecked(false);
  EXPECT_TRUE(model->item(0)->isEnabled());
}

TEST_F(ModifySelectionTest, ConfirmWithoutSelectionRecordsNothing) {
  open(ModifySelection::EXPAND);
  dialog->accept();
  // Accepting with an empty mask must not leave an undo step that does nothing.
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
  EXPECT_FALSE(project->has_selection);
}

TEST_F(ModifySelectionTest, MaskOperationsAreOneModifySelection) {
  select(QRect(4, 4, 4, 4));
  open(ModifySelection::EXPAND);
  // Unchecked, so accept edits the mask itself and does not start a transform.
  dialog->with_content->setChecked(false);
  dialog->width_slider->setValue(1);
  dialog->brush_option->setCurrentIndex(SelectionMap::SQUARE);
  dialog->accept();
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Modify Selection");
  // One pixel on each side: 4 - 1 = 3 for the corner and 4 + 2 = 6 for the side.
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(3, 3, 6, 6));
  // A single undo has to bring back the whole 4x4 mask.
  project->commit_undo();
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(4, 4, 4, 4));
}

// A mask reaching past the top-left keeps its canvas place when cut to the canvas.
TEST_F(ModifySelectionTest, CenterFromANegativeOffset) {
  SelectionMap& map = *project->selection_map;
  // Assigns into the project's own mask object, so the reference still reads the project's mask
  // after accept.
  map = SelectionMap(QSize(20, 16));
  map.select_rect(QRect(2, 0, 6, 4));  // canvas (-2, 0) .. (4, 4)
  project->set_selection_offset(QPoint(-4, 0));
  project->selection_map_changed();
  open(ModifySelection::BORDER);
  dialog->width_slider->setValue(1);
  dialog->accept();
  // Map columns 2 to 7 at offset -4 are canvas columns -2 to 3. The cut drops -2 and -1, which
  // leaves columns 0 to 3, and the offset returns to zero.
  EXPECT_EQ(project->selection_offset(), QPoint(0, 0));
  EXPECT_EQ(map.get_selection_rect(QPoint(0, 0)), QRect(0, 0, 4, 4));
}

TEST_F(ModifySelectionTest, WithContentDrivesTheLiveTransform) {
  canvas_test::paint_rect(*project, 0, 0, QRect(2, 2, 2, 2), Color(1, 0, 0, 1));
  select(QRect(0, 0, 8, 8));
  // Counted after the setup, so the check does not depend on what painting and selecting recorded.
  const int steps = project->undo_redo->get_history_count();
  // Centre the visible content, not the selection rectangle.
  dialog->with_content->setChecked(true);
  open(ModifySelection::CENTER);
  dialog->relative_checkbox->setChecked(true);
  dialog->accept();
  ASSERT_TRUE(node->is_transforming());
  EXPECT_EQ(project->undo_redo->get_history_count(), steps) << "nothing is recorded before confirm";
  node->transform_content_confirm();
  // The 2x2 square lands at (16 - 2) / 2 = 7. Centring the 8x8 selection would shift everything by
  // 4 and put it at 6.
  EXPECT_EQ(ImageOps::get_used_rect(canvas_test::image_of(*project, 0, 0).image), QRect(7, 7, 2, 2));
  // A shrink wider than the selection is handed to the transform as it is.
  select(QRect(0, 0, 4, 4));
  open(ModifySelection::SHRINK);
  dialog->with_content->setChecked(true);
  dialog->width_slider->setValue(10);
  // The exact result for 10 pixels off a 4 pixel selection is left open; the test only requires
  // that the preview changes.
  const QTransform before = node->preview_transform();
  dialog->accept();
  ASSERT_TRUE(node->is_transforming());
  EXPECT_NE(node->preview_transform(), before);
  // Closes the open transform before the fixture destroys the node.
  node->transform_content_cancel();
}
