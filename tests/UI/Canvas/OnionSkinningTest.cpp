/*
 * Checks the list that OnionSkinning::copies builds for a project: which frame and layer each copy
 * shows, its tint and its position. The switches and rates come from the Global singleton, while
 * the current frame, layers and selected cels come from the project, so a test sets up both before
 * it asks for copies. A guard object puts the shared settings back afterwards.
 */
#include <gtest/gtest.h>

#include "Services/Global.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/OnionSkinning.h"

namespace {

// Must be declared before a test changes a setting. Members initialise in declaration order, so g
// is bound before the values are read through it, and the destructor restores them even when a
// failed ASSERT leaves the test early.
struct OnionGuard {
  Global& g = Global::instance();
  bool on = g.onion_skinning;
  int past = g.onion_skinning_past_rate, future = g.onion_skinning_future_rate;
  bool tint = g.onion_skinning_blue_red;
  ~OnionGuard() {
    g.onion_skinning = on;
    g.onion_skinning_past_rate = past;
    g.onion_skinning_future_rate = future;
    g.onion_skinning_blue_red = tint;
  }
};

}  // namespace

TEST(OnionSkinning, PastCopiesFadeWithDistance) {
  OnionGuard guard;
  auto project = canvas_test::make_current(5, "p");
  project->current_frame = 3;
  Global& g = Global::instance();
  g.onion_skinning = true;
  g.onion_skinning_past_rate = 3;
  OnionSkinning past(OnionSkinning::PAST);
  const auto copies = past.copies(*project, QPoint());
  ASSERT_EQ(copies.size(), 3);
  // The opacity is 0.6 divided by the distance in frames: 0.6 / 1, 0.6 / 2, 0.6 / 3. The nearest
  // frame comes first.
  const float expected[] = {0.6f, 0.3f, 0.2f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[i].frame, 2 - i);
    EXPECT_FLOAT_EQ(copies[i].tint.a, expected[i]);
    EXPECT_EQ(copies[i].tint.r, 1.0f) << "white without tint mode";
  }
  g.onion_skinning_blue_red = true;
  past.blue_red_color = Color(1, 0, 0, 1);
  // Green drops from white's 1 to 0, which shows that the tint now comes from blue_red_color.
  EXPECT_EQ(past.copies(*project, QPoint())[0].tint.g, 0.0f);

  g.onion_skinning = false;
  EXPECT_TRUE(past.copies(*project, QPoint()).isEmpty());
}

TEST(OnionSkinning, EndsAreSkippedNotWrapped) {
  OnionGuard guard;
  auto project = canvas_test::make_current(3, "p");
  Global& g = Global::instance();
  g.onion_skinning = true;
  g.onion_skinning_past_rate = 2;
  g.onion_skinning_future_rate = 5;
  OnionSkinning past(OnionSkinning::PAST), future(OnionSkinning::FUTURE);
  project->current_frame = 0;
  EXPECT_TRUE(past.copies(*project, QPoint()).isEmpty());
  const auto ahead = future.copies(*project, QPoint());
  // Five frames are asked for, but from frame 0 of 3 only frames 1 and 2 exist.
  ASSERT_EQ(ahead.size(), 2);
  EXPECT_EQ(ahead[1].frame, 2);
  g.onion_skinning_future_rate = 0;
  EXPECT_TRUE(future.copies(*project, QPoint()).isEmpty());
}

TEST(OnionSkinning, HiddenIgnoredAndGroupedLayersStayOut) {
  OnionGuard guard;
  // Layers bottom first: a hidden pixel layer, an ignored one, a child of a hidden group, the
  // group, and one plain layer.
  auto project = canvas_test::make_current(2, "pppgp");
  // Layer 2 keeps its own visible flag and drops out only through its hidden parent.
  project->layers[2]->parent = project->layers[3].get();
  project->layers[0]->set_visible(false);
  project->layers[1]->ignore_onion = true;
  project->layers[3]->set_visible(false);
  project->current_frame = 1;
  Global& g = Global::instance();
  g.onion_skinning = true;
  // One past frame means one copy for each layer that passes, so a single copy names the surviving
  // layer.
  g.onion_skinning_past_rate = 1;
  OnionSkinning past(OnionSkinning::PAST);
  const auto copies = past.copies(*project, QPoint());
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(copies[0].layer, 4);
}

TEST(OnionSkinning, SelectedCelsFollowTheMovePreview) {
  OnionGuard guard;
  auto project = canvas_test::make_current(3, "pp");
  project->current_frame = 2;
  // The points are (frame, layer). Cel (2, 0) is on the current frame and has no past copy, so
  // only (1, 0) takes the preview offset.
  project->selected_cels = {QPoint(1, 0), QPoint(2, 0)};
  Global& g = Global::instance();
  g.onion_skinning = true;
  g.onion_skinning_past_rate = 2;
  OnionSkinning past(OnionSkinning::PAST);
  const auto copies = past.copies(*project, QPoint(-3, 5));
  // Two past frames times two layers.
  ASSERT_EQ(copies.size(), 4);
  for (const auto& copy : copies) {
    const bool selected = copy.frame == 1 && copy.layer == 0;
    EXPECT_EQ(copy.position, selected ? QPoint(-3, 5) : QPoint()) << copy.frame << "," << copy.layer;
  }
}
