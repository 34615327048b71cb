#!/usr/bin/env bash
# The installed package from another project: installs the build into a
# scratch prefix, checks what it holds, and builds examples/embed against it
# with the Makefile and the Ninja generator.  For each: the library holds
# every data file; a build with nothing changed runs neither phase; a file
# edited in place (same size, same generated source) is stored again without
# a compile or a link; a file that grows past its rounding regenerates the
# source and relinks; a missing
# time zone file fails the build with the tool's own message.  Then, with
# every run of rescat, the compiler and the linker counted, each change
# does no more than it needs (least_work).
#
#   example_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

prefix=$SCRATCH/prefix
run "$SCRATCH/install.log" "$CMAKE" --install "$BUILD_DIR" --prefix "$prefix"
for file in bin/rescat bin/rescat-inspect include/vtx.h lib/libvtx.so lib/libvtx.so.1 \
  share/man/man1/rescat.1.gz share/man/man1/rescat-inspect.1.gz \
  lib/pkgconfig/rescat.pc share/doc/rescat/copyright \
  lib/cmake/rescat/rescat-config.cmake lib/cmake/rescat/rescat-config-version.cmake; do
  [[ -f $prefix/$file ]] || fail "the install has no $file" "$SCRATCH/install.log"
done
# The package must not remember where it was built or installed.
if grep -rlF -e "$BUILD_DIR" -e "$SOURCE_DIR" -e "$prefix" "$prefix/lib/cmake/rescat"; then
  fail "the CMake package holds an absolute path of this machine"
fi
if command -v groff >/dev/null; then
  for page in rescat rescat-inspect; do
    gzip -dc "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z 2>"$SCRATCH/man.log"
    [[ ! -s $SCRATCH/man.log ]] || fail "the man page $page.1 draws warnings" "$SCRATCH/man.log"
  done
fi

# Fails unless the file $1 has the modification time $2; $3 says why it must.
same_time() {
  [[ $(mtime "$1") == "$2" ]] || fail "$3: $1 changed"
}

# The installed rescat-inspect check on the example's library $1, whose tree
# is $2, as the build runs it (RESCAT_STRICT): the library holds the tree.
inspect_check() {
  local library=$1 data=$2 log=$SCRATCH/inspect.log
  (cd "$data" && RESCAT_STRICT=1 ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check "$library" \
    "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") >"$log" 2>&1 ||
    fail "rescat-inspect check finds that $library does not hold the tree" "$log"
}

# The installed rescat-inspect on the example's library $1, whose tree is
# $2: it lists six stored files and finds that the library holds the tree.
inspect_example() {
  local library=$1 data=$2 log=$SCRATCH/inspect.log
  "$prefix/bin/rescat-inspect" list "$library" >"$log" 2>&1 ||
    fail "rescat-inspect list failed on $library" "$log"
  grep -qx "state: stored" "$log" && grep -qx "files: 6" "$log" ||
    fail "rescat-inspect list does not show six stored files" "$log"
  inspect_check "$library" "$data"
}

# The example's program that links the library in $1 and calls the
# accessors through catalog.h finds its six files; $2 says when.
linked_example() {
  "$1/build/embed_linked" >"$1/linked.log" 2>&1 ||
    fail "$2: the program linked through catalog.h fails" "$1/linked.log"
  [[ $(grep -c ' bytes$' "$1/linked.log") == 6 ]] ||
    fail "$2: the program linked through catalog.h does not find six files" "$1/linked.log"
}

# The example as a project that asks for C23 and makes every warning an
# error, with clang-19 where it is installed (else the C compiler): the
# generated source builds in it without a word, and both programs read the
# files.
strict_project() {
  local dir=$SCRATCH/strict compiler=$C_COMPILER
  if command -v clang-19 >/dev/null; then
    compiler=clang-19
  fi
  mkdir -p "$dir"
  cp -R "$SOURCE_DIR/examples/embed" "$dir/src"
  run "$dir/configure.log" "$CMAKE" -S "$dir/src" -B "$dir/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$compiler" -DCMAKE_C_STANDARD=23 \
    "-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Werror"
  run "$dir/build.log" "$CMAKE" --build "$dir/build"
  if grep -q "warning" "$dir/build.log"; then
    fail "$compiler, C23: the build warns" "$dir/build.log"
  fi
  check_example "$dir" "$compiler, C23, -Werror"
  linked_example "$dir" "$compiler, C23, -Werror"
  echo "$compiler, C23, -Werror, hidden visibility: built and checked"
}

