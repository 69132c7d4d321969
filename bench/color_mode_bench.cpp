#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <memory>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"
#include "Platform/UndoRedo.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"

namespace {

// `frames` x `layers` cels of side², painted with a few dozen colours; every other frame's
// first cel is linked to the frame before it, so some images are shared.
std::shared_ptr<Project> _project(int frames, int layers, int side) {
  // The conversion indexes against the palette in focus.
  if (!Palettes::instance().current_palette) {
    auto palette = std::make_shared<Palette>(QStringLiteral("Bench"), 8, 4);
    for (int i = 0; i < 32; ++i) palette->add_color(Color(i / 31.0, 1.0 - i / 40.0, (i % 5) / 4.0, 1), i);
    Palettes::instance().current_palette = palette;
  }
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  for (int l = 0; l < layers; ++l) project->layers.append(std::make_shared<PixelLayer>(project.get()));
  QRandomGenerator rng(7);
  for (int f = 0; f < frames; ++f) {
    project->frames.append(project->new_empty_frame());
    for (int l = 0; l < layers; ++l) {
      QImage& image = project->frames[f]->cels[l]->get_image()->image;
      for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
          const quint32 c = ((x / 8) * 37 + (y / 8) * 11 + f + l) % 24;
          row[x * 4] = uchar(c * 10), row[x * 4 + 1] = uchar(255 - c * 9), row[x * 4 + 2] = uchar(c * 5);
          row[x * 4 + 3] = rng.bounded(40) == 0 ? 0 : 255;
        }
      }
    }
    if (f % 2 == 1) project->frames[f]->cels[0]->set_content(project->frames[f - 1]->cels[0]->get_content());
  }
  project->undo_redo->set_max_steps(2);
  return project;
}

// The menu's conversion: to indexed and back, two "Change color mode" steps.
void BM_ColorModeRoundTrip(benchmark::State& state) {
  auto project = _project(kavlen_bench::size(32, 2), kavlen_bench::size(8, 2), kavlen_bench::size(256));
  for (auto _ : state) {
    if (!TopMenuContainer::change_color_mode(*project, TopMenuContainer::INDEXED) ||
        !TopMenuContainer::change_color_mode(*project, TopMenuContainer::RGBA))
      state.SkipWithError("no history");
  }
}

// The floor: the indexing kernel and the two stored snapshots of each distinct image, twice.
void BM_IndexingKernelPlusSnapshot(benchmark::State& state) {
  auto project = _project(kavlen_bench::size(32, 2), kavlen_bench::size(8, 2), kavlen_bench::size(256));
  QList<std::shared_ptr<BaseCel>> cels;
  for (const auto& cel : project->get_all_pixel_cels()) cels << cel;
  state.counters["cels"] = double(cels.size());
  state.counters["palette"] = Palettes::instance().current_palette ? 1 : 0;
  for (auto _ : state) {
    for (bool indexed : {true, false}) {
      UndoSnapshot before, after;
      project->serialize_cel_undo_data(cels, before);
      QSet<const ImageExtended*> seen;
      for (const auto& cel : project->get_all_pixel_cels()) {
        const auto image = cel->image();
        if (seen.contains(image.get())) continue;
        seen.insert(image.get());
        image->is_indexed = indexed;
        if (indexed) {
          image->resize_indices();
          image->select_palette(QString(), false);
          image->convert_rgb_to_indexed();
        }
      }
      project->serialize_cel_undo_data(cels, after);
      // Stored as the history stores snapshots (compressed), as the snapshot benchmark does.
      project->undo_redo->create_action(QStringLiteral("Snapshot"));
      project->deserialize_cel_undo_data(after, before);
      project->undo_redo->commit_action(false);
    }
  }
}

BENCHMARK(BM_ColorModeRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexingKernelPlusSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
