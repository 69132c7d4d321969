#include <gtest/gtest.h>

#include <QDrag>
#include <QTest>
#include <QTimer>

#include "TimelineTestSupport.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/LayerButton.h"

namespace {

// Whether a press and a move on `widget` start a drag: a started drag is found in its nested
// loop and cancelled there.
bool starts_drag(QWidget* widget, QPoint from, QPoint to) {
  bool started = false;
  QTimer probe;
  probe.setSingleShot(true);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (widget->findChild<QDrag*>()) {
      started = true;
      QDrag::cancel();
    }
  });
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  probe.start(0);
  QTest::mouseMove(widget, to);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  QApplication::processEvents();
  return started;
}

}  // namespace

// With a touch screen, a row or a header that is not pressed lets the touch scroll: only pressed
// ones start a drag. Without one, any of them does.
TEST(TimelineTouch, DragsStartOnlyFromPressedRowsAndHeadersOnATouchScreen) {
  struct Case {
    bool touch, pressed, drags;
  };
  const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.touch ? "touch" : "mouse") + (c.pressed ? ", pressed" : ", not pressed"));
    timeline_test::Fixture fx(3, "pp");
    // The current cel is frame 0 of layer 0: frame 1 and layer 1 are not pressed.
    fx.project->selected_cels = {QPoint(0, 0)};
    fx.project->current_frame = 0;
    fx.project->current_layer = 0;
    fx.timeline->project_changed();
    QApplication::processEvents();
    const int frame = c.pressed ? 0 : 1;
    FrameHBox* header = fx.timeline->frame_hbox;
    header->touch_screen = c.touch;
    const QPoint at = header->frame_rect(frame).center() - QPoint(header->scroll_offset(), 0);
    EXPECT_EQ(starts_drag(header, at, at + QPoint(0, 20)), c.drags) << "header";

    LayerButton* row = nullptr;
    for (LayerButton* r : fx.timeline->layer_buttons())
      if (r->main_button->isChecked() == c.pressed) row = r;
    ASSERT_TRUE(row);
    LayerMainButton* button = row->main_button;
    button->touch_screen = c.touch;
    const QPoint mid = button->rect().center();
    EXPECT_EQ(starts_drag(button, mid, mid + QPoint(0, 20)), c.drags) << "row";
  }
}
