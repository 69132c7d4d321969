/*
 * Times the conversion of an RGBA image to palette indices and back, beside a memcpy of the same
 * RGBA bytes. The fixture paints its image only with colours from its own 64-entry palette, so
 * each pixel has an exact match. Both conversions run with the global thread pool as it stands and
 * again with the pool limited to one thread. All rates count RGBA bytes, also where the input is
 * an index image, so they can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <QThreadPool>
#include <cstring>

#include "BenchSupport.h"
#include "Classes/ImageExtended.h"

namespace {

struct Fixture {
  std::vector<std::array<uint8_t, 4>> palette;
  QImage rgba;
  Fixture() {
    const int side = kavlen_bench::size(1024);
    // Red steps by 4 up to 252, so no two entries are equal. Blue wraps at 256: entry 10 is (40,
    // 225, 114), as 370 becomes 114.
    for (int i = 0; i < 64; ++i)
      palette.push_back({uint8_t(i * 4), uint8_t(255 - i * 3), uint8_t(i * 37), 255});
    rgba = QImage(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y) {
      uchar* p = rgba.scanLine(y);
      // In row 0, x = 0 to 2 take entry 0 and x = 3 to 5 entry 7; each row below moves on by one
      // entry, modulo 64. The four palette bytes can be copied as they are because RGBA8888 stores
      // them in that same order.
      for (int x = 0; x < side; ++x) {
        // Runs of a few pixels of one colour, like drawn pixel art.
        std::memcpy(p + x * 4, palette[size_t(((x / 3) * 7 + y) % 64)].data(), 4);
      }
    }
  }
};

}  // namespace

static void BM_RgbaToIndices1024(benchmark::State& state) {
  Fixture f;
  QImage indices;
  for (auto _ : state) {
    ImageExtended::rgba_to_indices(f.rgba, f.palette, indices);
    benchmark::DoNotOptimize(indices.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.rgba.sizeInBytes());
}
BENCHMARK(BM_RgbaToIndices1024)->UseRealTime();

static void BM_IndicesToRgba1024(benchmark::State& state) {
  Fixture f;
  QImage indices, out;
  // The input is prepared by the opposite conversion, untimed, so this benchmark depends on
  // rgba_to_indices giving valid indices.
  ImageExtended::rgba_to_indices(f.rgba, f.palette, indices);
  for (auto _ : state) {
    ImageExtended::indices_to_rgba(indices, f.palette, out);
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.rgba.sizeInBytes());
}
BENCHMARK(BM_IndicesToRgba1024)->UseRealTime();

static void BM_Memcpy1024Rgba(benchmark::State& state) {
  Fixture f;
  // The vector zeroes its bytes here, so the memory has already been touched before the first
  // timed copy.
  std::vector<uchar> out(size_t(f.rgba.sizeInBytes()));
  for (auto _ : state) {
    std::memcpy(out.data(), f.rgba.constBits(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * f.rgba.sizeInBytes());
}
BENCHMARK(BM_Memcpy1024Rgba)->UseRealTime();

// The same kernels on one thread, the fair match for the single-threaded memcpy.
static void BM_RgbaToIndices1024OneThread(benchmark::State& state) {
  Fixture f;
  QImage indices;
  // The pool belongs to the whole process, so its limit is saved here and put back after the loop;
  // otherwise the benchmarks that run later would be held to one thread too.
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  for (auto _ : state) {
    ImageExtended::rgba_to_indices(f.rgba, f.palette, indices);
    benchmark::DoNotOptimize(indices.constBits());
  }
  QThreadPool::globalInstance()->setMaxThreadCount(threads);
  state.SetBytesProcessed(int64_t(state.iterations()) * f.rgba.sizeInBytes());
}
BENCHMARK(BM_RgbaToIndices1024OneThread)->UseRealTime();

static void BM_IndicesToRgba1024OneThread(benchmark::State& state) {
  Fixture f;
  QImage indices, out;
  // Done before the limit is lowered, so only the timed loop runs under it.
  ImageExtended::rgba_to_indices(f.rgba, f.palette, indices);
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  for (auto _ : state) {
    ImageExtended::indices_to_rgba(indices, f.palette, out);
    benchmark::DoNotOptimize(out.constBits());
  }
  // An early return added above this line would leave the pool limited.
  QThreadPool::globalInstance()->setMaxThreadCount(threads);
  state.SetBytesProcessed(int64_t(state.iterations()) * f.rgba.sizeInBytes());
}
BENCHMARK(BM_IndicesToRgba1024OneThread)->UseRealTime();
