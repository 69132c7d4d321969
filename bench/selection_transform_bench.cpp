#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

// A 2048 x 2048 project of 8 layers, every cel painted, a 1024 x 1024 selection in the middle,
// all layers selected; the node is the hub's selection.
namespace {
struct Fixture {
  std::shared_ptr<Project> project;
  std::unique_ptr<SelectionNode> node;
  int side = 0, sel = 0;
  Fixture() {
    model_test::reset_global();
    side = kavlen_bench::size(2048, 32);
    sel = side / 2;
    project = model_test::make_project(1, "pppppppp", QSize(side, side));
    project->undo_redo->set_max_steps(2);
    project->selected_cels.clear();
    for (int l = 0; l < 8; ++l) {
      auto* cel = dynamic_cast<PixelCel*>(project->frames[0]->cels[l].get());
      ImageOps::fill_rect(cel->image()->image, QRect(l * 4, l * 4, side - l * 8, side - l * 8),
                          Color(l / 8.0f, 0.5f, 0.25f, 1.0f));
      project->selected_cels.append(QPoint(0, l));
    }
    project->order_layers();
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    node = std::make_unique<SelectionNode>(nullptr);
    project->selection_map->select_rect(QRect(sel / 2, sel / 2, sel, sel));
    project->selection_map_changed();
  }
  ~Fixture() {
    node.reset();
    model_test::reset_global();
  }
};

void memcpy_of(benchmark::State& state, size_t bytes) {
  std::vector<unsigned char> a(bytes, 7), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
}  // namespace

// The reference of the move and rotation aims: one copy of the stash (1024 x 1024 RGBA).
static void BM_MemcpyStash(benchmark::State& state) {
  const int sel = kavlen_bench::size(2048, 32) / 2;
  memcpy_of(state, size_t(sel) * sel * 4);
}
BENCHMARK(BM_MemcpyStash)->Unit(benchmark::kMicrosecond);

// Begin, 100 one-pixel moves, confirm (one "Move Selection" over 8 cels).
static void BM_TransformBeginMovesConfirm(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.node->begin_transform();
    for (int i = 0; i < 100; ++i) f.node->move_transform(QPointF(1, (i % 2) ? 1 : -1));
    f.node->transform_content_confirm();
    state.PauseTiming();
    f.project->commit_undo();
    f.project->selection_map_changed();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TransformBeginMovesConfirm)->Unit(benchmark::kMillisecond);

// One move step of an open transform (preview and outline follow).
static void BM_TransformMoveStep(benchmark::State& state) {
  Fixture f;
  f.node->begin_transform();
  int i = 0;
  for (auto _ : state) {
    f.node->move_transform(QPointF((i++ % 2) ? 1 : -1, 0));
    benchmark::DoNotOptimize(f.node->outline_path().elementCount());
  }
  f.node->transform_content_cancel();
}
BENCHMARK(BM_TransformMoveStep)->Unit(benchmark::kMicrosecond);

// One rotation step per algorithm id, as the pointer's thread pays it: the preview it shows right
// after (cleanEdge and OmniScale render theirs on another thread meanwhile).
static void BM_TransformRotateStep(benchmark::State& state) {
  Fixture f;
  f.node->set_transformation_algorithm(int(state.range(0)));
  f.node->begin_transform();
  int i = 0;
  for (auto _ : state) {
    f.node->rotate_transform(0.3 + 0.01 * (i++ % 2));
    benchmark::DoNotOptimize(f.node->transformation_handles->transformed_image.constBits());
  }
  f.node->transformation_handles->settle_preview();
  f.node->transform_content_cancel();
}
BENCHMARK(BM_TransformRotateStep)->ArgName("algorithm")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A rotation step until the rendered cleanEdge or OmniScale preview is shown, the events running
// meanwhile as they do under the pointer.
static void BM_TransformRotateRenderArrives(benchmark::State& state) {
  Fixture f;
  f.node->set_transformation_algorithm(int(state.range(0)));
  f.node->begin_transform();
  TransformationHandles& h = *f.node->transformation_handles;
  int i = 0;
  for (auto _ : state) {
    f.node->rotate_transform(0.3 + 0.01 * (i++ % 2));
    while (!h.is_preview_settled()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    benchmark::DoNotOptimize(h.transformed_image.constBits());
  }
  f.node->transform_content_cancel();
}
BENCHMARK(BM_TransformRotateRenderArrives)->ArgName("algorithm")->DenseRange(1, 2)->Unit(benchmark::kMillisecond);

// The outline of a 4096 x 4096 mask with holes, against one copy of the mask.
static QImage holed_mask(int side) {
  QImage mask(side, side, QImage::Format_Grayscale8);
  mask.fill(0);
  const int step = std::max(4, side / 64);
  for (int y = side / 8; y < side * 7 / 8; ++y) {
    uchar* row = mask.scanLine(y);
    for (int x = side / 8; x < side * 7 / 8; ++x)
      row[x] = ((x / step) % 3 == 1 && (y / step) % 3 == 1) ? 0 : 255;
  }
  return mask;
}

static void BM_OutlineHoledMask(benchmark::State& state) {
  const QImage mask = holed_mask(kavlen_bench::size(4096, 64));
  for (auto _ : state) benchmark::DoNotOptimize(SelectionNode::build_outline(mask).elementCount());
}
BENCHMARK(BM_OutlineHoledMask)->Unit(benchmark::kMillisecond);

static void BM_MemcpyMask(benchmark::State& state) {
  const int side = kavlen_bench::size(4096, 64);
  memcpy_of(state, size_t(side) * side);
}
BENCHMARK(BM_MemcpyMask)->Unit(benchmark::kMicrosecond);
