// The extension manager's start over a folder of packages (mounted in memory, manifests read),
// beside ZipArchive reading the same entries of the same files: the mount's own cost is the
// difference. The reference holds what it read until the end, as the mounted tree does.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "HandleExtensions/Extensions.h"
#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"
#include "Services/Global.h"

namespace {

struct Folder {
  QTemporaryDir data;
  QStringList packages;
  QStringList entries;  // the entries the manager takes, read the same way by the reference

  Folder() {
    qputenv("KAVLEN_USER_DATA_DIR", data.path().toUtf8());
    Global::instance().load_settings();
    const QString folder = Extensions::EXTENSIONS_PATH();
    QDir().mkpath(folder);
    const int count = kavlen_bench::size(20, 2);
    const int payload = kavlen_bench::size(1 << 20, 1 << 12);
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
      const QString base = QStringLiteral("ext%1").arg(i);
      const QString path = QDir(folder).filePath(base + ".zip");
      ZipWriter writer(path);
      const QString root = QStringLiteral("src/Extensions/%1/").arg(base);
      writer.add_entry(root + "extension.json",
                       QStringLiteral("{\"name\": \"%1\", \"nodes\": [\"Main.js\"]}").arg(base).toUtf8());
      writer.add_entry(root + "Main.js", "function _ready() {}\n");
      // Noise does not compress, so each package is about a mebibyte on disk.
      QByteArray noise(payload, Qt::Uninitialized);
      random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
      writer.add_entry(root + "data.bin", noise, ZipWriter::Compression::STORE);
      writer.commit();
      packages.append(path);
      if (i == 0) entries = {"extension.json", "Main.js", "data.bin"};
    }
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

void BM_ExtensionsStart(benchmark::State& state) {
  Folder& f = folder();
  for (auto _ : state) {
    Extensions manager;
    manager.ready();
    benchmark::DoNotOptimize(manager.extension_keys().size());
  }
  state.SetItemsProcessed(state.iterations() * f.packages.size());
}
BENCHMARK(BM_ExtensionsStart)->Unit(benchmark::kMillisecond);

void BM_ZipArchiveReadsTheSameEntries(benchmark::State& state) {
  Folder& f = folder();
  for (auto _ : state) {
    qint64 total = 0;
    // Held until the end, as the mounted tree holds them.
    QList<QByteArray> held;
    for (const QString& path : f.packages) {
      ZipArchive archive;
      archive.open_file(path);
      const QString root = QStringLiteral("src/Extensions/%1/").arg(QFileInfo(path).completeBaseName());
      for (const QString& entry : f.entries) {
        const auto bytes = archive.read_entry(root + entry, qint64(256) << 20);
        total += bytes ? bytes->size() : 0;
        if (bytes) held.append(*bytes);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * f.packages.size());
}
BENCHMARK(BM_ZipArchiveReadsTheSameEntries)->Unit(benchmark::kMillisecond);

}  // namespace
