#include <benchmark/benchmark.h>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Tools/Engine/PencilOp.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Engine/ToolsState.h"

namespace {

std::shared_ptr<Project> make_project(int side) {
  auto project = kavlen_bench::blank_project(QSize(side, side), 1);
  kavlen_bench::make_current(project);
  return project;
}

enum Kind { PIXEL_1, PIXEL_1_PERFECT, CIRCLE_16, FILLED_CIRCLE_64, FILE_32, PIXEL_4_PRESSURE };

// One stroke of 500 motions (a zigzag of two-pixel steps, so it keeps reaching new pixels), with
// the dirty rectangle taken after every motion as the view would. The undo snapshot is apart.
void BM_Stroke(benchmark::State& state) {
  const int side = kavlen_bench::size(int(state.range(0)), 64);
  const Kind kind = Kind(state.range(1));
  auto project = make_project(side);
  ToolsState tools;
  StrokeEngine engine;
  engine.tools = &tools;
  engine.project = project.get();
  engine.color = Color(1, 0, 0, 0.8f);
  engine._drawer.color_op = std::make_shared<PencilOp>();
  auto brush = std::make_shared<Brush>();
  int size = 1;
  switch (kind) {
    case PIXEL_1_PERFECT:
      tools.pixel_perfect = true;
      break;
    case CIRCLE_16:
      brush->type = Brush::CIRCLE;
      size = 16;
      break;
    case FILLED_CIRCLE_64:
      brush->type = Brush::FILLED_CIRCLE;
      size = 64;
      break;
    case FILE_32: {
      brush->type = Brush::FILE;
      QImage image(32, 32, QImage::Format_RGBA8888);
      image.fill(0xff00ff00);
      brush->image = image;
      brush->random = {image};
      break;
    }
    case PIXEL_4_PRESSURE:
      tools.dynamics_size = ToolsState::PRESSURE;
      tools.dynamics_alpha = ToolsState::PRESSURE;
      size = 4;
      break;
    default:
      break;
  }
  engine.set_brush(brush);
  engine.set_brush_size(size);
  const int motions = kavlen_bench::smoke() ? 20 : 500;
  for (auto _ : state) {
    engine.update_mask(tools.dynamics_alpha == ToolsState::NONE);
    engine._drawer.reset();
    // The same path on every cel size: short motions as a pointer gives them.
    const QPoint origin(side / 2 - 256, side / 2 - 256);
    QPoint last = origin;
    engine.draw_tool(last);
    for (int i = 1; i < motions; ++i) {
      tools.pen_pressure = (i % 10) / 10.0;
      const QPoint next = origin + QPoint(i, (i / 25) % 2 ? 25 - i % 25 : i % 25) * 2;
      engine.draw_fill_gap(last, next);
      benchmark::DoNotOptimize(engine.take_dirty_rect());
      last = next;
    }
    engine.draw_end();
  }
  state.SetItemsProcessed(state.iterations() * motions);
}

}  // namespace

BENCHMARK(BM_Stroke)
    ->ArgsProduct({{4096, 8192},
                   {PIXEL_1, PIXEL_1_PERFECT, CIRCLE_16, FILLED_CIRCLE_64, FILE_32, PIXEL_4_PRESSURE}})
    ->Unit(benchmark::kMillisecond);
