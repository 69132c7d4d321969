#include <benchmark/benchmark.h>

#include <QScrollArea>

#include "BenchSupport.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Palette/PaletteGrid.h"

// The swatch grid against palettes gathered from photos. Compare within one run: the rebuild of
// a palette with the loop that reads every slot's colour of it, the first paint at 256 x 256
// with the one at 8 x 8, and sizes 16 times apart.
namespace {

std::shared_ptr<Palette> full_palette(int side) {
  auto palette = std::make_shared<Palette>("Bench", side, side);
  Palette::ColorTable table;
  for (int i = 0; i < side * side; ++i)
    table.emplace(i, PaletteColor(Color::from_rgba8(i & 255, (i >> 8) & 255, (i >> 16) & 255), i));
  palette->set_color_data(table);
  return palette;
}

int side_of(const benchmark::State& state) {
  return kavlen_bench::smoke() ? std::min<int>(int(state.range(0)), 16) : int(state.range(0));
}

// A full palette of side x side made current for the run; the registry is cleared on both ends.
struct CurrentPalette {
  explicit CurrentPalette(int side) {
    registry.reset();
    registry.current_palette = full_palette(side);
  }
  ~CurrentPalette() { registry.reset(); }
  Palettes& registry = Palettes::instance();
};

// The grid of the current palette in a 300 x 300 scroll area, as the panel shows it.
struct GridInView : CurrentPalette {
  explicit GridInView(int side) : CurrentPalette(side) {
    area.resize(300, 300);
    area.setWidget(grid);
  }
  QImage paint() const { return grid->grab(QRect(0, 0, 300, 300)).toImage(); }
  QScrollArea area;
  PaletteGrid* grid = new PaletteGrid;  // owned by the area
};

}  // namespace

// The reference: every slot's colour read once.
static void BM_PaletteReadEverySlot(benchmark::State& state) {
  const int side = side_of(state);
  const auto palette = full_palette(side);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < side * side; ++i) {
      if (const auto c = palette->get_color(i)) sum += c->r;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PaletteReadEverySlot)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A rebuild (as on every palette selection) plus the first paint of the view.
static void BM_PaletteGridRebuildAndPaint(benchmark::State& state) {
  GridInView view(side_of(state));
  for (auto _ : state) {
    view.grid->select_palette();
    const QImage image = view.paint();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaletteGridRebuildAndPaint)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_PaletteGridFirstPaint(benchmark::State& state) {
  GridInView view(side_of(state));
  view.grid->select_palette();
  for (auto _ : state) {
    const QImage image = view.paint();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaletteGridFirstPaint)->Arg(8)->Arg(256)->Unit(benchmark::kMicrosecond);

// Following a tool colour that only the last slot has.
static void BM_PaletteGridFindColor(benchmark::State& state) {
  const int side = side_of(state);
  CurrentPalette current(side);
  Palettes& registry = current.registry;
  PaletteGrid grid;
  grid.select_palette();
  const Color last = *registry.current_palette->get_color(side * side - 1);
  const QVariantMap info{{"color", QVariant::fromValue(last)}};
  for (auto _ : state) {
    registry.left_selected_color = -1;
    grid.find_and_select_color(info, Qt::LeftButton);
    benchmark::DoNotOptimize(registry.left_selected_color);
  }
}
BENCHMARK(BM_PaletteGridFindColor)->Arg(256)->Unit(benchmark::kMicrosecond);
