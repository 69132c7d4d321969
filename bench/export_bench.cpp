#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Export.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// `frames` frames of `layers` half-covered pixel layers with some noise, as drawn art has.
// With `grouped`, layer 5 is a MULTIPLY group over layers 3 and 4 (4 a SCREEN clipping mask) and
// layer 6 draws in OVERLAY.
std::shared_ptr<Project> _project(int frames, int layers, int side, bool grouped = false) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  grouped = grouped && layers >= 7;
  for (int i = 0; i < layers; ++i) {
    std::shared_ptr<BaseLayer> layer;
    if (grouped && i == 5) {
      layer = std::make_shared<GroupLayer>(project.get());
    } else {
      layer = std::make_shared<PixelLayer>(project.get());
    }
    layer->index = i;
    project->layers.append(layer);
  }
  if (grouped) {
    BaseLayer* group = project->layers[5].get();
    group->blend_mode = BaseLayer::MULTIPLY;
    project->layers[3]->parent = group;
    project->layers[4]->parent = group;
    project->layers[4]->clipping_mask = true;
    project->layers[4]->blend_mode = BaseLayer::SCREEN;
    project->layers[6]->blend_mode = BaseLayer::OVERLAY;
  }
  QRandomGenerator rng(11);
  for (int f = 0; f < frames; ++f) {
    project->frames.append(project->new_empty_frame());
    for (int i = 0; i < layers; ++i) {
      auto* cel = qobject_cast<PixelCel*>(project->frames[f]->cels[i].get());
      if (!cel) continue;
      QImage& image = cel->image()->image;
      for (int y = side / 4; y < side * 3 / 4; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = (i * 5 + f) % (side / 2); x < side / 2 + (i * 5 + f) % (side / 2); ++x) {
          row[x * 4 + 0] = uchar(i * 20), row[x * 4 + 1] = uchar(f), row[x * 4 + 2] = 200,
                      row[x * 4 + 3] = 160;
          if (rng.bounded(30) == 0) row[x * 4 + 1] = uchar(rng.bounded(256));
        }
      }
    }
  }
  return project;
}

struct Sizes {
  int frames = kavlen_bench::size(100, 3);
  int layers = kavlen_bench::size(8, 2);
  int side = kavlen_bench::size(256, 16);
};

// The whole command-line path: composite, build, name and write every frame as PNG.
void BM_ExternalExportPng(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side);
  QTemporaryDir dir;
  project->export_directory_path = dir.path();
  project->file_name = QStringLiteral("x");
  Export& ex = Export::instance();
  ex.reset_settings();
  for (auto _ : state) {
    if (!ex.external_export(project.get())) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_ExternalExportPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command-line PNG export of 64 frames of 8 layers of 512 x 512 on `threads` threads of the pool;
// with more than one, the same export on one thread is timed once in the same run for the speed-up.
void BM_ExternalExportPngThreads(benchmark::State& state) {
  const int threads = int(state.range(0));
  const int frames = kavlen_bench::size(64, 3), layers = kavlen_bench::size(8, 2),
            side = kavlen_bench::size(512, 16);
  auto project = _project(frames, layers, side);
  QTemporaryDir dir;
  project->export_directory_path = dir.path();
  project->file_name = QStringLiteral("x");
  Export& ex = Export::instance();
  ex.reset_settings();
  QThreadPool* pool = QThreadPool::globalInstance();
  const int was = pool->maxThreadCount();
  double one_thread_ns = 0.0;
  if (threads > 1) {
    pool->setMaxThreadCount(1);
    QElapsedTimer timer;
    timer.start();
    if (!ex.external_export(project.get())) state.SkipWithError("export failed");
    one_thread_ns = double(timer.nsecsElapsed());
  }
  pool->setMaxThreadCount(threads);
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    if (!ex.external_export(project.get())) state.SkipWithError("export failed");
    ns += timer.nsecsElapsed();
  }
  pool->setMaxThreadCount(was);
  if (threads > 1)
    state.counters["speedup_vs_1_thread"] = one_thread_ns / (double(ns) / double(std::max<qint64>(state.iterations(), 1)));
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ExternalExportPngThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor to compare with: the same composites, made beforehand, saved with QImageWriter alone.
void BM_SaveCompositesWithQImageWriter(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side);
  QList<QImage> composites;
  for (const auto& frame : project->frames) {
    QImage image = project->new_empty_image();
    DrawingAlgos::blend_layers(image, frame.get(), QPoint(0, 0), project.get());
    composites.append(image);
  }
  QTemporaryDir dir;
  for (auto _ : state) {
    for (int i = 0; i < composites.size(); ++i) {
      QSaveFile file(QDir(dir.path()).filePath(QStringLiteral("x_%1.png").arg(i + 1, 4, 10, QChar('0'))));
      file.open(QIODevice::WriteOnly);
      QImageWriter writer(&file, "png");
      if (!writer.write(composites[i]) || !file.commit()) state.SkipWithError("save failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_SaveCompositesWithQImageWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export's frame loop alone, on frames with a blending group, modes and a clipping mask.
void BM_CacheBlendedFrames(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side, true);
  Export& ex = Export::instance();
  ex.reset_settings();
  for (auto _ : state) {
    ex.cache_blended_frames(project.get());
    benchmark::DoNotOptimize(ex.blended_frames.size());
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_CacheBlendedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames composited one after another, each spreading its rows over the pool: how the
// loop ran before frames went in parallel.
void BM_BlendFramesOneAfterAnother(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side, true);
  for (auto _ : state) {
    QHash<const Frame*, QImage> blended;
    for (const auto& frame : project->frames) {
      QImage image = project->new_empty_image();
      DrawingAlgos::blend_layers(image, frame.get(), QPoint(0, 0), project.get());
      blended.insert(frame.get(), image);
    }
    benchmark::DoNotOptimize(blended.size());
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_BlendFramesOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
