#!/usr/bin/env bash
# rescat_embed's own checks: each wrong call fails the configure step with a
# message that names the function and the fault, before anything is built.
#
#   embed_errors_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prefix=$SCRATCH/prefix
run "$SCRATCH/install.log" "$CMAKE" --install "$BUILD_DIR" --prefix "$prefix"

# One project; -DCALL picks the call, and the compiler is detected once.
project=$SCRATCH/project
mkdir -p "$project/data/zencore/zoneinfo"
printf 'int shared_code;\n' >"$project/code.c"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(embed_errors LANGUAGES C)
find_package(rescat REQUIRED)
add_library(shared SHARED code.c)
add_library(static STATIC code.c)
add_library(alias ALIAS shared)
cmake_language(EVAL CODE "${CALL}")
CMAKE

# Each case: the call, then a text its message must hold.
cases=(
  'rescat_embed(static DIRS data/)' 'static is a STATIC_LIBRARY, not a shared library'
  'rescat_embed(nothing DIRS data/)' 'nothing is not a target'
  'rescat_embed(alias DIRS data/)' 'alias is an alias or imported target'
  'rescat_embed(shared)' 'DIRS names no entry'
  'rescat_embed(shared DIRS "a b")' 'DIRS entry "a b" is empty or holds a space'
  'rescat_embed(shared DIRS data/ EXTENSIONS "")' 'EXTENSIONS names no entry'
  'rescat_embed(shared DIRS data/ "" nls/)' 'DIRS entry "" is empty'
  'rescat_embed(shared DIRS data/ PREFIX "")' 'no value for PREFIX'
  'rescat_embed(shared DIRS data/ PREFIX 9lives)' 'PREFIX "9lives" does not begin a C identifier'
  'rescat_embed(shared DIRS data/ PREFIX)' 'no value for PREFIX'
  'rescat_embed(shared HOMES x DIRS data/)' 'unexpected arguments: HOMES x'
  'rescat_embed(shared DIRS data/ VERIFIED)' 'DIRS entry "VERIFIED" looks like a keyword'
  'rescat_embed(shared DIRS data/ PREFIXES x)' 'DIRS entry "PREFIXES" looks like a keyword'
  'rescat_embed(shared DIRS data/ EXTENSIONS .msb ALLOW_EMPTIES)'
  'EXTENSIONS entry "ALLOW_EMPTIES" looks like a keyword'
  'rescat_embed(shared DIRS data/)
   rescat_embed(shared DIRS data/)' 'shared holds an image already'
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  call=${cases[i]} expected=${cases[i + 1]}
  log=$SCRATCH/case$i.log
  if "$CMAKE" -S "$project" -B "$project/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$C_COMPILER" "-DCALL=$call" >"$log" 2>&1; then
    fail "configured although it calls $call" "$log"
  fi
  # CMake wraps long messages; compare with the line ends taken out.
  tr '\n' ' ' <"$log" | tr -s ' ' | grep -qF "rescat_embed: $expected" ||
    fail "$call: no message \"rescat_embed: $expected\"" "$log"
done

# The same project configures with a right call.
run "$SCRATCH/right.log" "$CMAKE" -S "$project" -B "$project/build" \
  -DCMAKE_PREFIX_PATH="$prefix" "-DCALL=rescat_embed(shared DIRS data/)"
echo "$((${#cases[@]} / 2)) wrong calls refused"

# A list that misses fails the build in rescat's own words, naming each
# entry (RESCAT_STRICT); with ALLOW_EMPTY it builds, and says so in the log.
# The generated source holds nothing else, so no compiler error about it
# can appear.
mkdir -p "$project/data/mesg"
printf 'message\n' >"$project/data/mesg/a.msb"
printf 'small' >"$project/data/zencore/zoneinfo/tzsmall.dat"
printf 'large' >"$project/data/zencore/zoneinfo/tzlarge.dat"
for allow in "" ALLOW_EMPTY; do
  rm -rf "$project/build"
  call="rescat_embed(shared DIRS mesg/*.msb missing/ mesg/*.mbs zencore/zoneinfo $allow
                     WORKING_DIRECTORY \${CMAKE_CURRENT_SOURCE_DIR}/data)"
  run "$SCRATCH/missing.configure.log" "$CMAKE" -S "$project" -B "$project/build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$C_COMPILER" "-DCALL=$call"
  log=$SCRATCH/missing$allow.build.log
  if [[ -z $allow ]]; then
    "$CMAKE" --build "$project/build" --verbose >"$log" 2>&1 &&
      fail "a list that misses built" "$log"
    for line in "Error: The directory list's entry missing/ names the directory missing, which does not exist" \
      "Error: The directory list's entry mesg/*.mbs catalogs no file" "rescat: hint: RESCAT_STRICT is set"; do
      grep -qF "$line" "$log" || fail "no line \"$line\"" "$log"
    done
    [[ ! -e $project/build/libshared.so ]] || fail "a list that misses left a library" "$log"
  else
    run "$log" "$CMAKE" --build "$project/build" --verbose
  fi
  grep -qF 'ZEN-27303: missing/' "$log" || fail "no record of the missing directory" "$log"
  grep -qF 'rescat: warning: mesg/*.mbs catalogs no file' "$log" ||
    fail "no warning for the wildcard that matches nothing" "$log"
  if grep -q 'vtxei\.c:[0-9]*:[0-9]*: error' "$log"; then
    fail "the compiler met something in the generated source that is not C" "$log"
  fi
done
echo "a list that misses fails the build, and builds with ALLOW_EMPTY, with rescat's words in the log"
