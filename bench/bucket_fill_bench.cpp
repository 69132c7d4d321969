/*
 * Times the parts of a bucket fill on square RGBA images: flooding and painting, colour
 * replacement, pattern fill, layer compositing and a whole merged-area click. The single-image
 * benchmarks report throughput over the full image, so they can be set against the plain memcpy.
 * The layered ones share a project builder that makes its project current in Global. Loops that
 * recolour swap two colours, so a pass does not find its work already done.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/BucketFill.h"
#include "Tools/Engine/FillPrograms.h"
#include "Tools/Engine/FloodFill.h"
#include "Tools/Engine/ToolsState.h"

namespace {

QImage opaque(int side, QColor c) {
  QImage img(side, side, QImage::Format_RGBA8888);
  img.fill(c);
  return img;
}

// Corridors one pixel wide: even rows open, odd rows walls with a gap at alternating ends, so
// the region winds through every open row.
QImage maze(int side) {
  QImage img = opaque(side, Qt::white);
  for (int y = 1; y < side; y += 2) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    // Stored little-endian, this word is the bytes 00 00 00 ff, opaque black in RGBA8888.
    const uint32_t black = 0xff000000u;
    std::fill(row, row + side, black);
    // The gap is at the right end for y = 1, the left for y = 3 and the right again for y = 5, so
    // the flood must cross each open row in full to reach the next.
    row[(y / 2) % 2 ? 0 : side - 1] = 0xffffffffu;
  }
  return img;
}

// The flood and the painting of its runs, alternating two colours so every run fills anew.
void fill_area(benchmark::State& state, QImage img) {
  const Color colors[2] = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)};
  int turn = 0;
  for (auto _ : state) {
    // The seed colour is read anew each turn, since the last painting changed it, and copied out
    // before the image is written.
    const uint8_t* s = img.constScanLine(0);
    const uint8_t src[4] = {s[0], s[1], s[2], s[3]};
    const auto runs =
        FloodFill::flood(img, QPoint(0, 0), FloodFill::Similarity(src, 0.003f), 0, img.height() - 1);
    FloodFill::paint_color(img, runs, colors[turn]);
    turn ^= 1;
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * img.sizeInBytes());
}

// The reference for every figure here: copying the cel's bytes.
void BM_BucketMemcpy(benchmark::State& state) {
  const int side = kavlen_bench::size(4096);
  const QImage a = opaque(side, Qt::white);
  QImage b = opaque(side, Qt::black);
  for (auto _ : state) {
    // Neither image is shared, so bits() makes no hidden copy; at full size this moves 4096 x 4096
    // x 4 bytes, 64 MiB.
    std::memcpy(b.bits(), a.constBits(), size_t(a.sizeInBytes()));
    benchmark::DoNotOptimize(b.constBits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * a.sizeInBytes());
}
BENCHMARK(BM_BucketMemcpy)->Unit(benchmark::kMillisecond);

void BM_AreaFillUniform(benchmark::State& state) {
  fill_area(state, opaque(kavlen_bench::size(4096), Qt::white));
}
BENCHMARK(BM_AreaFillUniform)->Unit(benchmark::kMillisecond);

void BM_AreaFillMaze(benchmark::State& state) {
  // The smoke side is the argument over 128, so 2048 and 4096 stay distinct as 16 and 32.
  fill_area(state, maze(kavlen_bench::size(int(state.range(0)), int(state.range(0)) / 128)));
}
BENCHMARK(BM_AreaFillMaze)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_ColorFill(benchmark::State& state) {
  QImage img = opaque(kavlen_bench::size(4096), Qt::white);
  // The first colour must match the image's starting white, as each pass replaces what the one
  // before it wrote.
  const Color colors[2] = {Color(1, 1, 1, 1), Color(0, 0, 1, 1)};
  int turn = 0;
  for (auto _ : state) {
    FillPrograms::color_replace(img, QImage(), colors[turn], colors[turn ^ 1], 0.003f);
    turn ^= 1;
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * img.sizeInBytes());
}
BENCHMARK(BM_ColorFill)->Unit(benchmark::kMillisecond);

void BM_PatternFill16(benchmark::State& state) {
  QImage img = opaque(kavlen_bench::size(4096), Qt::white);
  QImage pattern(16, 16, QImage::Format_RGBA8888);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pattern.setPixelColor(x, y, QColor(x * 16, y * 16, 0));
  for (auto _ : state) {
    FillPrograms::pattern_fill(img, QImage(), pattern, QPoint(3, 5));
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * img.sizeInBytes());
}
BENCHMARK(BM_PatternFill16)->Unit(benchmark::kMillisecond);

std::shared_ptr<Project> layered_project(int side, int layers) {
  auto project = kavlen_bench::blank_project(QSize(side, side), layers);
  for (int i = 0; i < layers; ++i) {
    QImage& img = project->frames[0]->cels[i]->get_image()->image;
    // Stripes cover only the left half of a row. With 8 layers they repeat every 24 rows: layer 0
    // has rows 0, 24, 48 and layer 1 rows 1, 25, 49, so the composite is striped in rows 0 to 7
    // and clear in 8 to 23.
    img.fill(0);
    // Each layer adds a few opaque stripes, so the composite is not trivial.
    for (int y = i; y < side; y += layers * 3) std::memset(img.scanLine(y), 0xff, size_t(side) * 4 / 2);
  }
  project->selected_cels = {QPoint(0, 0)};
  kavlen_bench::make_current(project);
  return project;
}

// Compositing the frame alone: the part of a merged fill that the sampling costs.
void BM_CompositeEightLayers(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 32);
  auto project = layered_project(side, 8);
  for (auto _ : state) {
    QImage sample(project->size(), QImage::Format_RGBA8888);
    // A new QImage holds uninitialised memory, so it is cleared before blending; allocation and
    // clearing count in the measured time.
    sample.fill(0);
    DrawingAlgos::blend_layers(sample, project->frames[0].get(), QPoint(), project.get());
    benchmark::DoNotOptimize(sample.constBits());
  }
}
BENCHMARK(BM_CompositeEightLayers)->Unit(benchmark::kMillisecond);

// A merged-area click (sampling, flood, painting), without the undo snapshot's compression.
void BM_MergedAreaFillEightLayers(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 32);
  auto project = layered_project(side, 8);
  ToolsState tools;
  BucketFill fill;
  fill.project = project.get();
  fill.tools = &tools;
  fill.fill_merged_area = true;
  const Color colors[2] = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)};
  int turn = 0;
  for (auto _ : state) {
    fill.color = colors[turn];
    turn ^= 1;
    // The click is at the right edge, which no stripe reaches, so the flood starts outside the
    // striped blocks.
    fill.prepare(QPoint(side - 1, 1));
    fill.fill(QPoint(side - 1, 1));
    // Each click is ended off the clock, leaving only prepare() and fill() in the figure.
    state.PauseTiming();
    fill.cancel();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergedAreaFillEightLayers)->Unit(benchmark::kMillisecond);

}  // namespace
