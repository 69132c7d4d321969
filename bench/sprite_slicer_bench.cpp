#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>

#include "BenchSupport.h"
#include "Platform/SpriteSheetSlicer.h"

// The auto-slicer on a 4096x4096 sheet of about 2,000 sprites, beside one plain pass that only
// reads every alpha byte of the same pixels: the slicer should stay within a few times of it.

namespace {

const QImage& sprite_sheet() {
  static const QImage image = [] {
    const int side = kavlen_bench::size(4096, 64);
    QImage sheet(side, side, QImage::Format_RGBA8888);
    sheet.fill(Qt::transparent);
    // 45 x 45 cells of 91 pixels, each holding a ragged sprite with a detached speck.
    const int cells = side >= 4096 ? 45 : 2;
    const int cell = side / cells;
    QRandomGenerator rng(3);
    for (int cy = 0; cy < cells; ++cy)
      for (int cx = 0; cx < cells; ++cx) {
        const int w = cell / 2 + int(rng.bounded(cell / 3)), h = cell / 2 + int(rng.bounded(cell / 3));
        for (int y = 0; y < h; ++y) {
          uchar* line = sheet.scanLine(cy * cell + 2 + y);
          const int indent = int(rng.bounded(4));
          for (int x = indent; x < w; ++x) {
            uchar* p = line + (cx * cell + 2 + x) * 4;
            p[0] = uchar(x), p[1] = uchar(y), p[2] = 90, p[3] = 255;
          }
        }
        sheet.scanLine(cy * cell + 2)[(cx * cell + w + 4) * 4 + 3] = 255;
      }
    return sheet;
  }();
  return image;
}

void BM_PlainAlphaPass(benchmark::State& state) {
  const QImage& image = sprite_sheet();
  for (auto _ : state) {
    qint64 used = 0;
    for (int y = 0; y < image.height(); ++y) {
      const uchar* line = image.constScanLine(y) + 3;
      for (int x = 0; x < image.width(); ++x) used += line[x * 4] != 0;
    }
    benchmark::DoNotOptimize(used);
  }
}
BENCHMARK(BM_PlainAlphaPass)->Unit(benchmark::kMillisecond);

void BM_AutoSlice(benchmark::State& state) {
  const QImage& image = sprite_sheet();
  for (auto _ : state) {
    auto result = SpriteSheetSlicer::slice(image, 4, 2);
    benchmark::DoNotOptimize(result);
  }
  state.counters["rects"] = double(SpriteSheetSlicer::slice(image, 4, 2).rects.size());
}
BENCHMARK(BM_AutoSlice)->Unit(benchmark::kMillisecond);

}  // namespace
