#!/usr/bin/env bash
# A shared compiler cache: examples/embed built against the installed
# package in two build directories, with ccache as the compiler launcher and
# a private cache (CCACHE_DIR in the scratch directory, CCACHE_BASEDIR over
# both directories).  The generated source holds no path of the machine and
# rescat_embed maps the build directory away, so the second build's compiles,
# the generated source's among them, are cache hits.
#
#   ccache_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v ccache >/dev/null || {
  echo "ccache is not installed: the shared cache is not tested"
  exit 77
}
prefix=$SCRATCH/prefix
install_into "$prefix"
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
export CCACHE_DIR=$SCRATCH/ccache CCACHE_BASEDIR=$SCRATCH
unset CCACHE_DISABLE CCACHE_RECACHE CCACHE_READONLY
cp -R "$SOURCE_DIR/examples/embed" "$SCRATCH/src"
# The value of a counter of `ccache --print-stats`.
stat_of() {
  ccache --print-stats | awk -v name="$1" '$1 == name { print $2 }'
}
for n in 1 2; do
  dir=$SCRATCH/build-$n
  run "$SCRATCH/configure-$n.log" "$CMAKE" -S "$SCRATCH/src" -B "$dir" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$C_COMPILER" -DCMAKE_C_COMPILER_LAUNCHER=ccache
  ccache -z >/dev/null
  run "$SCRATCH/build-$n.log" "$CMAKE" --build "$dir"
  hits=$(($(stat_of direct_cache_hit) + $(stat_of preprocessed_cache_hit)))
  misses=$(stat_of cache_miss)
  echo "build $n: $hits hits, $misses misses"
done
((misses == 0 && hits >= 2)) || {
  ccache -s -v >"$SCRATCH/stats.log" 2>&1 || true
  fail "the second build missed the cache ($hits hits, $misses misses)" "$SCRATCH/stats.log"
}
"$SCRATCH/build-2/embed_check" "$SCRATCH/build-2/libcatalog.so" "$SCRATCH/src/data" \
  >"$SCRATCH/check.log" 2>&1 || fail "the library built from the cache does not hold the tree" "$SCRATCH/check.log"
echo "the second build's compiles, the generated source's among them, came from the cache"
