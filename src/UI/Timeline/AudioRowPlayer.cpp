/*
 * Turns timeline events into calls on one audio player. Playback signals, visibility changes and
 * cel switches lead to _play_audio, which converts the current frame to a position in the sound
 * and starts or stops the player. While animation_running is set the sound runs on by itself;
 * otherwise single_frame_timer cuts it off after one frame. audio_playing_at_frame lets a cel
 * switch tell a normal advance from a jump.
 */
#include "UI/Timeline/AudioRowPlayer.h"

#include <QTimer>

#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Project.h"
#include "Platform/AudioPlayer.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationPlayback.h"

AudioRowPlayer::AudioRowPlayer(AudioLayer* layer, AnimationPlayback* playback, QObject* parent)
    : QObject(parent), _layer(layer) {
  audio_player = new AudioPlayer(this);
  audio_player->set_stream(layer->audio());
  single_frame_timer = new QTimer(this);
  single_frame_timer->setSingleShot(true);
  single_frame_timer->setTimerType(Qt::PreciseTimer);
  connect(single_frame_timer, &QTimer::timeout, audio_player, &AudioPlayer::stop);
  connect(layer, &AudioLayer::audio_changed, this, [this] {
    if (_layer) audio_player->set_stream(_layer->audio());
  });
  connect(layer, &BaseLayer::visibility_changed, this, &AudioRowPlayer::_on_layer_visibility_changed);
  connect(&Global::instance(), &Global::cel_switched, this, &AudioRowPlayer::_on_cel_switched);
  if (playback) {
    connect(playback, &AnimationPlayback::animation_started, this, &AudioRowPlayer::_on_animation_started);
    connect(playback, &AnimationPlayback::animation_looped, this, &AudioRowPlayer::_on_animation_looped);
    connect(playback, &AnimationPlayback::animation_finished, this, &AudioRowPlayer::_on_animation_finished);
    // A player made in the middle of playback gets no animation_started for it, so the state is
    // read here.
    animation_running = playback->is_animation_running;
  }
}

void AudioRowPlayer::_play_audio(bool single_frame) {
  if (!_layer || !_layer->is_visible_in_hierarchy()) return;
  Project* project = _layer->project;
  if (!project || project->frames.isEmpty()) return;
  const int current = qBound(0, project->current_frame, int(project->frames.size()) - 1);
  const auto& frame = project->frames[current];
  const int start = _layer->playback_frame();
  // Seconds from the sound's start frame to the current frame; -1 when the start lies past the end.
  const double position =
      start >= project->frames.size() ? -1.0 : frame->position_in_seconds(*project, start);
  if (position >= 0.0 && position < audio_player->length()) {
    audio_player->play(position);
    audio_playing_at_frame = current;
    if (single_frame) {
      const double seconds = frame->get_duration_in_seconds(project->fps());
      // A frame of 0.125 s gives 125 ms. The floor of 1 keeps a very short frame from giving a
      // zero timeout.
      single_frame_timer->start(qMax(1, int(std::lround(seconds * 1000.0))));
    } else {
      // A timer still pending from a single frame would cut the continuous sound off.
      single_frame_timer->stop();
    }
  } else {
    single_frame_timer->stop();
    audio_player->stop();
  }
}

void AudioRowPlayer::_on_animation_started() {
  animation_running = true;
  _play_audio(false);
}

void AudioRowPlayer::_on_cel_switched() {
  if (!_layer) return;
  Project* project = _layer->project;
  // The signal is global, so a player whose layer belongs to another project must ignore it.
  if (!project || project != Global::instance().current_project()) return;
  if (!_layer->is_visible_in_hierarchy()) {
    audio_player->stop();
    return;
  }
  if (animation_running) {
    const int c = project->current_frame;
    const int start = _layer->playback_frame();
    // After frame 4, arriving at 5 leaves the sound alone, while arriving at 2 or 9 restarts it. A
    // sound that starts before frame 0 is entered partway there.
    if (c == start || (c == 0 && start < 0) || c != audio_playing_at_frame + 1) _play_audio(false);
    // Recorded even when nothing was started, or the next frame would count as a jump.
    audio_playing_at_frame = c;
  } else {
    _play_audio(true);
  }
}

void AudioRowPlayer::_on_layer_visibility_changed() { _play_audio(!animation_running); }

void AudioRowPlayer::_on_animation_looped() {
  if (!_layer) return;
  if (_layer->playback_frame() > 0 || !_layer->is_visible_in_hierarchy()) audio_player->stop();
}

void AudioRowPlayer::_on_animation_finished() {
  animation_running = false;
  single_frame_timer->stop();
  audio_player->stop();
}
