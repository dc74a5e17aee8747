#!/usr/bin/env bash
# The build and test scripts run as many compilers and tests at once as JOBS
# says, and as many as the machine has cores without it. Runs each script
# with stand-ins for cmake, ctest, nproc and dpkg-query first on PATH: they
# only write down how they were called, so nothing is installed or built.
# Usage: JobsTest.sh <source dir>
set -euo pipefail
src=$1
work=$PWD/jobs
rm -rf "$work" && mkdir -p "$work/bin" "$work/build"
fail() { echo "FAIL: $*" >&2; exit 1; }

log=$work/calls.txt
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$log" >"$work/bin/$tool"
done
printf '#!/bin/sh\necho 7\n' >"$work/bin/nproc"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/"*

# check <JOBS or ""> <expected -j> <script> <arguments...>: every build and
# test run of the script uses that parallelism.
check() {
  local jobs=$1 want=$2 script=$3; shift 3
  : >"$log"
  # The scripts go on to run what they built, which the stand-ins did not
  # build: only the calls up to there matter.
  if [ -n "$jobs" ]; then
    PATH="$work/bin:$PATH" JOBS=$jobs bash "$src/scripts/$script" "$@" >/dev/null 2>&1 || true
  else
    PATH="$work/bin:$PATH" env -u JOBS bash "$src/scripts/$script" "$@" >/dev/null 2>&1 || true
  fi
  local runs
  runs=$(grep -E '^(cmake --build|ctest)' "$log" || true)
  [ -n "$runs" ] || fail "$script ${jobs:+JOBS=$jobs}: no build or test run ($(cat "$log"))"
  if grep -E '^(cmake --build|ctest)' "$log" | grep -vqE -- "-j $want( |$)"; then
    fail "$script ${jobs:+JOBS=$jobs}: expected -j $want in every run: $runs"
  fi
}

check 3 3 test.sh "$work/build"
check "" 7 test.sh "$work/build"
grep -q '^ctest' "$log" || fail "test.sh ran no tests"
check 3 3 demo.sh --headless "$work/build"
check "" 7 demo.sh --headless "$work/build"
check 3 3 sanitize.sh asan
# (its fixed build folder is not made by the stand-in, so it gets no further
# than the build here)
check "" 7 sanitize.sh asan
echo "the scripts honour JOBS"
