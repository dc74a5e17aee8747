#!/usr/bin/env bash
# Installs the build into a staging root, moves the installed tree elsewhere
# and builds a C99 client against the installed library through its
# pkg-config file alone: header, library with its SONAME, and the .pc file in
# their usual folders, found from where the tree now stands.
# Usage: InstallTest.sh <build dir> <prefix> <libdir> <includedir> [client compiler flags]
set -euo pipefail
build=$1 prefix=$2 libdir=$3 includedir=$4 client_flags=${5:-}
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
flags=$(pkg-config --cflags --libs kynetlib)
[ "$(pkg-config --modversion kynetlib)" = "1.5.19" ] || fail "pkg-config version"
for variable in libdir:$libdir includedir:$includedir; do
  found=$(pkg-config --variable="${variable%%:*}" kynetlib)
  [ "$(realpath -m "$found")" = "$(realpath -m "$root/${variable#*:}")" ] ||
      fail "pkg-config's ${variable%%:*} is $found, not in the moved tree"
done
cat > client.c <<'C'
#include <KynetLib.h>
#include <stdio.h>
int main(void)
{
    char version[16];
    if (CVGetLibraryVersion(version, sizeof version) != 0xFF000000u) return 1;
    puts(version);
    return 0;
}
C
# shellcheck disable=SC2086 # both are lists of flags
cc -std=c99 -Wall -Wextra -Werror $client_flags client.c $flags -o client || fail "client does not build"
out=$(LD_LIBRARY_PATH="$root/$libdir" ./client) || fail "client failed"
[ "$out" = "1.5.19" ] || fail "client printed '$out'"
echo "installed C interface works from $root"

# The Java classes beside the library; a Java client built against the jar
# loads the installed library.
[ -f "$root/$libdir/kynetlib.jar" ] || fail "kynetlib.jar not installed beside the library"
mkdir -p java
cat > java/Client.java <<'JAVA'
public final class Client {
    public static void main(String[] args) {
        System.out.println(com.corvane.network.kynetlib.CVInitJPI.CVJGetLibraryVersion());
    }
}
JAVA
javac -d java -cp "$root/$libdir/kynetlib.jar" java/Client.java || fail "Java client does not build"
out=$(java -Xcheck:jni -Djava.library.path="$root/$libdir" -cp "java:$root/$libdir/kynetlib.jar" Client) ||
    fail "Java client failed"
[ "$out" = "1.5.19" ] || fail "Java client printed '$out'"
echo "installed Java interface works from $root"
