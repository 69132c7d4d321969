#include <benchmark/benchmark.h>

#include <QImage>

#include "BenchSupport.h"
#include "Tools/Engine/ToolGeometry.h"

namespace {

// The footprint of a 16-pixel round brush dragged along a line of `length` pixels, diagonal or
// horizontal (the diagonal's mask grows with the square of the length, its outline linearly).
QImage line_footprint(int length, bool diagonal) {
  constexpr int brush = 16;
  const int side = length + brush;
  QImage mask(side, diagonal ? side : brush, QImage::Format_Grayscale8);
  mask.fill(0);
  const double r = brush / 2.0;
  for (int i = 0; i < length; ++i) {
    for (int y = 0; y < brush; ++y) {
      uchar* row = mask.scanLine(diagonal ? i + y : y);
      for (int x = 0; x < brush; ++x) {
        const double dx = x + 0.5 - r, dy = y + 0.5 - r;
        if (dx * dx + dy * dy <= r * r) row[i + x] = 255;
      }
    }
  }
  return mask;
}

}  // namespace

// Arguments: line length in pixels, diagonal (1) or horizontal (0). The outline joins its
// segments through an end-point map, so the time follows the outline's length.
static void BM_BrushLineOutline(benchmark::State& state) {
  const QImage mask = line_footprint(kavlen_bench::size(int(state.range(0)), 8), state.range(1) != 0);
  for (auto _ : state) {
    const auto lines = ToolGeometry::create_polylines(mask);
    benchmark::DoNotOptimize(lines.size());
  }
}
BENCHMARK(BM_BrushLineOutline)
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);
