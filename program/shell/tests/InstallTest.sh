#!/usr/bin/env bash
# Installs the build into a staging root (DESTDIR, so the configured prefix
# and folders are kept) and checks the installed files. Then installs the
# Runtime component alone (no development link, header or pkg-config file),
# moves that tree elsewhere and runs the installed program there: its
# libraries, init file, pictures and help tips must all be found from the
# moved layout alone, and CorvaneSystem must reach KynetLib by its SONAME.
# Usage: InstallTest.sh <build dir> <prefix> <bindir> <libdir> <datadir> <version probe>
set -euo pipefail
build=$1 prefix=$2 bindir=$3 libdir=$4 datadir=$5 probe=$6
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$PWD/stage
rm -rf "$stage" && mkdir -p "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
root=$stage$prefix
for f in "$bindir/Tindrel" "$libdir/libCorvaneSystem.so" "$libdir/libKynetLib_Tdl.so" \
         "$datadir/Tindrel.xml" "$datadir/Images/demo_on_grey.jpg" "$datadir/HelpTips/defaultHelpTip.rtf"; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
readelf -d "$root/$bindir/Tindrel" | grep -q 'R.*PATH.*\$ORIGIN' || fail "no \$ORIGIN run path"
if readelf -d "$root/$bindir/Tindrel" | grep 'R.*PATH' | grep -q "$build"; then fail "run path into the build tree"; fi

# The Runtime component: what the program and other clients need to run.
runtime=$PWD/runtime
rm -rf "$runtime" && mkdir -p "$runtime"
DESTDIR="$runtime" cmake --install "$build" --component Runtime >/dev/null
for f in "$bindir/Tindrel" "$libdir/libCorvaneSystem.so" "$libdir/libKynetLib_Tdl.so.1" "$datadir/Tindrel.xml"; do
  [ -f "$runtime$prefix/$f" ] || fail "not in the Runtime component: $f"
done
for f in "$libdir/libKynetLib_Tdl.so" "$libdir/pkgconfig/kynetlib.pc"; do
  [ ! -e "$runtime$prefix/$f" ] && [ ! -L "$runtime$prefix/$f" ] || fail "development file in the Runtime component: $f"
done
# Moved as a whole to a folder of another depth.
moved=$PWD/moved/elsewhere/tindrel
rm -rf "$PWD/moved" && mkdir -p "$(dirname "$moved")"
mv "$runtime$prefix" "$moved"
root=$moved

# CorvaneSystem in the moved tree binds the protocol library beside it.
version=$(env -u LD_LIBRARY_PATH "$probe" "$root/$libdir/libCorvaneSystem.so") || fail "version probe failed"
case $version in
  Unknown-*|"") fail "CorvaneSystem did not reach KynetLib: Version is '$version'" ;;
esac

run() {  # run <name> <args...>: the installed program with script <name>.txt
  local name=$1; shift
  rm -f "$name.transcript"
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen TINDREL_UI_SCRIPT="$name.txt" \
      TINDREL_UI_TRANSCRIPT="$name.transcript" "$root/$bindir/Tindrel" "$@"
}

# The advanced view reads the demo board: library and init file found.
cat > view.txt <<SCRIPT
@product AdvancedForm Wirelyn
@press AdvancedForm Read Configuration
@dump AdvancedForm $PWD/view.json
@menu AdvancedForm/File/Quit
No
SCRIPT
run view -demo || fail "advanced view run ended with $? ($(cat view.transcript))"
grep -q '"Color_Peak"' view.json || fail "no Wirelyn registers shown: $(cat view.json)"
[ "$(grep -c '^msgbox' view.transcript)" = 1 ] || fail "unexpected message: $(cat view.transcript)"

# The wizard shows its picture and help tip from the installed data folder.
cat > wizard.txt <<SCRIPT
Gristan videoCage (0x32C3)
@node WIRELYN_Wizard Source2
@element WIRELYN_Wizard Color_Gain
@dump WIRELYN_Wizard $PWD/wizard.json
@item WIRELYN_Wizard Quit
SCRIPT
run wizard -demo -wWirelyn || fail "wizard run ended with $? ($(cat wizard.transcript))"
python3 - "$PWD/wizard.json" <<'PY' || fail "wizard resources not found: $(cat wizard.json)"
import json, sys
state = json.load(open(sys.argv[1]))
assert state["connectedPicture"] == "demo_on_grey.jpg", state["connectedPicture"]
assert state["helpTipText"].startswith("Colour gain"), state["helpTipText"]
PY
echo "installed program ran from $root (Runtime component, moved)"
