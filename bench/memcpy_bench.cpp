#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"

// The reference every pixel benchmark is compared against: copying the same bytes.
static void BM_Memcpy2048RGBA(benchmark::State& state) {
  const int side = kavlen_bench::size(2048);
  std::vector<unsigned char> a(size_t(side) * side * 4, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_Memcpy2048RGBA);
