#!/usr/bin/env bash
# Configures and builds Kavlen into ${KAVLEN_BUILD_DIR:-build}.
# KAVLEN_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KAVLEN_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=${KAVLEN_BUILD_TYPE:-RelWithDebInfo} \
  -DKAVLEN_SANITIZE=${KAVLEN_SANITIZE:-OFF} >/dev/null
# Sanitizer builds of the larger test files take over a gigabyte each: keep the jobs within memory.
jobs=$(nproc)
mem_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 0)
if [ "${mem_gb:-0}" -gt 0 ] && [ $((mem_gb * 2 / 3)) -lt "$jobs" ]; then jobs=$((mem_gb * 2 / 3)); fi
[ "$jobs" -ge 1 ] || jobs=1
cmake --build "$BUILD_DIR" --parallel "${KAVLEN_BUILD_JOBS:-$jobs}"
