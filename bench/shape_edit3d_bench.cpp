// One drag step of the 3D shape-edit tool on a 512² cel holding a 20k-triangle sphere:
//   BM_RenderAlone: the cel's picture rendered again after its scene changed (the reference).
//   BM_DragStep: change_transform on the selected object (with the gizmo overlay projecting its
//   handles), the render and the frame's composite, as one pointer motion costs.
#include <benchmark/benchmark.h>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/Layer3D.h"
#include "Platform/FrameScheduler.h"
#include "UI/Canvas/Canvas.h"

namespace {

struct Scene {
  std::shared_ptr<Project> project;
  std::shared_ptr<Cel3D> cel;
  Cel3DObject* sphere = nullptr;
  std::unique_ptr<Canvas> canvas;

  Scene() {
    const int side = kavlen_bench::size(512, 32);
    project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
    auto layer = std::make_shared<Layer3D>(project.get());
    layer->index = 0;
    project->layers.append(layer);
    project->frames.append(project->new_empty_frame());
    kavlen_bench::make_current(project);
    canvas = std::make_unique<Canvas>();
    cel = std::dynamic_pointer_cast<Cel3D>(project->frames[0]->cels[0]);
    const int id = cel->current_object_id++;
    cel->object_properties[id] = QVariantMap{{"type", qint64(Cel3DObject::SPHERE)}, {"file_path", QString()}};
    cel->_add_object_node(id);
    sphere = cel->get_object_from_id(id);
    // 100 x 100 quads: 20000 triangles.
    sphere->node3d_type()->mesh->set_radial_segments(100);
    sphere->node3d_type()->mesh->set_rings(100);
    cel->set_selected(sphere);
    cel->get_image();
  }
};

void BM_RenderAlone(benchmark::State& state) {
  Scene s;
  float x = 0;
  for (auto _ : state) {
    x = x > 0 ? -0.001f : 0.001f;
    s.sphere->set_position(QVector3D(x, 0, 0));
    benchmark::DoNotOptimize(s.cel->get_image());
  }
}
BENCHMARK(BM_RenderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragStep(benchmark::State& state) {
  Scene s;
  bool right = true;
  for (auto _ : state) {
    right = !right;
    const QVector3D a(right ? 0.002f : 0, 0, 0), b(right ? 0 : 0.002f, 0, 0);
    s.sphere->change_transform(a, b);
    benchmark::DoNotOptimize(s.cel->get_image());
    benchmark::DoNotOptimize(Canvas::composite_frame(*s.project, 0));
  }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
