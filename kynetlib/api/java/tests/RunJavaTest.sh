#!/usr/bin/env bash
# Starts the simulated node on a pseudo-terminal, maps it as COM7 and runs the
# Java test program under -Xcheck:jni. Fails when the program fails, when it
# does not print its summary, when the JVM printed any JNI check warning, or
# when the node does not end cleanly once told to.
# The program gets the test data folder, the node's journal and the node's
# control pipe (it may write control lines to it), then any further arguments.
# Usage: RunJavaTest.sh <java> <classpath> <library dir> <simnode> <testdata dir> [main class [argument...]]
set -uo pipefail
java=$1; classpath=$2; libdir=$3; simnode=$4; testdata=$5; main=${6:-KynetLibJavaTest}
if [ $# -ge 6 ]; then shift 6; else shift $#; fi
work=$(mktemp -d)
node_pid=
trap 'exec 3>&-; [ -n "$node_pid" ] && { kill "$node_pid" 2>/dev/null; wait "$node_pid" 2>/dev/null; }; rm -rf "$work"' EXIT

# The node runs until told to quit on its standard input: a pipe kept open
# here. The sanitizer options given for the JVM (no leak detection) are not
# the node's: it runs with the ones built into it.
mkfifo "$work/control"
exec 3<>"$work/control"
env -u ASAN_OPTIONS "$simnode" --serial --address 123456 --log "$work/node.jsonl" < "$work/control" > "$work/node.out" 2>&1 &
node_pid=$!
for _ in $(seq 100); do grep -q '^serial ' "$work/node.out" && break; sleep 0.05; done
pty=$(sed -n 's/^serial //p' "$work/node.out" | head -1)
[ -n "$pty" ] || { echo "the simulated node printed no pseudo-terminal"; cat "$work/node.out"; exit 1; }
export CORVANE_COM7=$pty

timeout 240 "$java" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" "$main" \
    "$testdata" "$work/node.jsonl" "$work/control" "$@" > "$work/java.out" 2>&1
rc=$?
cat "$work/java.out"
# The node's ending: a crash or a sanitizer's report in it fails the test.
echo quit >&3
exec 3>&-
for _ in $(seq 100); do kill -0 "$node_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$node_pid" 2>/dev/null && { echo "the simulated node did not end within 5 s"; exit 1; }
wait "$node_pid"
node_rc=$?
node_pid=
[ $node_rc -eq 0 ] || { echo "the simulated node ended with $node_rc"; cat "$work/node.out"; exit 1; }
[ $rc -eq 0 ] || { echo "java exited with $rc"; exit 1; }
grep -q '^[0-9]* passed, 0 failed$' "$work/java.out" || { echo "no clean summary"; exit 1; }
if grep -qi 'WARNING' "$work/java.out"; then echo "JNI check warnings above"; exit 1; fi
if grep -q '^Exception in thread' "$work/java.out"; then echo "an uncaught exception above"; exit 1; fi
exit 0
