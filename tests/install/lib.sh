# Shared by the install tests: failure reporting, a scratch directory and
# the out-of-tree example's build and check.
#
# Every test script starts with: source lib.sh <build dir> <source dir> <cmake> <C compiler>

BUILD_DIR=$1
SOURCE_DIR=$2
CMAKE=$3
C_COMPILER=$4
# The example sets ZENTRA_HOME itself; a ZEN_TZFILE from outside would make
# it look for another time zone file.
unset ZEN_TZFILE ZENTRA_HOME

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/rescat-install.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT

# Prints the failure and the log file named by $2, if any, and ends the test.
fail() {
  echo "FAIL: $1" >&2
  if [[ -n ${2:-} && -f $2 ]]; then
    sed 's/^/  | /' "$2" >&2
  fi
  exit 1
}

# Ends the test as skipped (status 77) unless every tool after $1 can be
# run; $1 says what then goes untested.
require_tools() {
  local what=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "$tool is not installed: $what is not tested"
      exit 77
    }
  done
}

# Runs a command with its output in the log file $1; fails the test, showing
# the log, when the command fails.
run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || fail "$* (status $?)" "$log"
}

# The modification time of a file, to the nanosecond.
mtime() {
  stat -c %y "$1"
}

# Configures and builds a fresh copy of examples/embed in $1 against the
# package under the prefix $2 with the generator $3; its data tree is $1/src/data.
# EXAMPLE_EDIT, when set, is a sed script for the copy's CMakeLists.txt.
build_example() {
  local dir=$1 prefix=$2 generator=$3
  mkdir -p "$dir"
  cp -R "$SOURCE_DIR/examples/embed" "$dir/src"
  if [[ -n ${EXAMPLE_EDIT:-} ]]; then
    sed -i "$EXAMPLE_EDIT" "$dir/src/CMakeLists.txt"
  fi
  run "$dir/configure.log" "$CMAKE" -S "$dir/src" -B "$dir/build" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$C_COMPILER"
  run "$dir/build.log" "$CMAKE" --build "$dir/build"
}

# Runs the example's checker in $1: every embedded file agrees with the tree;
# $2 says when, for the failure.
check_example() {
  "$1/build/embed_check" "$1/build/libcatalog.so" "$1/src/data" >"$1/check.log" 2>&1 ||
    fail "${2:-the example}: the library does not hold the tree" "$1/check.log"
}

# --- Counting what a build runs -------------------------------------------

# Loggers in $1/bin that note each run in $1/runs.log and then run the real
# program: rescat (the real one is $2) with its mode, the C compiler as
# cc (a compile when -c is among the arguments, else a link), and launchers
# for CMake (log-compile, log-link: the compiler follows them).
make_loggers() {
  local dir=$1 rescat=$2
  mkdir -p "$dir/bin"
  cat >"$dir/bin/rescat" <<SCRIPT
#!/bin/sh
echo "rescat \$1" >>"$dir/runs.log"
# A planned stop (plan_kill): the next store is killed at its point.
if [ "\$1" = -s ] && [ -f "$dir/kill-at" ]; then
  read -r skip point <"$dir/kill-at"
  if [ "\$skip" -gt 0 ]; then
    echo "\$((skip - 1)) \$point" >"$dir/kill-at"
  else
    rm -f "$dir/kill-at"
    RESCAT_KILL_AT=\$point LD_PRELOAD=$SCRATCH/kill_shim.so exec "$rescat" "\$@"
  fi
fi
exec "$rescat" "\$@"
SCRIPT
  cat >"$dir/bin/cc" <<SCRIPT
#!/bin/sh
case " \$* " in
  *" -c "*) echo compile >>"$dir/runs.log" ;;
  *) echo link >>"$dir/runs.log" ;;
esac
exec "$C_COMPILER" "\$@"
SCRIPT
  printf '#!/bin/sh\necho compile >>"%s/runs.log"\nexec "$@"\n' "$dir" >"$dir/bin/log-compile"
  printf '#!/bin/sh\necho link >>"%s/runs.log"\nexec "$@"\n' "$dir" >"$dir/bin/log-link"
  chmod +x "$dir/bin/rescat" "$dir/bin/cc" "$dir/bin/log-compile" "$dir/bin/log-link"
  : >"$dir/runs.log"
}

# The next `rescat -s` that the loggers in $1 run is killed (SIGKILL) at the
# point $2: a number n, the n-th write or time change of the store (1 is the
# mark that the store has begun, 2 its first write), or "stored", the mark
# that it has ended, after every write (tests/install/kill_shim.c); with $3,
# that many runs of -s go by first.
plan_kill() {
  if [[ ! -f $SCRATCH/kill_shim.so ]]; then
    run "$SCRATCH/shim.log" "$C_COMPILER" -shared -fPIC -o "$SCRATCH/kill_shim.so" \
      "$SOURCE_DIR/tests/install/kill_shim.c" -ldl
  fi
  echo "${3:-0} $2" >"$1/kill-at"
}

