#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "BenchSupport.h"
#include "Main/Main.h"
#include "Main/WindowCommands.h"
#include "Platform/FrameScheduler.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"

namespace {

// One shown main window with every panel, over a data folder of its own.
struct Window {
  QTemporaryDir dir;
  std::unique_ptr<Main> main;
  Window() {
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    Global& g = Global::instance();
    g.projects.clear();
    g.set_current_project(nullptr);
    g.load_settings();
    g.config_cache.set_value("preferences", "startup", false);
    main = std::make_unique<Main>();
    main->ready();
    main->resize(1400, 900);
    while (!main->isVisible()) FrameScheduler::instance()->process_frame();
    FrameScheduler::instance()->drain();
  }
  QByteArray layout_digest() const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir layouts(Global::LAYOUT_DIR());
    for (const QString& name : layouts.entryList(QDir::Files, QDir::Name)) {
      QFile f(layouts.filePath(name));
      if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
    }
    return hash.result();
  }
};

// Kept to the end of the process: the window must not outlive the application object.
Window& window() {
  static Window* w = new Window;
  return *w;
}

// The stacks and splits an apply replaced are deleted later; without a loop they would pile up
// and slow whichever benchmark runs second.
void settle(benchmark::State& state) {
  state.PauseTiming();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  state.ResumeTiming();
}

}  // namespace

// The Window menu's apply: the container's apply plus the menu ticks, between "Default" and
// "Tallscreen".
static void BM_SetLayoutFromMenu(benchmark::State& state) {
  Window& w = window();
  WindowCommands* commands = w.main->findChild<WindowCommands*>();
  const QByteArray before = w.layout_digest();
  int id = 0;
  for (auto _ : state) {
    id = 1 - id;
    commands->set_layout(id);
    settle(state);
  }
  if (w.layout_digest() != before) state.SkipWithError("a layout file was written");
}
BENCHMARK(BM_SetLayoutFromMenu)->Unit(benchmark::kMicrosecond);

// The container's apply alone, the reference.
static void BM_ContainerSetLayout(benchmark::State& state) {
  Window& w = window();
  const QByteArray before = w.layout_digest();
  int id = 0;
  for (auto _ : state) {
    id = 1 - id;
    w.main->main_ui->set_layout(w.main->layouts[id]);
    settle(state);
  }
  if (w.layout_digest() != before) state.SkipWithError("a layout file was written");
}
BENCHMARK(BM_ContainerSetLayout)->Unit(benchmark::kMicrosecond);
