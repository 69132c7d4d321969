#pragma once

#include <QWidget>

#include "Classes/TimelineHooks.h"

// The timeline panel. For now the hooks the project calls after structural edits; it installs
// itself in Global while it exists, and the grid of buttons builds on these entry points.
class AnimationTimeline : public QWidget, public TimelineHooks {
  Q_OBJECT
 public:
  explicit AnimationTimeline(QWidget* parent = nullptr);
  ~AnimationTimeline() override;

  // Width of a cel button in pixels (tag strip geometry).
  int cel_size = 36;

  void project_changed() override {}
  void project_frame_added(int) override {}
  void project_frame_removed(int) override {}
  void project_layer_added(int) override {}
  void project_layer_removed(int) override {}
  void project_cel_added(int, int) override {}
  void project_cel_removed(int, int) override {}
  void set_timeline_first_and_last_frames() override {}
  void update_cel_button_ui(int) override {}
};