# The stops of kill_rows: in the store's first write, amid its writes, and
# after its last write, before the mark that it ended.
KILL_POINTS="2 4 stored"

# For each point of KILL_POINTS: a same-size edit of the file $3, a build
# whose store is killed there (it must fail), then a build that must give
# the current library, checked by $2, and a build that runs nothing.  $1:
# the loggers' directory; the build is the rest of the arguments.
kill_rows() {
  local logs=$1 check=$2 file=$3 point
  shift 3
  for point in $KILL_POINTS; do
    printf 'K' | dd of="$file" bs=1 seek=2 conv=notrunc status=none
    plan_kill "$logs" "$point"
    "$@" >"$logs/killed-$point.log" 2>&1 && fail "a store killed at $point: the build succeeded" \
      "$logs/killed-$point.log"
    [[ ! -f $logs/kill-at ]] || fail "a store killed at $point: no store ran" "$logs/killed-$point.log"
    ran "$logs" >/dev/null
    "$@" >"$logs/after-kill-$point.log" 2>&1 ||
      fail "the build after a store killed at $point failed" "$logs/after-kill-$point.log"
    "$check" "$(basename "$file")"
    ran "$logs" >/dev/null
    expect_work "$logs" "$NOTHING" "no-op after a store killed at $point" "$@"
    printf 'k' | dd of="$file" bs=1 seek=2 conv=notrunc status=none
    "$@" >/dev/null 2>&1 || fail "the build after the kill rows failed"
    ran "$logs" >/dev/null
  done
}

# What ran since the last call, logged in $1/runs.log, as
# "-c <n> -s <n> -d <n> compile <n> link <n>"; the log starts again.
ran() {
  local log=$1/runs.log word out=""
  for word in "rescat -c" "rescat -s" "rescat -d" compile link; do
    out+="${word#rescat } $(grep -cx -- "$word" "$log" || true) "
  done
  : >"$log"
  echo "${out% }"
}

# Fails unless the build run by the command after $3 ran what $2 says, from
# the log in $1 (see ran); $3 names the step, and the build's output goes to
# $1/<step>.log.
expect_work() {
  local dir=$1 expected=$2 step=$3
  shift 3
  "$@" >"$dir/$step.log" 2>&1 || fail "$step: the build failed" "$dir/$step.log"
  local got
  got=$(ran "$dir")
  [[ $got == "$expected" ]] || fail "$step: the build ran $got, not $expected" "$dir/$step.log"
}

# Fails unless the build run by the command after $4 fails, ran what $2
# says (see ran) and printed the line $3; $4 names the step, and the
# build's output goes to $1/<step>.log.
expect_failure() {
  local dir=$1 expected=$2 line=$3 step=$4
  shift 4
  "$@" >"$dir/$step.log" 2>&1 && fail "$step: the build succeeded" "$dir/$step.log"
  grep -qF -- "$line" "$dir/$step.log" || fail "$step: no line \"$line\"" "$dir/$step.log"
  local got
  got=$(ran "$dir")
  [[ $got == "$expected" ]] || fail "$step: the build ran $got, not $expected" "$dir/$step.log"
}

# What each kind of step runs when nothing is held back.
NOTHING="-c 0 -s 0 -d 0 compile 0 link 0"
ALL="-c 1 -s 1 -d 0 compile 1 link 1"

# Pads the file $1 with '#' to the size $2.
pad_to() {
  local size
  size=$(stat -c %s "$1")
  ((size <= $2)) || fail "pad_to: $1 is larger than $2 already"
  head -c $(($2 - size)) /dev/zero | tr '\0' '#' >>"$1"
}

