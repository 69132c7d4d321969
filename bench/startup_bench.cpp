#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "Main/CLI.h"
#include "Main/Main.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"

namespace {

// Every run starts as a first run: an empty per-user data folder and no open project.
struct FreshStart {
  QTemporaryDir dir;
  FreshStart() {
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    Global& g = Global::instance();
    g.projects.clear();
    g.set_current_project(nullptr);
    Global::instance().load_settings();
  }
};

void drain() {
  if (FrameScheduler* scheduler = FrameScheduler::instance()) scheduler->drain();
}

}  // namespace

// Construction, the made-ready steps and the frames until the window is shown.
static void BM_StartupToFirstShownWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStart>();
    state.ResumeTiming();
    {
      Main window;
      window.ready();
      while (!window.isVisible()) FrameScheduler::instance()->process_frame();
      state.PauseTiming();
      window.hide();
    }
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstShownWindow)->Unit(benchmark::kMillisecond);

// The same start-up without a display, handling "--size" and quitting.
static void BM_HeadlessQuitSizeInProcess(benchmark::State& state) {
  CLI::set_output([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStart>();
    state.ResumeTiming();
    {
      Main::Options options;
      options.headless = true;
      options.quit_after_cli = true;
      options.args = {QStringLiteral("--size")};
      Main window(options);
      window.ready();
      drain();
      if (!window.has_exited()) state.SkipWithError("the program did not quit");
    }
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  CLI::set_output(nullptr);
}
BENCHMARK(BM_HeadlessQuitSizeInProcess)->Unit(benchmark::kMillisecond);

// The whole program: `kavlen --headless --quit --size` as a process, from launch to exit.
static void BM_HeadlessQuitSizeProcess(benchmark::State& state) {
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kavlen"));
  if (!QFileInfo(program).isExecutable()) {
    state.SkipWithError("the kavlen executable is not built");
    return;
  }
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KAVLEN_USER_DATA_DIR"), dir.path());
  for (auto _ : state) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program,
                  {QStringLiteral("--headless"), QStringLiteral("--quit"), QStringLiteral("--size")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0 ||
        !process.readAllStandardOutput().contains("(64, 64)")) {
      state.SkipWithError("kavlen --headless --quit --size failed");
      return;
    }
  }
}
BENCHMARK(BM_HeadlessQuitSizeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kavlen_bench::smoke() ? 1 : 20);
