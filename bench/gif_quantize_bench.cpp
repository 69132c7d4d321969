/*
 * Times the stages of exporting a single still frame separately, so that a change in cost can be
 * placed in quantizing, GIF encoding or PNG-style writing. Each benchmark builds its frame before
 * the timed loop, with argument 0 for flat blocks and 1 for gradients with noise. The quantizer's
 * result feeds the GIF encoder, while the APNG and PNG writers take the RGBA frame directly. The
 * writers fill a new memory buffer on each pass, so disk speed plays no part and the bytes counter
 * is the size of one output.
 */
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cmath>

#include "BenchSupport.h"
#include "Platform/Apng.h"
#include "Platform/GifCodec.h"
#include "Platform/GifQuantizer.h"

// Colour reduction and encoding of one 512x512 frame: pixel art (exact table) and true colour (median cut
// with dithering), the APNG writer on the same frame beside them.

namespace {

int side() { return kavlen_bench::size(512); }

QImage make_frame(bool true_colour) {
  const int n = side();
  QImage image(n, n, QImage::Format_RGBA8888);
  // The fixed seed repeats the same noise in every run, which keeps error and byte counts
  // comparable between runs.
  QRandomGenerator rng(5);
  for (int y = 0; y < n; ++y) {
    uchar* p = image.scanLine(y);
    for (int x = 0; x < n; ++x, p += 4) {
      if (true_colour) {
        p[0] = uchar(x * 255 / n), p[1] = uchar(y * 255 / n), p[2] = uchar(rng.bounded(256)), p[3] = 255;
      } else {
        const int c = ((x / 8) * 7 + (y / 8) * 3) % 48;  // 48 colours in blocks, a clear border
        // Red never passes 235, so it alone keeps all 48 colours distinct, while blue wraps: c =
        // 47 gives 517 and stores 5. At x = 16, y = 8, c is 17 and the pixel is (85, 170, 187).
        p[0] = uchar(c * 5), p[1] = uchar(255 - c * 5), p[2] = uchar(c * 11), p[3] = x < 4 ? 0 : 255;
      }
    }
  }
  return image;
}

// Looks each index up in the palette and compares that colour with the source pixel, giving the
// root mean square error per channel. Pixels under the alpha threshold add no error but still
// count in the divisor, which is the whole area times three.
double rms(const QImage& a, const GifPalettedFrame& q) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uchar* p = a.constScanLine(y) + x * 4;
      if (p[3] < GifQuantizer::kAlphaThreshold) continue;
      const QRgb c = q.palette[q.indices.constScanLine(y)[x]];
      const double d[3] = {double(p[0] - qRed(c)), double(p[1] - qGreen(c)), double(p[2] - qBlue(c))};
      sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
  return std::sqrt(sum / (3.0 * a.width() * a.height()));
}

}  // namespace

static void BM_GifQuantize(benchmark::State& state) {
  const QImage frame = make_frame(state.range(0) == 1);
  // Declared outside the loop so that the counters can be worked out from the last result,
  // untimed.
  GifPalettedFrame q;
  for (auto _ : state) {
    q = GifQuantizer::quantize(frame);
    benchmark::DoNotOptimize(q.indices.constBits());
  }
  state.counters["colours"] = double(q.palette.size());
  state.counters["rms"] = rms(frame, q);
}
BENCHMARK(BM_GifQuantize)->Arg(0)->Arg(1)->ArgNames({"true_colour"})->Unit(benchmark::kMillisecond);

static void BM_GifEncodeFrame(benchmark::State& state) {
  const QImage frame = make_frame(state.range(0) == 1);
  // Quantized once before the loop, so only the encoding is timed.
  const GifPalettedFrame q = GifQuantizer::quantize(frame);
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GifEncoder encoder(&buffer, frame.width(), frame.height());
    encoder.add_frame(q, 0.1);
    encoder.finish();
    // Read after finish(), so the size covers the complete stream.
    bytes = buffer.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GifEncodeFrame)->Arg(0)->Arg(1)->ArgNames({"true_colour"})->Unit(benchmark::kMillisecond);

static void BM_ApngWriteFrame(benchmark::State& state) {
  const QImage frame = make_frame(state.range(0) == 1);
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ApngWriter writer(&buffer, frame.width(), frame.height(), 1);
    writer.add_frame(frame, 0.1);
    writer.finish();
    bytes = buffer.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ApngWriteFrame)->Arg(0)->Arg(1)->ArgNames({"true_colour"})->Unit(benchmark::kMillisecond);

// The plain PNG writer on the same frame, as the yardstick for the APNG writer.
static void BM_QImageWriterPng(benchmark::State& state) {
  const QImage frame = make_frame(state.range(0) == 1);
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    QImageWriter writer(&buffer, "png");
    writer.write(frame);
    bytes = buffer.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_QImageWriterPng)->Arg(0)->Arg(1)->ArgNames({"true_colour"})->Unit(benchmark::kMillisecond);