# The whole story with one generator, in $SCRATCH/$2.  The example embeds
# with VERIFY, so every store in it is checked by rescat-inspect as well.
exercise() {
  local generator=$1 dir=$SCRATCH/$2
  # Without LINK_DEPENDS_NO_SHARED: a store alone must not link the program
  # again, and the build after an edit must run nothing.
  EXAMPLE_EDIT='s/LINK_DEPENDS_NO_SHARED ON/LINK_DEPENDS_NO_SHARED OFF/' \
    build_example "$dir" "$prefix" "$generator"
  grep -q 'LINK_DEPENDS_NO_SHARED OFF' "$dir/src/CMakeLists.txt" ||
    fail "$generator: the example's copy still has LINK_DEPENDS_NO_SHARED"
  check_example "$dir" "$generator: the first build"
  linked_example "$dir" "$generator: the first build"
  inspect_example "$dir/build/libcatalog.so" "$dir/src/data"
  local data=$dir/src/data source=$dir/build/rescat/catalog/catalog.c
  local library=$dir/build/libcatalog.so
  local source_time library_time
  source_time=$(mtime "$source")
  library_time=$(mtime "$library")

  run "$dir/noop.log" "$CMAKE" --build "$dir/build"
  same_time "$source" "$source_time" "$generator: a build with nothing changed"
  same_time "$library" "$library_time" "$generator: a build with nothing changed"

  # Same size: the source comes out the same, so -c must not run, nothing
  # compiles and nothing links; the library is stored again.
  sed -i 's/started/STARTED/' "$data/mesg/app.msb"
  "$dir/build/embed_check" "$library" "$data" >"$dir/stale.log" 2>&1 &&
    fail "$generator: the checker misses an edited file" "$dir/stale.log"
  run "$dir/edit.log" "$CMAKE" --build "$dir/build"
  check_example "$dir" "$generator: after an edit within the same size"
  same_time "$source" "$source_time" "$generator: an edit within the same size"
  grep -q "Building C" "$dir/edit.log" && fail "$generator: an edit compiled" "$dir/edit.log"
  grep -q "Linking C" "$dir/edit.log" && fail "$generator: an edit linked" "$dir/edit.log"
  # The data step's store keeps its state, so the next edit writes only
  # what changed.
  compgen -G "$dir/build/rescat/*/store-*.state" >/dev/null ||
    fail "$generator: the stores keep no state" "$dir/edit.log"
  run "$dir/settled.log" "$CMAKE" --build "$dir/build"
  grep -qE "Linking C|rescat -s|rescat -c" "$dir/settled.log" &&
    fail "$generator: the build after an edit did more work" "$dir/settled.log"

  # Another size: a new source, a relink and a store.
  printf 'fr: merci\n' >>"$data/nls/lang_fr.nlb"
  run "$dir/grow.log" "$CMAKE" --build "$dir/build"
  check_example "$dir" "$generator: after a file grew"
  grep -q "lang_fr.nlb\", size = 33" "$dir/check.log" ||
    fail "$generator: the grown file is not embedded" "$dir/check.log"
  [[ $(mtime "$source") != "$source_time" ]] ||
    fail "$generator: the source was not generated again for a grown file"

  mv "$data/zencore/zoneinfo/tzlarge.dat" "$dir/tzlarge.dat"
  "$CMAKE" --build "$dir/build" >"$dir/tz.log" 2>&1 &&
    fail "$generator: a build without the large time zone file succeeded" "$dir/tz.log"
  grep -qF "Error: Cannot get path and size of the 2 timezone file" "$dir/tz.log" ||
    fail "$generator: no message for the missing time zone file" "$dir/tz.log"
  mv "$dir/tzlarge.dat" "$data/zencore/zoneinfo/tzlarge.dat"
  run "$dir/back.log" "$CMAKE" --build "$dir/build"
  check_example "$dir" "$generator: with the time zone file back"
  echo "$generator: built, rebuilt and checked"
}

