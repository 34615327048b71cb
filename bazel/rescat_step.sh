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
# (relative to the tree, as the program sees it), its standard output into
# SOURCE or REPORT; create writes the accessors' header to HEADER as well.  The store never writes its input: it copies the linked
# library LINKED to STORED, a new output, and stores into the copy.  A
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
    # The header's name does not enter the action's environment: the
    # absolute path is this execution root's alone.
    RESCAT_HEADER=$root/$1
    export RESCAT_HEADER
    shift
    run -c "$@"
    ;;
  store)
    linked=$1 stored=$2
    shift 2
    cp "$root/$linked" "$root/$stored"
    chmod u+w "$root/$stored"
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
