#pragma once

class BaseLayer;
class Frame;

// What the project calls on the timeline after each structural edit so that the timeline
// updates its grid incrementally. The timeline panel implements it and installs itself in
// Global::timeline_hooks; the model never includes a widget header.
class TimelineHooks {
 public:
  virtual ~TimelineHooks() = default;
  virtual void project_changed() = 0;
  virtual void project_frame_added(int frame) = 0;
  virtual void project_frame_removed(int frame) = 0;
  virtual void project_layer_added(int layer) = 0;
  virtual void project_layer_removed(int layer) = 0;
  virtual void project_cel_added(int frame, int layer) = 0;
  virtual void project_cel_removed(int frame, int layer) = 0;
  virtual void set_timeline_first_and_last_frames() = 0;
  virtual void update_cel_button_ui(int layer) = 0;
};
