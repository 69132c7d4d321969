#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "BenchSupport.h"
#include "Classes/AnimationExporters/AnimatedFileExporter.h"
#include "Platform/GifCodec.h"

// The animated export of 100 frames of 256 x 256, pixel art (48 colours and transparency, kind 0) and true
// colour (gradients and noise, kind 1), and of 8 frames of the pixel art at 1024 x 1024 (kind 2), against
// ImageMagick's convert on the same frames in the same run: the time ratio and the errors of the decoded
// frames (plain and after a 3 x 3 box blur, which credits dithering) are counters, and so is the file size
// against gifsicle -O2's optimisation of the same file, when gifsicle is installed. The APNG writer beside 100 plain PNGs saved with QImageWriter.

namespace {

struct Sizes {
  int frames = kavlen_bench::size(100, 3);
  int side = kavlen_bench::size(256, 16);
};

// Case 2: the pixel art in 8 frames of 1024 x 1024.
Sizes sizes_of(int kind) {
  Sizes s;
  if (kind == 2) s.frames = kavlen_bench::size(8, 3), s.side = kavlen_bench::size(1024, 16);
  return s;
}

QList<QImage> make_frames(bool true_colour, const Sizes& s = Sizes()) {
  QList<QImage> frames;
  QRandomGenerator rng(7);
  for (int f = 0; f < s.frames; ++f) {
    QImage image(s.side, s.side, QImage::Format_RGBA8888);
    for (int y = 0; y < s.side; ++y) {
      uchar* p = image.scanLine(y);
      for (int x = 0; x < s.side; ++x, p += 4) {
        if (true_colour) {
          p[0] = uchar((x + f) * 255 / s.side), p[1] = uchar(y * 255 / s.side);
          p[2] = uchar(std::clamp(128 + int(rng.bounded(64)) - 32 + (x - y) / 4, 0, 255)), p[3] = 255;
        } else {
          // 47 colours in moving blocks, and a transparent border.
          const bool border = x < 8 || y < 8 || x >= s.side - 8 || y >= s.side - 8;
          const int c = (((x + f) / 8) * 7 + (y / 8) * 3) % 47;
          p[0] = uchar(c * 5), p[1] = uchar(255 - c * 5), p[2] = uchar((c * 37) % 256),
          p[3] = border ? 0 : 255;
        }
      }
    }
    frames.append(image);
  }
  return frames;
}

// The colours of a frame as shown, transparent pixels black, for comparing.
QImage shown(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    uchar* p = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x, p += 4) {
      if (p[3] < 128) p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
  }
  return out;
}

QImage box_blur(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGBA8888);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      int sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= image.width() || yy >= image.height()) continue;
          const uchar* p = image.constScanLine(yy) + xx * 4;
          sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], ++n;
        }
      }
      uchar* q = out.scanLine(y) + x * 4;
      q[0] = uchar(sum[0] / n), q[1] = uchar(sum[1] / n), q[2] = uchar(sum[2] / n), q[3] = 255;
    }
  }
  return out;
}

double rmse(const QList<QImage>& got, const QList<QImage>& want, bool blur) {
  if (got.size() != want.size()) return -1.0;
  double sum = 0.0;
  qint64 count = 0;
  for (qsizetype i = 0; i < got.size(); ++i) {
    QImage a = shown(got[i]), b = shown(want[i]);
    if (a.size() != b.size()) return -1.0;
    if (blur) a = box_blur(a), b = box_blur(b);
    for (int y = 0; y < a.height(); ++y) {
      const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
      for (int x = 0; x < a.width() * 4; ++x) {
        if (x % 4 == 3) continue;
        sum += double(p[x] - q[x]) * (p[x] - q[x]);
        ++count;
      }
    }
  }
  return std::sqrt(sum / double(std::max<qint64>(count, 1)));
}

QList<QImage> decoded(const QString& path) {
  QFile file(path);
  QList<QImage> out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  if (const auto gif = GifDecoder::decode(file.readAll())) {
    for (const auto& frame : gif->frames) out.append(frame.image);
  }
  return out;
}

