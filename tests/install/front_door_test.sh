#!/usr/bin/env bash
# The README's commands in its order, on a fresh copy of the source (the
# files git tracks, as they are): `cmake --workflow --preset demo`, then
# `cmake --install build --prefix P`, which must put the whole package in
# place; the programs in build/ are optimised.
#
#   front_door_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools "the front door's commands" git tar

clone=$SCRATCH/clone
mkdir -p "$clone"
git -C "$SOURCE_DIR" ls-files -z | (cd "$SOURCE_DIR" && tar --null -T - -cf -) | tar -C "$clone" -xf -
(cd "$clone" && CC=$C_COMPILER "$CMAKE" --workflow --preset demo) >"$SCRATCH/demo.log" 2>&1 ||
  fail "cmake --workflow --preset demo failed" "$SCRATCH/demo.log"
prefix=$SCRATCH/P
(cd "$clone" && "$CMAKE" --install build --prefix "$prefix") >"$SCRATCH/install.log" 2>&1 ||
  fail "cmake --install build --prefix P after the demo failed" "$SCRATCH/install.log"
for file in bin/rescat bin/rescat-inspect include/vtx.h lib/libvtx.so.1 lib/pkgconfig/rescat.pc \
  share/rescat/rescat.mk lib/cmake/rescat/RescatEmbed.cmake lib/cmake/rescat/rescat_step.cmake; do
  [[ -f $prefix/$file ]] || fail "the install after the demo has no $file" "$SCRATCH/install.log"
done
if [[ -x /usr/bin/gzip ]]; then
  [[ -f $prefix/share/man/man1/rescat.1.gz ]] || fail "the install after the demo has no man page"
fi
grep -q '"command": .* -O2 .*src/driver/mode_store.cc' "$clone/build/compile_commands.json" ||
  fail "the demo's programs are compiled without -O2" "$clone/build/compile_commands.json"
echo "the demo, then the install into a prefix: the whole package, optimised"
