#include <benchmark/benchmark.h>

#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Model/DrawingAlgos.h"

// Frame compositing of 32 layers of 2048 x 2048, reported with its ratio to a memcpy of all the
// layers' bytes measured in the same run ("ratio_to_memcpy" < 3 is the aim for NORMAL).
namespace {

constexpr int kLayers = 32;

// Each layer: half opaque, a quarter half-transparent, a quarter empty, in bands that differ
// per layer so every layer contributes.
QImage layer_image(int side, int seed) {
  QImage img(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < side; ++x) {
      const int band = ((x + y + seed * 97) / 64) % 4;
      row[4 * x + 0] = uchar(x * 7 + seed * 31);
      row[4 * x + 1] = uchar(y * 5 + seed * 17);
      row[4 * x + 2] = uchar((x ^ y) + seed);
      row[4 * x + 3] = band < 2 ? 255 : band == 2 ? 128 : 0;
    }
  }
  return img;
}

std::shared_ptr<Project> make_project(int side, bool mixed_modes) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  for (int i = 0; i < kLayers; ++i) {
    auto layer = std::make_shared<PixelLayer>(project.get());
    layer->index = i;
    // Modes 0 to 20 in turn; ERASE would empty the frame, so it gives way to MULTIPLY.
    if (mixed_modes) layer->blend_mode = (i % 21 == 1) ? 3 : i % 21;
    project->layers.append(layer);
  }
  auto frame = std::make_shared<Frame>();
  for (int i = 0; i < kLayers; ++i) {
    frame->cels.append(std::make_shared<PixelCel>(std::make_shared<ImageExtended>(layer_image(side, i))));
  }
  project->frames.append(frame);
  return project;
}

// Best of a few memcpy runs of every layer's bytes into one destination buffer.
double memcpy_seconds(const Project& project) {
  std::vector<const QImage*> images;
  qsizetype total = 0;
  for (const auto& cel : project.frames[0]->cels) {
    images.push_back(&static_cast<PixelCel*>(cel.get())->image()->image);
    total += images.back()->sizeInBytes();
  }
  std::vector<uchar> dest(static_cast<size_t>(total));
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    uchar* out = dest.data();
    for (const QImage* img : images) {
      std::memcpy(out, img->constBits(), size_t(img->sizeInBytes()));
      out += img->sizeInBytes();
    }
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void run_composite(benchmark::State& state, bool mixed_modes) {
  const int side = kavlen_bench::size(2048);
  const int threads = int(state.range(0));
  QThreadPool::globalInstance()->setMaxThreadCount(threads);
  auto project = make_project(side, mixed_modes);
  const double copy = memcpy_seconds(*project);
  QImage out(side, side, QImage::Format_RGBA8888);
  double total = 0;
  for (auto _ : state) {
    out.fill(Qt::transparent);
    const auto t0 = std::chrono::steady_clock::now();
    DrawingAlgos::blend_layers(out, project->frames[0].get(), QPoint(0, 0), project.get());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.constBits());
  }
  QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
  const double per = total / double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["memcpy_ms"] = copy * 1000.0;
  state.counters["composite_ms"] = per * 1000.0;
  state.counters["ratio_to_memcpy"] = per / copy;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(side) * side * 4 * kLayers);
}

void BM_Composite32LayersNormal(benchmark::State& state) { run_composite(state, false); }
void BM_Composite32LayersMixedModes(benchmark::State& state) { run_composite(state, true); }

// Argument: worker threads (1, 7 where there are more cores, and every core).
void thread_args(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  if (QThread::idealThreadCount() > 7) b->Arg(7);
  b->Arg(QThread::idealThreadCount())->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Composite32LayersNormal)->Apply(thread_args);
BENCHMARK(BM_Composite32LayersMixedModes)->Apply(thread_args);
