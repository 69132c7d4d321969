#!/usr/bin/env bash
# Configures and builds Kavlen into ${KAVLEN_BUILD_DIR:-build}.
# KAVLEN_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KAVLEN_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=${KAVLEN_BUILD_TYPE:-RelWithDebInfo} \
  -DKAVLEN_SANITIZE=${KAVLEN_SANITIZE:-OFF} >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
