#pragma once

#include <QObject>
#include <QPointer>

class AnimationPlayback;
class AudioLayer;
class AudioPlayer;
class QTimer;

// The sound of an audio layer's row: follows playback and the current frame. During forward
// playback the sound runs on; any jump restarts it at the new frame's position; a frame
// reached while stopped plays that frame's stretch.
class AudioRowPlayer : public QObject {
  Q_OBJECT
 public:
  AudioRowPlayer(AudioLayer* layer, AnimationPlayback* playback, QObject* parent = nullptr);

  AudioPlayer* audio_player = nullptr;
  bool animation_running = false;
  int audio_playing_at_frame = 0;
  // Stops a single frame's stretch when it runs out.
  QTimer* single_frame_timer = nullptr;

  void _play_audio(bool single_frame);
  void _on_cel_switched();
  void _on_animation_started();
  void _on_animation_looped();
  void _on_animation_finished();
  void _on_layer_visibility_changed();

 private:
  QPointer<AudioLayer> _layer;
};
