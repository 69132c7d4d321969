/*
 * Tests the preview that plays either the project's frames or the cells of a sprite sheet, and the
 * panel whose buttons and sliders drive it. Playback is stepped by calling the timer's slot
 * directly, so results do not depend on real time. Frame indices count from 0 while tags and the
 * sheet's start and end count from 1, which is why many expected values differ by one.
 */
#include <gtest/gtest.h>

#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "Classes/AnimationTag.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/CanvasPreviewContainer/CanvasPreview.h"
#include "UI/CanvasPreviewContainer/CanvasPreviewContainer.h"
#include "UI/Nodes/ValueSlider.h"

TEST(CanvasPreview, SheetCellSplit) {
  struct Case {
    QSize sheet;
    int h, v;
    int count;
    QRect first, last;
  };
  // Cell sizes are whole pixels and the remainder is dropped: 64 / 3 gives 21, so the last cell
  // starts at 42 and one column is left over. Asking for 100 columns of a 64 pixel sheet yields
  // 64, as a cell is at least one pixel wide.
  const Case cases[] = {
      {QSize(64, 64), 3, 1, 3, QRect(0, 0, 21, 64), QRect(42, 0, 21, 64)},
      {QSize(64, 10), 100, 1, 64, QRect(0, 0, 1, 10), QRect(63, 0, 1, 10)},
      {QSize(10, 9), 2, 4, 8, QRect(0, 0, 5, 2), QRect(5, 6, 5, 2)},
  };
  for (const Case& c : cases) {
    const auto cells = CanvasPreview::split_into_cells(c.sheet, c.h, c.v);
    ASSERT_EQ(cells.size(), c.count);
    EXPECT_EQ(cells.first(), c.first);
    EXPECT_EQ(cells.last(), c.last);
  }
}

TEST(CanvasPreview, TimelinePlaybackLoopsOverTheTagOfTheCurrentFrame) {
  auto project = canvas_test::make_current(4, "p");
  // Tag frames 3 to 5 are indices 2 to 4, but the project ends at index 3, so the tagged loop
  // alternates between 2 and 3.
  project->set_animation_tags({std::make_shared<AnimationTag>("walk", Color(1, 0, 0, 1), 3, 5)});
  project->current_frame = 2;
  Global& g = Global::instance();
  Canvas canvas;
  CanvasPreview preview(&canvas);
  QList<int> shown;
  for (bool only_tags : {true, false}) {
    g.play_only_tags = only_tags;
    preview.set_frame_index(2);
    shown.clear();
    for (int i = 0; i < 5; ++i) {
      preview._on_animation_timer_timeout();
      shown.append(preview.frame_index());
    }
    if (only_tags) {
      EXPECT_EQ(shown, (QList<int>{3, 2, 3, 2, 3}));
    } else {
      EXPECT_EQ(shown, (QList<int>{3, 0, 1, 2, 3}));
    }
  }
  // The loop leaves this shared switch at false, and later tests would see that.
  g.play_only_tags = true;
  preview.animation_timer->stop();
  // Another frame than the current one is built by the preview itself.
  preview.set_frame_index(1);
  EXPECT_FALSE(preview.uses_canvas_material());
  preview.set_frame_index(2);
  EXPECT_TRUE(preview.uses_canvas_material());
}

