#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/GridOverlay.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/HorizontalRuler.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Canvas/ToolInterface.h"
#include "UI/Canvas/VerticalRuler.h"

// Compare within one run: each grid kind at two sides (twice the side should cost at most
// 2.5x for cartesian and smooth, 4.5x for stepped and hexagonal), the pointer-motion redraw
// with every overlay on against all off, and the used-rectangle scan against a memcpy.
namespace {

std::shared_ptr<Project> make_project(int side) {
  auto project = kavlen_bench::blank_project(QSize(side, side), 1);
  project->order_layers();
  project->selected_cels = {QPoint(0, 0)};
  kavlen_bench::make_current(project);
  return project;
}

std::shared_ptr<Grid> grid_of(int type, QPoint size, bool pixelated = false, bool separated = false) {
  auto grid = std::make_shared<Grid>();
  grid->set_grid_type(type);
  grid->set_grid_size(size);
  grid->set_is_pixelated(pixelated);
  if (separated) grid->set_special_flags({"y_separated"});
  grid->set_grid_draw_over_tile_mode(true);
  return grid;
}

void grid_segments(benchmark::State& state, std::shared_ptr<Grid> grid) {
  const int side = kavlen_bench::smoke() ? 16 : int(state.range(0));
  auto project = make_project(side);
  project->tiles.mode = Tiles::BOTH;
  const QList<const Grid*> grids{grid.get()};
  qsizetype segments = 0;
  for (auto _ : state) {
    const auto batches = GridOverlay::build(*project, grids);
    segments = batches.isEmpty() ? 0 : batches[0].segments.size();
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = double(segments);
}

// A brush outline of 16 pixels following the pointer, as the drawing tools report it.
class OutlineTool : public ToolInterface {
 public:
  QPoint at;
  void press(QPoint pixel, QEvent*) override { at = pixel; }
  void motion(QPoint pixel, QEvent*) override { at = pixel; }
  void release(QPoint pixel, QEvent*) override { at = pixel; }
  void draw_indicator(QPainter& painter, double line_width) override {
    QPen pen(Qt::white);
    pen.setWidthF(line_width);
    painter.setPen(pen);
    painter.drawRect(QRect(at - QPoint(8, 8), QSize(16, 16)));
  }
  std::optional<QRect> indicator_bounds() override { return QRect(at - QPoint(9, 9), QSize(19, 19)); }
};

}  // namespace

static void BM_GridCartesian2(benchmark::State& s) { grid_segments(s, grid_of(Grid::CARTESIAN, {2, 2})); }
static void BM_GridCartesian4(benchmark::State& s) { grid_segments(s, grid_of(Grid::CARTESIAN, {4, 4})); }
static void BM_GridIsometricSmooth(benchmark::State& s) {
  grid_segments(s, grid_of(Grid::ISOMETRIC, {16, 8}, false, true));
}
static void BM_GridIsometricStepped(benchmark::State& s) {
  grid_segments(s, grid_of(Grid::ISOMETRIC, {16, 8}, true, true));
}
static void BM_GridHexagonal(benchmark::State& s) {
  grid_segments(s, grid_of(Grid::HEXAGONAL_POINTY_TOP, {12, 14}));
}
BENCHMARK(BM_GridCartesian2)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridCartesian4)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridIsometricSmooth)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridIsometricStepped)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridHexagonal)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// A pointer motion over a 2048 canvas fitted in the view: the tool's 16 x 16 change, the
// pointer event moving its outline, the recomposite and the view's repaint of what it asked
// for, with tile mode, grids, pixel grid and a measurement on (range 1), grids alone (range 2),
// or all off (range 0).
static void BM_PointerMotionOverlays(benchmark::State& state) {
  const int side = kavlen_bench::size(2048, 64);
  auto project = make_project(side);
  Global& g = Global::instance();
  const bool on = state.range(0) >= 1;
  const auto grids = g.grids;
  g.grids = {grid_of(Grid::CARTESIAN, {16, 16}), grid_of(Grid::ISOMETRIC, {32, 16})};
  g.draw_grid = on;
  g.draw_pixel_grid = on;
  project->tiles.mode = state.range(0) == 1 || state.range(0) == 3 ? Tiles::BOTH : Tiles::NONE;
  Canvas canvas;
  OutlineTool tool;
  canvas.set_tool(&tool);
  CanvasView view(&canvas);
  QImage screen(1280, 720, QImage::Format_ARGB32_Premultiplied);
  view.resize(screen.size());
  view.camera()->set_viewport_size(QSizeF(screen.size()));
  view.camera()->fit_to_frame(QSizeF(project->size()));
  auto image = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image();
  ImageOps::fill_rect(image->image, QRect(side / 4, side / 4, side / 2, side / 2), Color(1, 0, 0, 1));
  // The strip the steps paint over, painted once first: the measured content then keeps its
  // bounds, as under a stroke inside a drawing, and the loop times the steady redraw.
  ImageOps::fill_rect(image->image, QRect(0, 8, side, 16), Color(0, 0.5f, 0.2f, 1));
  image->mark_changed();
  if (state.range(0) == 1) canvas.measurements->update_measurement(GlobalEnums::DISPLAY_RECT);
  {
    QPainter painter(&screen);
    view.render_region(painter, view.rect());
  }
  int step = 0;
  for (auto _ : state) {
    const QRect changed((step * 16) % (side - 16), 8, 16, 16);
    ImageOps::fill_rect(image->image, changed, Color(float(step % 2), 0.5f, 0.2f, 1));
    image->mark_changed(changed);
    canvas.update_selected_cels_textures();
    canvas.queue_redraw_rect(changed);
    const QPointF at = view.camera()->canvas_transform().map(QPointF(side / 2 + step % 7, side / 2));
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    canvas.handle_input(&move, view.camera()->screen_to_canvas(at), true);
    QPainter painter(&screen);
    view.render_region(painter, view.pending_region());
    ++step;
  }
  canvas.set_tool(nullptr);
  g.grids = grids;
  g.draw_grid = g.draw_pixel_grid = false;
}
BENCHMARK(BM_PointerMotionOverlays)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The pointer motion above (a 16 x 16 change, the event, the repaint of what the view asked for)
// at zoom 1 or 500 (range 1), with the rulers, 100 guides, the four symmetry axes and the mouse
// guides shown (range 0 = 1), all hidden (0), only the mouse guides (2) or only guides and axes
// (3). Shown should stay within 1.5x of hidden: the lines repaint only the strips they leave
// and enter.
static void BM_PointerMotionGuides(benchmark::State& state) {
  const int side = kavlen_bench::size(2048, 64);
  auto project = make_project(side);
  Global& g = Global::instance();
  const bool shown = state.range(0) >= 1;
  const double zoom = double(state.range(1));
  const bool guides_before = g.show_guides, mouse_before = g.show_mouse_guides;
  g.show_guides = shown && state.range(0) != 2;
  g.show_mouse_guides = shown && state.range(0) != 3;
  g.show_x_symmetry_axis = g.show_y_symmetry_axis = g.show_xy_symmetry_axis = g.show_x_minus_y_symmetry_axis =
      shown;
  Canvas canvas;
  OutlineTool tool;
  canvas.set_tool(&tool);
  CanvasView view(&canvas);
  QImage screen(1280, 720, QImage::Format_ARGB32_Premultiplied);
  view.resize(screen.size());
  view.camera()->set_viewport_size(QSizeF(screen.size()));
  view.camera()->set_zoom(QPointF(zoom, zoom));
  view.camera()->set_offset(QPointF(side / 2.0 + 0.3, side / 2.0 + 0.3));
  HorizontalRuler horizontal;
  VerticalRuler vertical;
  horizontal.resize(1296, 16);
  vertical.resize(16, 720);
  horizontal.set_view(&view, &view);
  vertical.set_view(&view, &view);
  QImage ruler_image(1296, 16, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 100; ++i) {
    auto* guide = new Guide(&canvas);
    guide->type = i % 2 ? Guide::VERTICAL : Guide::HORIZONTAL;
    guide->has_focus = false;
    const double pos = (i / 2) * side / 50.0 + 0.5;
    if (guide->type == Guide::HORIZONTAL) {
      guide->add_point({-Guide::LOADED_EXTENT, pos});
      guide->add_point({Guide::LOADED_EXTENT, pos});
    } else {
      guide->add_point({pos, -Guide::LOADED_EXTENT});
      guide->add_point({pos, Guide::LOADED_EXTENT});
    }
    guide->ready(&canvas);
  }
  auto image = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image();
  ImageOps::fill_rect(image->image, QRect(side / 4, side / 4, side / 2, side / 2), Color(1, 0, 0, 1));
  ImageOps::fill_rect(image->image, QRect(0, side / 2, side, 16), Color(0, 0.5f, 0.2f, 1));
  image->mark_changed();
  {
    QPainter painter(&screen);
    view.render_region(painter, view.rect());
    horizontal.render(&ruler_image);
  }
  int step = 0;
  double area = 0;
  for (auto _ : state) {
    // The tool's 16 x 16 change as in the motion above, then the pointer event.
    const QRect changed((step * 16) % (side - 16), side / 2, 16, 16);
    ImageOps::fill_rect(image->image, changed, Color(float(step % 2), 0.5f, 0.2f, 1));
    image->mark_changed(changed);
    canvas.update_selected_cels_textures();
    canvas.queue_redraw_rect(changed);
    const QPointF at(640 + (step % 40) * 3, 360 + (step % 7));
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    canvas.handle_input(&move, view.camera()->screen_to_canvas(at), true);
    QPainter painter(&screen);
    const QRegion region = view.pending_region();
    area += double(region.boundingRect().width()) * region.boundingRect().height();
    view.render_region(painter, region);
    ++step;
  }
  // The bounds of what each motion repaints, in view pixels.
  state.counters["repainted_bounds"] = area / std::max(1, step);
  canvas.set_tool(nullptr);
  g.show_guides = guides_before;
  g.show_mouse_guides = mouse_before;
  g.show_x_symmetry_axis = g.show_y_symmetry_axis = g.show_xy_symmetry_axis = g.show_x_minus_y_symmetry_axis =
      false;
}
BENCHMARK(BM_PointerMotionGuides)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 500})
    ->Args({1, 500})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

// The first used-rectangle scan of a 4096 image (range 0), a repeat from the cache (range 1),
// and a memcpy of its bytes for comparison.
static void BM_UsedRectScan(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 64);
  auto image = ImageExtended::create_custom(side, side);
  ImageOps::fill_rect(image->image, QRect(side / 2, side / 2, 4, 4), Color(1, 1, 1, 1));
  Measurements m(nullptr);
  const bool repeat = state.range(0) == 1;
  if (repeat) m.used_rect(image);
  for (auto _ : state) {
    if (!repeat) image->mark_changed();
    benchmark::DoNotOptimize(m.used_rect(image));
  }
}
BENCHMARK(BM_UsedRectScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_UsedRectMemcpy(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 64);
  QImage from(side, side, QImage::Format_RGBA8888), to(side, side, QImage::Format_RGBA8888);
  from.fill(Qt::transparent);
  for (auto _ : state) {
    std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
    benchmark::DoNotOptimize(to.bits());
  }
}
BENCHMARK(BM_UsedRectMemcpy)->Unit(benchmark::kMillisecond);
