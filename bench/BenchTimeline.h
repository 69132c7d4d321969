#pragma once

#include <QApplication>
#include <memory>

#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"

namespace kavlen_bench {

// A timeline `width` x 600 shown over the current project, its grid built.
inline std::unique_ptr<AnimationTimeline> shown_timeline(int width) {
  auto timeline = std::make_unique<AnimationTimeline>();
  timeline->resize(width, 600);
  timeline->show();
  timeline->project_changed();
  QApplication::processEvents();
  return timeline;
}

// The end of a timeline scene: the timeline gone first, then every open project.
inline void close_timeline_scene(std::unique_ptr<AnimationTimeline>& timeline) {
  timeline.reset();
  Global::instance().projects.clear();
  Global::instance().set_current_project(nullptr);
}

}  // namespace kavlen_bench
