#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on the
# demo device. With a display, Tindrel starts in demo mode for the operator.
# Without one (or with --headless), a scripted session chooses the Wirelyn
# board, reads its registers, changes one, saves them as a data file, reads
# that file back in a second run, and prints what the view showed.
# Usage: [JOBS=n] scripts/demo.sh [--headless] [build folder]   (default: build)
set -euo pipefail
usage() {
  cat <<'USAGE'
Usage: [JOBS=n] scripts/demo.sh [--headless] [build folder]   (default: build)
Installs what is missing, builds Tindrel and the two libraries it loads, and
runs the main job on the demo device: Tindrel -demo for the operator when a
display is available, else (or with --headless) a scripted session that
reads the Wirelyn board's registers, changes Color_Peak, saves a data file,
opens it again and prints the registers shown (output in <build>/demo/).
  --headless   the scripted session even with a display
  -h, --help   this text; nothing is installed, built or run
JOBS: how many compilers run at once (default: every core).
USAGE
}
headless=0
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  --headless) headless=1; shift ;;
esac
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "scripts/demo.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "scripts/demo.sh: one build folder at most" >&2; usage >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")   # absolute: the session runs in its own folder

bash "$here/scripts/install-deps.sh"
# JOBS: how many compilers run at once (default: every core).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target Tindrel

if [ $headless -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/Tindrel" -demo
fi

out="$build/demo"
rm -rf "$out" && mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
export CORVANE_DRIVE_C="$out/c"
export XDG_CONFIG_HOME="$out/config"
export XDG_STATE_HOME="$out/state"
# The session's own runtime folder, as a desktop session would give it.
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cd "$out"   # the error log goes to the current folder
export TINDREL_UI_TRANSCRIPT="$out/transcript.txt"

run() {  # run <script file>: one scripted session of Tindrel -demo
  TINDREL_UI_SCRIPT="$1" "$build/bin/Tindrel" -demo
}

# The register the first run changes, and its new value (hexadecimal).
changed=Color_Peak
value=5A
cat > "$out/session1.txt" <<SCRIPT
@product AdvancedForm Wirelyn
@press AdvancedForm Read Configuration
@hex AdvancedForm $changed $value
@menu AdvancedForm/File/Save As
$out/wirelyn.xml
@shot AdvancedForm $out/advanced_view.png
@menu AdvancedForm/File/Quit
SCRIPT
cat > "$out/session2.txt" <<SCRIPT
@product AdvancedForm Wirelyn
@menu AdvancedForm/File/Open
$out/wirelyn.xml
@dump AdvancedForm $out/after_open.json
@menu AdvancedForm/File/Quit
SCRIPT

run "$out/session1.txt"
run "$out/session2.txt"

echo "The first run read the demo board, changed $changed to $value and saved: $out/wirelyn.xml"
echo "Registers shown after opening it in a second run (* the changed register):"
python3 - "$out/after_open.json" "$changed" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
changed = sys.argv[2]
print("  caption:", state.get("caption"))
for row in state.get("rows", []):
    mark = "*" if row.get("name") == changed else " "
    print("%s %-4s %-16s %s" % (mark, row.get("address"), row.get("name"), row.get("value")))
PY
echo "Screenshot: $out/advanced_view.png; transcript: $out/transcript.txt"