# The data loops of a build, the one table of edits every build system is
# held to: a build with nothing changed, an edit within a file's size, a
# file added, grown past its rounding to 8 bytes, grown within it, shrunk,
# renamed and removed; after each, a build with nothing changed.
# $1: the log directory; $2: the data tree; $3: the function that checks the
# library ($1 of it: what must be embedded, or "!name" for a file that must
# not be); $4, $5, $6: what an edit within the size, a growth within the
# rounding and a file added, removed or grown past the rounding run; the
# command that builds follows.
data_loops() {
  local logs=$1 data=$2 check=$3 edit=$4 within=$5 all=$6
  shift 6
  local grown=$data/nls/grown.nlb
  expect_work "$logs" "$NOTHING" noop "$@"
  local file
  file=$(find "$data/mesg" -maxdepth 1 -name '*.msb' | sort | head -n 1)
  # Same size: one byte changed in place.
  printf 'X' | dd of="$file" bs=1 seek=0 conv=notrunc status=none
  expect_work "$logs" "$edit" edit "$@"
  "$check" "$(basename "$file")"
  expect_work "$logs" "$NOTHING" noop-after-edit "$@"
  # A new file's arrival is an addition; then it grows past and within.
  printf 'grown\n' >"$grown"
  expect_work "$logs" "$all" add "$@"
  "$check" grown.nlb
  expect_work "$logs" "$NOTHING" noop-after-add "$@"
  pad_to "$grown" 17
  expect_work "$logs" "$all" grow-past "$@"
  "$check" grown.nlb
  pad_to "$grown" 18
  expect_work "$logs" "$within" grow-within "$@"
  "$check" grown.nlb
  expect_work "$logs" "$NOTHING" noop-after-growth "$@"
  # Shrunk past its rounding, then renamed: a new source without headroom.
  printf 'g\n' >"$grown"
  expect_work "$logs" "$all" shrink "$@"
  "$check" grown.nlb
  mv "$grown" "$data/nls/renamed_to_a_name_longer_by_far.nlb"
  expect_work "$logs" "$all" rename "$@"
  "$check" renamed_to_a_name_longer_by_far.nlb
  "$check" '!grown.nlb'
  expect_work "$logs" "$NOTHING" noop-after-rename "$@"
  rm "$data/nls/renamed_to_a_name_longer_by_far.nlb"
  expect_work "$logs" "$all" remove "$@"
  "$check" '!renamed_to_a_name_longer_by_far.nlb'
  expect_work "$logs" "$NOTHING" noop-after-remove "$@"
}

# The changes a headroom takes without a compile or a link, with the work
# counted in $1: the file $2 grown past its rounding (by 40 bytes), then
# shrunk by half, and the file $3 renamed to a longer name, each running
# $5; then a build that runs nothing.  $4 checks the library after each,
# given the name that must be embedded (or "!name", one that must not be).
# The build is the rest of the arguments.
headroom_loops() {
  local logs=$1 grown=$2 renamed=$3 check=$4 kept=$5
  shift 5
  pad_to "$grown" $(($(stat -c %s "$grown") + 40))
  expect_work "$logs" "$kept" headroom-grow "$@"
  "$check" "$(basename "$grown")"
  head -c $(($(stat -c %s "$grown") / 2)) "$grown" >"$grown.half" && mv "$grown.half" "$grown"
  expect_work "$logs" "$kept" headroom-shrink "$@"
  "$check" "$(basename "$grown")"
  local longer=${renamed%.*}_with_a_longer_name.${renamed##*.}
  mv "$renamed" "$longer"
  expect_work "$logs" "$kept" headroom-rename "$@"
  "$check" "$(basename "$longer")"
  "$check" "!$(basename "$renamed")"
  expect_work "$logs" "$NOTHING" headroom-noop "$@"
}

# Installs the build into the prefix $1 (its log in $SCRATCH/install.log).
# The install writes rescat.pc into the build directory before it copies
# it, so two tests that install at once take turns (flock, where it is).
install_into() {
  if command -v flock >/dev/null; then
    run "$SCRATCH/install.log" flock "$BUILD_DIR/.install.lock" "$CMAKE" --install "$BUILD_DIR" \
      --prefix "$1"
  else
    run "$SCRATCH/install.log" "$CMAKE" --install "$BUILD_DIR" --prefix "$1"
  fi
}

# check_library (examples/check_library.c) on the library $1 with the prefix
# $2 against the tree $3, its report in $4: every embedded file agrees, and
# the file named $5 is embedded (or, as "!name", is not).
check_library() {
  local library=$1 prefix=$2 tree=$3 report=$4 name=${5:-}
  "$CHECKER" "$library" "$prefix" "$tree" >"$report" 2>&1 ||
    fail "check_library: $library does not hold $tree" "$report"
  if [[ $name == '!'* ]]; then
    ! grep -q "/${name#!}\"" "$report" || fail "$library still holds ${name#!}" "$report"
  elif [[ -n $name ]]; then
    grep -q "/$name\", size = $(stat -c %s "$(find "$tree" -name "$name" | head -n 1)"):" "$report" ||
      fail "$library does not hold $name as it is now" "$report"
  fi
}

# Builds the checker against the package under the prefix $1 into $CHECKER.
build_checker() {
  CHECKER=$SCRATCH/check_library
  run "$SCRATCH/checker.log" "$C_COMPILER" -o "$CHECKER" "$SOURCE_DIR/examples/check_library.c" \
    -I"$1/include" -L"$1/lib" -lvtx -Wl,-rpath,"$1/lib"
}
