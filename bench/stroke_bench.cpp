/*
 * Times whole brush strokes through the stroke engine for several brush kinds on two cel sizes,
 * and sets a floor for the largest round brush. The floor benchmark works out the covered row
 * spans before its loop, then times only the filling of those spans and the growing of the changed
 * rectangle. Both follow the same zigzag, written out separately in each, so a change to the path,
 * the motion count or the brush size of 64 must be made in both or the comparison no longer holds.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/Geometry.h"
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

// The values are passed as the second benchmark argument and appear as numbers in the reported
// names, so FILLED_CIRCLE_64 shows as 3. Reordering them changes what earlier results refer to.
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
  // A raw pointer: the local `project` has to stay alive as long as the engine uses it.
  engine.project = project.get();
  engine.color = Color(1, 0, 0, 0.8f);
  engine.drawer().color_op = std::make_shared<PencilOp>();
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
    // PIXEL_1 lands here and keeps the brush's default type with size 1.
    default:
      break;
  }
  engine.set_brush(brush);
  engine.set_brush_size(size);
  const int motions = kavlen_bench::smoke() ? 20 : 500;
  for (auto _ : state) {
    // The argument is false only for PIXEL_4_PRESSURE, the one kind that sets alpha dynamics.
    engine.update_mask(tools.dynamics_alpha == ToolsState::NONE);
    engine.reset_drawer();
    // The same path on every cel size: short motions as a pointer gives them.
    const QPoint origin(side / 2 - 256, side / 2 - 256);
    QPoint last = origin;
    // This first point counts as a motion, so 500 motions are this call plus 499 gap fills.
    engine.draw_tool(last);
    for (int i = 1; i < motions; ++i) {
      tools.pen_pressure = (i % 10) / 10.0;
      // The doubling applies to both coordinates, so each motion goes two pixels right and two up
      // or down. The y offset climbs from 0 to 50 over 25 motions and falls back over the next 25:
      // i = 24 gives 48, i = 25 gives 50, i = 26 gives 48.
      const QPoint next = origin + QPoint(i, (i / 25) % 2 ? 25 - i % 25 : i % 25) * 2;
      engine.draw_fill_gap(last, next);
      benchmark::DoNotOptimize(engine.take_dirty_rect());
      last = next;
    }
    engine.draw_end();
  }
  state.SetItemsProcessed(state.iterations() * motions);
}

// The floor for the filled circle of 64: the pixels that stroke covers, as row spans worked out
// beforehand, each motion's spans written with a plain row fill and the rectangle grown per span.
void BM_FilledCircleSpansRowFill(benchmark::State& state) {
  const int side = kavlen_bench::size(int(state.range(0)), 64);
  auto project = make_project(side);
  StrokeEngine engine;
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::FILLED_CIRCLE;
  engine.set_brush(brush);
  engine.set_brush_size(64);
  const QImage& footprint = engine.indicator();
  // Used for both axes, which relies on the footprint being square.
  const int centre = footprint.width() / 2;
  struct Span {
    int y, x0, x1;
  };
  const int motions = kavlen_bench::smoke() ? 20 : 500;
  const QPoint origin(side / 2 - 256, side / 2 - 256);
  std::vector<std::vector<Span>> spans;
  QPoint last = origin;
  for (int i = 0; i < motions; ++i) {
    const QPoint next = origin + QPoint(i, (i / 25) % 2 ? 25 - i % 25 : i % 25) * 2;
    QList<QPoint> stamps = Geometry::get_line_points(last, next);
    // Each later motion starts where the previous one ended, and that point is already stamped;
    // keeping it would count its pixels twice.
    if (i > 0) stamps.removeFirst();
    std::map<int, std::vector<std::pair<int, int>>> rows;
    for (const QPoint& at : stamps)
      for (int y = 0; y < footprint.height(); ++y) {
        const uchar* line = footprint.constScanLine(y);
        for (int x = 0; x < footprint.width(); ++x) {
          if (!line[x]) continue;
          int end = x;
          while (end + 1 < footprint.width() && line[end + 1]) ++end;
          // Shifts the run from footprint to cel coordinates and clips it to the cel. A run wholly
          // off one side ends up with x0 > x1 and is dropped below.
          const int cy = at.y() + y - centre, x0 = std::max(at.x() + x - centre, 0),
                    x1 = std::min(at.x() + end - centre, side - 1);
          if (cy >= 0 && cy < side && x0 <= x1) rows[cy].push_back({x0, x1});
          x = end;
        }
      }
    std::vector<Span> motion;
    for (auto& [y, list] : rows) {
      std::sort(list.begin(), list.end());
      for (size_t k = 0; k < list.size();) {
        int x0 = list[k].first, x1 = list[k].second;
        // Joins runs that overlap or touch, so a motion writes each pixel once: 10-20, 21-30 and
        // 40-45 become 10-30 and 40-45. The max keeps a run contained in an earlier one from
        // shortening it.
        for (++k; k < list.size() && list[k].first <= x1 + 1; ++k) x1 = std::max(x1, list[k].second);
        motion.push_back({y, x0, x1});
      }
    }
    spans.push_back(std::move(motion));
    last = next;
  }
  QImage& image = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image()->image;
  // As RGBA bytes on a little-endian machine this is red 255 with alpha 204, the 0.8 alpha red of
  // BM_Stroke. It is stored as is, without blending.
  const quint32 colour = 0xcc0000ffu;
  qint64 pixels = 0;
  for (auto _ : state) {
    for (const auto& motion : spans) {
      QRect changed;
      for (const Span& s : motion) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(s.y));
        // x1 is inclusive, hence the + 1 for the end pointer here and for the widths below.
        std::fill(row + s.x0, row + s.x1 + 1, colour);
        changed |= QRect(s.x0, s.y, s.x1 - s.x0 + 1, 1);
        pixels += s.x1 - s.x0 + 1;
      }
      benchmark::DoNotOptimize(changed);
    }
  }
  // `pixels` sums over all iterations, so it is divided by iterations times motions. Pixels
  // covered by several motions count once for each.
  state.counters["pixels_per_motion"] =
      double(pixels) / double(std::max<qint64>(state.iterations(), 1) * motions);
  state.SetItemsProcessed(state.iterations() * motions);
}
BENCHMARK(BM_FilledCircleSpansRowFill)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK(BM_Stroke)
    ->ArgsProduct({{4096, 8192},
                   {PIXEL_1, PIXEL_1_PERFECT, CIRCLE_16, FILLED_CIRCLE_64, FILE_32, PIXEL_4_PRESSURE}})
    ->Unit(benchmark::kMillisecond);
