#include <benchmark/benchmark.h>

#include <QPainter>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"

namespace {

// A square project of `layers` pixel layers, each a half-transparent band at its own height,
// made current; the middle layer's cel is the selected one.
std::shared_ptr<Project> make_project(int side, int layers) {
  auto project = kavlen_bench::blank_project(QSize(side, side), layers);
  for (int i = 0; i < layers; ++i) {
    auto cel = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[i]);
    const int band = std::max(1, side / layers);
    ImageOps::fill_rect(cel->image()->image, QRect(0, i * band, side, band * 4),
                        Color(float(i % 3) / 2, float(i % 5) / 4, float(i % 7) / 6, 0.6f));
  }
  project->order_layers();
  project->current_layer = layers / 2;
  project->selected_cels = {QPoint(0, layers / 2)};
  kavlen_bench::make_current(project);
  return project;
}

struct Scene {
  std::shared_ptr<Project> project;
  Canvas canvas;
  CanvasView view{&canvas};
  QImage screen{1280, 720, QImage::Format_ARGB32_Premultiplied};

  explicit Scene(int side) : project(make_project(side, 32)) {
    view.resize(screen.size());
    view.camera()->set_viewport_size(QSizeF(screen.size()));
    view.camera()->fit_to_frame(QSizeF(project->size()));
    paint();
  }
  void paint() {
    QPainter painter(&screen);
    view.render_view(painter, view.rect());
  }
};

}  // namespace

// A tool changes 16 x 16 pixels of the selected cel, then the slice is refreshed and the changed
// rectangle recomposited; with paint_view the view is repainted too.
static void _pointer_motion(benchmark::State& state, bool paint_view) {
  Scene scene(kavlen_bench::size(2048, 64));
  auto cel = std::dynamic_pointer_cast<PixelCel>(scene.project->frames[0]->cels[16]);
  int step = 0;
  for (auto _ : state) {
    const QRect changed((step * 16) % (scene.project->size().width() - 16),
                        100 % scene.project->size().height(), 16, 16);
    ImageOps::fill_rect(cel->image()->image, changed, Color(float(step % 2), 0.5f, 0.2f, 1));
    cel->image()->mark_changed();
    scene.canvas.update_selected_cels_textures();
    scene.canvas.queue_redraw_rect(changed);
    if (paint_view) {
      scene.paint();
    } else {
      scene.canvas.draw();
    }
    ++step;
  }
}

// One pointer-motion redraw: slice refresh, recomposite of the changed rectangle, view repaint.
static void BM_CanvasPointerMotionRedraw(benchmark::State& state) { _pointer_motion(state, true); }
BENCHMARK(BM_CanvasPointerMotionRedraw)->Unit(benchmark::kMillisecond);

// The same without the view.
static void BM_CanvasPointerMotionComposite(benchmark::State& state) { _pointer_motion(state, false); }
BENCHMARK(BM_CanvasPointerMotionComposite)->Unit(benchmark::kMillisecond);

// A full redraw: the array rebuilt, the whole frame recomposited and the view repainted.
static void BM_CanvasFullRedraw(benchmark::State& state) {
  Scene scene(kavlen_bench::size(2048, 64));
  for (auto _ : state) {
    scene.canvas.queue_redraw_all_layers();
    scene.paint();
  }
}
BENCHMARK(BM_CanvasFullRedraw)->Unit(benchmark::kMillisecond);
