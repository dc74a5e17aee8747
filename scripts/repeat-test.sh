#!/usr/bin/env bash
# Runs one CTest test N times in a row (default 50) to find flaky tests, with
# the test's own CTest environment. Keeps the output of each failed run.
# Usage: scripts/repeat-test.sh NAME [N] [build folder]   (default: build)
# Exit code: 0 when every run passed, 1 otherwise.
set -uo pipefail
usage() {
  cat <<'USAGE'
Usage: scripts/repeat-test.sh NAME [N] [build folder]   (default: 50 runs, build)
Runs the CTest test NAME N times in a row with its own CTest environment and
keeps the output of each failed run in <build>/repeat/NAME/. Exit code 0 when
every run passed, 1 otherwise, 2 for a test or build folder that is not there.
  -h, --help   this text; nothing is run
USAGE
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  "") usage >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
name=$1
runs=${2:-50}
# The folder as an absolute path: the runs below go on from inside it.
build=$(cd "${3:-$here/build}" 2>/dev/null && pwd) || {
  echo "${3:-$here/build}: no such build folder" >&2
  exit 2
}
logs="$build/repeat/$name"
rm -rf "$logs" && mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

cd "$build"
if ! ctest -N -R "^${name}\$" | grep -q "Total Tests: 1"; then
  echo "$name: no such test in $build" >&2
  exit 2
fi
failed=0
start=$(date +%s)
for ((i = 1; i <= runs; i++)); do
  if ! ctest -R "^${name}\$" --output-on-failure --timeout 600 >"$logs/run-$i.log" 2>&1; then
    failed=$((failed + 1))
    echo "$name: run $i failed (output: $logs/run-$i.log)"
  else
    rm -f "$logs/run-$i.log"
  fi
done
echo "$name: $failed failed of $runs runs in $(( $(date +%s) - start )) s"
[ $failed -eq 0 ]
