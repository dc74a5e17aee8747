#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on the
# demo device: load a board product from the shipped init file, write its
# registers through the demo device and read them back.
# Usage: scripts/demo.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/install-deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

if [ -x "$build/bin/Tindrel" ]; then
  exec "$build/bin/Tindrel" -demo "$@"
elif [ -x "$build/bin/tindrel_demo_round_trip" ]; then
  exec "$build/bin/tindrel_demo_round_trip" "$build/bin/Tindrel.xml"
else
  echo "nothing to run yet: neither Tindrel nor the demo round trip was built" >&2
  exit 1
fi
