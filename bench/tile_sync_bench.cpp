#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"

// Tile synchronisation of 16 x 16 tiles. The reference m is a memcpy of a 1024 x 1024 cel.
namespace {

constexpr int kTile = 16;

struct Scene {
  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
  QList<std::shared_ptr<BaseCel>> cels;
  CelTileMap& cel(int i = 0) { return *static_cast<CelTileMap*>(cels[i].get()); }
};

Scene make_scene(int side, int cel_count = 1) {
  Scene s;
  s.project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  s.tileset = std::make_shared<TileSetCustom>(QSize(kTile, kTile));
  auto layer = std::make_shared<LayerTileMap>(s.project.get(), s.tileset);
  s.project->layers.append(layer);
  for (int f = 0; f < cel_count; ++f) {
    auto cel = layer->new_empty_cel();
    s.project->frames.append(std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{cel}));
    s.cels.append(cel);
  }
  return s;
}

// Cell (x, y) gets pattern `seed`: a colour and a marked pixel that make it unique.
void paint_cell(QImage& image, int cx, int cy, quint32 seed) {
  for (int y = 0; y < kTile; ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(cy * kTile + y)) + cx * kTile;
    for (int x = 0; x < kTile; ++x) row[x] = 0xff000000u | (seed * 2654435761u >> 8) | quint32(x == y);
  }
  reinterpret_cast<quint32*>(image.scanLine(cy * kTile))[cx * kTile] = 0xff000000u | seed;
}

void paint_all(QImage& image, quint32 base) {
  const int n = image.width() / kTile;
  for (int cy = 0; cy < n; ++cy)
    for (int cx = 0; cx < n; ++cx) paint_cell(image, cx, cy, base + quint32(cy * n + cx));
}

void BM_Memcpy1024Cel(benchmark::State& state) {
  const int side = kavlen_bench::size(1024);
  std::vector<unsigned char> a(size_t(side) * side * 4, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy1024Cel);

// AUTO over a cel whose cells all equal their tiles.
void BM_AutoUnchanged(benchmark::State& state) {
  Scene s = make_scene(kavlen_bench::size(int(state.range(0)), 32));
  paint_all(s.cel().image()->image, 1);
  s.cel().update_tilemap(TileMapCelInterface::AUTO);
  for (auto _ : state) s.cel().update_tilemap(TileMapCelInterface::AUTO);
}
BENCHMARK(BM_AutoUnchanged)->Arg(1024);

// Every cell got a new pattern: AUTO edits each tile in place (one use each).
void BM_AutoAllNew(benchmark::State& state) {
  Scene s = make_scene(kavlen_bench::size(int(state.range(0)), 32));
  quint32 base = 1;
  paint_all(s.cel().image()->image, base);
  s.cel().update_tilemap(TileMapCelInterface::AUTO);
  for (auto _ : state) {
    state.PauseTiming();
    base += 1u << 20;
    paint_all(s.cel().image()->image, base);
    state.ResumeTiming();
    s.cel().update_tilemap(TileMapCelInterface::AUTO);
  }
}
BENCHMARK(BM_AutoAllNew)->Arg(512)->Arg(1024);

// STACK with every cell flipped: each new pattern is looked up turned back, then appended.
void BM_StackFlippedAllNew(benchmark::State& state) {
  Scene s = make_scene(kavlen_bench::size(int(state.range(0)), 32));
  const int n = s.cel().image()->width() / kTile;
  quint32 base = 1;
  for (auto _ : state) {
    state.PauseTiming();
    base += 1u << 20;
    paint_all(s.cel().image()->image, base);
    for (int cy = 0; cy < n; ++cy)
      for (int cx = 0; cx < n; ++cx) {
        TileMapCelInterface::Cell& cell = s.cel().get_cell_at(QPoint(cx, cy));
        cell.flip_h = true;
      }
    state.ResumeTiming();
    s.cel().update_tilemap(TileMapCelInterface::STACK);
  }
  state.counters["tiles"] = s.tileset->tile_count();
}
BENCHMARK(BM_StackFlippedAllNew)->Arg(512)->Arg(1024);

// MANUAL live mirroring: every cell on tile 1, one pixel of the first cell changed.
void BM_ManualMirroring(benchmark::State& state) {
  Scene s = make_scene(kavlen_bench::size(1024, 32));
  QImage& image = s.cel().image()->image;
  const int n = image.width() / kTile;
  paint_cell(image, 0, 0, 7);
  s.cel().update_tilemap(TileMapCelInterface::AUTO);
  for (int cy = 0; cy < n; ++cy)
    for (int cx = 0; cx < n; ++cx) s.cel().set_index(QPoint(cx, cy), 1, false, false, false);
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::MANUAL;
  quint32 c = 0;
  for (auto _ : state) {
    reinterpret_cast<quint32*>(image.scanLine(3))[3] = 0xff000000u | ++c;
    s.cel().update_texture();
  }
  TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
}
BENCHMARK(BM_ManualMirroring);

// The end of a 16 x 16 stroke on one of 32 cels of one tileset: snapshots of all 32, their
// synchronisation, the second snapshots. Reference: a memcpy of the 32 cels' bytes.
void BM_StrokeEnd32Cels(benchmark::State& state) {
  const int side = kavlen_bench::size(256, 32);
  Scene s = make_scene(side, 32);
  for (int i = 0; i < 32; ++i) {
    paint_all(s.cel(i).image()->image, quint32(i) << 12);
    s.cel(i).update_tilemap(TileMapCelInterface::AUTO);
  }
  quint32 c = 0;
  for (auto _ : state) {
    PixelEdit edit(*s.project, "Draw", {s.cels[0]});
    edit.set_tile_editing_mode(TileMapCelInterface::AUTO);
    paint_cell(s.cel(0).image()->image, 1, 1, 0x10000000u + ++c);
    edit.apply_without_history();
  }
}
BENCHMARK(BM_StrokeEnd32Cels);

void BM_Memcpy32Cels(benchmark::State& state) {
  const int side = kavlen_bench::size(256, 32);
  std::vector<unsigned char> a(size_t(side) * side * 4 * 32, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy32Cels);

}  // namespace
