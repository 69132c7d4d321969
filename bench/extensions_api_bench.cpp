// Script calls into the extension services and signal relays to a script callable, each beside
// its reference in the same run: a script call of a near-empty invokable, and QJSValue::call of
// the same callable without the relay.
#include <benchmark/benchmark.h>

#include <QJSEngine>

#include "BenchProject.h"
#include "BenchSupport.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/Global.h"

namespace {

struct Engine {
  std::shared_ptr<Project> project = kavlen_bench::blank_project(QSize(16, 16), 2, 3);
  QJSEngine engine;
  ExtensionApiHandle* handle = new ExtensionApiHandle("bench", &engine, &engine);
  Engine() {
    kavlen_bench::make_current(project);
    QJSValue api = engine.newQObject(handle);
    handle->add_sub_interfaces(api);
    engine.globalObject().setProperty("api", api);
    engine.evaluate("var p = api.project.current_project; var hits = 0; var f = function () { hits += 1; };");
  }
};

const int kCalls = kavlen_bench::size(100000, 100);

void BM_ScriptGetCelAt(benchmark::State& state) {
  Engine e;
  const QJSValue loop = e.engine.evaluate(
      QStringLiteral("(function () { for (var i = 0; i < %1; i++) api.project.get_cel_at(p, i % 3, 1); })")
          .arg(kCalls));
  for (auto _ : state) loop.call();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// The reference: a script call of an invokable that does next to nothing.
void BM_ScriptEmptyInvokable(benchmark::State& state) {
  Engine e;
  const QJSValue loop = e.engine.evaluate(
      QStringLiteral("(function () { for (var i = 0; i < %1; i++) api.get_api_version(); })").arg(kCalls));
  for (auto _ : state) loop.call();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_SignalRelay(benchmark::State& state) {
  Engine e;
  e.engine.evaluate("api.signals.signal_kavlen_opened(f);");
  Global& g = Global::instance();
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) emit g.kavlen_opened();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// The reference: the same callable called straight from C++.
void BM_DirectCall(benchmark::State& state) {
  Engine e;
  QJSValue f = e.engine.globalObject().property("f");
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) f.call();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

}  // namespace

BENCHMARK(BM_ScriptGetCelAt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptEmptyInvokable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalRelay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCall)->Unit(benchmark::kMillisecond);
