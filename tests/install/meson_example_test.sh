#!/usr/bin/env bash
# examples/meson against the installed package: each phase one run of
# rescat, the stored library a target of its own.  The library holds the tree after each change, and each
# build does no more than the change needs: nothing when nothing changed;
# rescat -c (the source keeps its text, so Ninja compiles nothing) and -s for
# an edit within a file's size or a growth within its rounding; -c, a
# compile, a link and -s for a file added, removed or grown past it.  A
# directory of the list gone fails the build, naming the entry, and made
# again builds.  With -Dheadroom, a file grown past its rounding, shrunk or
# renamed is -c (the source kept) and -s as well.  Every library is checked
# with rescat-inspect check.
#
#   meson_example_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools "the Meson example" meson ninja pkg-config

prefix=$SCRATCH/prefix
install_into "$prefix"
build_checker "$prefix"
logs=$SCRATCH/logs
make_loggers "$logs" "$prefix/bin/rescat"
cp -R "$SOURCE_DIR/examples" "$SCRATCH/examples"
data=$SCRATCH/examples/data
# The example finds rescat through rescat.pc; a copy of it names the logger.
mkdir -p "$SCRATCH/pc"
sed "s|^rescat=.*|rescat=$logs/bin/rescat|" "$prefix/lib/pkgconfig/rescat.pc" >"$SCRATCH/pc/rescat.pc"
sed -i "s|^prefix=.*|prefix=$prefix|" "$SCRATCH/pc/rescat.pc"
run "$logs/setup.log" env PKG_CONFIG_PATH="$SCRATCH/pc" CC="$logs/bin/cc" \
  meson setup "$SCRATCH/build" "$SCRATCH/examples/meson"
ran "$logs" >/dev/null
build() {
  ninja -C "$SCRATCH/build"
}

check() {
  LD_LIBRARY_PATH=$prefix/lib check_library "$SCRATCH/build/libcatalog.so" catalog "$data" \
    "$SCRATCH/check.log" "${1:-}"
  (cd "$data" && RESCAT_STRICT=1 ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check \
    "$SCRATCH/build/libcatalog.so" "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") \
    >"$SCRATCH/inspect.log" 2>&1 ||
    fail "rescat-inspect check finds that the library does not hold the tree" "$SCRATCH/inspect.log"
}
expect_work "$logs" "-c 1 -s 1 -d 0 compile 3 link 3" first build
check
stored="-c 1 -s 1 -d 0 compile 0 link 0"
data_loops "$logs" "$data" check "$stored" "$stored" "$ALL" build
# The store keeps its state beside the library.
test -f "$SCRATCH/build/libcatalog.state" || fail "the stores keep no state"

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

# One target at a time, after a same-size edit: the stored library, the
# program (which does not link again) and the same through meson compile.
single() {
  ninja -C "$SCRATCH/build" "$@"
}
meson_single() {
  meson compile -C "$SCRATCH/build" "$@"
}
for target in "single libcatalog.so" "single product" "meson_single product"; do
  printf 'Y' | dd of="$data/mesg/vtx.msb" bs=1 seek=1 conv=notrunc status=none
  expect_work "$logs" "$stored" "target-${target// /-}" $target
  check vtx.msb
  expect_work "$logs" "$NOTHING" "noop-after-${target// /-}" build
done

# A store killed at a fixed point: the next build stores again.
kill_rows "$logs" check "$data/mesg/vtx.msb" build

# With a headroom, in a build of its own: a file grown past its rounding,
# shrunk or renamed keeps the source and is one store; one more file
# rebuilds.
run "$logs/setup-headroom.log" env PKG_CONFIG_PATH="$SCRATCH/pc" CC="$logs/bin/cc" \
  meson setup -Dheadroom=50% "$SCRATCH/build-headroom" "$SCRATCH/examples/meson"
ran "$logs" >/dev/null
headroom() {
  ninja -C "$SCRATCH/build-headroom"
}
expect_work "$logs" "-c 1 -s 1 -d 0 compile 3 link 3" "headroom: first" headroom
grep -q 'headroom (RESCAT_HEADROOM=50%)' "$SCRATCH/build-headroom/catalog.c" ||
  fail "the source does not say its headroom"
check_headroom() {
  LD_LIBRARY_PATH=$prefix/lib check_library "$SCRATCH/build-headroom/libcatalog.so" catalog "$data" \
    "$SCRATCH/check.log" "${1:-}"
  (cd "$data" && RESCAT_STRICT=1 ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check \
    "$SCRATCH/build-headroom/libcatalog.so" "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") \
    >"$SCRATCH/inspect.log" 2>&1 ||
    fail "rescat-inspect check finds that the headroom library does not hold the tree" \
      "$SCRATCH/inspect.log"
}
headroom_loops "$logs" "$data/mesg/vtx.msb" "$data/nls/lang_de.nlb" check_headroom "$stored" headroom
printf 'one more\n' >"$data/nls/more.nlb"
expect_work "$logs" "$ALL" "headroom: add" headroom

# Built afresh at the highest warning level (-Wall -Wextra -Wpedantic), the
# compiler says nothing.
run "$logs/setup-warnings.log" env PKG_CONFIG_PATH="$SCRATCH/pc" \
  meson setup --warnlevel=3 "$SCRATCH/build-warnings" "$SCRATCH/examples/meson"
run "$logs/warnings.log" ninja -C "$SCRATCH/build-warnings"
if grep -q "warning:" "$logs/warnings.log"; then
  fail "the build at warning level 3 warns" "$logs/warnings.log"
fi
echo "the Meson example: built, rebuilt with the least work and checked, with no warning"
