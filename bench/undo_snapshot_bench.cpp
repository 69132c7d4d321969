/*
 * Measures compression and decompression of synthetic RGBA cel images, either one large cel or ten
 * smaller ones. Inputs are built before the timed loop, so only the codec calls are on the clock.
 * Both directions end in the same report, which counts raw bytes, so their throughput figures
 * compare directly. Decompression first packs its own input, so it also depends on the compressor.
 */
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <vector>

#include "BenchSupport.h"
#include "Platform/Compression.h"

namespace {

// Pixel-art cel: a few large flat shapes, outlines and a sprinkle of noise (about 2% of pixels).
QByteArray _cel(int side, quint32 seed) {
  // Zero fill leaves every pixel that no branch below touches fully transparent.
  QByteArray out(qsizetype(side) * side * 4, '\0');
  QRandomGenerator rng(seed);
  const int cx = side / 2, cy = side / 2, r = side / 3;
  for (int y = 0; y < side; ++y) {
    uchar* row = reinterpret_cast<uchar*>(out.data()) + qsizetype(y) * side * 4;
    for (int x = 0; x < side; ++x) {
      uchar* p = row + x * 4;
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < r * r) {
        // Distances stay squared to avoid a root. With side 512, r is 170, so the dark ring covers
        // d from 28225 to 28899, about two pixels wide.
        const bool edge = d > (r - 2) * (r - 2);
        p[0] = edge ? 20 : (y < cy ? 220 : 180);
        p[1] = edge ? 20 : 120;
        p[2] = edge ? 30 : 60;
        p[3] = 255;
      } else if (y > side * 3 / 4) {
        // The disc is tested first and wins where it dips into this band: at side 1024 the band
        // starts at row 769, while the disc reaches row 852.
        p[0] = 70, p[1] = 140, p[2] = 60, p[3] = 255;
      }
      // Noise comes last and overwrites shapes and background alike.
      if (rng.bounded(50) == 0) {
        p[0] = uchar(rng.bounded(256)), p[1] = uchar(rng.bounded(256)), p[2] = uchar(rng.bounded(256));
        p[3] = 255;
      }
    }
  }
  return out;
}

std::vector<QByteArray> _cels(int count, int side) {
  std::vector<QByteArray> out;
  // Fixed, distinct seeds give each cel its own noise and repeat the same data on every run.
  for (int i = 0; i < count; ++i) out.push_back(_cel(side, quint32(100 + i)));
  return out;
}

void _report(benchmark::State& state, const std::vector<QByteArray>& raw,
             const std::vector<QByteArray>& packed) {
  qint64 raw_bytes = 0, packed_bytes = 0;
  for (const QByteArray& r : raw) raw_bytes += r.size();
  for (const QByteArray& p : packed) packed_bytes += p.size();
  state.counters["raw_bytes"] = double(raw_bytes);
  state.counters["compressed_bytes"] = double(packed_bytes);
  // The floor of 1 keeps the division defined when nothing was packed.
  state.counters["ratio"] = double(raw_bytes) / double(std::max<qint64>(packed_bytes, 1));
  state.SetBytesProcessed(int64_t(state.iterations()) * raw_bytes);
}

void _compress(benchmark::State& state, int count, int side) {
  const std::vector<QByteArray> raw = _cels(count, side);
  std::vector<QByteArray> packed(raw.size());
  for (auto _ : state) {
    for (size_t i = 0; i < raw.size(); ++i) packed[i] = Compression::compress(raw[i]);
    benchmark::DoNotOptimize(packed.data());
  }
  _report(state, raw, packed);
}

void _decompress(benchmark::State& state, int count, int side) {
  const std::vector<QByteArray> raw = _cels(count, side);
  std::vector<QByteArray> packed;
  for (const QByteArray& r : raw) packed.push_back(Compression::compress(r));
  std::vector<QByteArray> out(raw.size());
  // Decompression writes through a raw pointer, so each buffer needs its full size beforehand, the
  // same side * side * 4 that the cel was built with.
  for (QByteArray& o : out) o.resize(qsizetype(side) * side * 4);
  for (auto _ : state) {
    for (size_t i = 0; i < raw.size(); ++i) {
      // Straight into the destination, as a restore step writes into the image's bits.
      if (!Compression::decompress_into(packed[i], out[i].data(), out[i].size()))
        state.SkipWithError("failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  _report(state, raw, packed);
}

void BM_Compress1024(benchmark::State& state) { _compress(state, 1, kavlen_bench::size(1024)); }
void BM_Decompress1024(benchmark::State& state) { _decompress(state, 1, kavlen_bench::size(1024)); }
void BM_CompressTen512(benchmark::State& state) { _compress(state, 10, kavlen_bench::size(512)); }
void BM_DecompressTen512(benchmark::State& state) { _decompress(state, 10, kavlen_bench::size(512)); }

}  // namespace

BENCHMARK(BM_Compress1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressTen512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressTen512)->Unit(benchmark::kMillisecond);
