#!/usr/bin/env bash
# examples/make against the installed package, run as its comment gives it
# (PKG_CONFIG_PATH on Make's command line): GNU Make includes rescat's
# depfile.  The library holds the tree after each change (rescat-inspect
# check), and each build does no more than the change needs: nothing when
# nothing changed; rescat -c (the source keeps its text) and -s into the
# library in place, no link, for an edit within a file's size or a growth
# within its rounding; -c, a compile, a link and -s for a file added, removed
# or grown past its rounding.  With HEADROOM, a file grown past its rounding,
# shrunk or renamed is -c (the source kept) and -s as well.  A directory of the list gone fails the build, naming the entry,
# and made again builds; the checker runs through its run path; a missing
# rescat.pc is said.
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
unset PKG_CONFIG_PATH
out=$SCRATCH/examples/make/build

# Without rescat.pc in reach, Make says so before it runs anything.
make -C "$SCRATCH/examples/make" >"$logs/no-pc.log" 2>&1 && fail "built without rescat.pc" "$logs/no-pc.log"
grep -qF "pkg-config did not find rescat" "$logs/no-pc.log" ||
  fail "no word that pkg-config did not find rescat" "$logs/no-pc.log"
[[ ! -e $out ]] || fail "a build without rescat.pc made $out"

build() {
  make -C "$SCRATCH/examples/make" PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
    RESCAT="$logs/bin/rescat" CC="$logs/bin/cc" "$@"
}
check() {
  check_library "$out/libcatalog.so" catalog "$data" "$SCRATCH/check.log" "${1:-}"
  (cd "$data" && RESCAT_STRICT=1 ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check \
    "$out/libcatalog.so" "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") >"$SCRATCH/inspect.log" 2>&1 ||
    fail "rescat-inspect check finds that the library does not hold the tree" "$SCRATCH/inspect.log"
}

# The first build: -c, the library's compile and link, -s, and the
# program's and the checker's compile with its link in one run of the
# compiler each.
expect_work "$logs" "-c 1 -s 1 -d 0 compile 1 link 3" first build
check
# The Makefile's own checker finds libvtx without LD_LIBRARY_PATH.
env -u LD_LIBRARY_PATH "$out/check_library" "$out/libcatalog.so" catalog "$data" >"$SCRATCH/own.log" 2>&1 ||
  fail "the Makefile's checker does not run on its own" "$SCRATCH/own.log"
stored="-c 1 -s 1 -d 0 compile 0 link 0"
data_loops "$logs" "$data" check "$stored" "$stored" "-c 1 -s 1 -d 0 compile 1 link 1" build
# The store into the library as it is keeps its state.
test -f "$out/catalog.state" || fail "the data edits' stores keep no state"

# The library's own target, and the program's, after a same-size edit: the
# current data; the program does not link again.
for target in build/libcatalog.so build/product; do
  printf 'Y' | dd of="$data/mesg/vtx.msb" bs=1 seek=1 conv=notrunc status=none
  expect_work "$logs" "$stored" "target-$(basename "$target")" build "$target"
  check vtx.msb
  expect_work "$logs" "$NOTHING" "noop-after-$(basename "$target")" build
done
"$out/product" >"$SCRATCH/product.log" 2>&1 || fail "the program that links the library fails" \
  "$SCRATCH/product.log"

# A store killed at a fixed point: the next build links and stores.
kill_rows "$logs" check "$data/mesg/vtx.msb" build

# A directory of the list gone fails the build, naming the entry; made
# again, the next build holds it.
mv "$data/nls" "$SCRATCH/nls.away"
expect_failure "$logs" "-c 1 -s 0 -d 0 compile 0 link 0" \
  "Error: The directory list's entry nls/*.nlb names the directory nls, which does not exist" \
  "nls gone" build
# Back as it was: the library that the failed builds left holds the tree.
mv "$SCRATCH/nls.away" "$data/nls"
expect_work "$logs" "$NOTHING" "nls back" build
check lang_de.nlb
expect_work "$logs" "$NOTHING" "no-op after nls came back" build

# A typo in an entry of the list fails the build, naming the entry; mended,
# the build after it runs -c again (the call changed) and holds the tree.
expect_failure "$logs" "-c 1 -s 0 -d 0 compile 0 link 0" \
  "Error: The directory list's entry nls/*.nbl catalogs no file" typo \
  build LIST="mesg/ nls/*.nbl zencore/zoneinfo"
expect_work "$logs" "$stored" "typo mended" build
check lang_de.nlb
expect_work "$logs" "$NOTHING" "no-op after the typo" build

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

# With HEADROOM, from a fresh build: a file grown past its rounding, shrunk
# or renamed keeps the source and is one store; one more file rebuilds.
rm -rf "$out"
headroom() {
  build HEADROOM=50% "$@"
}
expect_work "$logs" "-c 1 -s 1 -d 0 compile 1 link 3" "HEADROOM: first" headroom
check
grep -q 'headroom (RESCAT_HEADROOM=50%)' "$out/catalog.c" || fail "the source does not say its headroom"
headroom_loops "$logs" "$data/mesg/vtx.msb" "$data/nls/lang_de.nlb" check "$stored" headroom
printf 'one more\n' >"$data/nls/more.nlb"
expect_work "$logs" "-c 1 -s 1 -d 0 compile 1 link 1" "HEADROOM: add" headroom
check more.nlb
# Another HEADROOM on the command line is another reservation.
expect_work "$logs" "-c 1 -s 1 -d 0 compile 1 link 1" "HEADROOM changed" build HEADROOM=60%
grep -q 'headroom (RESCAT_HEADROOM=60%)' "$out/catalog.c" || fail "a changed HEADROOM was not taken"
expect_work "$logs" "$NOTHING" "no-op after HEADROOM changed" build HEADROOM=60%

# Built afresh with every warning on, the compiler says nothing.
rm -rf "$SCRATCH/examples/make/build"
PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -C "$SCRATCH/examples/make" RESCAT="$prefix/bin/rescat" \
  CFLAGS="-O2 -Wall -Wextra -Wpedantic" >"$logs/warnings.log" 2>&1 ||
  fail "the build with every warning on failed" "$logs/warnings.log"
if grep -q "warning:" "$logs/warnings.log"; then
  fail "the build with every warning on warns" "$logs/warnings.log"
fi
echo "the Make example: built, rebuilt with the least work and checked, with no warning"
