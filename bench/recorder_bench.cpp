/*
 * Measures taking a recorder snapshot, the blending and resizing it is compared with, and PNG
 * encoding of a finished snapshot. Each benchmark builds its own project with filled_project
 * before the timed loop, so all three work on identical pixels and setup is not counted.
 */
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Recorder/RecorderPanel.h"

// One canvas snapshot of the recorder (8 layers at 200 %): the main thread's part against
// blend_layers plus the nearest-neighbour enlargement of the same frame, and the PNG encoding
// that the writer thread does, apart.
namespace {

constexpr int kLayers = 8;

std::shared_ptr<Project> filled_project(int side) {
  auto project = kavlen_bench::blank_project(QSize(side, side), kLayers);
  for (int i = 0; i < kLayers; ++i) {
    // The cast is unchecked: it relies on blank_project filling the first frame with pixel cels.
    auto cel = std::static_pointer_cast<PixelCel>(project->frames[0]->cels[i]);
    QImage& image = cel->image()->image;
    for (int y = 0; y < side; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < side; ++x) {
        // Diagonal bands 64 pixels wide, moved by 97 per layer so that the layers' bands don't
        // line up. On layer 0, x + y = 130 gives band 2.
        const int band = ((x + y + i * 97) / 64) % 4;
        // The colour sums wrap at 256: x = 100 on layer 1 gives 731, stored as 219.
        row[4 * x + 0] = uchar(x * 7 + i * 31);
        row[4 * x + 1] = uchar(y * 5 + i * 17);
        row[4 * x + 2] = uchar((x ^ y) + i);
        // Bands 0 and 1 are opaque, 2 is half transparent and 3 is empty, so blending meets all
        // three kinds of alpha.
        row[4 * x + 3] = band < 2 ? 255 : band == 2 ? 128 : 0;
      }
    }
  }
  kavlen_bench::make_current(project);
  return project;
}

int side() { return kavlen_bench::size(1024); }

void BM_RecorderCanvasSnapshot(benchmark::State& state) {
  auto project = filled_project(side());
  for (auto _ : state) {
    QImage shot = RecorderPanel::canvas_snapshot(project.get(), project->size(), true, 200);
    benchmark::DoNotOptimize(shot.constBits());
  }
}
BENCHMARK(BM_RecorderCanvasSnapshot)->Unit(benchmark::kMillisecond);

void BM_BlendLayersPlusNearestResize(benchmark::State& state) {
  auto project = filled_project(side());
  for (auto _ : state) {
    QImage image = project->new_empty_image();
    DrawingAlgos::blend_layers(image, project->frames[0].get(), QPoint(0, 0), project.get());
    // The factor 2 has to match the 200 passed to canvas_snapshot, or the two benchmarks would
    // produce different sizes.
    QImage big =
        ImageOps::resize(image, image.width() * 2, image.height() * 2, ImageOps::Interpolation::NEAREST);
    benchmark::DoNotOptimize(big.constBits());
  }
}
BENCHMARK(BM_BlendLayersPlusNearestResize)->Unit(benchmark::kMillisecond);

void BM_RecorderPngEncoding(benchmark::State& state) {
  auto project = filled_project(side());
  // Taken once outside the loop, so only the encoding is timed.
  const QImage shot = RecorderPanel::canvas_snapshot(project.get(), project->size(), true, 200);
  for (auto _ : state) {
    // A new array each time keeps the output from piling up. It is declared before the buffer that
    // points to it, and so outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(shot);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_RecorderPngEncoding)->Unit(benchmark::kMillisecond);

}  // namespace
