/*
 * Times the rotation algorithms and the pixel-art scalers on one generated sprite. The sprite is
 * drawn before the timed loop, and the algorithm or interpolation id comes from the benchmark's
 * arguments, so the runs of one benchmark differ only in those arguments.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>
#include <QVector2D>
#include <numbers>

#include "BenchSupport.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// Pixel-art image: a disc with an outline, a ground band and scattered single pixels.
QImage _sprite(int side) {
  QImage img(side, side, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QRandomGenerator rng(7);
  const int c = side / 2, r = side / 3;
  for (int y = 0; y < side; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < side; ++x) {
      uchar* p = row + 4 * x;
      // Squared distances avoid a root per pixel. With side 512, r is 170: the disc is d < 28900
      // and its two-pixel outline d > 28224.
      const int d = (x - c) * (x - c) + (y - c) * (y - c);
      if (d < r * r) {
        const bool edge = d > (r - 2) * (r - 2);
        p[0] = edge ? 20 : 220, p[1] = edge ? 20 : (y < c ? 120 : 90), p[2] = 40, p[3] = 255;
      } else if (y > side * 3 / 4 || rng.bounded(50) == 0) {
        p[0] = 70, p[1] = 140, p[2] = 60, p[3] = 255;
      }
    }
  }
  return img;
}

// Arg 0: the rotation algorithm id; arg 1: the image side.
void BM_Rotate30(benchmark::State& state) {
  const int algorithm = int(state.range(0));
  const QImage src = _sprite(kavlen_bench::size(int(state.range(1))));
  const QTransform m = QTransform().rotateRadians(std::numbers::pi / 6);
  for (auto _ : state) {
    // The transform writes into its image, so each iteration starts from a fresh copy; without it
    // the rotations would add up. The copy is part of the measured time.
    QImage img = src.copy();
    QVariantMap params{{"transformation_matrix", QVariant::fromValue(m)}};
    DrawingAlgos::transform_image_with_algorithm(img, params, algorithm);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetItemsProcessed(state.iterations() * qint64(src.width()) * src.height());
}

void _algorithms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"algorithm", "side"});
  // Relies on the ids running without gaps from 0 to URD. An id added after URD is not measured
  // until this bound changes.
  for (int algorithm = 0; algorithm <= DrawingAlgos::RotationAlgorithm::URD; ++algorithm)
    b->Args({algorithm, 512});
  b->Args({DrawingAlgos::RotationAlgorithm::ROTXEL, 256});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Rotate30)->Apply(_algorithms);

// The pixel-art scalers at x3 from 170^2 (about 512^2 out).
void BM_Scale3(benchmark::State& state) {
  const int interpolation = int(state.range(0));
  const QImage src = _sprite(kavlen_bench::size(170));
  for (auto _ : state) {
    // A side of 170 becomes 510.
    QImage out = DrawingAlgos::resize_image(src, src.width() * 3, src.height() * 3, interpolation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_Scale3)
    ->ArgName("interpolation")
    ->Arg(DrawingAlgos::Interpolation::SCALE3X)
    ->Arg(DrawingAlgos::Interpolation::CLEANEDGE)
    ->Arg(DrawingAlgos::Interpolation::OMNISCALE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
