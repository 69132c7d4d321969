/*
 * Checks the timing arithmetic of Frame and the range, geometry and record of AnimationTag. A
 * frame's duration is a multiple of the base frame time, so seconds are duration / fps: 1.5 at 6
 * fps is 0.25 s.
 */
#include <gtest/gtest.h>

#include "Classes/AnimationTag.h"
#include "ModelTestUtil.h"

TEST(FrameTest, DurationsInSeconds) {
  Frame f({}, 1.5);
  EXPECT_DOUBLE_EQ(f.get_duration_in_seconds(6), 0.25);
  f.set_duration_in_seconds(0.5, 4);
  EXPECT_DOUBLE_EQ(f.duration, 2.0);
  for (double bad : {0.0, -1.0, std::nan("")}) {
    Frame g({}, bad);
    EXPECT_DOUBLE_EQ(g.duration, 1.0) << bad;
    g.set_duration_in_seconds(bad, 4);
    // NaN fails this comparison too, so a bad input must leave a usable positive duration,
    // whatever its exact value.
    EXPECT_GT(g.duration, 0.0);
  }
}

TEST(FrameTest, PositionsInSeconds) {
  model_test::reset_global();
  auto p = model_test::make_project(3, "p");
  p->set_fps(4);
  p->frames[0]->set_duration(1);
  p->frames[1]->set_duration(2);
  p->frames[2]->set_duration(1);
  struct Case {
    int frame, start;
    double seconds;
  };
  // At 4 fps the durations 1, 2, 1 last 0.25, 0.5 and 0.25 s. Frame 2 from 0 is (1 + 2) / 4 =
  // 0.75; swapping the two ends flips the sign.
  const Case cases[] = {
      {2, 0, 0.75}, {0, 2, -0.75}, {0, 0, 0.0}, {1, 0, 0.25}, {0, -2, 0.5},  // two base frames before frame 0
      {1, -1, 0.5},                                                          // one base frame, then frame 0
      {0, 3, -1.0},                                                          // start past the last frame
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(p->frames[c.frame]->position_in_seconds(*p, c.start), c.seconds)
        << c.frame << " from " << c.start;
  }
}

TEST(AnimationTagTest, RangeAndRecord) {
  // The tag's range 3 to 5 counts from 1 with both ends included, while frames_array and has_frame
  // count from 0.
  AnimationTag tag("Run", Color::from_rgba8(255, 0, 128, 255), 3, 5);
  EXPECT_EQ(tag.get_size(), 3);
  EXPECT_EQ(tag.frames_array(), (QList<int>{2, 3, 4}));
  EXPECT_FALSE(tag.has_frame(1));
  EXPECT_TRUE(tag.has_frame(2));
  EXPECT_TRUE(tag.has_frame(4));
  EXPECT_FALSE(tag.has_frame(5));
  EXPECT_EQ(tag.get_position(36), QPointF(73, 1));
  EXPECT_DOUBLE_EQ(tag.get_minimum_size(36), 100);
  QVariantMap record = tag.serialize();
  EXPECT_EQ(record.value("color").toString(), "ff0080ff");
  EXPECT_FALSE(record.contains("user_data"));
  // Set after the first record was taken, so that the copy has to carry it as well.
  tag.user_data = "x";
  auto copy = tag.duplicate();
  EXPECT_EQ(copy->serialize(), tag.serialize());
  EXPECT_EQ(copy->serialize().value("user_data").toString(), "x");
}
