#pragma once

#include <QApplication>
#include <QHash>
#include <QTranslator>
#include <memory>

#include "Services/Global.h"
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
  // The project leaves the hub with the timeline: a later test would find it there, changed.
  ~Fixture() {
    timeline.reset();
    Global& g = Global::instance();
    g.projects.removeAll(project);
    if (g.current_project() == project.get()) g.set_current_project(nullptr);
  }
  int history() const { return project->undo_redo->get_history_count(); }
  QString last_action() const { return project->undo_redo->get_current_action_name(); }
};

// A catalogue that knows a few texts, each by its context and source.
class MarkingTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    return texts.value(QString::fromLatin1(context) + '|' + QString::fromUtf8(source));
  }
  bool isEmpty() const override { return false; }
  QHash<QString, QString> texts;
};

}  // namespace timeline_test
