#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Tools/Engine/IsoBoxRaster.h"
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

namespace {

// A filled isometric box whose base sides run `side` pixels across, with a height of `side`.
QImage iso_box(int side) {
  const Color c(0.3f, 0.6f, 0.9f, 1), l(0.15f, 0.3f, 0.45f, 1), r(0.65f, 0.8f, 0.95f, 1);
  return IsoBoxRaster::generate_isometric_box(QPoint(side, side / 2), QPoint(0, 0), QPoint(side, -side / 2),
                                              side, c, l, r, IsoBoxRaster::BLEND_INTERFACE, 1, c);
}

}  // namespace

// The filled box's aim: within 10 times a copy of its image's bytes (the next benchmark).
static void BM_IsometricBoxFilled(benchmark::State& state) {
  const int side = kavlen_bench::size(1024);
  for (auto _ : state) benchmark::DoNotOptimize(iso_box(side).constBits());
}
BENCHMARK(BM_IsometricBoxFilled)->Unit(benchmark::kMillisecond);

static void BM_IsometricBoxMemcpy(benchmark::State& state) {
  const QImage box = iso_box(kavlen_bench::size(1024));
  const size_t bytes = size_t(box.sizeInBytes());
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_IsometricBoxMemcpy)->Unit(benchmark::kMillisecond);
