/*
 * Checks timeline playback by pressing its buttons and calling the timer's slot directly, so a
 * frame step happens at once and no real time has to pass. Each test builds its own fixture with a
 * project and a timeline; playback then moves the project's current frame while signal spies count
 * what it emits. The play-only-tags switch, the onion-skin values, the config and the drawing flag
 * live in the Global singleton, which is one object for the whole test program. The later tests
 * cover the settings controls, the registered commands and an audio row that follows the same
 * playback.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "Classes/AnimationTag.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Platform/AudioPlayer.h"
#include "Services/Global.h"
#include "UI/Canvas/OnionSkinning.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AudioRowPlayer.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineTestSupport.h"

using timeline_test::Fixture;

namespace {

// One playback run. The two lists are parallel, one entry per tick, and looped holds the running
// total, not the change made by that tick.
struct LoopCase {
  const char* name;
  AnimationPlayback::LoopType loop;
  bool forward;
  int start;
  QList<int> frames;  // current frame after each tick
  QList<int> looped;  // looped count after each tick
};

}  // namespace

// A loop is counted on the tick that leaves the end of the range. Cycling over four frames, the
// step from 3 to 0 adds one. Ping-pong shows each end frame once: 1, 2, 3, 2, with the count
// rising on the step from 3 back to 2, and again on the step from 0 to 1.
TEST(AnimationPlayback, TicksFollowTheLoopMode) {
  const QList<LoopCase> cases = {
      {"cycle forwards from 2", AnimationPlayback::CYCLE, true, 2, {3, 0, 1, 2, 3, 0}, {0, 1, 1, 1, 1, 2}},
      {"ping-pong forwards from 0",
       AnimationPlayback::PINGPONG,
       true,
       0,
       {1, 2, 3, 2, 1, 0, 1},
       {0, 0, 0, 1, 1, 1, 2}},
      {"cycle backwards from 1", AnimationPlayback::CYCLE, false, 1, {0, 3, 2}, {0, 1, 1}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(4, "p");
    AnimationPlayback* pb = fx.timeline->playback;
    pb->animation_loop = c.loop;
    fx.project->change_cel(c.start, -1);
    QSignalSpy looped(pb, &AnimationPlayback::animation_looped);
    (c.forward ? pb->play_forward : pb->play_backwards)->setChecked(true);
    // Checking the button must start playback synchronously; without that the ticks below would
    // prove nothing.
    ASSERT_TRUE(pb->is_animation_running);
    for (int i = 0; i < c.frames.size(); ++i) {
      pb->_on_animation_timer_timeout();
      EXPECT_EQ(fx.project->current_frame, c.frames[i]) << "tick " << i;
      EXPECT_EQ(looped.count(), c.looped[i]) << "tick " << i;
      // The timer is single-shot, so every tick has to arm it again or playback would stall after
      // one frame.
      EXPECT_TRUE(pb->animation_timer->isActive());
    }
  }
}

// Starts on the last frame for the direction, 2 of 0..2 forwards and 0 backwards, so the very
// first tick has nowhere to go.
TEST(AnimationPlayback, NoLoopEndsAtTheEndWithoutMoving) {
  for (bool forward : {true, false}) {
    Fixture fx(3, "p");
    AnimationPlayback* pb = fx.timeline->playback;
    pb->animation_loop = AnimationPlayback::NO;
    fx.project->change_cel(forward ? 2 : 0, -1);
    QSignalSpy finished(pb, &AnimationPlayback::animation_finished);
    QToolButton* button = forward ? pb->play_forward : pb->play_backwards;
    button->setChecked(true);
    pb->_on_animation_timer_timeout();
    EXPECT_EQ(fx.project->current_frame, forward ? 2 : 0);
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(pb->is_animation_running);
    EXPECT_FALSE(pb->animation_timer->isActive());
    // Stopping also releases the button, yet the end may be announced only once.
    EXPECT_EQ(finished.count(), 1);
  }
}

TEST(AnimationPlayback, PlayRangeFollowsTheTagOfTheCurrentFrame) {
  Fixture fx(6, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  Global::instance().play_only_tags = true;
  // Tags count frames from 1 with both ends included, while playback counts from 0: tag 2 to 4
  // becomes frames 1 to 3.
  fx.project->set_animation_tags({std::make_shared<AnimationTag>("walk", Color(1, 0, 0, 1), 2, 4)});
  fx.project->change_cel(1, -1);
  pb->play_forward->setChecked(true);
  EXPECT_EQ(pb->first_frame, 1);
  EXPECT_EQ(pb->last_frame, 3);
  QList<int> seen;
  for (int i = 0; i < 4; ++i) {
    pb->_on_animation_timer_timeout();
    seen << fx.project->current_frame;
  }
  // Starting on frame 1, the ticks give 2 and 3, then wrap to the tag's first frame, 1, and not to
  // 0.
  EXPECT_EQ(seen, QList<int>({2, 3, 1, 2}));
  // Moved outside the tag: the next tick plays the whole animation from there.
  fx.project->change_cel(4, -1);
  pb->_on_animation_timer_timeout();
  EXPECT_EQ(fx.project->current_frame, 5);
  EXPECT_EQ(pb->first_frame, 0);
  EXPECT_EQ(pb->last_frame, 5);
  pb->_on_animation_timer_timeout();
  EXPECT_EQ(fx.project->current_frame, 0);
}

// The interval is the frame's duration factor divided by the fps: 1 / 10 gives 100 ms, 2.0 / 10
// gives 200 ms and 1 / 20 gives 50 ms.
TEST(AnimationPlayback, TimerIsArmedWithTheShownFramesDuration) {
  Fixture fx(3, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  fx.project->set_fps(10);
  fx.project->frames[1]->set_duration(2.0);
  pb->play_forward->setChecked(true);
  EXPECT_TRUE(pb->animation_timer->isSingleShot());
  EXPECT_EQ(pb->animation_timer->timerType(), Qt::PreciseTimer);
  EXPECT_EQ(pb->animation_timer->interval(), 100);
  pb->_on_animation_timer_timeout();
  EXPECT_EQ(pb->animation_timer->interval(), 200);
  // A change of fps takes effect from the next frame shown.
  fx.project->set_fps(20);
  pb->_on_animation_timer_timeout();
  EXPECT_EQ(pb->animation_timer->interval(), 50);
}

TEST(AnimationPlayback, DirectionSwitchAndRefusedStart) {
  {
    Fixture fx(4, "p");
    AnimationPlayback* pb = fx.timeline->playback;
    QSignalSpy started(pb, &AnimationPlayback::animation_started);
    QSignalSpy finished(pb, &AnimationPlayback::animation_finished);
    pb->play_forward->setChecked(true);
    pb->_on_animation_timer_timeout();
    pb->play_backwards->setChecked(true);
    // The forward button is released without its handler: playback goes on, backwards.
    EXPECT_FALSE(pb->play_forward->isChecked());
    EXPECT_TRUE(pb->is_animation_running);
    EXPECT_EQ(finished.count(), 0);
    // A switch of direction announces a second start without a finish between; the signal's first
    // argument is false for backwards.
    ASSERT_EQ(started.count(), 2);
    EXPECT_FALSE(started.last().first().toBool());
    pb->_on_animation_timer_timeout();
    // The forward tick went from 0 to 1, so one backward tick returns to 0.
    EXPECT_EQ(fx.project->current_frame, 0);
  }
  {
    // One frame: nothing starts and the button comes back up.
    Fixture fx(1, "p");
    AnimationPlayback* pb = fx.timeline->playback;
    QSignalSpy started(pb, &AnimationPlayback::animation_started);
    pb->play_forward->setChecked(true);
    EXPECT_FALSE(pb->play_forward->isChecked());
    EXPECT_FALSE(pb->is_animation_running);
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(pb->animation_timer->isActive());
  }
}

// Playback starts while there is no tag and all three frames are in range. The tag 2 to 2 then
// leaves only frame 1, which the next tick finds when it works out the range again, so it stops
// without moving.
TEST(AnimationPlayback, RangeThatShrinksToOneFrameEndsAtTheNextTick) {
  Fixture fx(3, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  Global::instance().play_only_tags = true;
  pb->play_forward->setChecked(true);
  fx.project->set_animation_tags({std::make_shared<AnimationTag>("one", Color(1, 0, 0, 1), 2, 2)});
  fx.project->change_cel(1, -1);
  pb->_on_animation_timer_timeout();
  EXPECT_FALSE(pb->is_animation_running);
  EXPECT_FALSE(pb->play_forward->isChecked());
  EXPECT_EQ(fx.project->current_frame, 1);
}

TEST(AnimationPlayback, OnionSkinSettingsDriveGlobalTheSkinsAndTheConfig) {
  Fixture fx(3, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  // The skins are never handed to the playback object, yet its settings must reach both of them.
  OnionSkinning past(OnionSkinning::PAST), future(OnionSkinning::FUTURE);
  Global& g = Global::instance();
  // The control works in percent, the config and the skins in fractions: 45 is stored as 0.45.
  pb->onion_opacity->set_value(45);
  EXPECT_DOUBLE_EQ(g.config_cache.get_value("timeline", "onion_skinning_opacity", 0).toDouble(), 0.45);
  EXPECT_DOUBLE_EQ(past.opacity, 0.45);
  EXPECT_DOUBLE_EQ(future.opacity, 0.45);
  pb->past_rate->set_value(3);
  EXPECT_EQ(g.onion_skinning_past_rate, 3);
  EXPECT_EQ(g.config_cache.get_value("timeline", "past_rate", 0).toInt(), 3);
  pb->blue_red_check->setChecked(true);
  EXPECT_TRUE(g.onion_skinning_blue_red);
  EXPECT_TRUE(g.config_cache.get_value("timeline", "blue_red", false).toBool());
  // Index 1 is the "Below canvas" entry. Only the past skin may move; the future one stays above.
  pb->_on_past_placement_selected(1);
  EXPECT_FALSE(past.above_canvas);
  EXPECT_TRUE(future.above_canvas);
  EXPECT_FALSE(g.config_cache.get_value("timeline", "past_above_canvas", true).toBool());
  // The click toggles, so the check compares with the earlier state instead of assuming one.
  const bool before = g.onion_skinning;
  pb->onion_skinning_button->click();
  EXPECT_NE(g.onion_skinning, before);
  EXPECT_EQ(pb->onion_skinning_button->property("icon_name").toString(),
            g.onion_skinning ? "onion_skinning.png" : "onion_skinning_off.png");
  pb->reset_settings();
  // Global outlives this test, so the toggled state must not be left on.
  g.onion_skinning = false;
}

TEST(AnimationPlayback, CanvasDoesNotDrawWhileThePopupShows) {
  Fixture fx(3, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  Global& g = Global::instance();
  g.can_draw = true;
  pb->onion_skinning_settings_button->click();
  QApplication::processEvents();
  EXPECT_TRUE(pb->timeline_settings->isVisible());
  EXPECT_EQ(pb->timeline_settings->size(), QSize(136, 126));
  EXPECT_FALSE(g.can_draw);
  // Closing must give drawing back at once: no events are processed before the checks.
  pb->timeline_settings->close();
  EXPECT_FALSE(pb->timeline_settings->isVisible());
  EXPECT_TRUE(g.can_draw);
}

TEST(AnimationPlayback, FpsControlSetsAndFollowsTheProject) {
  Fixture fx(3, "p");
  AnimationPlayback* pb = fx.timeline->playback;
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->value(), fx.project->fps());
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->min_value(), Project::MIN_FPS);
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->max_value(), Project::MAX_FPS);
  pb->fps_spinbox->set_value(12);
  EXPECT_DOUBLE_EQ(fx.project->fps(), 12);
  auto other = model_test::make_project(2, "p");
  other->set_fps(24);
  Global& g = Global::instance();
  g.projects.append(other);
  g.set_current_project_index(int(g.projects.size()) - 1);
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->value(), 24);
  // Loading the new project's rate into the control must not write 24 back to the project that was
  // left.
  EXPECT_DOUBLE_EQ(fx.project->fps(), 12);
  // A rate set elsewhere (the project dialog) shows at once; a rebuild of the grid shows it too.
  other->set_fps(7);
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->value(), 7);
  fx.project->set_fps(5);
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->value(), 7) << "another project's rate";
  // The rebuild must read the current project's 7, not the 5 just given to the other one.
  fx.timeline->project_changed();
  EXPECT_DOUBLE_EQ(pb->fps_spinbox->value(), 7);
}

TEST(AnimationPlayback, TimelineCommandsAreRegistered) {
  Fixture fx(3, "p");
  for (const char* name : {"play_forward", "play_backwards", "go_to_first_frame", "go_to_previous_frame",
                           "go_to_next_frame", "go_to_last_frame", "loop_toggle", "onion_skinning_toggle"})
    EXPECT_TRUE(fx.timeline->command_names().contains(name)) << name;
  struct Step {
    const char* command;
    int from, to;
  };
  // With three frames, next from 2 wraps to 0 and previous from 0 wraps to 2.
  for (const Step& s : {Step{"go_to_next_frame", 2, 0}, Step{"go_to_previous_frame", 0, 2},
                        Step{"go_to_first_frame", 1, 0}, Step{"go_to_last_frame", 0, 2}}) {
    fx.project->change_cel(s.from, -1);
    EXPECT_TRUE(fx.timeline->run_command(s.command));
    EXPECT_EQ(fx.project->current_frame, s.to) << s.command;
  }
  fx.timeline->run_command("loop_toggle");
  EXPECT_EQ(fx.timeline->playback->animation_loop, AnimationPlayback::PINGPONG);
  EXPECT_EQ(fx.timeline->playback->loop_button->toolTip(), "Ping-pong loop");
}

// --- Audio rows ---

TEST(AudioRow, SoundStartsAtItsFrameAndAClickPlaysOneFramesStretch) {
  Fixture fx(6, "pa");
  fx.project->set_fps(10);
  auto* audio = qobject_cast<AudioLayer*>(fx.project->layers[1].get());
  // Two seconds of sound outlast frames 3 to 5, which take 0.3 s at 10 fps, so the sound cannot
  // run out during the test.
  ASSERT_TRUE(audio->set_audio(timeline_test::make_wav(2.0)));
  audio->set_playback_frame(3);
  LayerButton* row = fx.timeline->layer_button_for(1);
  ASSERT_TRUE(row && row->audio_row);
  AudioRowPlayer* sound = row->audio_row;
  AnimationPlayback* pb = fx.timeline->playback;
  pb->play_forward->setChecked(true);
  EXPECT_FALSE(sound->audio_player->is_playing());
  for (int f = 1; f <= 2; ++f) {
    pb->_on_animation_timer_timeout();
    EXPECT_FALSE(sound->audio_player->is_playing()) << "frame " << f;
  }
  pb->_on_animation_timer_timeout();
  EXPECT_EQ(fx.project->current_frame, 3);
  EXPECT_TRUE(sound->audio_player->is_playing());
  // Playback arrives exactly on the sound's first frame, so it starts at its beginning.
  EXPECT_DOUBLE_EQ(sound->audio_player->start_position(), 0.0);
  // A restart on frame 4 would have set the position to 0.1, so an unchanged 0.0 shows that the
  // sound was left running.
  pb->_on_animation_timer_timeout();
  // Forward playback runs on without restarting.
  EXPECT_DOUBLE_EQ(sound->audio_player->start_position(), 0.0);
  pb->play_forward->setChecked(false);
  EXPECT_FALSE(sound->audio_player->is_playing());

  // With playback stopped, choosing a frame sounds just that frame. Frame 4 is one frame past the
  // start at 3, hence 0.1 s in, and the timer limits it to 100 ms.
  fx.project->change_cel(4, -1);
  EXPECT_TRUE(sound->audio_player->is_playing());
  EXPECT_NEAR(sound->audio_player->start_position(), 0.1, 1e-9);
  EXPECT_TRUE(sound->single_frame_timer->isActive());
  EXPECT_EQ(sound->single_frame_timer->interval(), 100);
  // Frame 1 lies before the sound's start, so choosing it must also silence the stretch still
  // playing.
  fx.project->change_cel(1, -1);
  EXPECT_FALSE(sound->audio_player->is_playing());
}
