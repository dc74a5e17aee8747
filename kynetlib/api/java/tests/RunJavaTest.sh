#!/usr/bin/env bash
# Starts the simulated node on a pseudo-terminal, maps it as COM7 and runs the
# Java test program under -Xcheck:jni. Fails when the program fails, when it
# does not print its summary, or when the JVM printed any JNI check warning.
# The program gets the test data folder, the node's journal and the node's
# control pipe (it may write control lines to it), then any further arguments.
# Usage: RunJavaTest.sh <java> <classpath> <library dir> <simnode> <testdata dir> [main class [argument...]]
set -uo pipefail
java=$1; classpath=$2; libdir=$3; simnode=$4; testdata=$5; main=${6:-KynetLibJavaTest}
if [ $# -ge 6 ]; then shift 6; else shift $#; fi
work=$(mktemp -d)
trap 'exec 3>&-; kill "$node_pid" 2>/dev/null; wait "$node_pid" 2>/dev/null; rm -rf "$work"' EXIT

# The node runs until its standard input ends: a pipe kept open here.
mkfifo "$work/control"
exec 3<>"$work/control"
"$simnode" --serial --address 123456 --log "$work/node.jsonl" < "$work/control" > "$work/node.out" 2>&1 &
node_pid=$!
for _ in $(seq 100); do grep -q '^serial ' "$work/node.out" && break; sleep 0.05; done
pty=$(sed -n 's/^serial //p' "$work/node.out" | head -1)
[ -n "$pty" ] || { echo "the simulated node printed no pseudo-terminal"; cat "$work/node.out"; exit 1; }
export CORVANE_COM7=$pty

timeout 240 "$java" -Xcheck:jni -Djava.library.path="$libdir" -cp "$classpath" "$main" \
    "$testdata" "$work/node.jsonl" "$work/control" "$@" > "$work/java.out" 2>&1
rc=$?
cat "$work/java.out"
[ $rc -eq 0 ] || { echo "java exited with $rc"; exit 1; }
grep -q '^[0-9]* passed, 0 failed$' "$work/java.out" || { echo "no clean summary"; exit 1; }
if grep -qi 'WARNING' "$work/java.out"; then echo "JNI check warnings above"; exit 1; fi
if grep -q '^Exception in thread' "$work/java.out"; then echo "an uncaught exception above"; exit 1; fi
exit 0
