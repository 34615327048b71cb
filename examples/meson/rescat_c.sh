#!/bin/sh
# rescat -c for the Meson example, in the data tree:
#
#   rescat_c.sh <rescat> <data> <source> <stamp> <depfile> <dir list> <ext list> <prefix>
#
# The source is replaced only when its text changed; the stamp is touched
# after every run.  rescat's depfile names files relative to the data tree;
# Ninja reads it from the build directory, so the relative names get the data
# tree in front.  A failed run leaves neither a new source nor a depfile.
set -eu
rescat=$1 data=$2 source=$3 stamp=$4 depfile=$5
shift 5
build=$(pwd)
target=$source
absolute() {
  case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$build" "$1" ;; esac
}
source=$(absolute "$source")
stamp=$(absolute "$stamp")
depfile=$(absolute "$depfile")
rm -f "$depfile"
cd "$data"
data=$(pwd)
if ! ZENTRA_HOME=$data RESCAT_DEPFILE="$depfile.raw $target" "$rescat" -c "$@" >"$source.tmp"; then
  rm -f "$source.tmp" "$depfile.raw"
  exit 1
fi
# The data tree as a depfile spells a name: space and '#' escaped, '$' doubled.
spelled=$(printf '%s' "$data" | sed -e 's/[ #]/\\&/g' -e 's/\$/$$/g' -e 's/[|&]/\\&/g')
sed -e "2,\$s|^  \\([^/]\\)|  $spelled/\\1|" -e "1!s|^\\([^ /][^ ]*:\\)\$|$spelled/\\1|" \
  "$depfile.raw" >"$depfile"
rm -f "$depfile.raw"
if cmp -s "$source.tmp" "$source"; then
  rm -f "$source.tmp"
else
  mv "$source.tmp" "$source"
fi
touch "$stamp"
