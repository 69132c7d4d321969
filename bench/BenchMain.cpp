/*
 * Runs the registered benchmarks inside one QApplication; the platform defaults to offscreen and
 * has to be chosen before the application is constructed.
 */
#include <benchmark/benchmark.h>

#include <QApplication>

#include "TestSupport/GlDriverPin.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  kavlen_test::keep_gl_driver_loaded();
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
