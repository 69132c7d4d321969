/*
 * Times update_preview() for one dialog type per instantiation of a single template, which asks of
 * a dialog a default constructor, show(), update_preview(), preview_image and preview_error().
 * Set-up goes from the OpenGL context to a patterned project, then to the shared current project
 * and palette, and last to the dialog. The palette is left in the Palettes singleton, so a later
 * run in the same process finds it set and keeps it.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <functional>
#include <memory>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Platform/GpuContext.h"
#include "UI/Dialogs/ImageEffects/BrightnessContrastDialog.h"
#include "UI/Dialogs/ImageEffects/ColorCurvesDialog.h"
#include "UI/Dialogs/ImageEffects/DesaturateDialog.h"
#include "UI/Dialogs/ImageEffects/DropShadowDialog.h"
#include "UI/Dialogs/ImageEffects/GaussianBlur.h"
#include "UI/Dialogs/ImageEffects/GradientDialog.h"
#include "UI/Dialogs/ImageEffects/GradientMapDialog.h"
#include "UI/Dialogs/ImageEffects/HSVDialog.h"
#include "UI/Dialogs/ImageEffects/InvertColorsDialog.h"
#include "UI/Dialogs/ImageEffects/OutlineDialog.h"
#include "UI/Dialogs/ImageEffects/PalettizeDialog.h"
#include "UI/Dialogs/ImageEffects/PixelizeDialog.h"
#include "UI/Dialogs/ImageEffects/Posterize.h"

// One preview refresh of each effect dialog over a 512 x 512 cel: the copy of the composite, the
// program's parameters and one render of the preview copy. The dialog is open, so its composites
// are built once before timing, as when a slider moves.
namespace {

template <class Dialog>
void BM_Preview(benchmark::State& state) {
  // Google Benchmark lets a function return without entering its state loop only after
  // SkipWithError has been called.
  if (!GpuContext::shared().make_current()) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  const int side = kavlen_bench::size(512, 16);
  auto project = kavlen_bench::blank_project(QSize(side, side), 1);
  // This must stay a reference: scanLine() on a QImage copy would detach it, and the cel would
  // stay blank.
  QImage& img = project->frames[0]->cels[0]->get_image()->image;
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    // x counts bytes, not pixels, so alpha varies too: pixel 0 of row 0 gets 0, 7, 14, 21, and
    // byte 37 wraps from 259 to 3.
    for (int x = 0; x < side * 4; ++x) row[x] = uchar((x * 7 + y * 13) & 0xff);
  }
  kavlen_bench::make_current(project);
  if (!Palettes::instance().current_palette) {
    auto palette = std::make_shared<Palette>("Bench", 32, 1);
    // The ramp runs from Color(0, 1, 0.5, 1) at i = 0 to Color(1, 0, 0.5, 1) at i = 31.
    for (int i = 0; i < 32; ++i) palette->add_color(Color(i / 31.0, 1 - i / 31.0, 0.5, 1));
    Palettes::instance().current_palette = palette;
  }
  Dialog dialog;
  dialog.show();
  for (auto _ : state) {
    dialog.update_preview();
    benchmark::DoNotOptimize(dialog.preview_image.image.constBits());
  }
  // Checked once after the loop, so building the error text is never part of the timing.
  if (!dialog.preview_error().isEmpty()) state.SkipWithError(dialog.preview_error().toStdString().c_str());
}

}  // namespace

BENCHMARK(BM_Preview<InvertColorsDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<DesaturateDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<BrightnessContrastDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<ColorCurvesDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<DropShadowDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<GaussianBlur>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<GradientDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<GradientMapDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<HSVDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<OutlineDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<PalettizeDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<PixelizeDialog>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview<Posterize>)->Unit(benchmark::kMillisecond);
