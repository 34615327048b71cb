#!/usr/bin/env bash
# The layer checks shown failing: each violation is planted in a scratch copy
# of the tree, never in the tree itself, and must be refused.
#
# .ci/layers must refuse an include of a higher layer's header, one that
# climbs with "../", and a call of std::exit, abort, _Exit or quick_exit
# below the host.  The compile must refuse the upward include as well: the
# host's target, configured from the copy, sees no driver header.  The copy
# passes both before anything is planted, so that a check that always fails
# shows here too.  One object file is compiled each time, not the tree.
#
# planted_test.sh <source dir> <cmake> <C compiler> <C++ compiler>
set -euo pipefail
source_dir=$1 cmake=$2 cc=$3 cxx=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree build=$scratch/build
mkdir "$tree"
(cd "$source_dir" && tar cf - src cmake include examples CMakeLists.txt .ci/layers LICENSE) |
  (cd "$tree" && tar xf -)

fail() {
  echo "FAIL: $1"
  exit 1
}

# .ci/layers on the copy: its status and its findings.
layers() {
  "$tree/.ci/layers" >"$scratch/layers.out" 2>&1
}

# The host file the include is planted in, compiled alone from the copy.
host_file=src/host/host_text.cc
compile_host_file() {
  "$cmake" --build "$build" --target "$host_file.o" >"$scratch/compile.out" 2>&1
}

# Plants text as the line after line `after` of file (1-based) in the copy;
# restore puts the file back.
plant() {
  cp "$tree/$1" "$scratch/kept"
  sed -i "$2a\\$3" "$tree/$1"
}
restore() {
  cp "$scratch/kept" "$tree/$1"
}

# The line after which a plant goes: the file's first include, or its first
# line that opens a function body.
first_include() { grep -n '^#include' "$tree/$1" | head -1 | cut -d: -f1; }
first_body() { grep -n '^[a-z].*) {$' "$tree/$1" | head -1 | cut -d: -f1; }

"$cmake" -S "$tree" -B "$build" -G "Unix Makefiles" -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$scratch/configure.out" 2>&1 ||
  { cat "$scratch/configure.out"; fail "the copy does not configure"; }

layers || { cat "$scratch/layers.out"; fail ".ci/layers refuses the copy before anything is planted"; }
compile_host_file || { cat "$scratch/compile.out"; fail "$host_file does not compile before anything is planted"; }

# An include that points up: the host including the driver.
at=$(first_include "$host_file")
plant "$host_file" "$at" '#include "driver/driver.h"'
if layers; then fail ".ci/layers passes a host file that includes driver/driver.h"; fi
grep -q "the host layer includes a header of the driver layer" "$scratch/layers.out" ||
  { cat "$scratch/layers.out"; fail ".ci/layers does not name the upward include"; }
if compile_host_file; then fail "$host_file compiles with driver/driver.h included"; fi
grep -q 'driver/driver.h' "$scratch/compile.out" ||
  { cat "$scratch/compile.out"; fail "the compile fails, but not on driver/driver.h"; }
restore "$host_file"

# An include that climbs around the layer's root, which the compile alone
# would take.
plant "$host_file" "$at" '#include "../driver/driver.h"'
if layers; then fail ".ci/layers passes an include of ../driver/driver.h"; fi
grep -q "climbs with ../" "$scratch/layers.out" ||
  { cat "$scratch/layers.out"; fail ".ci/layers does not name the ../ include"; }
restore "$host_file"

# Each way of ending the process, in the walk.
walk_file=src/catalog/walk.cc
body=$(first_body "$walk_file")
for call in 'std::exit(3);' 'abort();' 'std::_Exit(1);' '_Exit(1);' 'std::quick_exit(1);'; do
  plant "$walk_file" "$body" "  $call"
  if layers; then fail ".ci/layers passes $call in $walk_file"; fi
  grep -q "$walk_file:.*calls ${call%%(*}" "$scratch/layers.out" ||
    { cat "$scratch/layers.out"; fail ".ci/layers does not name $call"; }
  restore "$walk_file"
done

layers || { cat "$scratch/layers.out"; fail "the copy is not whole again after the plants"; }
echo "planted: .ci/layers and the host's compile refuse every planted violation"