bool write(int format, const QList<QImage>& frames, const QString& path) {
  ExportJob job;
  job.images = frames;
  job.durations = QList<double>(frames.size(), 0.1);
  job.format = format;
  job.paths = {path};
  QString error;
  return AnimatedFileExporter().write(job, &error);
}

// Writes the frames once per iteration; the mean time of one write, in nanoseconds.
double timed_writes(benchmark::State& state, int format, const QList<QImage>& frames, const QString& path) {
  QElapsedTimer timer;
  qint64 ns = 0;
  for (auto _ : state) {
    timer.start();
    if (!write(format, frames, path)) state.SkipWithError("export failed");
    ns += timer.nsecsElapsed();
  }
  return double(ns) / double(std::max<qint64>(state.iterations(), 1));
}

void BM_GifExport(benchmark::State& state) {
  const bool true_colour = state.range(0) == 1;
  const QList<QImage> frames = make_frames(true_colour, sizes_of(int(state.range(0))));
  QTemporaryDir dir;
  const QString ours = QDir(dir.path()).filePath("ours.gif");
  const double per_run = timed_writes(state, AnimatedFileExporter::GIF, frames, ours);
  const QList<QImage> ours_decoded = decoded(ours);
  state.counters["rmse"] = rmse(ours_decoded, frames, false);
  state.counters["rmse_blur"] = rmse(ours_decoded, frames, true);
  state.counters["bytes"] = double(QFileInfo(ours).size());
  state.SetItemsProcessed(state.iterations() * frames.size());

  // gifsicle's optimiser over the very frames written (it works from the shown screens).
  const QString gifsicle = QStandardPaths::findExecutable("gifsicle");
  if (!gifsicle.isEmpty()) {
    const QString optimised = QDir(dir.path()).filePath("gifsicle.gif");
    if (QProcess::execute(gifsicle, {"-O2", ours, "-o", optimised}) == 0 && QFileInfo(optimised).size() > 0)
      state.counters["size_vs_gifsicle_O2"] = double(QFileInfo(ours).size()) / double(QFileInfo(optimised).size());
  }

  const QString convert = QStandardPaths::findExecutable("convert");
  if (convert.isEmpty()) {
    state.SetLabel("ImageMagick convert is not installed: no comparison");
    return;
  }
  QDir(dir.path()).mkdir("frames");
  QStringList args{"-delay", "10", "-loop", "0"};
  for (qsizetype i = 0; i < frames.size(); ++i) {
    const QString png = QDir(dir.path()).filePath(QString("frames/%1.png").arg(i, 4, 10, QChar('0')));
    frames[i].save(png);
    args << png;
  }
  const QString theirs = QDir(dir.path()).filePath("theirs.gif");
  args << theirs;
  QElapsedTimer timer;
  timer.start();
  const int code = QProcess::execute(convert, args);
  const double their_ns = double(timer.nsecsElapsed());
  if (code != 0) {
    state.SetLabel("convert failed");
    return;
  }
  const QList<QImage> theirs_decoded = decoded(theirs);
  state.counters["speedup_vs_convert"] = their_ns / per_run;
  state.counters["convert_rmse"] = rmse(theirs_decoded, frames, false);
  state.counters["convert_rmse_blur"] = rmse(theirs_decoded, frames, true);
}
BENCHMARK(BM_GifExport)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_ApngExport(benchmark::State& state) {
  const QList<QImage> frames = make_frames(true);
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("out.apng");
  const double per_run = timed_writes(state, AnimatedFileExporter::APNG, frames, path);
  // The floor: the same frames as plain PNG files, measured once in the same run.
  QElapsedTimer timer;
  timer.start();
  for (qsizetype i = 0; i < frames.size(); ++i) {
    QImageWriter writer(QDir(dir.path()).filePath(QString("%1.png").arg(i)), "png");
    writer.write(frames[i]);
  }
  const double png_ns = double(timer.nsecsElapsed());
  state.counters["ratio_vs_plain_pngs"] = per_run / png_ns;
  state.SetItemsProcessed(state.iterations() * frames.size());
}
BENCHMARK(BM_ApngExport)->Unit(benchmark::kMillisecond);

}  // namespace
