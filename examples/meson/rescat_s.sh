#!/bin/sh
# rescat -s for the Meson example, in the data tree:
#
#   rescat_s.sh <rescat> <data> <library> <report> <dir list> <ext list>
#
# A library that cannot be stored is removed, so the next build links it again.
set -eu
rescat=$1 data=$2 library=$3 report=$4
shift 4
case $library in /*) ;; *) library=$(pwd)/$library ;; esac
case $report in /*) ;; *) report=$(pwd)/$report ;; esac
cd "$data"
if ! ZENTRA_HOME=$(pwd) "$rescat" -s "$library" "$@" >"$report.tmp"; then
  cat "$report.tmp"
  rm -f "$report.tmp" "$library"
  exit 1
fi
mv "$report.tmp" "$report"
