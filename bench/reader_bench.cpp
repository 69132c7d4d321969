// Reading other editors' documents against the work their data needs at least: a layered RLE
// Photoshop document against PackBits-decoding its channels, the same with zlib channels against
// inflating them, and an Aseprite file against inflating its cel streams. Fixtures come from the test
// writers.
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <cstring>
#include <functional>

#include "BenchSupport.h"
#include "PeakMemory.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/AsepriteParser.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "Platform/Zlib.h"
#include "TestSupport/AsepriteWriter.h"
#include "TestSupport/PsdWriter.h"

namespace {

using Ase = kavlen_test::AsepriteWriter;
using Psd = kavlen_test::PsdWriter;

struct PsdFixture {
  QByteArray file;
  QList<QByteArray> rows;  // every packed row of every channel
  qint64 samples = 0;
};

// Flat blocks with some noise, as drawn art has.
QByteArray _plane(int side, int seed) {
  QByteArray out(qsizetype(side) * side, '\0');
  QRandomGenerator rng{quint32(seed)};
  for (int y = side / 8; y < side * 7 / 8; ++y)
    for (int x = (seed * 13) % (side / 2); x < side / 2 + (seed * 13) % (side / 2); ++x)
      out[qsizetype(y) * side + x] = char(rng.bounded(30) == 0 ? rng.bounded(256) : 100 + seed);
  return out;
}

const PsdFixture& _psd() {
  static const PsdFixture fixture = [] {
    PsdFixture f;
    const int side = kavlen_bench::size(2048), layers = kavlen_bench::size(24, 2);
    QList<Psd::Layer> list;
    for (int i = 0; i < layers; ++i) {
      Psd::Layer l;
      l.name = QString("layer %1").arg(i);
      l.width = l.height = side;
      for (int id : {-1, 0, 1, 2}) {
        l.channels.append({id, _plane(side, i * 4 + id + 1)});
        for (int y = 0; y < side; ++y)
          f.rows.append(Psd::packbits_row(l.channels.last().samples.mid(qsizetype(y) * side, side)));
        f.samples += qint64(side) * side;
      }
      list.append(l);
    }
    Psd w;
    f.file = w.file(side, side, {}, w.layer_section(list));
    return f;
  }();
  return fixture;
}

// The heap a reader used at most (the project it returns included) against the bytes of the
// pixels it decoded, read once apart from the timed reads.
void _peak_memory(benchmark::State& state, qint64 pixel_bytes, const std::function<void()>& read) {
  const long long peak = kavlen_bench::PeakMemory::of(read);
  if (peak < 0) return;
  state.counters["peak_bytes"] = double(peak);
  state.counters["peak_vs_pixels"] = double(peak) / double(std::max<qint64>(pixel_bytes, 1));
}

// Reads a whole document per iteration; bytes processed count its channel samples.
void _time_psd_read(benchmark::State& state, const QByteArray& file, qint64 samples) {
  for (auto _ : state) {
    auto result = PhotoshopParser::parse(file, "bench.psd");
    if (!result.project) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(result.project.get());
  }
  state.SetBytesProcessed(state.iterations() * samples);
  // Four channels of one byte a sample: the samples are the RGBA bytes.
  _peak_memory(state, samples, [&file] { benchmark::DoNotOptimize(PhotoshopParser::parse(file, "bench.psd")); });
}

void BM_ReadPhotoshop(benchmark::State& state) {
  const PsdFixture& f = _psd();
  _time_psd_read(state, f.file, f.samples);
}
BENCHMARK(BM_ReadPhotoshop)->Unit(benchmark::kMillisecond);

// The floor: PackBits over the same rows into one buffer.
void BM_PackBitsChannels(benchmark::State& state) {
  const PsdFixture& f = _psd();
  const int side = kavlen_bench::size(2048);
  QByteArray out(side, '\0');
  for (auto _ : state) {
    for (const QByteArray& row : f.rows) {
      const auto* p = reinterpret_cast<const uchar*>(row.constData());
      qsizetype i = 0, at = 0;
      while (i < row.size() && at < side) {
        const int h = p[i++];
        if (h < 128) {
          std::memcpy(out.data() + at, p + i, size_t(h + 1));
          at += h + 1;
          i += h + 1;
        } else if (h > 128) {
          std::memset(out.data() + at, p[i++], size_t(257 - h));
          at += 257 - h;
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * f.samples);
}
BENCHMARK(BM_PackBitsChannels)->Unit(benchmark::kMillisecond);

// The same document with zlib channels of differences, against inflating its streams alone.
struct PsdZipFixture {
  QByteArray file;
  QList<QByteArray> streams;
  qint64 samples = 0, each = 0;
};

const PsdZipFixture& _psd_zip() {
  static const PsdZipFixture fixture = [] {
    PsdZipFixture f;
    const int side = kavlen_bench::size(2048), layers = kavlen_bench::size(24, 2);
    f.each = qint64(side) * side;
    QList<Psd::Layer> list;
    for (int i = 0; i < layers; ++i) {
      Psd::Layer l;
      l.name = QString("layer %1").arg(i);
      l.width = l.height = side;
      for (int id : {-1, 0, 1, 2}) {
        l.channels.append({id, _plane(side, i * 4 + id + 1), 3});
        f.streams.append(Zlib::deflate(Psd::predicted(l.channels.last().samples, side, 8)));
        f.samples += f.each;
      }
      list.append(l);
    }
    Psd w;
    f.file = w.file(side, side, {}, w.layer_section(list));
    return f;
  }();
  return fixture;
}

void BM_ReadPhotoshopZip(benchmark::State& state) {
  const PsdZipFixture& f = _psd_zip();
  _time_psd_read(state, f.file, f.samples);
}
BENCHMARK(BM_ReadPhotoshopZip)->Unit(benchmark::kMillisecond);

void BM_InflatePsdChannels(benchmark::State& state) {
  const PsdZipFixture& f = _psd_zip();
  for (auto _ : state) {
    for (const QByteArray& s : f.streams) benchmark::DoNotOptimize(Zlib::inflate_exact(s, f.each));
  }
  state.SetBytesProcessed(state.iterations() * f.samples);
}
BENCHMARK(BM_InflatePsdChannels)->Unit(benchmark::kMillisecond);

struct AseFixture {
  QByteArray file;
  QList<QByteArray> streams;
  qint64 bytes = 0;
};

const AseFixture& _aseprite() {
  static const AseFixture fixture = [] {
    AseFixture f;
    const int side = kavlen_bench::size(256), frames = kavlen_bench::size(300, 3),
              layers = kavlen_bench::size(6, 2);
    QList<Ase::Frame> list;
    for (int fr = 0; fr < frames; ++fr) {
      Ase::Frame frame;
      for (int l = 0; fr == 0 && l < layers; ++l) frame.chunks.append(Ase::layer(QString("l%1").arg(l)));
      for (int l = 0; l < layers; ++l) {
        QByteArray pixels = _plane(side, fr * layers + l).repeated(4);
        frame.chunks.append(Ase::image_cel(l, 0, 0, side, side, pixels));
        f.streams.append(Zlib::deflate(pixels));
        f.bytes += pixels.size();
      }
      list.append(frame);
    }
    f.file = Ase::file(side, side, 32, list);
    return f;
  }();
  return fixture;
}

void BM_ReadAseprite(benchmark::State& state) {
  const AseFixture& f = _aseprite();
  for (auto _ : state) {
    auto result = AsepriteParser::parse(f.file, "bench.aseprite");
    if (!result.project) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(result.project.get());
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
  _peak_memory(state, f.bytes, [&f] { benchmark::DoNotOptimize(AsepriteParser::parse(f.file, "bench.aseprite")); });
}
BENCHMARK(BM_ReadAseprite)->Unit(benchmark::kMillisecond);

// The floor: inflating the cel streams alone.
void BM_InflateCelStreams(benchmark::State& state) {
  const AseFixture& f = _aseprite();
  const qint64 each = f.bytes / qMax<qint64>(1, f.streams.size());
  for (auto _ : state) {
    for (const QByteArray& s : f.streams) benchmark::DoNotOptimize(Zlib::inflate_exact(s, each));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_InflateCelStreams)->Unit(benchmark::kMillisecond);

}  // namespace

// ===== OpenRaster =====
// An OpenRaster document of 16 layers of 2048 x 2048 against decoding its layer PNGs alone, both on
// the same threads (at most eight). ratio_to_png_decode is the open's time over the decode's.
#include <QBuffer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <chrono>

#include "Classes/SoftwareParsers/OraParser.h"
#include "Platform/StillImageLoader.h"
#include "Platform/ZipWriter.h"

namespace {

struct OraFixture {
  QByteArray file;
  QList<QByteArray> pngs;
  qint64 bytes = 0;  // decoded pixel bytes
};

const OraFixture& _ora() {
  static const OraFixture fixture = [] {
    OraFixture f;
    const int side = kavlen_bench::size(2048), layers = kavlen_bench::size(16, 3);
    QList<int> ids;
    for (int i = 0; i < layers; ++i) ids.append(i);
    f.pngs = QtConcurrent::blockingMapped(ids, [side](int i) {
      QImage image(side, side, QImage::Format_RGBA8888);
      QByteArray planes[4];
      for (int c = 0; c < 4; ++c) planes[c] = _plane(side, i * 4 + c + 1);
      for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x)
          for (int c = 0; c < 4; ++c) row[4 * x + c] = uchar(planes[c][qsizetype(y) * side + x]);
      }
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      return bytes;
    });
    QByteArray stack = QString("<image w='%1' h='%1'><stack>").arg(side).toUtf8();
    for (int i = layers - 1; i >= 0; --i) stack += QString("<layer name='l%1' src='data/l%1.png'/>").arg(i).toUtf8();
    stack += "</stack></image>";
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.ora");
    ZipWriter writer(path);
    writer.add_entry("mimetype", "image/openraster", ZipWriter::Compression::STORE);
    writer.add_entry("stack.xml", stack);
    for (int i = 0; i < layers; ++i)
      writer.add_entry(QString("data/l%1.png").arg(i), f.pngs[i], ZipWriter::Compression::STORE);
    writer.commit();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    f.file = file.readAll();
    f.bytes = qint64(side) * side * 4 * layers;
    return f;
  }();
  return fixture;
}

// Up to eight pool threads for the run, then the default again.
struct PoolThreads {
  explicit PoolThreads(int n) { QThreadPool::globalInstance()->setMaxThreadCount(n); }
  ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }
};

int _threads() { return std::min(8, QThread::idealThreadCount()); }

// The pictures stay alive for the caller, as an opened document's do.
QList<QImage> _decode_all(const QList<QByteArray>& pngs) {
  return QtConcurrent::blockingMapped(
      pngs, [](const QByteArray& bytes) { return StillImageLoader::load_from_data(bytes, "PNG").image; });
}

void BM_DecodeOraPngs(benchmark::State& state) {
  const OraFixture& f = _ora();
  PoolThreads pool(_threads());
  for (auto _ : state) {
    QList<QImage> images = _decode_all(f.pngs);
    benchmark::DoNotOptimize(images.constData());
    state.PauseTiming();
    images.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_DecodeOraPngs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration decodes the PNGs alone, untimed, then opens the file: the two alternate, so a
// change of the machine's load reaches both alike. Neither side counts the freeing of its pictures.
void BM_ReadOpenRaster(benchmark::State& state) {
  const OraFixture& f = _ora();
  PoolThreads pool(_threads());
  double decode = 0, open = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    QList<QImage> images = _decode_all(f.pngs);
    decode += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    images.clear();
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    auto result = OraParser::read(f.file, "bench.ora");
    open += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    if (!result.project) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(result.project.get());
    // Both sides are timed up to their pictures, not their freeing.
    state.PauseTiming();
    result = OraParser::Result();
    state.ResumeTiming();
  }
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["threads"] = _threads();
  state.counters["png_decode_ms"] = decode / n * 1000.0;
  state.counters["ratio_to_png_decode"] = open / std::max(decode, 1e-9);
  state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_ReadOpenRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
