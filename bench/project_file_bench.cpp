/*
 * Times saving a layered project to a file and loading it back. Both benchmarks build the same
 * synthetic project, and the loading one saves it once before its timed loop, so the writer's cost
 * stays out of the load figure. Each works in its own temporary directory, which is removed when
 * the function returns.
 */
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/ZipArchive.h"

namespace {

// One frame of `layers` pixel layers, each with a flat block and some noise, as drawn art has.
std::shared_ptr<Project> _project(int layers, int side) {
  auto project = kavlen_bench::blank_project(QSize(side, side), layers);
  // The fixed seed gives the same noise on every run, so the content to compress doesn't vary
  // between measurements.
  QRandomGenerator rng(7);
  for (int i = 0; i < layers; ++i) {
    QImage& image = static_cast<PixelCel*>(project->frames[0]->cels[i].get())->image()->image;
    for (int y = side / 4; y < side * 3 / 4; ++y) {
      uchar* row = image.scanLine(y);
      // The block is side / 2 wide and shifts 7 pixels per layer. With side 512, layer 31 covers
      // columns 217 to 472. The modulo keeps the offset below side / 2, so the end never passes
      // the row; side must be at least 2.
      for (int x = (i * 7) % (side / 2); x < side / 2 + (i * 7) % (side / 2); ++x) {
        row[x * 4 + 0] = uchar(i * 8), row[x * 4 + 1] = 90, row[x * 4 + 2] = 200, row[x * 4 + 3] = 255;
        if (rng.bounded(40) == 0) row[x * 4 + 1] = uchar(rng.bounded(256));
      }
    }
  }
  return project;
}

void BM_SaveProject(benchmark::State& state) {
  const int side = kavlen_bench::size(512), layers = kavlen_bench::size(32, 2);
  auto project = _project(layers, side);
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.kvl");
  for (auto _ : state) {
    if (ProjectFileWriter::write(*project, path, false) != ProjectFileWriter::Status::OK)
      state.SkipWithError("save failed");
  }
  // Counts raw RGBA bytes, not the file's size: 32 layers of side 512 make 33,554,432 per
  // iteration.
  state.SetBytesProcessed(state.iterations() * qint64(layers) * side * side * 4);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state) {
  const int side = kavlen_bench::size(512), layers = kavlen_bench::size(32, 2);
  auto source = _project(layers, side);
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.kvl");
  ProjectFileWriter::write(*source, path, false);
  for (auto _ : state) {
    // Declared inside the loop so every iteration loads into empty objects; their destruction is
    // timed too.
    ZipArchive archive;
    QVariantMap document;
    Project project;
    // The order matters: read_archive needs the document that read_document fills, and || stops at
    // the first step that fails.
    if (!archive.open_file(path) ||
        ProjectFileReader::read_document(archive, &document) != ProjectFileReader::Status::OK ||
        ProjectFileReader::read_archive(archive, document, project) != ProjectFileReader::Status::OK) {
      state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(project.layers.size());
  }
  state.SetBytesProcessed(state.iterations() * qint64(layers) * side * side * 4);
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace
