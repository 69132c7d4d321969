#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "BenchSupport.h"
#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"

// Timeline edits with their undo on a shown timeline, against a full rebuild of the grid
// (project_changed) on the same project. Arguments: layers, frames.
namespace {

struct Scene {
  std::shared_ptr<Project> project;
  std::unique_ptr<AnimationTimeline> timeline;

  Scene(int layers, int frames) {
    Global& g = Global::instance();
    g.projects.clear();
    g.set_current_project(nullptr);
    project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(8, 8));
    for (int i = 0; i < layers; ++i) {
      auto layer = std::make_shared<PixelLayer>(project.get());
      layer->index = i;
      layer->set_name(QString("L%1").arg(i));
      project->layers.append(layer);
    }
    for (int f = 0; f < frames; ++f) project->frames.append(project->new_empty_frame());
    project->order_layers();
    project->current_layer = layers / 2;
    project->current_frame = frames / 2;
    project->selected_cels = {QPoint(frames / 2, layers / 2)};
    g.projects.append(project);
    g.set_current_project(project);
    timeline = std::make_unique<AnimationTimeline>();
    timeline->resize(1200, 600);
    timeline->show();
    timeline->project_changed();
    QApplication::processEvents();
  }
  ~Scene() {
    timeline.reset();
    Global::instance().projects.clear();
    Global::instance().set_current_project(nullptr);
  }
};

int layers_of(const benchmark::State& state) { return kavlen_bench::size(int(state.range(0)), 4); }
int frames_of(const benchmark::State& state) { return kavlen_bench::size(int(state.range(1)), 3); }

// One edit and its undo per iteration; the rows retired by the edit are freed too.
void run_edit(benchmark::State& state, const std::function<void(Scene&)>& edit) {
  Scene scene(layers_of(state), frames_of(state));
  for (auto _ : state) {
    edit(scene);
    scene.project->undo_redo->undo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_TimelineProjectChanged(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  for (auto _ : state) {
    scene.timeline->project_changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_TimelineAddFrame(benchmark::State& state) {
  run_edit(state, [](Scene& s) { s.timeline->add_frame(); });
}

void BM_TimelineCloneFrame(benchmark::State& state) {
  run_edit(state, [](Scene& s) { s.timeline->copy_frames({}, -1, false); });
}

void BM_TimelineCloneLayer(benchmark::State& state) {
  run_edit(state, [](Scene& s) { s.timeline->_on_CloneLayer_pressed(); });
}

void BM_TimelineRemoveLayer(benchmark::State& state) {
  run_edit(state, [](Scene& s) { s.timeline->_on_RemoveLayer_pressed(); });
}

void BM_TimelineLayerDrop(benchmark::State& state) {
  run_edit(state,
           [](Scene& s) { s.timeline->drop_layers({0}, int(s.project->layers.size()) - 1, 0.3, false); });
}

void BM_TimelineFrameDrop(benchmark::State& state) {
  run_edit(state,
           [](Scene& s) { s.timeline->drop_frames({0}, int(s.project->frames.size()) - 1, true, false); });
}

}  // namespace

#define TIMELINE_BENCH(fn) BENCHMARK(fn)->Args({200, 60})->Args({10, 60})->Unit(benchmark::kMillisecond)
TIMELINE_BENCH(BM_TimelineProjectChanged);
TIMELINE_BENCH(BM_TimelineAddFrame);
TIMELINE_BENCH(BM_TimelineCloneFrame);
TIMELINE_BENCH(BM_TimelineCloneLayer);
TIMELINE_BENCH(BM_TimelineRemoveLayer);
TIMELINE_BENCH(BM_TimelineLayerDrop);
TIMELINE_BENCH(BM_TimelineFrameDrop);
