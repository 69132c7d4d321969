/*
 * Times the wand, colour selection, lasso and paint selection. The wand and colour runs work on
 * RGBA images of the same side as the plain memcpy, and the lasso on a mask of the same side as
 * the memset, so their byte rates can be read against those two. Input images, masks and points
 * are built before the loop over `state`, which keeps that setup off the clock. The paint stroke
 * has no such reference: it runs at two lengths and is compared with itself.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>

#include "BenchSupport.h"
#include "Classes/SelectionMap.h"
#include "Tools/Engine/Brush.h"
#include "Tools/Engine/FloodFill.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/SelectionTools/SelectionMaskOps.h"

namespace {

QImage flat(int side) {
  QImage img(side, side, QImage::Format_RGBA8888);
  img.fill(Qt::white);
  return img;
}

// Four-pixel squares of alternating colour: many small regions.
QImage checker(int side) {
  QImage img = flat(side);
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < side; ++x)
      if (((x / 4) + (y / 4)) % 2) row[x] = 0xff000000u;
  }
  return img;
}

// The wand's work: the flood from the click, then the runs written into the mask.
void wand(benchmark::State& state, const QImage& img) {
  // The mask outlives the iterations, so its construction is not timed and later passes write over
  // spans the first one already set.
  SelectionMap map(img.size());
  const SelectionMap none(img.size());
  for (auto _ : state) {
    const FloodFill::Similarity similar(img.constScanLine(0), 0.003f);
    const auto runs = FloodFill::flood(img, QPoint(0, 0), similar, 0, img.height() - 1);
    selection_ops::MaskWriter writer(map, selection_ops::Combine::REPLACE_OR_ADD, none);
    for (const auto& r : runs) writer.set_span(r.y, r.left, r.right);
    benchmark::DoNotOptimize(runs.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * img.sizeInBytes());
}

void BM_SelectionMemcpy(benchmark::State& state) {
  const QImage a = flat(kavlen_bench::size(4096));
  // Built separately, not copied from `a`: QImage shares pixels between copies, so the first
  // bits() call would then detach, adding an allocation and a second copy to the timed loop.
  QImage b = flat(kavlen_bench::size(4096));
  for (auto _ : state) {
    std::memcpy(b.bits(), a.constBits(), size_t(a.sizeInBytes()));
    benchmark::DoNotOptimize(b.bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * a.sizeInBytes());
}
BENCHMARK(BM_SelectionMemcpy)->Unit(benchmark::kMillisecond);

void BM_WandFlat(benchmark::State& state) { wand(state, flat(kavlen_bench::size(4096))); }
BENCHMARK(BM_WandFlat)->Unit(benchmark::kMillisecond);

void BM_WandManyRegions(benchmark::State& state) { wand(state, checker(kavlen_bench::size(4096))); }
BENCHMARK(BM_WandManyRegions)->Unit(benchmark::kMillisecond);

void BM_ColorSelect(benchmark::State& state) {
  const QImage img = checker(kavlen_bench::size(4096));
  for (auto _ : state) {
    const QImage mask = selection_ops::color_select(img, QPoint(0, 0), 0.003f, 0, nullptr);
    benchmark::DoNotOptimize(mask.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * img.sizeInBytes());
}
BENCHMARK(BM_ColorSelect)->Unit(benchmark::kMillisecond);

// A 2000-point lasso over a 2048 x 2048 mask, against a memset of its box: a star of 1000 spikes
// (about 150 edge crossings per row) or a round stroke (two per row).
void lasso(benchmark::State& state, bool star) {
  const int side = kavlen_bench::size(2048);
  QList<QPoint> points;
  const int n = kavlen_bench::smoke() ? 20 : 2000;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // Only odd points of the star get the longer radius. At side 2048 the radii are 614.4 and
    // 921.6 around (1024, 1024), so the points stay between 102 and 1946, inside the mask.
    const double r = (star && i % 2 ? 0.45 : 0.3) * side;
    points.append(QPoint(int(side / 2 + r * std::cos(a)), int(side / 2 + r * std::sin(a))));
  }
  SelectionMap map(QSize(side, side));
  const SelectionMap none(map.size());
  for (auto _ : state) {
    selection_ops::MaskWriter writer(map, selection_ops::Combine::REPLACE_OR_ADD, none);
    selection_ops::lasso_fill(writer, points);
  }
  // Counts one byte per mask pixel of the whole square, as BM_LassoBoxMemset does, to keep the two
  // rates comparable.
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}

void BM_Lasso(benchmark::State& state) { lasso(state, true); }
BENCHMARK(BM_Lasso)->Unit(benchmark::kMillisecond);

void BM_LassoRound(benchmark::State& state) { lasso(state, false); }
BENCHMARK(BM_LassoRound)->Unit(benchmark::kMillisecond);

void BM_LassoBoxMemset(benchmark::State& state) {
  const int side = kavlen_bench::size(2048);
  QImage img(side, side, QImage::Format_Grayscale8);
  for (auto _ : state) {
    std::memset(img.bits(), 255, size_t(img.sizeInBytes()));
    benchmark::DoNotOptimize(img.bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_LassoBoxMemset)->Unit(benchmark::kMillisecond);

// A paint-selection stroke of state.range(0) stamps of a 32-pixel circle brush, one pixel apart
// on a shallow diagonal; twice the stamps should take about twice the time.
void BM_PaintStroke(benchmark::State& state) {
  PaintSelect tool;
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::CIRCLE;
  tool._brush = brush;
  tool._brush_size = kavlen_bench::smoke() ? 4 : 32;
  tool.update_brush();
  // A smoke run ignores the argument, so both registered lengths then make 8 stamps.
  const int stamps = kavlen_bench::smoke() ? 8 : int(state.range(0));
  for (auto _ : state) {
    tool._reset_stroke();
    // Integer division moves y once in three stamps: (0, 0), (1, 0), (2, 0), (3, 1), and so on to
    // (999, 333) for 1000 stamps.
    for (int i = 0; i < stamps; ++i) tool.stamp_to(QPoint(i, i / 3));
    benchmark::DoNotOptimize(tool._draw_points.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * stamps);
}
BENCHMARK(BM_PaintStroke)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
