#!/usr/bin/env bash
# A cross build: examples/embed cross-built into a Windows DLL with
# cmake/mingw-w64.cmake, against the stand-in built by mingw-w64 and
# installed into a prefix of its own (the package rescat), with the build
# machine's rescat from the native install (the package rescat-tool, found
# outside the target's root).  Its checker then reads every file back from
# the DLL under wine.
#
#   cross_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v x86_64-w64-mingw32-gcc >/dev/null || command -v x86_64-w64-mingw32-gcc-posix >/dev/null || {
  echo "the mingw-w64 cross compiler is not installed: the cross build is not tested"
  exit 77
}
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=$([[ -x /usr/lib/wine/wine64 ]] && echo /usr/lib/wine/wine64 || command -v wine || true)
[[ -n $wine ]] || {
  echo "wine is not installed: the cross build is not tested"
  exit 77
}
export WINEDEBUG=-all
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
toolchain=$SOURCE_DIR/cmake/mingw-w64.cmake

native=$SCRATCH/native
install_into "$native"

# The target's stand-in: the source cross-built, installed into its own prefix.
target=$SCRATCH/target
run "$SCRATCH/target-configure.log" "$CMAKE" -S "$SOURCE_DIR" -B "$SCRATCH/target-build" -G "$generator" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
run "$SCRATCH/target-build.log" "$CMAKE" --build "$SCRATCH/target-build" -j 4
run "$SCRATCH/target-install.log" "$CMAKE" --install "$SCRATCH/target-build" --prefix "$target"
[[ -f $target/bin/libvtx.dll && -f $target/include/vtx.h ]] ||
  fail "the target's prefix has no libvtx.dll or vtx.h" "$SCRATCH/target-install.log"

# The consumer: the target's package by its directory, the build machine's
# tool by its prefix.
consumer=$SCRATCH/consumer
cp -R "$SOURCE_DIR/examples/embed" "$consumer"
run "$SCRATCH/consumer-configure.log" "$CMAKE" -S "$consumer" -B "$consumer/build" -G "$generator" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Drescat_DIR="$target/lib/cmake/rescat" \
  -DCMAKE_PREFIX_PATH="$native"
run "$SCRATCH/consumer-build.log" "$CMAKE" --build "$consumer/build" -v
grep -qF "$native/bin/rescat" "$SCRATCH/consumer-build.log" ||
  fail "the cross build did not run the build machine's rescat" "$SCRATCH/consumer-build.log"
dll=$consumer/build/libcatalog.dll
[[ -f $dll ]] || fail "the cross build made no libcatalog.dll" "$SCRATCH/consumer-build.log"
file "$dll" 2>/dev/null | grep -q "PE32+" || [[ $(head -c 2 "$dll") == MZ ]] ||
  fail "libcatalog.dll is not a Windows DLL"

# The checker under wine, with the stand-in's DLL beside it.
cp "$target/bin/libvtx.dll" "$consumer/build/"
"$wine" wineboot --init >/dev/null 2>&1 || true
(cd "$consumer/build" && "$wine" embed_check.exe libcatalog.dll ../data) >"$SCRATCH/check.log" 2>&1 ||
  fail "embed_check.exe does not read every file back from the DLL" "$SCRATCH/check.log"
grep -q "all agree" "$SCRATCH/check.log" || fail "embed_check.exe reported something else" "$SCRATCH/check.log"
cat "$SCRATCH/check.log"
echo "the cross-built DLL holds every file, as wine reads it back"
