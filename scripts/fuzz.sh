#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for ${KAVLEN_FUZZ_SECONDS:-60} seconds
# from its corpus in tests/fuzz/<name>/. New inputs go to a scratch folder, not the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${KAVLEN_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVLEN_SANITIZE=ON -DKAVLEN_FUZZ=ON -DKAVLEN_TESTS=ON -DKAVLEN_BENCH=OFF >/dev/null
shopt -s nullglob
targets=""
for f in tests/fuzz/*_fuzz.cpp; do b=${f##*/}; targets="$targets ${b%_fuzz.cpp}"; done
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target $(for t in $targets; do echo "fuzz_$t"; done)
export ASAN_OPTIONS=detect_leaks=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for t in $targets; do
  mkdir -p "$scratch/$t"
  "$BUILD_DIR/tests/fuzz_$t" -max_total_time="${KAVLEN_FUZZ_SECONDS:-60}" -max_len=65536 -rss_limit_mb=4096 \
    -print_final_stats=0 "$scratch/$t" "tests/fuzz/$t" >"$scratch/$t.log" 2>&1 &
  pids+=("$!:$t")
done
status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; t=${entry#*:}
  if wait "$pid"; then echo "fuzz $t: no crash"; else echo "fuzz $t: FAILED"; tail -40 "$scratch/$t.log"; status=1; fi
done
exit $status
