/*
 * Generates synthetic index lines and times two ways of consuming them. One benchmark reads each
 * line through ExtensionIndex and collects sorted names and distinct tags, while the other merely
 * parses the text. The generator has a fixed seed, so both get identical lines for the same count,
 * and both report every line as an item, which makes their rates comparable.
 */
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include "BenchSupport.h"
#include "Platform/VariantText.h"
#include "UI/ExtensionExplorer/ExtensionIndex.h"

// Reading and ordering a repository index, without the widgets of its entries. Compare within one
// run: the index against the typed notation parsing the same lines alone, and 8000 lines against
// 2000.
namespace {

QStringList index_lines(int count) {
  QRandomGenerator random(7);
  const QStringList tag_pool = {"pixel_art", "Animation", "tile_maps", "Palette", "Effects", "ui_theme"};
  QStringList lines;
  for (int i = 0; i < count; ++i) {
    // Index 0 counts as a heading, so 2000 lines hold 200 headings and 1800 entries.
    if (i % 10 == 0) {
      lines.append(QStringLiteral("# Section %1").arg(i));
      continue;
    }
    const QString name = QStringLiteral("ext_%1").arg(random.bounded(1000000));
    // Each arg() call fills the lowest-numbered marker left, so the order of the calls matters:
    // the name goes first and replaces %1 in three places. The last call fills %5 and %6 together,
    // and both may draw the same tag.
    lines.append(
        QStringLiteral("[[\"name\", \"%1\"], [\"version\", %2.%3], [\"sha256\", \"%4\"], "
                       "[\"description\", \"An extension that does something useful.\"], "
                       "[\"thumbnail\", \"https://example.org/%1.png\"], "
                       "[\"download_link\", \"https://example.org/%1.zip\"], [\"tags\", \"%5\", \"%6\"]]")
            .arg(name)
            .arg(random.bounded(5))
            .arg(random.bounded(10))
            .arg(QString(64, 'a'))
            .arg(tag_pool[random.bounded(tag_pool.size())], tag_pool[random.bounded(tag_pool.size())]));
  }
  return lines;
}

void BM_ReadAndOrderIndex(benchmark::State& state) {
  const QStringList lines = index_lines(kavlen_bench::size(int(state.range(0))));
  for (auto _ : state) {
    // Declared inside the loop so that each iteration builds its order from empty containers.
    ExtensionIndex::SortedNames names;
    QStringList tags;
    for (const QString& line : lines) {
      const ExtensionIndex::Line read = ExtensionIndex::read_line(line);
      if (read.kind != ExtensionIndex::Line::EXTENSION) continue;
      names.insert(read.info.value(QStringLiteral("name")).toString());
      for (const QString& tag : read.info.value(QStringLiteral("tags")).toStringList()) {
        // The binary search needs tags sorted by QString's operator<. An equal element at the
        // found position means the tag is already listed.
        const auto it = std::lower_bound(tags.begin(), tags.end(), tag);
        if (it == tags.end() || *it != tag) ExtensionIndex::insert_sorted(tags, tag);
      }
    }
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_ReadAndOrderIndex)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_VariantTextOfTheSameLines(benchmark::State& state) {
  const QStringList lines = index_lines(kavlen_bench::size(int(state.range(0))));
  for (auto _ : state) {
    for (const QString& line : lines) {
      // Headings are not parsed, yet they still count in the item total below, as in
      // BM_ReadAndOrderIndex.
      if (line.startsWith(QLatin1Char('#'))) continue;
      benchmark::DoNotOptimize(VariantText::parse(line));
    }
  }
  state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_VariantTextOfTheSameLines)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
