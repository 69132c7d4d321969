#include <benchmark/benchmark.h>

#include <QImage>

#include "BenchSupport.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/GpuContext.h"

// One render of an effect shader over a square image: upload, draw, read back. Each iteration is
// one render, so the reported time is per render.
namespace {

const int kRenders = kavlen_bench::smoke() ? 2 : 200;

QImage bench_image() {
  const int side = kavlen_bench::size(256, 8);
  QImage img(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < side * 4; ++x) row[x] = uchar((x * 7 + y * 13) & 0xff);
  }
  return img;
}

bool gl_or_skip(benchmark::State& state) {
  if (GpuContext::shared().make_current()) return true;
  state.SkipWithError("no OpenGL 3.3 context");
  return false;
}

// The program is compiled by the first render and found in the program cache afterwards.
void BM_ShaderEffectCachedProgram(benchmark::State& state) {
  if (!gl_or_skip(state)) return;
  const QString shader = ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/Invert.shader"));
  const QImage source = bench_image();
  {
    QImage warm = source;
    ShaderImageEffect().generate_image(warm, shader, {}, warm.size());
  }
  for (auto _ : state) {
    QImage img = source;
    ShaderImageEffect effect;
    if (!effect.generate_image(img, shader, {}, img.size())) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_ShaderEffectCachedProgram)->Iterations(kRenders)->Unit(benchmark::kMicrosecond);

// A renderer that keeps its shader instance, as group-layer blending does.
void BM_ShaderEffectCachedInstance(benchmark::State& state) {
  if (!gl_or_skip(state)) return;
  const QString shader = ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/Invert.shader"));
  const QImage source = bench_image();
  ShaderImageEffect effect;
  for (auto _ : state) {
    QImage img = source;
    if (!effect.generate_image(img, shader, {}, img.size(), true, false))
      state.SkipWithError("render failed");
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_ShaderEffectCachedInstance)->Iterations(kRenders)->Unit(benchmark::kMicrosecond);

// Every render brings a shader text never seen before, so each one compiles and links a program.
void BM_ShaderEffectNewProgramEachRender(benchmark::State& state) {
  if (!gl_or_skip(state)) return;
  const QString shader = ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/Invert.shader"));
  const QImage source = bench_image();
  static int salt = 0;
  for (auto _ : state) {
    const QString unique = shader + QStringLiteral("\nconst float bench_salt = %1.0;\n").arg(++salt);
    QImage img = source;
    ShaderImageEffect effect;
    if (!effect.generate_image(img, unique, {}, img.size())) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_ShaderEffectNewProgramEachRender)->Iterations(kRenders)->Unit(benchmark::kMicrosecond);

}  // namespace
