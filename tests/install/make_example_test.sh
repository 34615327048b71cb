#!/usr/bin/env bash
# examples/make against the installed package: GNU Make includes rescat's
# depfile.  The library holds the tree after each change, and each build
# does no more than the change needs: nothing when nothing changed; rescat
# -c (the source keeps its text) and -s for an edit within a file's size or
# a growth within its rounding; -c, a compile, a link and -s for a file
# added, removed or grown past its rounding.
#
#   make_example_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools "the Make example" make pkg-config

prefix=$SCRATCH/prefix
install_into "$prefix"
build_checker "$prefix"
logs=$SCRATCH/logs
make_loggers "$logs" "$prefix/bin/rescat"
cp -R "$SOURCE_DIR/examples" "$SCRATCH/examples"
data=$SCRATCH/examples/data
build() {
  PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -C "$SCRATCH/examples/make" \
    RESCAT="$logs/bin/rescat" CC="$logs/bin/cc"
}
check() {
  check_library "$SCRATCH/examples/make/build/libcatalog.so" catalog "$data" "$SCRATCH/check.log" "${1:-}"
}

# The first build: -c, the library's compile and link, -s, and the checker's
# compile with its link in one run of the compiler.
expect_work "$logs" "-c 1 -s 1 -d 0 compile 1 link 2" first build
check
data_loops "$logs" "$data" check "-c 1 -s 1 -d 0 compile 0 link 0" "-c 1 -s 1 -d 0 compile 0 link 0" build

# A failed -c (a time zone file gone) fails the build and leaves no source
# that a later build would take as made.
mv "$data/zencore/zoneinfo/tzlarge.dat" "$SCRATCH/tzlarge.dat"
printf 'new\n' >"$data/mesg/new.msb"
build >"$logs/tz.log" 2>&1 && fail "a build without the large time zone file succeeded" "$logs/tz.log"
grep -qF "Error: Cannot get path and size of the 2 timezone file" "$logs/tz.log" ||
  fail "no message for the missing time zone file" "$logs/tz.log"
mv "$SCRATCH/tzlarge.dat" "$data/zencore/zoneinfo/tzlarge.dat"
ran "$logs" >/dev/null
expect_work "$logs" "$ALL" "time zone file back" build
check new.msb

# Built afresh with every warning on, the compiler says nothing.
rm -rf "$SCRATCH/examples/make/build"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -C "$SCRATCH/examples/make" RESCAT="$prefix/bin/rescat" \
  CFLAGS="-O2 -Wall -Wextra -Wpedantic" >"$logs/warnings.log" 2>&1 ||
  fail "the build with every warning on failed" "$logs/warnings.log"
if grep -q "warning:" "$logs/warnings.log"; then
  fail "the build with every warning on warns" "$logs/warnings.log"
fi
echo "the Make example: built, rebuilt with the least work and checked, with no warning"
