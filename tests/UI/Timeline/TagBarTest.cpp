/*
 * Checks where tag bars stand above the cels and how dragging an end changes the tag's range. A
 * drag goes through handle_pressed(), handle_moved() and handle_released(): the bar alters a copy
 * of the tag on the way, and the release puts the result into the project as one undo step. Bars
 * follow the project's tag list, so the tests fetch them from the container again after that list
 * has changed. The last test sends real mouse events and opens the tag dialog from a bar's button.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "Classes/AnimationTag.h"
#include "UI/Timeline/TagBar.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/Timeline/TimelineTestSupport.h"

using timeline_test::Fixture;

namespace {
// from and to are frame numbers counted from 1, both inclusive: 3 to 5 covers three frames.
std::shared_ptr<AnimationTag> tag(int from, int to, const QString& name = "t") {
  return std::make_shared<AnimationTag>(name, Color(0.2f, 0.8f, 0.3f, 1), from, to);
}

// Null unless there is exactly one bar, so a leftover or a missing bar fails the caller's check.
TagBar* only_bar(Fixture& fx) {
  const auto& bars = fx.timeline->tag_container->bars();
  return bars.size() == 1 ? bars.first() : nullptr;
}

// Window x of a bar's left or right end.
int end_x(TagBar* bar, bool right) {
  // The right end is x plus width, one pixel past the bar's last one.
  const int x = bar->mapTo(bar->window(), QPoint(0, 0)).x();
  return right ? x + bar->width() : x;
}
}  // namespace

TEST(TagBar, PlaceFollowsTheTagCelSizeAndScroll) {
  Fixture fx(8, "p");
  fx.timeline->set_cel_size(36);
  fx.project->set_animation_tags({tag(3, 5)});
  TagBar* bar = only_bar(fx);
  ASSERT_TRUE(bar);
  // Frame 3 has two cels of 36 before it: 2 * 36 + 1 = 73.
  EXPECT_EQ(bar->content_rect().topLeft(), QPoint(73, 1));
  // Three cels less 8 pixels: 3 * 36 - 8 = 100.
  EXPECT_EQ(bar->content_rect().width(), 100);
  EXPECT_EQ(bar->button->text(), "t");
  fx.timeline->tag_container->set_scroll_offset(40);
  // The scroll offset comes off the place: 73 - 40 = 33.
  EXPECT_EQ(bar->x(), 33);
  fx.timeline->set_cel_size(40);
  EXPECT_EQ(bar->content_rect().width(), 3 * 40 - 8);
}

// The moved end stops at the other end of the tag, at frame 1 or at the last frame, here 8. Pulled
// 20 cels to the right, the left end of 3 to 5 stops at 5 and leaves a tag of one frame.
TEST(TagBar, HandleDragsClampAndRecordOneResize) {
  struct Case {
    const char* name;
    TagBar::Drag handle;
    int cels;  // pointer motion in cels
    int from, to;
  };
  const QList<Case> cases = {
      {"left far right", TagBar::FROM, 20, 5, 5}, {"left far left", TagBar::FROM, -20, 1, 5},
      {"left one", TagBar::FROM, -1, 2, 5},       {"right beyond the end", TagBar::TO, 20, 3, 8},
      {"right far left", TagBar::TO, -20, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(8, "p");
    fx.timeline->set_cel_size(36);
    fx.project->set_animation_tags({tag(3, 5)});
    TagBar* bar = only_bar(fx);
    ASSERT_TRUE(bar);
    const int history = fx.history();
    // The press is at the very end being dragged, so the distance moved counts from there.
    const int start = end_x(bar, c.handle == TagBar::TO);
    bar->handle_pressed(c.handle, start);
    // Cels become pixels at the cel size set above: 20 cels are 720 pixels.
    bar->handle_moved(start + c.cels * 36);
    // Only the copy moves while dragging.
    EXPECT_EQ(fx.project->animation_tags().first()->from, 3);
    EXPECT_EQ(bar->dragging_tag->from, c.from);
    EXPECT_EQ(bar->dragging_tag->to, c.to);
    bar->handle_released();
    // Whatever the distance, one press and release make one history entry.
    EXPECT_EQ(fx.history(), history + 1);
    EXPECT_EQ(fx.last_action(), "Resize Frame Tag");
    EXPECT_EQ(fx.project->animation_tags().first()->from, c.from);
    EXPECT_EQ(fx.project->animation_tags().first()->to, c.to);
    EXPECT_TRUE(fx.project->has_changed());
    // Undo brings the old list back and the bars follow.
    fx.project->undo_redo->undo();
    // The bar is looked up anew, since the undo changes the tag list the bars are made from.
    ASSERT_TRUE(only_bar(fx));
    EXPECT_EQ(only_bar(fx)->tag->from, 3);
    EXPECT_EQ(only_bar(fx)->tag->to, 5);
  }
}

// The release has to notice that the range is unchanged, or a plain click on either end would
// leave an empty undo step.
TEST(TagBar, PressAndReleaseWithoutMotionRecordsNothing) {
  Fixture fx(8, "p");
  fx.project->set_animation_tags({tag(3, 5)});
  TagBar* bar = only_bar(fx);
  const int history = fx.history();
  for (TagBar::Drag d : {TagBar::FROM, TagBar::TO}) {
    bar->handle_pressed(d, end_x(bar, d == TagBar::TO));
    bar->handle_released();
  }
  EXPECT_EQ(fx.history(), history);
  EXPECT_EQ(bar->is_dragging, TagBar::NONE);
}

TEST(TagBar, HandleDragByMouseAndButtonOpensTheDialog) {
  Fixture fx(8, "p");
  fx.timeline->set_cel_size(36);
  fx.project->set_animation_tags({tag(3, 5), tag(4, 8, "other")});
  TagBar* bar = fx.timeline->tag_container->bars().first();
  QWidget* handle = bar->to_handle;
  const QPoint in_handle(handle->width() / 2, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, in_handle);
  // Built by hand so that the event says the left button is held: NoButton is the button that
  // changed, LeftButton the state. The 72 pixels are two cels of 36, which takes the end from 5 to
  // 7.
  QMouseEvent move(QEvent::MouseMove, QPointF(in_handle + QPoint(72, 0)),
                   QPointF(handle->mapToGlobal(in_handle + QPoint(72, 0))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, in_handle + QPoint(72, 0));
  EXPECT_EQ(fx.project->animation_tags().first()->to, 7);
  // Fetched after the drag, which replaced the tags; index 1 is also the tag id the dialog must
  // show.
  bar = fx.timeline->tag_container->bars()[1];
  bar->button->click();
  TagProperties* dialog = TimelineDialogs::tag_properties();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->current_tag_id, 1);
  EXPECT_TRUE(dialog->delete_button->isVisibleTo(dialog));
  dialog->hide();
}
