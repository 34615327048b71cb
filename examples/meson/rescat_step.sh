#!/bin/sh
# One phase of rescat for the Meson example, run in the data tree with
# RESCAT_STRICT=1 (an entry of the list that catalogs nothing fails it):
#
#   rescat_step.sh -c <rescat> <data> <source> <stamp> <depfile> <dir list> <ext list> <prefix>
#   rescat_step.sh -s <rescat> <data> <library> <report> <dir list> <ext list>
#
# Meson runs a custom target in the build directory and has no working
# directory for it, while the list's entries are taken from the data tree;
# and -c must keep the source when its text is the same, so that Ninja
# compiles nothing (restat).  rescat's depfile is read as it is: its names
# are absolute.
#
# -c replaces the source only when its text changed (and, with
# RESCAT_HEADROOM, the new tree does not fit the current array:
# ../source_fits.sh) and touches the stamp,
# which the store takes as its input, after every run; a failed run leaves
# neither a new source nor a stamp.  -s removes a library that cannot be
# stored, so the next build links it again.
set -eu
fits=$(cd "$(dirname "$0")/.." && pwd)/source_fits.sh
phase=$1 rescat=$2 data=$3
shift 3
absolute() {
  case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$(pwd)" "$1" ;; esac
}
case $phase in
  -c)
    source=$(absolute "$1") stamp=$(absolute "$2") depfile=$(absolute "$3") target=$1
    shift 3
    rm -f "$stamp"
    cd "$data"
    if ! RESCAT_STRICT=1 ZENTRA_HOME=$(pwd) RESCAT_DEPFILE="$depfile $target" \
      "$rescat" -c "$@" >"$source.tmp"; then
      rm -f "$source.tmp"
      exit 1
    fi
    if cmp -s "$source.tmp" "$source" ||
      "$fits" "$source.tmp" "$source" "${RESCAT_HEADROOM:-}"; then
      rm -f "$source.tmp"
    else
      mv "$source.tmp" "$source"
    fi
    touch "$stamp"
    ;;
  -s)
    library=$(absolute "$1") report=$(absolute "$2")
    shift 2
    cd "$data"
    # The library the link made may be loaded by a running program: it is
    # replaced by a new file, never written in place.
    if ! RESCAT_STRICT=1 RESCAT_REPLACE=1 ZENTRA_HOME=$(pwd) "$rescat" -s "$library" "$@" >"$report.tmp"; then
      cat "$report.tmp"
      rm -f "$report.tmp" "$library"
      exit 1
    fi
    mv "$report.tmp" "$report"
    ;;
  *)
    echo "rescat_step.sh: the phase is -c or -s, not $phase" >&2
    exit 2
    ;;
esac
