#!/usr/bin/env bash
# The data-file dialogs of the installed program: the first Save As of the
# advanced view and of a wizard offers the operator's home folder (not the
# program's own, read-only folder); after a save into another folder the next
# run's Save As and Open offer that folder, and home again once that folder
# is gone. The folder each dialog offered is read from the transcript
# (open/save lines: title, offered folder, answer).
# Usage: DataFileFolderInstallTest.sh <build dir> <prefix> <bindir>
set -euo pipefail
build=$1 prefix=$2 bindir=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

runtime=$PWD/runtime
rm -rf "$runtime" "$PWD/saved" "$PWD/config" && mkdir -p "$runtime" "$PWD/saved/view" "$PWD/saved/wizard"
DESTDIR="$runtime" cmake --install "$build" --component Runtime >/dev/null
program=$runtime$prefix/$bindir/Tindrel
[ -x "$program" ] || fail "not installed: $program"

run() {  # run <name> <args...>: the installed program with script <name>.txt
  local name=$1; shift
  rm -f "$name.transcript"
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$PWD/config" TINDREL_UI_SCRIPT="$name.txt" \
      TINDREL_UI_TRANSCRIPT="$name.transcript" "$program" "$@" || fail "$name ended with $? ($(cat "$name.transcript"))"
}
offered() {  # offered <name> <open|save>: the folder the first such dialog of the run offered
  awk -F'\t' -v kind="$2" '$1 == kind { print $3; exit }' "$1.transcript"
}
expect() {  # expect <name> <open|save> <folder>
  local got; got=$(offered "$1" "$2")
  [ "$got" = "$3" ] || fail "$1: the $2 dialog offered '$got', not '$3' ($(cat "$1.transcript"))"
}

# The advanced view: the first Save As offers home; the save goes elsewhere.
cat > view1.txt <<SCRIPT
@product AdvancedForm Wirelyn
@menu AdvancedForm/File/Save As
$PWD/saved/view/settings.xml
@menu AdvancedForm/File/Quit
SCRIPT
run view1 -demo
expect view1 save "$HOME"
[ -f saved/view/settings.xml ] || fail "view1: nothing saved ($(cat view1.transcript))"

# The next run's Save As and Open offer the folder of that save.
cat > view2.txt <<SCRIPT
@product AdvancedForm Wirelyn
@menu AdvancedForm/File/Save As

@menu AdvancedForm/File/Open

@menu AdvancedForm/File/Quit
SCRIPT
run view2 -demo
expect view2 save "$PWD/saved/view"
expect view2 open "$PWD/saved/view"

# The same in a wizard, from a fresh start.
rm -rf "$PWD/config"
cat > wizard1.txt <<SCRIPT
Gristan videoCage (0x32C3)
@item WIRELYN_Wizard SaveAs
$PWD/saved/wizard/board.xml
No
@item WIRELYN_Wizard Quit
SCRIPT
run wizard1 -demo -wWirelyn
expect wizard1 save "$HOME"
[ -f saved/wizard/board.xml ] || fail "wizard1: nothing saved ($(cat wizard1.transcript))"

cat > wizard2.txt <<SCRIPT
Gristan videoCage (0x32C3)
@item WIRELYN_Wizard SaveAs

@item WIRELYN_Wizard Open

@item WIRELYN_Wizard Quit
SCRIPT
run wizard2 -demo -wWirelyn
expect wizard2 save "$PWD/saved/wizard"
expect wizard2 open "$PWD/saved/wizard"

# A remembered folder that is gone: home again.
rm -rf "$PWD/saved/wizard"
cp wizard2.txt wizard3.txt
run wizard3 -demo -wWirelyn
expect wizard3 save "$HOME"
echo "the dialogs offered $HOME first, then the folder of the last save"
