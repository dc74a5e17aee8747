#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: [JOBS=n] scripts/test.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/install-deps.sh" --tests
# JOBS: how many compilers and tests run at once (default: every core).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
