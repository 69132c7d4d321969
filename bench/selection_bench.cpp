/*
 * Times selection mask operations (invert, border, expand) on a large generated mask, then the
 * ellipse point lists and the isometric tile mask. The mask benchmarks share sample_mask, whose
 * many edges give the operations work all over the image. Border and expand alter their map, so
 * they start each iteration from an untouched source, copied while the clock is paused.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Classes/SelectionMap.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// A selection with long straight and curved edges and holes: a filled ellipse minus a grid of squares.
SelectionMap sample_mask(int side) {
  SelectionMap map(QSize(side, side));
  // With side 4096 the ellipse starts at 512 and is 3072 wide and high, which leaves an unselected
  // margin around it.
  for (const QPoint& p :
       DrawingAlgos::get_ellipse_points_filled({side / 8, side / 8}, {side * 3 / 4, side * 3 / 4}))
    map.select_pixel(p);
  // Side 4096 gives a grid step of 256 and holes of 85 pixels. The minimum of 4 keeps step / 3 at
  // 1 or more, so small masks still get holes, and keeps the loops advancing.
  const int step = std::max(4, side / 16);
  for (int y = 0; y < side; y += step)
    for (int x = 0; x < side; x += step) map.select_rect(QRect(x, y, step / 3, step / 3), false);
  return map;
}

}  // namespace

static void BM_SelectionInvert(benchmark::State& state) {
  const int side = kavlen_bench::size(4096);
  SelectionMap map = sample_mask(side);
  for (auto _ : state) {
    // Works on the same map throughout, so iterations alternate between the mask and its
    // complement.
    map.invert();
    benchmark::DoNotOptimize(map.image().constBits());
  }
  // Counts one byte per mask pixel.
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_SelectionInvert)->Unit(benchmark::kMillisecond);

// Arguments: brush shape, width.
static void BM_SelectionBorder(benchmark::State& state) {
  const int side = kavlen_bench::size(4096);
  const SelectionMap source = sample_mask(side);
  const auto brush = SelectionMap::BrushShape(state.range(0));
  const int width = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    SelectionMap map = source;
    state.ResumeTiming();
    map.border(width, brush);
    benchmark::DoNotOptimize(map.image().constBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
// The product of three shapes and two widths registers six runs.
BENCHMARK(BM_SelectionBorder)
    ->ArgNames({"brush", "width"})
    ->ArgsProduct({{SelectionMap::DIAMOND, SelectionMap::CIRCLE, SelectionMap::SQUARE}, {2, 64}})
    ->Unit(benchmark::kMillisecond);

static void BM_SelectionExpandCircle(benchmark::State& state) {
  const int side = kavlen_bench::size(4096);
  const SelectionMap source = sample_mask(side);
  for (auto _ : state) {
    state.PauseTiming();
    SelectionMap map = source;
    state.ResumeTiming();
    map.expand(16, SelectionMap::CIRCLE);
    benchmark::DoNotOptimize(map.image().constBits());
  }
}
BENCHMARK(BM_SelectionExpandCircle)->Unit(benchmark::kMillisecond);

static void BM_EllipseFilled(benchmark::State& state) {
  // In smoke mode the argument is ignored, so every registered size runs at width 16.
  const int width = kavlen_bench::smoke() ? 16 : int(state.range(0));
  size_t points = 0;
  for (auto _ : state) {
    const QList<QPoint> list = DrawingAlgos::get_ellipse_points_filled({0, 0}, {width, width * 3 / 4});
    // Every iteration yields the same list, so the last count stands for all; it is reported to
    // relate time to the number of points.
    points = size_t(list.size());
    benchmark::DoNotOptimize(list.constData());
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_EllipseFilled)->Arg(64)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

static void BM_EllipseOutline(benchmark::State& state) {
  const int width = kavlen_bench::smoke() ? 16 : int(state.range(0));
  for (auto _ : state) {
    const QList<QPoint> list = DrawingAlgos::get_ellipse_points({0, 0}, {width, width * 3 / 4});
    benchmark::DoNotOptimize(list.constData());
  }
}
BENCHMARK(BM_EllipseOutline)->Arg(2048)->Unit(benchmark::kMicrosecond);

static void BM_IsometricTileMaskCached(benchmark::State& state) {
  QImage mask(QSize(64, 32), QImage::Format_Grayscale8);
  bool gap = false;
  for (auto _ : state) {
    // Clears the previous iteration's result, which QImage would otherwise keep; the fill is timed
    // too.
    mask.fill(0);
    DrawingAlgos::instance().generate_isometric_rectangle(mask, gap);
    // Alternates the flag so that both variants of the tile share the measurement equally.
    gap = !gap;
    benchmark::DoNotOptimize(mask.constBits());
  }
}
BENCHMARK(BM_IsometricTileMaskCached);