# The least work, counted, with one generator in $SCRATCH/$2: the package
# in a copy of the prefix whose bin/rescat logs each run, the compiler and
# the linker behind logging launchers.  Nothing runs when nothing changed;
# an edit within a file's size only stores; a growth within the rounding runs
# -c, which keeps the source, so nothing compiles or links; a file added,
# removed or grown past the rounding runs -c, a compile, a link and -s.
least_work() {
  local generator=$1 dir=$SCRATCH/$2-counted
  local logged=$SCRATCH/logged-prefix logs=$SCRATCH/logs-$2
  # The build and check functions run inside the loops, whose own locals
  # would hide these.
  counted=$dir counted_logs=$logs
  if [[ ! -d $logged ]]; then
    cp -R "$prefix" "$logged"
    mv "$logged/bin/rescat" "$logged/bin/rescat.real"
  fi
  make_loggers "$logs" "$logged/bin/rescat.real"
  cp "$logs/bin/rescat" "$logged/bin/rescat"
  mkdir -p "$dir"
  cp -R "$SOURCE_DIR/examples/embed" "$dir/src"
  run "$dir/configure.log" "$CMAKE" -S "$dir/src" -B "$dir/build" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$logged" -DCMAKE_C_COMPILER="$C_COMPILER" \
    -DCMAKE_C_COMPILER_LAUNCHER="$logs/bin/log-compile" -DCMAKE_C_LINKER_LAUNCHER="$logs/bin/log-link"
  ran "$logs" >/dev/null
  build() {
    "$CMAKE" --build "$counted/build"
  }
  check() {
    check_library "$counted/build/libcatalog.so" catalog "$counted/src/data" "$counted_logs/check.log" \
      "${1:-}"
    inspect_check "$counted/build/libcatalog.so" "$counted/src/data"
  }
  # The data step runs -s ahead of every link as well, which then stores
  # nothing: the store after the link does.
  expect_work "$logs" "-c 1 -s 2 -d 0 compile 3 link 3" "$generator: first" build
  check
  local store="-c 1 -s 1 -d 0 compile 0 link 0"
  local all="-c 1 -s 2 -d 0 compile 1 link 1"
  data_loops "$logs" "$dir/src/data" check "$store" "$store" "$all" build
  local data=$dir/src/data file=$dir/src/data/mesg/app.msb

  # The library target, and a target that depends on it, give the current
  # data after a same-size edit; the build after it runs nothing.
  local target
  for target in catalog embed_check embed_linked; do
    printf 'Y' | dd of="$file" bs=1 seek=1 conv=notrunc status=none
    expect_work "$logs" "$store" "$generator: --target $target" \
      "$CMAKE" --build "$counted/build" --target "$target"
    check app.msb
    expect_work "$logs" "$NOTHING" "$generator: no-op after --target $target" build
  done

  # A directory of the list gone fails the build, naming the entry; made
  # again, the next build holds it without a clean.
  mv "$data/nls" "$dir/nls.away"
  expect_failure "$logs" "-c 1 -s 0 -d 0 compile 0 link 0" \
    "Error: The directory list's entry nls/*.nlb names the directory nls, which does not exist" \
    "$generator: nls gone" build
  expect_failure "$logs" "-c 1 -s 0 -d 0 compile 0 link 0" "names the directory nls" \
    "$generator: nls still gone" build
  # Back as it was, with its files' times: the library, which the failed
  # builds left alone, holds the tree, and nothing runs.
  mv "$dir/nls.away" "$data/nls"
  expect_work "$logs" "$NOTHING" "$generator: nls back" build
  check lang_fr.nlb
  expect_work "$logs" "$NOTHING" "$generator: no-op after nls came back" build

  # A typo in an entry of the list fails the build, naming the entry; mended,
  # the build after it holds the tree.
  sed -i 's|nls/\*\.nlb|nls/*.nbl|' "$dir/src/CMakeLists.txt"
  expect_failure "$logs" "-c 1 -s 0 -d 0 compile 0 link 0" \
    "Error: The directory list's entry nls/*.nbl catalogs no file" "$generator: typo" build
  sed -i 's|nls/\*\.nbl|nls/*.nlb|' "$dir/src/CMakeLists.txt"
  # Ninja finds every command as its log has it from before the typo, and the
  # library, which the failed build left, holds the tree: nothing runs.  The
  # Makefile generators run the steps whose rules were written again, the
  # link and its store among them.
  local mended="-c 1 -s 2 -d 0 compile 0 link 1"
  [[ $generator == Ninja ]] && mended=$NOTHING
  expect_work "$logs" "$mended" "$generator: typo mended" build
  check lang_fr.nlb
  expect_work "$logs" "$NOTHING" "$generator: no-op after the typo" build

  # A store killed at a fixed point: the next build gives the current
  # library, with a link, since the library's time says it is unstored.
  kill_rows "$logs" check "$file" build
  # And the store after a link, killed: the same.
  local point
  for point in $KILL_POINTS; do
    printf 'killed\n' >"$data/nls/killed-$point.nlb"
    # The data step's -s comes first and stores nothing: the kill is meant
    # for the store after the link.
    plan_kill "$logs" "$point" 1
    build >"$logs/post-killed.log" 2>&1 && fail "$generator: a killed store after a link succeeded" \
      "$logs/post-killed.log"
    ran "$logs" >/dev/null
    build >"$logs/post-after.log" 2>&1 || fail "$generator: the build after a killed store after a link failed" \
      "$logs/post-after.log"
    check "killed-$point.nlb"
    ran "$logs" >/dev/null
    expect_work "$logs" "$NOTHING" "$generator: no-op after a killed store after a link" build
  done

  echo "$generator: each change built with the least work"
}

build_checker "$prefix"

# A generator whose build program is missing is skipped with a note.
ran=0
for generator in "Unix Makefiles:make" "Ninja:ninja"; do
  if command -v "${generator#*:}" >/dev/null; then
    exercise "${generator%:*}" "${generator#*:}"
    least_work "${generator%:*}" "${generator#*:}"
    ran=$((ran + 1))
  else
    echo "${generator%:*}: ${generator#*:} is not installed, skipped"
  fi
done
((ran > 0)) || exit 77
strict_project
