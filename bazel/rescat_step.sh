#!/bin/sh
# One action of rescat_library (defs.bzl).  Bazel runs it in the execution
# root, sandboxed or on a remote executor, with every path below relative to
# that root:
#
#   rescat_step.sh create TREE HOME SOURCE RESCAT HEADER DIRLIST EXTLIST PREFIX
#   rescat_step.sh store  TREE HOME REPORT RESCAT LINKED STORED DIRLIST EXTLIST
#   rescat_step.sh check  TREE HOME REPORT INSPECT STORED DIRLIST EXTLIST
#
# Each runs its program in the data tree TREE with ZENTRA_HOME set to HOME
# (relative to the tree, as the program sees it).  create has rescat write
# the source to SOURCE and the accessors' header to HEADER; store has it
# copy the linked library LINKED to STORED, a new output, and store into the
# copy, its report into REPORT; check writes its report into REPORT.  A
# program that fails has its report shown on standard error, where Bazel
# shows it (-s and check print their messages on standard output).
set -eu
step=$1 tree=$2 home=$3 output=$4 program=$5
shift 5
root=$PWD
cd "$tree"
ZENTRA_HOME=$home
export ZENTRA_HOME

# Runs the program with the arguments given, its standard output into the
# output; on failure shows the output and ends with the program's status.
run() {
  status=0
  "$root/$program" "$@" >"$root/$output" || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$root/$output" >&2
    exit "$status"
  fi
}

case $step in
  create)
    # The source and the header by rescat's own rules (RESCAT_SOURCE,
    # RESCAT_HEADER); their names do not enter the action's environment:
    # the absolute paths are this execution root's alone.
    RESCAT_SOURCE=$root/$output RESCAT_HEADER=$root/$1
    export RESCAT_SOURCE RESCAT_HEADER
    shift
    "$root/$program" -c "$@"
    ;;
  store)
    # rescat copies the linked library to the stored one and stores into
    # the copy (RESCAT_COPY_FROM): the action never writes its input.
    linked=$1 stored=$2
    shift 2
    RESCAT_COPY_FROM=$root/$linked RESCAT_LIBRARY_TIME=now
    export RESCAT_COPY_FROM RESCAT_LIBRARY_TIME
    run -s "$root/$stored" "$@"
    ;;
  check)
    library=$1
    shift
    run check "$root/$library" "$@"
    ;;
  *)
    echo "rescat_step.sh: no step $step" >&2
    exit 2
    ;;
esac
