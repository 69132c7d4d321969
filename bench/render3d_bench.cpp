// The CPU 3D renderer: what a 3D cel costs to show after each change of its scene.
//   BM_Primitives/<side>: five primitives and a directional light at 256² and 1024².
//   BM_BigTorus: a 130k-triangle torus with a shadowed spot and an omni light at 1024².
//   BM_Shadow/<on>: the five primitives with the light's shadow off and on.
//   BM_Threads/<n>: the five primitives at 1024² on n threads.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchSupport.h"
#include "Platform/Mesh3D.h"
#include "Platform/Renderer3D.h"

namespace {

Transform3D at(float x, float y, float z, float turn = 0.5f) {
  const float c = std::cos(turn), s = std::sin(turn);
  return Transform3D(QVector3D(c, 0, s), QVector3D(0, 1, 0), QVector3D(-s, 0, c), QVector3D(x, y, z));
}

Renderer3D::Scene primitives(bool shadow) {
  Renderer3D::Scene scene;
  auto add = [&scene](Mesh3D mesh, const Transform3D& t) {
    scene.instances.push_back({std::make_shared<Mesh3D>(std::move(mesh)), t});
  };
  add(MeshPrimitives::box(QVector3D(0.8f, 0.8f, 0.8f)), at(-1.6f, 0.5f, 0));
  add(MeshPrimitives::sphere(0.45, 0.9, 64, 32, false), at(-0.5f, 0.5f, 0));
  add(MeshPrimitives::capsule(0.3, 1.2, 64, 8), at(0.5f, 0.5f, 0));
  add(MeshPrimitives::cylinder(0.4, 0.4, 1.0, 64, 4), at(1.5f, 0.5f, 0));
  add(MeshPrimitives::plane(QVector2D(6, 4), QVector3D()), at(0, -0.2f, 0, 0));
  Renderer3D::Light sun;
  sun.transform =
      Transform3D(QVector3D(1, 0, 0), QVector3D(0, 0.5f, 0.866f), QVector3D(0, -0.866f, 0.5f), QVector3D());
  sun.shadow = shadow;
  scene.lights.push_back(sun);
  return scene;
}

void BM_Primitives(benchmark::State& state) {
  const int side = kavlen_bench::size(int(state.range(0)));
  const Renderer3D::Scene scene = primitives(false);
  for (auto _ : state) benchmark::DoNotOptimize(Renderer3D::render(scene, QSize(side, side)));
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Primitives)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigTorus(benchmark::State& state) {
  const int side = kavlen_bench::size(1024);
  Renderer3D::Scene scene;
  // 256 x 256 quads: 131072 triangles.
  scene.instances.push_back(
      {std::make_shared<Mesh3D>(MeshPrimitives::torus(0.6, 1.2, 256, 256)), at(0, 0, 0, 0.7f)});
  Renderer3D::Light spot, omni;
  spot.kind = Renderer3D::SPOT;
  spot.transform =
      Transform3D(QVector3D(1, 0, 0), QVector3D(0, 0, 1), QVector3D(0, -1, 0), QVector3D(0, 3, 0));
  spot.shadow = true;
  spot.range = 10;
  omni.kind = Renderer3D::OMNI;
  omni.transform.origin = QVector3D(1.5f, 1, 2);
  scene.lights = {spot, omni};
  for (auto _ : state) benchmark::DoNotOptimize(Renderer3D::render(scene, QSize(side, side)));
}
BENCHMARK(BM_BigTorus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Shadow(benchmark::State& state) {
  const int side = kavlen_bench::size(1024);
  const Renderer3D::Scene scene = primitives(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(Renderer3D::render(scene, QSize(side, side)));
}
BENCHMARK(BM_Shadow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Threads(benchmark::State& state) {
  const int side = kavlen_bench::size(1024);
  const Renderer3D::Scene scene = primitives(false);
  for (auto _ : state)
    benchmark::DoNotOptimize(Renderer3D::render(scene, QSize(side, side), int(state.range(0))));
}
BENCHMARK(BM_Threads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
