#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Tools/Engine/ShapeRaster.h"

namespace {

// One preview update of a shape tool: the shape's spans for the box and the bounded preview.
QImage preview(bool ellipse, int side, int canvas) {
  const QSize size(side, side);
  const QList<ShapeRaster::Span> spans = ellipse
                                             ? ShapeRaster::to_spans(ShapeRaster::ellipse_outline(size, 8))
                                             : ShapeRaster::rectangle_filled(size, 1);
  QPoint at;
  return ShapeRaster::preview_image(ShapeRaster::translated(spans, QPoint(10, 10)), QSize(canvas, canvas),
                                    &at);
}

}  // namespace

// Arguments: ellipse of thickness 8 (1) or filled rectangle (0), canvas side. The preview
// covers only the shape's box, so the canvas side should not matter.
static void BM_ShapePreviewUpdate(benchmark::State& state) {
  const int side = kavlen_bench::size(2000);
  const int canvas = kavlen_bench::size(int(state.range(1)), 32);
  for (auto _ : state) benchmark::DoNotOptimize(preview(state.range(0) != 0, side, canvas).constBits());
}
BENCHMARK(BM_ShapePreviewUpdate)
    ->Args({1, 2048})
    ->Args({1, 8192})
    ->Args({0, 2048})
    ->Args({0, 8192})
    ->Unit(benchmark::kMillisecond);

// The filled rectangle's aim: a copy of its preview's bytes.
static void BM_ShapePreviewMemcpy(benchmark::State& state) {
  const size_t bytes = size_t(kavlen_bench::size(2000)) * size_t(kavlen_bench::size(2000)) * 4;
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_ShapePreviewMemcpy)->Unit(benchmark::kMillisecond);
