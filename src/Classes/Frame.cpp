/*
 * Keeps a frame's duration as a multiple of the base frame time 1/fps and derives seconds from it,
 * or its signed start time by adding up the project's frames.
 */
#include "Classes/Frame.h"

#include <cmath>

#include "Classes/Project.h"

Frame::Frame(QList<std::shared_ptr<BaseCel>> cels_, double duration_) : cels(std::move(cels_)) {
  set_duration(duration_);
}

void Frame::set_duration(double value) { duration = (std::isfinite(value) && value > 0.0) ? value : 1.0; }

double Frame::get_duration_in_seconds(double fps) const { return duration * (1.0 / fps); }

void Frame::set_duration_in_seconds(double seconds, double fps) { set_duration(seconds * fps); }

double Frame::position_in_seconds(const Project& project, int start_from) const {
  int self = -1;
  for (int i = 0; i < project.frames.size(); ++i) {
    if (project.frames[i].get() == this) {
      self = i;
      break;
    }
  }
  const double fps = project.fps();
  // At 10 fps with durations of 1, frame 2 measured from -1 adds 0.1 for each of -1, 0 and 1,
  // giving 0.3.
  if (self > start_from) {
    double sum = 0.0;
    for (int i = start_from; i < self; ++i) {
      // Positions before the first frame (a sound starting early) count one base frame each.
      sum += i < 0 ? 1.0 / fps : project.frames[i]->get_duration_in_seconds(fps);
    }
    return sum;
  }
  if (start_from >= project.frames.size()) return -1.0;
  double sum = 0.0;
  // Measured from a later frame the time is negative: frame 0 from frame 2 gives -0.2.
  for (int i = qMax(self, 0); i < start_from; ++i) sum += project.frames[i]->get_duration_in_seconds(fps);
  return -sum;
}
