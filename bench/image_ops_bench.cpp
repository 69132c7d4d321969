/*
 * Measures blending and resizing as source bytes per second, so that each figure can be read as a
 * fraction of the memcpy rate. The input images come from fixed formulas, and set_bytes turns the
 * iteration count into bytes once a loop has ended. All benchmarks report wall-clock time, since
 * work handed to other threads would not appear in the calling thread's CPU time.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Platform/ImageOps.h"

// Image operations on 2048x2048 RGBA against a plain copy of the same bytes, in the same run.

namespace {

int side() { return kavlen_bench::size(2048); }

// Colours that vary per pixel and an alpha that runs through every value along each row.
QImage make_image(int n, bool opaque) {
  QImage img = ImageOps::create(n, n);
  for (int y = 0; y < n; ++y) {
    uchar* p = img.scanLine(y);
    for (int x = 0; x < n; ++x, p += 4) {
      p[0] = uchar(x * 3 + y);
      p[1] = uchar(x ^ y);
      p[2] = uchar(y * 5);
      // The sum wraps at 256, so a row of 2048 pixels passes through all alphas eight times, and
      // each row starts 7 further on than the one above.
      p[3] = opaque ? 255 : uchar(x + y * 7);
    }
  }
  return img;
}

// Call it after the timed loop, when the iteration count is final. A 2048 x 2048 source counts as
// 16 MiB per pass.
void set_bytes(benchmark::State& state, const QImage& img) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.sizeInBytes()));
}

}  // namespace

static void BM_Memcpy(benchmark::State& state) {
  const QImage a = make_image(side(), false);
  QImage b = ImageOps::create(side(), side());
  for (auto _ : state) {
    std::memcpy(b.bits(), a.constBits(), size_t(a.sizeInBytes()));
    benchmark::DoNotOptimize(b.constBits());
    // Makes the compiler assume that the copied bytes are read, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  set_bytes(state, a);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Translucent layer over an opaque one, the usual compositing case.
static void BM_BlendRectOverOpaque(benchmark::State& state) {
  const QImage src = make_image(side(), false);
  QImage dst = make_image(side(), true);
  for (auto _ : state) {
    // No reset is needed between passes: compositing over an opaque pixel leaves it opaque, so
    // only the colours change.
    ImageOps::blend_rect(dst, src, src.rect(), QPoint(0, 0));
    benchmark::DoNotOptimize(dst.constBits());
  }
  set_bytes(state, src);
}
BENCHMARK(BM_BlendRectOverOpaque)->Unit(benchmark::kMillisecond)->UseRealTime();

// Translucent over translucent (the general division path); the destination is reset untimed.
static void BM_BlendRectOverTranslucent(benchmark::State& state) {
  const QImage src = make_image(side(), false);
  // Mirroring makes the two alphas run in opposite directions, so unlike values meet: in row 0 at
  // x = 10, alpha 10 is blended over 245.
  const QImage base = make_image(side(), false).mirrored(true, false);
  // A deep copy, so that detaching from shared pixels does not fall into the first timed blend.
  QImage dst = base.copy();
  for (auto _ : state) {
    ImageOps::blend_rect(dst, src, src.rect(), QPoint(0, 0));
    benchmark::DoNotOptimize(dst.constBits());
    state.PauseTiming();
    // Without this the destination's alpha would climb towards 255 with each pass, and the
    // benchmark would drift into the opaque case.
    std::memcpy(dst.bits(), base.constBits(), size_t(base.sizeInBytes()));
    state.ResumeTiming();
  }
  set_bytes(state, src);
}
BENCHMARK(BM_BlendRectOverTranslucent)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Resize(benchmark::State& state, ImageOps::Interpolation f, int num, int den) {
  const QImage src = make_image(side(), false);
  // Multiplying first keeps the ratio exact in integers: 2048 * 3 / 2 is 3072, whereas 3 / 2 alone
  // would be 1. The sizes in the benchmark names are plain text and must be kept in step with
  // these ratios.
  const int target = side() * num / den;
  for (auto _ : state) {
    QImage out = ImageOps::resize(src, target, target, f);
    benchmark::DoNotOptimize(out.constBits());
  }
  set_bytes(state, src);
}
BENCHMARK_CAPTURE(BM_Resize, Nearest_To1024, ImageOps::Interpolation::NEAREST, 1, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Resize, Nearest_To3072, ImageOps::Interpolation::NEAREST, 3, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Resize, Bilinear_To1024, ImageOps::Interpolation::BILINEAR, 1, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Resize, Trilinear_To1024, ImageOps::Interpolation::TRILINEAR, 1, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Resize, Lanczos_To1024, ImageOps::Interpolation::LANCZOS, 1, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Enlarging writes 2.25 times as many pixels as it reads, but the rate still counts source bytes
// only.
BENCHMARK_CAPTURE(BM_Resize, Lanczos_To3072, ImageOps::Interpolation::LANCZOS, 3, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