TEST(CanvasPreview, SheetModeLowersTheEndAndWrapsTheCell) {
  auto project = canvas_test::make_current(1, "p", QSize(64, 64));
  canvas_test::paint_rect(*project, 0, 0, QRect(21, 0, 21, 64), Color(0, 1, 0, 1));
  Canvas canvas;
  CanvasPreview preview(&canvas);
  preview.mode = CanvasPreview::SPRITESHEET;
  preview.h_frames = 3;
  preview.start_sprite_sheet_frame = 2;
  // Three columns in one row hold only 3 cells, so an end of 9 is lowered to 3.
  preview.end_sprite_sheet_frame = 9;
  preview.set_frame_index(1);
  QRect shown;
  const QImage cell = preview.draw_preview(&shown);
  EXPECT_EQ(preview.end_sprite_sheet_frame, 3);
  EXPECT_EQ(shown, QRect(0, 0, 21, 64));
  EXPECT_EQ(cell.size(), QSize(21, 64));
  // Index 1 is the second cell, x 21 to 41, exactly the green block; its pixels are drawn from (0,
  // 0) of the returned image.
  EXPECT_EQ(canvas_test::rgba_at(cell, 0, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(preview.transparent_checker()->rect(), QRectF(0, 0, 21, 64));
  preview.set_frame_index(3);
  preview.draw_preview();
  EXPECT_EQ(preview.frame_index(), 1) << "past the end returns to start - 1";
}

TEST(CanvasPreview, DoubleClickAddsTheShownCell) {
  canvas_test::make_current(1, "p", QSize(30, 20));
  Canvas canvas;
  CanvasPreview preview(&canvas);
  preview.mode = CanvasPreview::SPRITESHEET;
  preview.h_frames = 3;
  preview.set_frame_index(5);
  preview.transparent_checker()->fit_rect(QRectF(0, 0, 10, 10));
  // Cells run row by row: index 5 with 3 columns is column 2, row 1, so a click at (1, 2) in a 10
  // x 10 cell maps to (21, 12).
  EXPECT_EQ(preview.double_click_target(QPointF(1, 2)), QPointF(1 + 2 * 10, 2 + 1 * 10));
}

TEST(CanvasPreviewContainer, PlayIsRefusedWithNothingToPlay) {
  auto project = canvas_test::make_current(1, "p");
  Canvas canvas;
  CanvasPreviewContainer panel(&canvas);
  panel.play_button()->click();
  EXPECT_FALSE(panel.play_button()->isChecked());
  EXPECT_FALSE(panel.preview()->animation_timer->isActive());

  // The frame is added after the panel was built, so the click must look at the current frame
  // count.
  project->frames.append(project->new_empty_frame());
  panel.play_button()->click();
  EXPECT_TRUE(panel.play_button()->isChecked());
  EXPECT_TRUE(panel.preview()->animation_timer->isActive());
  panel.play_button()->click();
  EXPECT_FALSE(panel.preview()->animation_timer->isActive());

  // In sheet mode a range of one cell does not play either.
  panel._on_mode_selected(1);
  // The panel is never shown, so isVisible() would be false regardless; isHidden() tells whether
  // the options themselves were hidden.
  EXPECT_FALSE(panel.options()->isHidden());
  // The project has two frames by now, so the refusal comes from the sheet range and not from the
  // frame count.
  panel.play_button()->click();
  EXPECT_FALSE(panel.play_button()->isChecked());
}

TEST(CanvasPreviewContainer, RangeSlidersKeepStartAtMostEnd) {
  canvas_test::make_current(1, "p");
  Canvas canvas;
  CanvasPreviewContainer panel(&canvas);
  panel._on_mode_selected(1);
  panel.h_frames()->setValue(4);
  panel.v_frames()->setValue(2);
  EXPECT_EQ(panel.end_frame()->max_value(), 8);
  // Moving one slider past the other drags that one along, and the preview jumps to start - 1:
  // start 5 shows index 4, then end 3 pulls start to 3 and shows index 2.
  panel.start_frame()->set_value(5);
  EXPECT_EQ(panel.end_frame()->value(), 5);
  EXPECT_EQ(panel.preview()->frame_index(), 4);
  panel.end_frame()->set_value(3);
  EXPECT_EQ(panel.start_frame()->value(), 3);
  EXPECT_EQ(panel.preview()->start_sprite_sheet_frame, 3);
  EXPECT_EQ(panel.preview()->frame_index(), 2);

  // The slider works in percent, so 250 is a camera zoom of 2.5.
  panel.zoom_slider()->setValue(250);
  EXPECT_DOUBLE_EQ(panel.preview()->camera()->zoom().x(), 2.5);
}
