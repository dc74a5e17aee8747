#!/usr/bin/env bash
# --help and -h on every script print its usage on standard output and end
# with 0 without doing anything: every tool a script installs, builds, tests
# or resolves a folder with stands on PATH as a stand-in that notes its call
# and fails, and nothing may appear in the folder the script runs from.
# Usage: HelpTest.sh <source dir>
set -euo pipefail
src=$1
work=$PWD/help
rm -rf "$work" && mkdir -p "$work/bin" "$work/cwd"
fail() { echo "FAIL: $*" >&2; exit 1; }

calls=$work/calls.txt
for tool in cmake ctest make ninja apt-get apt dpkg dpkg-query debconf-set-selections sudo realpath nproc \
            clang clang++ cc c++ gcc g++ git pkg-config java javac; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 97\n' "$tool" "$calls" >"$work/bin/$tool"
done
chmod +x "$work/bin/"*

for script in demo.sh test.sh install-deps.sh sanitize.sh repeat-test.sh; do
  for option in --help -h; do
    : >"$calls"
    status=0
    (cd "$work/cwd" && PATH="$work/bin:$PATH" bash "$src/scripts/$script" "$option" \
        >"$work/out.txt" 2>"$work/err.txt") || status=$?
    what="$script $option"
    [ "$status" = 0 ] || fail "$what ended with $status: $(cat "$work/err.txt")"
    [ ! -s "$calls" ] || fail "$what called: $(cat "$calls")"
    [ -z "$(ls -A "$work/cwd")" ] || fail "$what left in its folder: $(ls -A "$work/cwd")"
    head -1 "$work/out.txt" | grep -q "^Usage: .*scripts/$script" || fail "$what printed no usage: $(cat "$work/out.txt")"
    grep -qE -- '-h, --help' "$work/out.txt" || fail "$what does not name its own help option"
    [ ! -s "$work/err.txt" ] || fail "$what wrote on its error output: $(cat "$work/err.txt")"
    echo "$what: usage, exit 0, nothing called"
  done
done
echo "every script's help does nothing but print its usage"
