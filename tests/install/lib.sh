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
build_example() {
  local dir=$1 prefix=$2 generator=$3
  mkdir -p "$dir"
  cp -R "$SOURCE_DIR/examples/embed" "$dir/src"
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
