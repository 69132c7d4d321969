#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <functional>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "BenchTimeline.h"
#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelVBox.h"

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
    project = kavlen_bench::blank_project(QSize(64, 64), layers, frames, QStringLiteral("bench"), true);
    project->order_layers();
    project->current_layer = layers / 2;
    project->current_frame = frames / 2;
    project->selected_cels = {QPoint(frames / 2, layers / 2)};
    kavlen_bench::make_current(project);
    timeline = kavlen_bench::shown_timeline(1600);
  }
  ~Scene() { kavlen_bench::close_timeline_scene(timeline); }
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

// The panel painted as the window system asks for it: the first paint after a rebuild makes
// every thumbnail in view, a repaint after a wheel step over the cels only the newly shown ones.
void paint_panel(Scene& scene) { scene.timeline->repaint(); }

void BM_TimelineFirstPaint(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  for (auto _ : state) {
    state.PauseTiming();
    scene.timeline->project_changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    state.ResumeTiming();
    paint_panel(scene);
  }
}

// project_changed on the case's grid, reported against the same rebuild of a 10-layer grid of
// as many frames measured in the same run ("ratio_to_10_layers").
double best_rebuild_ms(Scene& scene, int runs) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.timeline->project_changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    best = std::min(best,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_TimelineProjectChangedRatio(benchmark::State& state) {
  double reference = 0.0;
  {
    Scene small(kavlen_bench::size(10, 2), frames_of(state));
    reference = best_rebuild_ms(small, kavlen_bench::smoke() ? 1 : 20);
  }
  Scene scene(layers_of(state), frames_of(state));
  double best = 1e300;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.timeline->project_changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    best = std::min(best,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // Best against best: the machine's load weighs on neither side more.
  state.counters["best_ms"] = best;
  state.counters["reference_ms"] = reference;
  state.counters["ratio_to_10_layers"] = best / std::max(reference, 1e-9);
}

// A switch between two open projects of the case's size, with the first paint after it, against
// that paint alone on the same grid ("ratio_to_paint").
void BM_TimelineSwitchAndFirstPaint(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  Global& g = Global::instance();
  auto other = kavlen_bench::blank_project(QSize(64, 64), layers_of(state), frames_of(state),
                                           QStringLiteral("other"), true);
  other->order_layers();
  other->current_layer = int(other->layers.size()) / 2;
  other->current_frame = int(other->frames.size()) / 2;
  other->selected_cels = {QPoint(other->current_frame, other->current_layer)};
  g.projects.append(other);
  auto settle = [] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  };
  // The paint alone: the grid rebuilt outside the clock, so every thumbnail in view is made.
  double paint = 1e300;
  for (int i = 0; i < (kavlen_bench::smoke() ? 1 : 10); ++i) {
    scene.timeline->project_changed();
    settle();
    const auto t0 = std::chrono::steady_clock::now();
    paint_panel(scene);
    paint = std::min(
        paint, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  int index = 0;
  double total = 0.0, best = 1e300, switching = 0.0, layout = 0.0;
  for (auto _ : state) {
    index = 1 - index;
    const auto t0 = std::chrono::steady_clock::now();
    g.set_current_project_index(index);
    const auto t1 = std::chrono::steady_clock::now();
    // The layouts the switch asked for, then the one paint the window system would ask for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto t2 = std::chrono::steady_clock::now();
    paint_panel(scene);
    const auto t3 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::milli>(t3 - t0).count();
    best = std::min(best, std::chrono::duration<double, std::milli>(t3 - t0).count());
    switching += std::chrono::duration<double, std::milli>(t1 - t0).count();
    layout += std::chrono::duration<double, std::milli>(t2 - t1).count();
    settle();
  }
  const double per = total / double(std::max<int64_t>(1, int64_t(state.iterations())));
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["switch_ms"] = switching / n;
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint;
  state.counters["mean_ms"] = per;
  state.counters["best_ms"] = best;
  // Best against best, as the paint alone is.
  state.counters["ratio_to_paint"] = best / std::max(paint, 1e-9);
}

void BM_TimelineWheelRepaint(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  paint_panel(scene);
  CelVBox* cels = scene.timeline->cel_vbox;
  int direction = -120;
  int steps = 0;
  for (auto _ : state) {
    // Down the rows and back up, so every step shows rows the last paint did not.
    if (++steps % 8 == 0) direction = -direction;
    const QPointF at(10, 10);
    QWheelEvent wheel(at, cels->mapToGlobal(at), QPoint(), QPoint(0, direction), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(cels, &wheel);
    QApplication::processEvents();
    paint_panel(scene);
  }
}

// A cel switch between two frames and layers, with the repaint it causes.
void BM_TimelineCelSwitch(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  const int layers = int(scene.project->layers.size()), frames = int(scene.project->frames.size());
  int step = 0;
  for (auto _ : state) {
    ++step;
    scene.project->selected_cels = {QPoint(step % frames, step % layers)};
    scene.project->change_cel(step % frames, step % layers);
    QApplication::processEvents();
    paint_panel(scene);
  }
}

// A Shift-click from the current cel on layer 0 to the top row of the same frame.
void BM_TimelineShiftClick(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  CelVBox* cels = scene.timeline->cel_vbox;
  const int top = int(scene.project->layers.size()) - 1, frame = int(scene.project->frames.size()) / 2;
  for (auto _ : state) {
    state.PauseTiming();
    scene.project->selected_cels = {QPoint(frame, 0)};
    scene.project->change_cel(frame, 0);
    QApplication::processEvents();
    const QPointF at = QRectF(cels->cel_rect(frame, top)).center();
    state.ResumeTiming();
    QMouseEvent press(QEvent::MouseButtonPress, at, cels->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cels->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(cels, &press);
    QApplication::sendEvent(cels, &release);
    QApplication::processEvents();
    if (scene.project->selected_cels.size() != top + 1)
      state.SkipWithError("the Shift-click selected a different range");
  }
}

}  // namespace

#define TIMELINE_BENCH(fn) \
  BENCHMARK(fn)->Args({200, 60})->Args({20, 50})->Args({10, 60})->Unit(benchmark::kMillisecond)
TIMELINE_BENCH(BM_TimelineProjectChanged);
TIMELINE_BENCH(BM_TimelineAddFrame);
TIMELINE_BENCH(BM_TimelineCloneFrame);
TIMELINE_BENCH(BM_TimelineCloneLayer);
TIMELINE_BENCH(BM_TimelineRemoveLayer);
TIMELINE_BENCH(BM_TimelineLayerDrop);
TIMELINE_BENCH(BM_TimelineFrameDrop);
TIMELINE_BENCH(BM_TimelineFirstPaint);
BENCHMARK(BM_TimelineProjectChangedRatio)->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineSwitchAndFirstPaint)->Args({200, 60})->Unit(benchmark::kMillisecond);
TIMELINE_BENCH(BM_TimelineWheelRepaint);
TIMELINE_BENCH(BM_TimelineCelSwitch);
TIMELINE_BENCH(BM_TimelineShiftClick);
