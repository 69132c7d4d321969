/*
 * Drives a shown timeline over small 8 x 8 projects with many layers and frames, and times frame
 * import, frame copying, a playback tick and a grid rebuild. Each benchmark owns a Scene, which
 * fills the global project list and closes the timeline at the end. The two benchmarks that add
 * frames undo them within the timed pass, so every pass starts from the same project. Three loops
 * also deliver deferred deletions themselves, as no event loop runs between passes to do it.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QToolButton>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "BenchTimeline.h"
#include "Classes/AnimationTag.h"
#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/ImportTagDialog.h"
#include "UI/Timeline/TimelineDialogs.h"

// Importing a whole-length tag from another project with the same layer names, against cloning
// as many frames within the project; one playback tick against a full rebuild of the grid.
// Arguments: layers, frames.
namespace {

std::shared_ptr<Project> make_project(int layers, int frames, const QString& name) {
  auto project = kavlen_bench::blank_project(QSize(8, 8), layers, frames, name, true);
  project->order_layers();
  // The tag counts frames from 1 and includes its end, while all_frames counts from 0: for 60
  // frames the tag is 1 to 60 and the list 0 to 59.
  project->set_animation_tags({std::make_shared<AnimationTag>("all", Color(1, 0, 0, 1), 1, frames)});
  return project;
}

struct Scene {
  std::shared_ptr<Project> project;
  std::shared_ptr<Project> source;
  std::unique_ptr<AnimationTimeline> timeline;
  int frames;

  Scene(int layers, int frame_count) : frames(frame_count) {
    Global& g = Global::instance();
    // The list is global and outlives a Scene, so it is emptied first and then holds just these
    // two projects.
    g.projects.clear();
    project = make_project(layers, frame_count, "bench");
    source = make_project(layers, frame_count, "source");
    // Only the source keeps its tag, so the target starts each run without any.
    project->set_animation_tags({});
    g.projects.append(project);
    g.projects.append(source);
    g.set_current_project(project);
    timeline = kavlen_bench::shown_timeline(1200);
  }
  // Runs before the members are released, so both projects still exist while the timeline closes.
  ~Scene() { kavlen_bench::close_timeline_scene(timeline); }
  QList<int> all_frames() const {
    QList<int> out;
    for (int f = 0; f < frames; ++f) out.append(f);
    return out;
  }
};

int layers_of(const benchmark::State& state) { return kavlen_bench::size(int(state.range(0)), 4); }
int frames_of(const benchmark::State& state) { return kavlen_bench::size(int(state.range(1)), 3); }

void BM_ImportTagFromAnotherProject(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  ImportTagDialog* dialog = TimelineDialogs::import_tag_dialog();
  dialog->from_project = scene.source;
  // first() needs a non-empty list, which make_project ensures by giving the source one tag.
  const auto tag = scene.source->animation_tags().first();
  for (auto _ : state) {
    dialog->add_animation(scene.all_frames(), 0, tag);
    // The undo is part of the measured time. Without it the project would grow by the imported
    // frames on every pass, and later passes would be slower.
    scene.project->undo_redo->undo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_CopyFramesSameCount(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  for (auto _ : state) {
    // Takes the same frame list as the import and is followed by the same undo and cleanup, so the
    // two times can be compared directly.
    scene.timeline->copy_frames(scene.all_frames(), 0, true);
    scene.project->undo_redo->undo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_PlaybackTick(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  AnimationPlayback* playback = scene.timeline->playback;
  playback->play_forward->setChecked(true);
  // Calling the timer's handler directly keeps the frame interval out of the measurement.
  for (auto _ : state) playback->_on_animation_timer_timeout();
  // Playback is switched off before the Scene's destructor closes the timeline.
  playback->play_forward->setChecked(false);
}

void BM_PlaybackProjectChanged(benchmark::State& state) {
  Scene scene(layers_of(state), frames_of(state));
  for (auto _ : state) {
    scene.timeline->project_changed();
    // Timed on purpose along with the rebuild: widgets waiting for deletion would otherwise pile
    // up from pass to pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

// One shared size, 200 layers by 60 frames or 12,000 cells, keeps the four results comparable.
#define PLAYBACK_BENCH(fn) BENCHMARK(fn)->Args({200, 60})->Unit(benchmark::kMillisecond)
PLAYBACK_BENCH(BM_ImportTagFromAnotherProject);
PLAYBACK_BENCH(BM_CopyFramesSameCount);
PLAYBACK_BENCH(BM_PlaybackTick);
PLAYBACK_BENCH(BM_PlaybackProjectChanged);
