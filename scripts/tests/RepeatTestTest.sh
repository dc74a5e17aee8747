#!/usr/bin/env bash
# repeat-test.sh with the build folder given relative to the current folder:
# every run happens, a passing one counts as passed, and a failing one's
# output is kept in that folder. A stand-in for ctest first on PATH answers
# the lookup of the test and passes or fails the runs as told.
# Usage: RepeatTestTest.sh <source dir>
set -uo pipefail
src=$1
work=$PWD/repeat
rm -rf "$work" && mkdir -p "$work/bin" "$work/here/rel/build"
fail() { echo "FAIL: $*" >&2; exit 1; }

calls=$work/runs.txt
cat >"$work/bin/ctest" <<STUB
#!/bin/sh
case " \$* " in *" -N "*) echo "Total Tests: 1"; exit 0 ;; esac
echo "\$PWD" >>"$calls"
[ "\$(wc -l <"$calls")" = "\${FAIL_RUN:-0}" ] && { echo "run failed here"; exit 8; }
exit 0
STUB
chmod +x "$work/bin/ctest"

# run <FAIL_RUN>: repeat-test.sh for 3 runs on rel/build, from inside "here"; prints its exit code
run() {
  : >"$calls"
  (cd "$work/here" && PATH="$work/bin:$PATH" FAIL_RUN=$1 bash "$src/scripts/repeat-test.sh" some_test 3 rel/build \
     >"$work/out.txt" 2>&1)
  echo $?
}

[ "$(run 0)" = 0 ] || fail "three passing runs: $(cat "$work/out.txt")"
[ "$(wc -l <"$calls")" = 3 ] || fail "expected 3 runs, saw: $(cat "$calls")"
grep -qvx "$work/here/rel/build" "$calls" && fail "a run outside the build folder: $(cat "$calls")"
grep -q "0 failed of 3 runs" "$work/out.txt" || fail "summary: $(cat "$work/out.txt")"

[ "$(run 2)" = 1 ] || fail "a failing run: $(cat "$work/out.txt")"
[ "$(wc -l <"$calls")" = 3 ] || fail "expected 3 runs, saw: $(cat "$calls")"
grep -q "run failed here" "$work/here/rel/build/repeat/some_test/run-2.log" ||
  fail "the failed run's output was not kept: $(cat "$work/out.txt")"
[ "$(ls "$work/here/rel/build/repeat/some_test")" = run-2.log ] || fail "logs of passing runs kept"

(cd "$work/here" && PATH="$work/bin:$PATH" bash "$src/scripts/repeat-test.sh" some_test 1 no/such >/dev/null 2>&1)
[ $? = 2 ] || fail "a build folder that does not exist is not refused"
echo "repeat-test.sh takes a relative build folder"
