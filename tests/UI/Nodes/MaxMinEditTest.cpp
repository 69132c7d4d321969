/*
 * Drives a shown MaxMinEdit through its start and end offsets and through simulated drags of its
 * two handles. The fixture sets offsets, colours and size before showing the widget, and the tests
 * then read back handle offsets, the updated signal, the value label and the gradient behind the
 * strip. Pixel positions convert to offsets over the track width, which is 200 at the fixture's
 * size.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "EditorsTestSupport.h"
#include "UI/Nodes/GradientCursor.h"
#include "UI/Nodes/MaxMinEdit.h"

using namespace editors_test;

namespace {

class MaxMinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = std::make_unique<MaxMinEdit>();
    edit->set_start(0.25);
    edit->set_end(0.75);
    edit->set_zone_col(zone);
    edit->set_background_col(background);
    edit->resize(210, 40);  // track 200
    edit->show();
    QCoreApplication::processEvents();
  }
  // Exact equality works because the gradient uses constant interpolation, so a sample is an
  // unblended stop colour.
  bool in_zone(double offset) { return edit->texture()->gradient()->sample(offset) == zone; }
  const Color zone = Color(1, 0.5f, 0, 1);
  const Color background = Color(0.2f, 0.2f, 0.2f, 1);
  std::unique_ptr<MaxMinEdit> edit;
};

TEST_F(MaxMinEditTest, MadeReadyFromStartAndEnd) {
  ASSERT_EQ(edit->handles().size(), 2);
  EXPECT_DOUBLE_EQ(edit->handles()[0]->get_cursor_offset(), 0.25);
  EXPECT_DOUBLE_EQ(edit->handles()[1]->get_cursor_offset(), 0.75);
  EXPECT_EQ(edit->handles()[0]->geometry(), QRect(50, 15, 10, 15));
  EXPECT_TRUE(in_zone(0.5));
  EXPECT_FALSE(in_zone(0.1));
  EXPECT_FALSE(in_zone(0.8));
  EXPECT_EQ(edit->texture()->gradient()->get_interpolation_mode(), Gradient::GRADIENT_INTERPOLATE_CONSTANT);
}

TEST_F(MaxMinEditTest, DraggingTheSecondHandlePastTheFirstKeepsTheZoneBetween) {
  QSignalSpy spy(edit.get(), &MaxMinEdit::updated);
  GradientCursor* second = edit->handles()[1];
  press(second, QPointF(5, 5));
  EXPECT_TRUE(edit->value_label()->isVisible());
  EXPECT_EQ(edit->value_label()->text(), "0.750");
  drag_to(second, edit->strip(), QPointF(20, 20));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), 0.25);
  // 20 / 200 = 0.1. The handles keep their places in the list when they cross, so the signal
  // carries 0.25 and 0.1 unsorted.
  EXPECT_DOUBLE_EQ(spy.at(0).at(1).toDouble(), 0.1);
  EXPECT_EQ(edit->value_label()->text(), "0.100");
  EXPECT_TRUE(in_zone(0.2));
  EXPECT_FALSE(in_zone(0.05));
  EXPECT_FALSE(in_zone(0.3));
  release(second, QPointF(5, 5));
  EXPECT_FALSE(edit->value_label()->isVisible());
  // A resize rebuilds the handles at the same offsets, in the same order.
  edit->resize(410, 40);
  EXPECT_DOUBLE_EQ(edit->handles()[1]->get_cursor_offset(), 0.1);
  EXPECT_EQ(edit->handles()[1]->x(), 40);
}

TEST_F(MaxMinEditTest, CtrlLandsOnTwentieths) {
  GradientCursor* first = edit->handles()[0];
  press(first, QPointF(5, 5));
  // x / 200 goes to the nearest 0.05: 9 gives 0.045 and lands on 0.05, 31 gives 0.155 and lands on
  // 0.15, and 500 is held at 1.0.
  const struct {
    double x, offset;
  } cases[] = {{1, 0.0}, {9, 0.05}, {22, 0.10}, {31, 0.15}, {117, 0.6}, {500, 1.0}};
  for (const auto& k : cases) {
    drag_to(first, edit->strip(), QPointF(k.x, 20), Qt::ControlModifier);
    EXPECT_NEAR(first->get_cursor_offset(), k.offset, 1e-12) << k.x;
  }
  release(first, QPointF(5, 5));
}

}  // namespace
