#include <benchmark/benchmark.h>

#include <QDir>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/DrawingAlgos.h"
#include "Services/Export.h"

namespace {

// `frames` frames of `layers` half-covered pixel layers with some noise, as drawn art has.
std::shared_ptr<Project> _project(int frames, int layers, int side) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "bench", QSize(side, side));
  for (int i = 0; i < layers; ++i) {
    auto layer = std::make_shared<PixelLayer>(project.get());
    layer->index = i;
    project->layers.append(layer);
  }
  QRandomGenerator rng(11);
  for (int f = 0; f < frames; ++f) {
    project->frames.append(project->new_empty_frame());
    for (int i = 0; i < layers; ++i) {
      QImage& image = static_cast<PixelCel*>(project->frames[f]->cels[i].get())->image()->image;
      for (int y = side / 4; y < side * 3 / 4; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = (i * 5 + f) % (side / 2); x < side / 2 + (i * 5 + f) % (side / 2); ++x) {
          row[x * 4 + 0] = uchar(i * 20), row[x * 4 + 1] = uchar(f), row[x * 4 + 2] = 200,
                      row[x * 4 + 3] = 160;
          if (rng.bounded(30) == 0) row[x * 4 + 1] = uchar(rng.bounded(256));
        }
      }
    }
  }
  return project;
}

struct Sizes {
  int frames = kavlen_bench::size(100, 3);
  int layers = kavlen_bench::size(8, 2);
  int side = kavlen_bench::size(256, 16);
};

// The whole command-line path: composite, build, name and write every frame as PNG.
void BM_ExternalExportPng(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side);
  QTemporaryDir dir;
  project->export_directory_path = dir.path();
  project->file_name = QStringLiteral("x");
  Export& ex = Export::instance();
  ex.reset_settings();
  for (auto _ : state) {
    if (!ex.external_export(project.get())) state.SkipWithError("export failed");
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_ExternalExportPng)->Unit(benchmark::kMillisecond);

// The floor to compare with: the same composites, made beforehand, saved with QImageWriter alone.
void BM_SaveCompositesWithQImageWriter(benchmark::State& state) {
  const Sizes s;
  auto project = _project(s.frames, s.layers, s.side);
  QList<QImage> composites;
  for (const auto& frame : project->frames) {
    QImage image = project->new_empty_image();
    DrawingAlgos::blend_layers(image, frame.get(), QPoint(0, 0), project.get());
    composites.append(image);
  }
  QTemporaryDir dir;
  for (auto _ : state) {
    for (int i = 0; i < composites.size(); ++i) {
      QSaveFile file(QDir(dir.path()).filePath(QStringLiteral("x_%1.png").arg(i + 1, 4, 10, QChar('0'))));
      file.open(QIODevice::WriteOnly);
      QImageWriter writer(&file, "png");
      if (!writer.write(composites[i]) || !file.commit()) state.SkipWithError("save failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * s.frames);
}
BENCHMARK(BM_SaveCompositesWithQImageWriter)->Unit(benchmark::kMillisecond);

}  // namespace
