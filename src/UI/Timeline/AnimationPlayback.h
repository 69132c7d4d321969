#pragma once

#include <QPair>
#include <QPointer>
#include <QWidget>

class AnimationTimeline;
class Project;
class QCheckBox;
class QComboBox;
class QTimer;
class QToolButton;
class ValueSlider;

// The timeline's playback toolbar: play forwards or backwards within the play range, the loop
// mode, frame navigation, the fps control and the onion-skin settings pop-up. One shot of
// `animation_timer` shows one frame; each run-out moves on and arms it anew with the next
// frame's duration, so a change of fps or duration takes effect from the next frame.
class AnimationPlayback : public QWidget {
  Q_OBJECT
 public:
  enum LoopType { NO = 0, CYCLE = 1, PINGPONG = 2 };

  explicit AnimationPlayback(AnimationTimeline* timeline, QWidget* parent = nullptr);
  ~AnimationPlayback() override;

  bool is_animation_running = false;
  LoopType animation_loop = CYCLE;
  bool animation_forward = true;
  int first_frame = 0;
  int last_frame = 0;
  int animation_canon_frame = 0;
  bool past_above_canvas = true;
  bool future_above_canvas = true;
  QTimer* animation_timer = nullptr;

  void play_animation(bool play, bool forward_dir);
  void calculate_start_end(Project* project);
  // The run-out of animation_timer; tests call it by hand.
  void _on_animation_timer_timeout();

  // Button handlers.
  void _on_play_forward_toggled(bool pressed);
  void _on_play_backwards_toggled(bool pressed);
  void _on_loop_anim_pressed();
  void _on_first_frame_pressed();
  void _on_previous_frame_pressed();
  void _on_next_frame_pressed();
  void _on_last_frame_pressed();
  void _on_onion_skinning_pressed();
  void _on_onion_skinning_settings_pressed();
  // Control handlers.
  void _on_fps_value_changed(double value);
  void _on_past_rate_value_changed(double value);
  void _on_future_rate_value_changed(double value);
  void _on_blue_red_toggled(bool on);
  void _on_play_only_tags_toggled(bool on);
  void _on_past_placement_selected(int index);
  void _on_future_placement_selected(int index);
  void _on_onion_skinning_opacity_value_changed(double percent);
  // Back to the defaults of the onion-skin settings, stored.
  void reset_settings();
  // The shown project's fps, at set-up and at every project switch.
  void update_fps_display();
  // Its "Timeline" commands; the panel unregisters them with its own.
  const QStringList& command_names() const { return _command_names; }

  QToolButton* play_forward = nullptr;
  QToolButton* play_backwards = nullptr;
  QToolButton* loop_button = nullptr;
  QToolButton* first_frame_button = nullptr;
  QToolButton* previous_frame_button = nullptr;
  QToolButton* next_frame_button = nullptr;
  QToolButton* last_frame_button = nullptr;
  QToolButton* onion_skinning_button = nullptr;
  QToolButton* onion_skinning_settings_button = nullptr;
  ValueSlider* fps_spinbox = nullptr;
  // The settings pop-up and its controls.
  QWidget* timeline_settings = nullptr;
  ValueSlider* past_rate = nullptr;
  ValueSlider* future_rate = nullptr;
  QCheckBox* blue_red_check = nullptr;
  QCheckBox* play_only_tags_check = nullptr;
  QComboBox* past_placement = nullptr;
  QComboBox* future_placement = nullptr;
  ValueSlider* onion_opacity = nullptr;

 signals:
  void animation_started(bool forward);
  void animation_finished();
  void animation_looped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A new interface language: every text of the controls and of the onion-skin pop-up.
  void changeEvent(QEvent* event) override;

 private:
  void _build();
  void _build_settings();
  void _retranslate();
  void _update_loop_tip();
  void _register_commands();
  void _load_settings();
  void _arm_timer(Project* project, int frame);
  void _release(QToolButton* button);
  void _step(Project* project);
  void _go_to(int frame);
  void _refresh_canvas();
  void _store(const char* key, const QVariant& value);
  Project* _project() const;
  AnimationTimeline* _timeline;
  QStringList _command_names;
  bool _loading = false;
};
