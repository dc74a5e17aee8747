#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: [JOBS=n] scripts/test.sh [build folder]   (default: build)
set -euo pipefail
usage() {
  cat <<'USAGE'
Usage: [JOBS=n] scripts/test.sh [build folder]   (default: build)
Installs what is missing (the tests' tools too), builds everything and runs
every test with CTest, as CI does.
  -h, --help   this text; nothing is installed, built or run
JOBS: how many compilers and tests run at once (default: every core).
USAGE
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "scripts/test.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "scripts/test.sh: one build folder at most" >&2; usage >&2; exit 2; }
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
