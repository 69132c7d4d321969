#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "BenchSupport.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/TileSetCustom.h"
#include "Services/Global.h"
#include "UI/TilesPanel/TileSetPanel.h"

// The tiles panel over a tileset of 16 x 16 tiles, in a shown panel of 300 x 600. Argument: the
// number of tiles. Aims: a rebuild of 4096 tiles at most 24 times one of 256; the first paint of
// the panel with 4096 tiles within 2 times the one with 256 (only visible buttons are drawn).
namespace {

std::shared_ptr<TileSetCustom> make_tileset(int tiles) {
  auto set = std::make_shared<TileSetCustom>(QSize(16, 16), QStringLiteral("bench"));
  for (int i = 1; i < tiles; ++i) {
    QImage tile(16, 16, QImage::Format_RGBA8888);
    tile.fill(QColor::fromHsv(i % 360, 180, 40 + i % 200));
    tile.setPixel(i % 16, (i / 16) % 16, 0xff000000u);
    set->add_tile(tile, nullptr, 0);
  }
  return set;
}

std::unique_ptr<TileSetPanel> shown_panel(const std::shared_ptr<TileSetCustom>& set) {
  auto panel = std::make_unique<TileSetPanel>();
  panel->resize(300, 600);
  panel->show();
  QApplication::processEvents();
  panel->set_tileset(set);
  TileMapCelInterface::selected_tiles = {1, 2, 3};
  panel->_update_tileset();
  return panel;
}

int tiles_of(const benchmark::State& state) { return kavlen_bench::size(int(state.range(0)), 16); }

void BM_TilesPanelRebuild(benchmark::State& state) {
  const auto set = make_tileset(tiles_of(state));
  auto panel = shown_panel(set);
  for (auto _ : state) {
    panel->_update_tileset();
    benchmark::DoNotOptimize(panel->tile_button_count());
  }
}
BENCHMARK(BM_TilesPanelRebuild)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

// A new panel each time, shown and rebuilt outside the timing; its first paint is timed.
void BM_TilesPanelFirstPaint(benchmark::State& state) {
  const auto set = make_tileset(tiles_of(state));
  QImage target(300, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    auto panel = shown_panel(set);
    target.fill(Qt::transparent);
    state.ResumeTiming();
    panel->render(&target);
    benchmark::DoNotOptimize(target.constBits());
    state.PauseTiming();
    panel.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TilesPanelFirstPaint)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
