// Generating a noise texture: what the noise generator's preview waits for after each change.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Platform/NoiseTexture.h"

namespace {

void BM_NoiseTexture(benchmark::State& state) {
  NoiseTexture::Params p;
  p.width = p.height = kavlen_bench::size(512);
  p.has_noise = true;
  p.noise.noise_type = int(state.range(0));
  p.seamless = state.range(1) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(NoiseTexture::generate(p));
  state.SetItemsProcessed(state.iterations() * p.width * p.height);
}
BENCHMARK(BM_NoiseTexture)
    ->ArgsProduct({{Noise::TYPE_SIMPLEX_SMOOTH, Noise::TYPE_CELLULAR, Noise::TYPE_PERLIN, Noise::TYPE_VALUE},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
