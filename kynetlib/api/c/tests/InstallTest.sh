#!/usr/bin/env bash
# Installs the build into a staging root, moves the installed tree elsewhere
# and builds the C client of the top README against the installed library
# through its pkg-config file alone, exactly as the README shows it (client
# and commands taken from the README), with each of the two include lines:
# header, library with its SONAME, and the .pc file in their usual folders,
# found from where the tree now stands; the client finds the library by the
# run path the README's command gives it. A Java client then runs on the
# whole install and on a runtime-only one (`--component Runtime`).
# Usage: InstallTest.sh <build dir> <prefix> <libdir> <includedir> <README.md> [client compiler flags]
set -euo pipefail
build=$1 prefix=$2 libdir=$3 includedir=$4 readme=$5 client_flags=${6:-}
stage=$PWD/stage
rm -rf "$stage" && mkdir -p "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
root=$stage$prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$root/$includedir/kynetlib/KynetLib.h" ] || fail "header not installed"
[ -f "$root/$libdir/pkgconfig/kynetlib.pc" ] || fail "pkg-config file not installed"
[ -L "$root/$libdir/libKynetLib_Tdl.so" ] || fail "no development link libKynetLib_Tdl.so"
soname=$(readelf -d "$root/$libdir/libKynetLib_Tdl.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libKynetLib_Tdl.so.1" ] || fail "SONAME is '$soname'"
[ -e "$root/$libdir/$soname" ] || fail "$soname not installed"

# The tree moves as a whole, to a folder of another depth; the .pc file
# finds the prefix from its own place.
moved=$PWD/moved/elsewhere/kynetlib
rm -rf "$PWD/moved" && mkdir -p "$(dirname "$moved")"
mv "$root" "$moved"
root=$moved
export PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
[ "$(pkg-config --modversion kynetlib)" = "1.5.19" ] || fail "pkg-config version"
for variable in libdir:$libdir includedir:$includedir; do
  found=$(pkg-config --variable="${variable%%:*}" kynetlib)
  [ "$(realpath -m "$found")" = "$(realpath -m "$root/${variable#*:}")" ] ||
      fail "pkg-config's ${variable%%:*} is $found, not in the moved tree"
done
# The README's client and its commands (the first ```c and ```sh blocks of
# its section "A C client"); its prefix is where the tree now stands.
block() { awk -v kind="$1" '/^### A C client$/ { section = 1; next }
                             section && /^### / { exit }
                             section && $0 == "```" kind { inside = 1; next }
                             inside && $0 == "```" { exit }
                             inside { print }' "$readme"; }
client=$(block c) commands=$(block sh)
readme_include='#include <kynetlib/KynetLib.h>'
if [ "$(grep -c '^#include .*KynetLib' <<<"$client")" != 1 ] || ! grep -qxF "$readme_include" <<<"$client"; then
  fail "the README's client does not include the header as $readme_include"
fi
grep -q 'pkg-config --cflags --libs kynetlib' <<<"$commands" || fail "the README's commands use no pkg-config"
grep -q '/opt/tindrel/lib/' <<<"$commands" || fail "the README's commands name no /opt/tindrel/lib/"
commands=${commands//\/opt\/tindrel\/lib\//$root\/$libdir\/}
for include in "$readme_include" '#include <KynetLib.h>'; do
  rm -rf client && mkdir client
  while IFS= read -r line; do
    [ "$line" = "$readme_include" ] && line=$include
    printf '%s\n' "$line"
  done <<<"$client" > client/client.c
  # As the README's commands stand, with every warning an error (and the
  # sanitizer run time a sanitizer build's library needs); no library path
  # but the run path the commands give.
  # shellcheck disable=SC2016 # expanded by the inner shell
  out=$(cd client && env -u LD_LIBRARY_PATH -u PKG_CONFIG_PATH client_flags="$client_flags" bash -euo pipefail -c \
        'cc() { command cc -Wall -Wextra -Werror $client_flags "$@"; }; '"$commands") ||
      fail "the README's client with '$include' does not build or run"
  [ "$out" = "KynetLib 1.5.19" ] || fail "the README's client with '$include' printed '$out'"
  loaded=$(ldd client/client | awk '$1 == "libKynetLib_Tdl.so.1" { print $3 }')
  [ "$(realpath -m "$loaded")" = "$(realpath -m "$root/$libdir/libKynetLib_Tdl.so.1")" ] ||
      fail "the README's client loads '$loaded', not the library of the moved tree"
  echo "the README's client with '$include' built and printed '$out', loading $loaded"
done
echo "installed C interface works from $root"

# The Java classes beside the library; a Java client built against the jar
# loads the installed library, from the whole install and from a runtime-only
# one (no development link, header or pkg-config file: the Java classes load
# the library by its SONAME).
[ -f "$root/$libdir/kynetlib.jar" ] || fail "kynetlib.jar not installed beside the library"
runtime=$PWD/runtime
rm -rf "$runtime" && mkdir -p "$runtime"
DESTDIR="$runtime" cmake --install "$build" --component Runtime >/dev/null
runtime_root=$runtime$prefix
for file in "$libdir/libKynetLib_Tdl.so" "$includedir/kynetlib/KynetLib.h" "$libdir/pkgconfig/kynetlib.pc"; do
  [ ! -e "$runtime_root/$file" ] || fail "the runtime-only install holds the development file $file"
done
[ -e "$runtime_root/$libdir/$soname" ] || fail "the runtime-only install has no $soname"
mkdir -p java
cat > java/Client.java <<'JAVA'
public final class Client {
    public static void main(String[] args) {
        System.out.println(com.corvane.network.kynetlib.CVInitJPI.CVJGetLibraryVersion());
    }
}
JAVA
javac -d java -cp "$root/$libdir/kynetlib.jar" java/Client.java || fail "Java client does not build"
for install in "$root" "$runtime_root"; do
  out=$(env -u LD_LIBRARY_PATH java -Xcheck:jni -Djava.library.path="$install/$libdir" \
        -cp "java:$install/$libdir/kynetlib.jar" Client) || fail "Java client failed on the install at $install"
  [ "$out" = "1.5.19" ] || fail "Java client printed '$out' on the install at $install"
  echo "installed Java interface works from $install: the library's version is $out"
done
