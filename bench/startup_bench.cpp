#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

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

namespace {

QString sibling_program(const char* relative) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(relative));
}

// A bare offscreen application as a process, from launch to exit: the reference of the
// headless start-up. Milliseconds, or a negative value when it did not run.
double bare_application_ms(const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(sibling_program("bare_application"), {});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return -1.0;
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

static void BM_BareOffscreenApplicationProcess(benchmark::State& state) {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto _ : state) {
    if (bare_application_ms(env) < 0) {
      state.SkipWithError("bare_application is not built");
      return;
    }
  }
}
BENCHMARK(BM_BareOffscreenApplicationProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kavlen_bench::smoke() ? 1 : 20);

// The whole program: `kavlen --headless --quit --size` as a process, from launch to exit, with
// its ratio to the bare offscreen application ("ratio_to_bare"): each iteration also runs the
// bare application, outside the clock, so a change of the machine's load weighs on both alike.
static void BM_HeadlessQuitSizeProcess(benchmark::State& state) {
  const QString program = sibling_program("../kavlen");
  if (!QFileInfo(program).isExecutable()) {
    state.SkipWithError("the kavlen executable is not built");
    return;
  }
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KAVLEN_USER_DATA_DIR"), dir.path());
  double total = 0.0, bare = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const double reference = bare_application_ms(env);
    state.ResumeTiming();
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program,
                  {QStringLiteral("--headless"), QStringLiteral("--quit"), QStringLiteral("--size")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0 ||
        !process.readAllStandardOutput().contains("(64, 64)")) {
      state.SkipWithError("kavlen --headless --quit --size failed");
      return;
    }
    total += double(clock.nsecsElapsed()) / 1e6;
    if (reference >= 0) bare += reference;
  }
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  if (bare > 0) {
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio_to_bare"] = total / bare;
  }
}
BENCHMARK(BM_HeadlessQuitSizeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kavlen_bench::smoke() ? 1 : 20);
