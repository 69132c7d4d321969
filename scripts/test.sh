#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. The OpenGL tests need a
# display, so the suite runs under xvfb-run with Mesa's software renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${KAVLEN_BUILD_DIR:-build}
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Under load the leak checker's tracer can crash on a thread that ends while it stops them at
# exit ("Tracer caught signal 11"), which fails a test that passed: a failed test runs once more.
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 "$@"
