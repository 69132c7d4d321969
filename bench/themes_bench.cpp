#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Preferences/PreferencesDialog.h"
#include "Services/Global.h"
#include "Themes/Themes.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/IconTintGroup.h"

// The preferences window's search and the theme switch. Compare within one run: a search
// keystroke with setting the same controls' visibility without matching, and a switch with 2000
// tinted buttons with one with 200.
namespace {

struct OwnDataFolder {
  OwnDataFolder() {
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    Global::instance().load_settings();
  }
  QTemporaryDir dir;
};

void BM_SearchKeystroke(benchmark::State& state) {
  OwnDataFolder folder;
  PreferencesDialog dialog;
  bool longer = false;
  for (auto _ : state) {
    dialog._on_search_line_edit_text_changed(longer ? QStringLiteral("oplp") : QStringLiteral("opl"));
    longer = !longer;
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

// The same rows, pages and headings shown and hidden as the two keystrokes leave them, without
// any matching.
void BM_SearchVisibilityOnly(benchmark::State& state) {
  OwnDataFolder folder;
  PreferencesDialog dialog;
  const QList<PreferencesDialog::SearchEntry> entries = dialog.search_entries();
  std::vector<std::vector<bool>> shown(2);
  for (int k = 0; k < 2; ++k) {
    const QString text = k ? QStringLiteral("oplp") : QStringLiteral("opl");
    for (const auto& e : entries) shown[k].push_back(dialog.matches(e, text));
  }
  int k = 0;
  for (auto _ : state) {
    dialog._show_pages_for_search(true);
    for (qsizetype i = 0; i < entries.size(); ++i) PreferencesDialog::show_search_entry(entries[i], shown[k][i]);
    k = 1 - k;
  }
}
BENCHMARK(BM_SearchVisibilityOnly)->Unit(benchmark::kMicrosecond);

void BM_ThemeSwitch(benchmark::State& state) {
  OwnDataFolder folder;
  const int count = kavlen_bench::smoke() ? 20 : int(state.range(0));
  QWidget host;
  std::vector<IconButton*> buttons;
  for (int i = 0; i < count; ++i) {
    auto* b = new IconButton(&host);
    IconTintGroup::add(b);
    buttons.push_back(b);
  }
  Themes& themes = Themes::instance();
  int id = 0;
  for (auto _ : state) {
    themes.change_theme(id);
    id = (id + 1) % 2;
  }
  state.counters["buttons"] = count;
}
BENCHMARK(BM_ThemeSwitch)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
