#!/usr/bin/env bash
# Builds a sanitizer or fuzz variant in a folder of its own and runs it.
#   scripts/sanitize.sh asan            ASan+UBSan build (build-asan), whole suite
#   scripts/sanitize.sh tsan            TSan build (build-tsan), whole suite
#   scripts/sanitize.sh fuzz SECONDS    clang libFuzzer build (build-fuzz), every
#                                       fuzz target for SECONDS each; one line per
#                                       target: runs, inputs a second, coverage
#                                       (cov, ft), findings
# JOBS sets the parallelism of builds, tests and fuzz runs (default: every core).
set -euo pipefail
usage() {
  cat <<'USAGE'
Usage: [JOBS=n] scripts/sanitize.sh asan|tsan|fuzz SECONDS
Builds a sanitizer or fuzz variant in a folder of its own and runs it:
  asan           ASan+UBSan build (build-asan), the whole suite
  tsan           TSan build (build-tsan), the whole suite
  fuzz SECONDS   clang libFuzzer build (build-fuzz, clang installed when
                 missing), every fuzz target for SECONDS each; one line per
                 target: runs, inputs a second, coverage (cov, ft), findings
  -h, --help     this text; nothing is installed, built or run
JOBS: the parallelism of builds, tests and fuzz runs (default: every core).
USAGE
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if command -v ccache >/dev/null; then
  common+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

run_suite() {  # run_suite <folder> <cmake options...>
  local build=$1; shift
  cmake -S "$here" -B "$build" "${common[@]}" -DTINDREL_BENCH=OFF "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  # The sanitizers' options (halt_on_error, a report's own exit code, the
  # suppression files) are built into every program of the build.
  (cd "$build" && ctest -j "$jobs" --timeout 900 --output-on-failure)
}

ensure_clang() {
  local missing=()
  command -v clang++ >/dev/null || missing+=(clang)
  # libFuzzer and the sanitizer runtimes of clang
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || missing+=(libclang-rt-dev)
  command -v llvm-symbolizer >/dev/null || missing+=(llvm)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

fuzz_one() {  # fuzz_one <build> <target> <seed corpus> <seconds> [flags]: prints one line
  local build=$1 name=$2 seeds=$3 seconds=$4 flags=${5:-}
  local work="$build/fuzz-work/$name" log
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
  log="$work/log.txt"
  local status=0
  # $flags: the target's own (-max_len), unquoted on purpose: none or several.
  # shellcheck disable=SC2086
  "$build/bin/$name" -max_total_time="$seconds" -print_final_stats=1 -print_coverage=1 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/findings/" $flags \
      "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?
  local runs rate cov ft lib findings
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  # Edges covered in our code outside the harness itself (system headers and
  # the harness's own file left out; paths may be relative under ccache).
  lib=$(grep '^COVERED_FUNC' "$log" | grep -v -e ' /usr/' -e 'Fuzz\.cpp:' |
        sed -nE 's/.* edges: ([0-9]+)\/[0-9]+ .*/\1/p' | awk '{s+=$1} END {print s+0}')
  findings=$(find "$work/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings="exit-$status"; fi
  printf '%-34s runs %-11s inputs/s %-7s cov %-6s ft %-6s library-edges %-6s findings %s\n' \
      "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$lib" "$findings"
}

case "$variant" in
  asan) run_suite "$here/build-asan" -DTINDREL_ASAN=ON ;;
  tsan) run_suite "$here/build-tsan" -DTINDREL_TSAN=ON ;;
  fuzz)
    seconds=${2:?usage: scripts/sanitize.sh fuzz SECONDS}
    ensure_clang
    build="$here/build-fuzz"
    CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${common[@]}" -DTINDREL_FUZZ=ON \
        -DTINDREL_GUI=OFF -DTINDREL_BENCH=OFF >/dev/null
    mapfile -t targets < <(cut -f1 "$build/fuzz_targets.txt")
    cmake --build "$build" -j "$jobs" --target "${targets[@]}"
    rm -rf "$build/fuzz-work" && mkdir -p "$build/fuzz-work"
    # A quarantine of 64 MB, not ASan's 256: with the larger one nearly every
    # allocation of a target that reads files is fresh memory, and where a
    # page fault is dear (a virtual machine) the init-file target made 115
    # inputs a second instead of 2,400. 64 MB of freed blocks still catches
    # a use after free well beyond one input.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=suppressions=$here/cmake/lsan.supp:print_suppressions=0
    echo "each target for $seconds s, $jobs at a time"
    while IFS=$'\t' read -r name seeds flags; do
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
      fuzz_one "$build" "$name" "$seeds" "$seconds" "$flags" >"$build/fuzz-work/$name.line" &
    done <"$build/fuzz_targets.txt"
    wait
    cat "$build"/fuzz-work/*.line
    ! grep -qvE 'findings 0$' "$build"/fuzz-work/*.line
    ;;
  *) usage >&2; exit 2 ;;
esac
