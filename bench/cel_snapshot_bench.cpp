#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/Compression.h"
#include "Services/Global.h"

namespace {

// Pixel-art cel: large flat shapes, outlines and a sprinkle of noise (about 2% of pixels).
void _paint(QImage& image, quint32 seed) {
  QRandomGenerator rng(seed);
  const int side = image.width();
  const int cx = side / 2, cy = side / 2, r = side / 3;
  image.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < side; ++x) {
      uchar* p = row + x * 4;
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < r * r) {
        const bool edge = d > (r - 2) * (r - 2);
        p[0] = edge ? 20 : (y < cy ? 220 : 180), p[1] = edge ? 20 : 120, p[2] = edge ? 30 : 60, p[3] = 255;
      } else if (y > side * 3 / 4) {
        p[0] = 70, p[1] = 140, p[2] = 60, p[3] = 255;
      }
      if (rng.bounded(50) == 0) {
        p[0] = uchar(rng.bounded(256)), p[1] = uchar(rng.bounded(256)), p[2] = uchar(rng.bounded(256)),
        p[3] = 255;
      }
    }
  }
}

// One pixel layer, `frames` frames of side x side, every cel painted.
std::shared_ptr<Project> _project(int frames, int side) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  project->layers.append(std::make_shared<PixelLayer>(project.get()));
  for (int f = 0; f < frames; ++f) {
    project->frames.append(project->new_empty_frame());
    _paint(project->frames[f]->cels[0]->get_image()->image, quint32(100 + f));
  }
  // The history keeps only what one undo and redo need, as a small step limit would.
  project->undo_redo->set_max_steps(2);
  return project;
}

QList<std::shared_ptr<BaseCel>> _cels(const Project& project) {
  QList<std::shared_ptr<BaseCel>> cels;
  for (const auto& frame : project.frames) cels.append(frame->cels[0]);
  return cels;
}

// One stroke: a pixel in every cel changes between the two snapshots (the first write after a
// snapshot copies the image, which belongs to the snapshot's cost).
void _record_draw(Project& project, const QList<std::shared_ptr<BaseCel>>& cels, int step) {
  UndoSnapshot undo_data, redo_data;
  project.serialize_cel_undo_data(cels, undo_data);
  for (const auto& cel : cels) {
    uchar* p = cel->get_image()->image.scanLine(step % cel->get_image()->height());
    p[0] = uchar(step);
  }
  project.serialize_cel_undo_data(cels, redo_data);
  Project* raw = &project;
  project.undo_redo->create_action("Draw");
  project.deserialize_cel_undo_data(redo_data, undo_data);
  project.undo_redo->add_do_method([raw] { Global::instance().undo_or_redo(false, -1, -1, raw); });
  project.undo_redo->add_undo_method([raw] { Global::instance().undo_or_redo(true, -1, -1, raw); });
  project.undo_redo->commit_action(false);
}

void _counters(benchmark::State& state, const Project& project) {
  qint64 raw = 0, packed = 0;
  for (const auto& frame : project.frames) {
    const auto image = frame->cels[0]->get_image();
    for (const QImage* img : {&image->indices_image, &image->image}) {
      raw += img->sizeInBytes();
      packed += Compression::compress(img->constBits(), img->sizeInBytes()).size();
    }
  }
  state.counters["raw_bytes"] = double(raw);
  state.counters["compressed_bytes_per_side"] = double(packed);
  state.counters["ratio"] = double(raw) / double(std::max<qint64>(packed, 1));
  state.SetBytesProcessed(int64_t(state.iterations()) * raw);
}

// Snapshot before and after, compress both sides into one action.
void _snapshot(benchmark::State& state, int frames, int side) {
  auto project = _project(frames, side);
  const auto cels = _cels(*project);
  int step = 0;
  for (auto _ : state) _record_draw(*project, cels, ++step);
  _counters(state, *project);
}

// One undo and one redo: two restores of every cel.
void _restore(benchmark::State& state, int frames, int side) {
  auto project = _project(frames, side);
  const auto cels = _cels(*project);
  _record_draw(*project, cels, 1);
  for (auto _ : state) {
    if (!project->undo_redo->undo() || !project->undo_redo->redo()) state.SkipWithError("no history");
  }
  _counters(state, *project);
}

// Argument: worker threads of the pool (0 = one per core), to see the work apart from the spread.
struct Threads {
  explicit Threads(int64_t count) {
    QThreadPool::globalInstance()->setMaxThreadCount(count > 0 ? int(count) : QThread::idealThreadCount());
  }
  ~Threads() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }
};

void BM_SnapshotOne1024(benchmark::State& state) {
  const Threads threads(state.range(0));
  _snapshot(state, 1, kavlen_bench::size(1024));
}
void BM_RestoreOne1024(benchmark::State& state) {
  const Threads threads(state.range(0));
  _restore(state, 1, kavlen_bench::size(1024));
}
void BM_SnapshotTen512(benchmark::State& state) {
  const Threads threads(state.range(0));
  _snapshot(state, 10, kavlen_bench::size(512));
}
void BM_RestoreTen512(benchmark::State& state) {
  const Threads threads(state.range(0));
  _restore(state, 10, kavlen_bench::size(512));
}

}  // namespace

BENCHMARK(BM_SnapshotOne1024)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreOne1024)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotTen512)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreTen512)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
