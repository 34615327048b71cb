#!/usr/bin/env bash
# Reproducible output: examples/embed built against the installed package in
# two build directories gives the same stored library byte for byte, in
# Debug and in Release (rescat_embed maps the build directory away); and
# CPack, with SOURCE_DATE_EPOCH set, makes the same Debian package twice.
#
#   reproducible_test.sh <build dir> <source dir> <cmake> <C compiler> <cpack>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
CPACK=$5

prefix=$SCRATCH/prefix
install_into "$prefix"
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
cp -R "$SOURCE_DIR/examples/embed" "$SCRATCH/src"
for type in Debug Release; do
  for n in 1 2; do
    dir=$SCRATCH/$type-$n-$RANDOM
    run "$SCRATCH/configure.log" "$CMAKE" -S "$SCRATCH/src" -B "$dir" -G "$generator" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$C_COMPILER" -DCMAKE_BUILD_TYPE=$type
    run "$SCRATCH/build.log" "$CMAKE" --build "$dir"
    cp "$dir/libcatalog.so" "$SCRATCH/libcatalog-$type-$n.so"
    if ! grep -rqF --include=build.ninja --include=flags.make --include=build.make \
      -- "-ffile-prefix-map=$dir=." "$dir"; then
      fail "$type: the generated source is compiled without the build directory mapped away"
    fi
  done
  cmp "$SCRATCH/libcatalog-$type-1.so" "$SCRATCH/libcatalog-$type-2.so" >"$SCRATCH/cmp.log" 2>&1 ||
    fail "$type: the libraries of two build directories differ" "$SCRATCH/cmp.log"
  if grep -qaF "$SCRATCH/$type-" "$SCRATCH/libcatalog-$type-1.so"; then
    fail "$type: the library holds a path of its build directory"
  fi
done
echo "the stored library is the same from two build directories, in Debug and Release"

for tool in dpkg-deb; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: the package's reproducibility is not tested"
    exit 0
  }
done
for n in 1 2; do
  SOURCE_DATE_EPOCH=1700000000 run "$SCRATCH/cpack-$n.log" "$CPACK" -G DEB \
    --config "$BUILD_DIR/CPackConfig.cmake" -B "$SCRATCH/pkg-$n"
  sleep 1
done
first=("$SCRATCH"/pkg-1/rescat_*.deb)
second=("$SCRATCH"/pkg-2/rescat_*.deb)
cmp "${first[0]}" "${second[0]}" >"$SCRATCH/cmp.log" 2>&1 ||
  fail "CPack made two different packages with SOURCE_DATE_EPOCH set" "$SCRATCH/cmp.log"
echo "CPack makes the same package twice"
