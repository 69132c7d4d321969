/*
 * Runs two pairs of benchmarks, each an operation beside a reference for its cost. The first pair
 * shares the cel count, side and noise pattern, so flip and memcpy process equal byte counts. The
 * second pair shares layered_project() and the offset (3, 5), and needs an OpenGL context before
 * anything else is set up. Changing a size or parameter in one half of a pair breaks the
 * comparison.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <QVector2D>
#include <cstring>
#include <vector>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/SelectionMap.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/GpuContext.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"
#include "UI/Dialogs/ImageEffects/OffsetScaleImage.h"
#include "UI/Nodes/ValueSliderV2.h"

// The mirror of selected content over many cels, against copying the same bytes; the offset
// dialog's preview of a frame of many layers, against its parts (one program render per layer
// and one composite of the frame), each measured in the same run.
namespace {

QImage noise(int side, int seed) {
  QImage img(side, side, QImage::Format_RGBA8888);
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    // The seed shifts all bytes by 31 per step, modulo 256, so the first byte is 0 for seed 0 and
    // 31 for seed 1.
    for (int x = 0; x < side * 4; ++x) row[x] = uchar((x * 7 + y * 13 + seed * 31) & 0xff);
  }
  return img;
}

const int kFlipSide = kavlen_bench::size(2048);
const int kCels = 8;

// A selection of most of the canvas with a notch, so the masked paths run.
QImage flip_mask(int side) {
  QImage mask(side, side, QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = side / 16; y < side - side / 16; ++y) {
    uchar* row = mask.scanLine(y);
    // At side 2048 the loops cover 128 to 1919 on both axes, and the notch is x from 1024 with y
    // up to 1024. Rows below the notch still reach the right edge, so it does not shrink the
    // bounding box.
    for (int x = side / 16; x < side - side / 16; ++x) row[x] = (x < side / 2 || y > side / 2) ? 255 : 0;
  }
  return mask;
}

void BM_FlipSelectionEightCels(benchmark::State& state) {
  std::vector<QImage> cels;
  for (int i = 0; i < kCels; ++i) cels.push_back(noise(kFlipSide, i));
  const QImage mask = flip_mask(kFlipSide);
  const QRect rect = SelectionMap(mask).get_selection_rect(QPoint(0, 0));
  for (auto _ : state) {
    // Cels are not restored between iterations, so a change made by one pass is the input of the
    // next.
    for (QImage& cel : cels) FlipImageDialog::flip_image(cel, true, false, &mask, rect);
    benchmark::DoNotOptimize(cels.front().constBits());
  }
  // At side 2048 this is 8 * 2048 * 2048 * 4 = 134217728 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * qint64(kCels) * kFlipSide * kFlipSide * 4);
}
BENCHMARK(BM_FlipSelectionEightCels)->Unit(benchmark::kMillisecond);

void BM_MemcpyEightCels(benchmark::State& state) {
  std::vector<QImage> src, dst;
  for (int i = 0; i < kCels; ++i) {
    src.push_back(noise(kFlipSide, i));
    // Filling the destinations here touches their memory before timing, so first-use page faults
    // stay out of the loop. No image shares its data, so bits() makes no deep copy either.
    dst.push_back(noise(kFlipSide, i + 1));
  }
  for (auto _ : state) {
    for (int i = 0; i < kCels; ++i)
      std::memcpy(dst[i].bits(), src[i].constBits(), size_t(src[i].sizeInBytes()));
    benchmark::DoNotOptimize(dst.front().constBits());
  }
  state.SetBytesProcessed(state.iterations() * qint64(kCels) * kFlipSide * kFlipSide * 4);
}
BENCHMARK(BM_MemcpyEightCels)->Unit(benchmark::kMillisecond);

const int kLayerSide = kavlen_bench::size(512);
const int kLayers = 16;

// On false the state is already marked as skipped, and the caller must return at once without
// entering its loop.
bool gl_or_skip(benchmark::State& state) {
  if (GpuContext::shared().make_current()) return true;
  state.SkipWithError("no OpenGL 3.3 context");
  return false;
}

std::shared_ptr<Project> layered_project() {
  auto project = kavlen_bench::blank_project(QSize(kLayerSide, kLayerSide), kLayers);
  for (int l = 0; l < kLayers; ++l) project->frames[0]->cels[l]->get_image()->image = noise(kLayerSide, l);
  // Cleared first so that the selection holds exactly the sixteen points added below, frame 0
  // paired with each layer.
  project->selected_cels.clear();
  for (int l = 0; l < kLayers; ++l) project->selected_cels << QPoint(0, l);
  kavlen_bench::make_current(project);
  return project;
}

void BM_OffsetPreviewSixteenLayers(benchmark::State& state) {
  if (!gl_or_skip(state)) return;
  auto project = layered_project();
  OffsetScaleImage dialog;
  dialog.offset_sliders()->set_value(QVector2D(3, 5));
  // An untimed first refresh keeps one-off work out of the measured loop.
  dialog.update_preview();
  for (auto _ : state) {
    dialog.update_preview();
    benchmark::DoNotOptimize(dialog.preview_image.image.constBits());
  }
  if (!dialog.preview_error().isEmpty()) state.SkipWithError("render failed");
}
BENCHMARK(BM_OffsetPreviewSixteenLayers)->Unit(benchmark::kMillisecond);

// Sixteen renders of the program and one composite of the frame: the preview's parts.
void BM_SixteenRendersAndOneComposite(benchmark::State& state) {
  if (!gl_or_skip(state)) return;
  auto project = layered_project();
  const QString shader =
      ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/OffsetPixels.shader"));
  // The offset must match the slider value set in BM_OffsetPreviewSixteenLayers.
  const QVariantMap params{{"offset", QVector2D(3, 5)}, {"scale_amount", 1.0}, {"wrap_around", false}};
  ShaderImageEffect renderer;
  for (auto _ : state) {
    for (int l = 0; l < kLayers; ++l) {
      // QImage shares its data until written, so this copy is cheap and a write to img detaches
      // it. The cel keeps its noise, and every iteration renders the same input.
      QImage img = project->frames[0]->cels[l]->get_image()->image;
      if (!renderer.generate_image(img, shader, params, img.size())) state.SkipWithError("render failed");
      benchmark::DoNotOptimize(img.constBits());
    }
    QImage frame(project->size(), QImage::Format_RGBA8888);
    // A QImage built from a size has uninitialised pixels, so it is cleared to transparent before
    // blending.
    frame.fill(0);
    DrawingAlgos::blend_layers(frame, project->frames[0].get(), QPoint(0, 0), project.get());
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_SixteenRendersAndOneComposite)->Unit(benchmark::kMillisecond);

}  // namespace
