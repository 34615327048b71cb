#!/usr/bin/env bash
# rescat_embed with HEADROOM, from the installed package: examples/embed
# built with HEADROOM 50% and every run of rescat, the compiler and the linker
# counted.  A file grown past its rounding, shrunk by half or renamed to a
# longer name runs -c (which keeps the source) and -s, and nothing compiles
# or links; the library holds the tree and rescat-inspect check agrees (the
# example's VERIFY checks every store as well).  A file grown past the
# headroom, or one more file, runs -c, a compile, a link and -s.
#
#   headroom_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prefix=$SCRATCH/prefix
install_into "$prefix"
build_checker "$prefix"
logged=$SCRATCH/logged-prefix logs=$SCRATCH/logs
cp -R "$prefix" "$logged"
mv "$logged/bin/rescat" "$logged/bin/rescat.real"
make_loggers "$logs" "$logged/bin/rescat.real"
cp "$logs/bin/rescat" "$logged/bin/rescat"

example=$SCRATCH/example data=$SCRATCH/example/src/data
mkdir -p "$example"
cp -R "$SOURCE_DIR/examples/embed" "$example/src"
sed -i 's/^  VERIFY$/  HEADROOM 50%\n  VERIFY/' "$example/src/CMakeLists.txt"
grep -q 'HEADROOM 50%' "$example/src/CMakeLists.txt" || fail "no HEADROOM in the example's copy"
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
run "$example/configure.log" "$CMAKE" -S "$example/src" -B "$example/build" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$logged" -DCMAKE_C_COMPILER="$C_COMPILER" \
  -DCMAKE_C_COMPILER_LAUNCHER="$logs/bin/log-compile" -DCMAKE_C_LINKER_LAUNCHER="$logs/bin/log-link"
ran "$logs" >/dev/null
build() {
  "$CMAKE" --build "$example/build"
}
check() {
  check_library "$example/build/libcatalog.so" catalog "$data" "$logs/check.log" "${1:-}"
  (cd "$data" && ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check "$example/build/libcatalog.so" \
    "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") >"$logs/inspect.log" 2>&1 ||
    fail "rescat-inspect check finds that the library does not hold the tree" "$logs/inspect.log"
}
expect_work "$logs" "-c 1 -s 2 -d 0 compile 3 link 3" first build
check
grep -q 'headroom (RESCAT_HEADROOM=50%)' "$example/build/rescat/catalog/catalog.c" ||
  fail "the source does not say its headroom" "$example/build/rescat/catalog/catalog.c"
source_time=$(mtime "$example/build/rescat/catalog/catalog.c")

kept="-c 1 -s 1 -d 0 compile 0 link 0"
app=$data/mesg/app.msb
headroom_loops "$logs" "$app" "$data/nls/lang_fr.nlb" check "$kept" build
grep -q '^headroom = ' "$example/build/rescat/catalog/store.txt" ||
  fail "the store does not say the room left" "$example/build/rescat/catalog/store.txt"
same_source=$(mtime "$example/build/rescat/catalog/catalog.c")
[[ $same_source == "$source_time" ]] || fail "the source changed within the headroom"

# Past the headroom, and another count: the whole build.
pad_to "$app" 4000
expect_work "$logs" "-c 1 -s 2 -d 0 compile 1 link 1" outgrow build
check app.msb
printf 'one more\n' >"$data/nls/more.nlb"
expect_work "$logs" "-c 1 -s 2 -d 0 compile 1 link 1" add build
check more.nlb
echo "HEADROOM: grow, shrink and rename stored by -s alone; outgrow and add rebuilt"
