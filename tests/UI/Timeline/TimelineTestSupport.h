#pragma once

#include <QApplication>
#include <memory>

#include "TestSupport/WavFixture.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Timeline/AnimationTimeline.h"

namespace timeline_test {

// A shown timeline over a current project of `frames` frames and `kinds` layers (bottom first).
struct Fixture {
  std::shared_ptr<Project> project;
  std::unique_ptr<AnimationTimeline> timeline;
  Fixture(int frames, const char* kinds, QSize size = QSize(8, 8)) {
    project = canvas_test::make_current(frames, kinds, size);
    for (int l = 0; l < project->layers.size(); ++l) project->layers[l]->set_name(QString("L%1").arg(l));
    timeline = std::make_unique<AnimationTimeline>();
    timeline->resize(900, 500);
    timeline->show();
    timeline->project_changed();
    QApplication::processEvents();
  }
  ~Fixture() { timeline.reset(); }
  int history() const { return project->undo_redo->get_history_count(); }
  QString last_action() const { return project->undo_redo->get_current_action_name(); }
};

}  // namespace timeline_test
