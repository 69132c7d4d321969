#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor. Extra arguments go to kavlen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${KAVLEN_BUILD_DIR:-build}/kavlen" "$@"
