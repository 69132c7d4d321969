#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImageShader.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/Canvas/ToolInterface.h"

// Compare within one run: the shading kernel on a 4096 picture against a memcpy of its bytes
// (at most 3x), and a pointer-motion redraw with three 4096 pictures against none (at most 2x).
namespace {

QImage picture(int side) {
  QImage image(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < side; ++x) {
      row[x * 4 + 0] = uchar(x);
      row[x * 4 + 1] = uchar(y);
      row[x * 4 + 2] = uchar(x ^ y);
      row[x * 4 + 3] = 255;
    }
  }
  return image;
}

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

// Range 0: plain; 1: monochrome with clamping (the same tables, another look-up).
static void BM_ReferenceShade(benchmark::State& state) {
  const QImage source = picture(kavlen_bench::size(4096, 64));
  ReferenceImageShader::Parameters p;
  p.monochrome = state.range(0) == 1;
  p.clamping = state.range(0) == 1 ? 0.3 : 0.0;
  p.tint = Color(1, 1, 1, 0.5f);
  // A rerun after a parameter change: the picture's shaded copy is reused, as the memcpy's target is.
  QImage out;
  ReferenceImageShader::shade_into(source, p, out);
  for (auto _ : state) {
    ReferenceImageShader::shade_into(source, p, out);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_ReferenceShade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReferenceMemcpy(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 64);
  QImage from = picture(side), to(side, side, QImage::Format_RGBA8888);
  for (auto _ : state) {
    std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
    benchmark::DoNotOptimize(to.bits());
  }
}
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pointer motion over a 256 canvas fitted in a 1280 x 720 view with the tool's outline
// following it: no pictures (range 0) or three 4096 pictures fitted into the canvas (range 1);
// ranges 2 and 3 the same with a 64-pixel area under the pointer repainted on every motion, as a
// dragged picture asks (the layers under the tools are drawn again there).
static void BM_PointerMotionReferences(benchmark::State& state) {
  const int side = kavlen_bench::size(256, 32);
  auto project = kavlen_bench::blank_project(QSize(side, side), 1);
  project->order_layers();
  kavlen_bench::make_current(project);
  Canvas canvas;
  OutlineTool tool;
  canvas.set_tool(&tool);
  CanvasView view(&canvas);
  QImage screen(1280, 720, QImage::Format_ARGB32_Premultiplied);
  view.resize(screen.size());
  view.camera()->set_viewport_size(QSizeF(screen.size()));
  view.camera()->fit_to_frame(QSizeF(project->size()));
  const bool area = state.range(0) >= 2;
  if (state.range(0) % 2 == 1) {
    const QImage big = picture(kavlen_bench::size(4096, 64));
    for (int i = 0; i < 3; ++i) {
      canvas.reference_image_container->add_reference_image_from_image(big);
      ReferenceImage* p = canvas.reference_image_container->pictures(project.get()).last();
      p->position += QPointF(i * side / 8.0, i * side / 8.0);
      p->rotation = i * 0.2;
      p->change_properties();
    }
  }
  {
    QPainter painter(&screen);
    view.render_region(painter, view.rect());
  }
  int step = 0;
  for (auto _ : state) {
    const QPointF at = view.camera()->canvas_transform().map(QPointF(side / 2 + step % 7, side / 2));
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    canvas.handle_input(&move, view.camera()->screen_to_canvas(at), true);
    if (area) canvas.queue_overlay_redraw(QRect(side / 2 - 32 + step % 7, side / 2 - 32, 64, 64));
    QPainter painter(&screen);
    view.render_region(painter, view.pending_region());
    ++step;
  }
  canvas.set_tool(nullptr);
}
BENCHMARK(BM_PointerMotionReferences)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
