#!/bin/sh
# Whether a new source from `rescat -c` may be left aside for the current
# one, with RESCAT_HEADROOM: the Make and Meson examples' create steps ask
# before they replace the source.
#
#   source_fits.sh <new source> <current source> <headroom>
#
# Status 0 when both were written with RESCAT_HEADROOM=<headroom> and the new
# tree has the number of files of the current one and needs no more than the
# current array holds (4 x its ARRSIZE): the library linked from the current
# source then takes the new tree with one `rescat -s`, no compile and no link.
# Status 1 otherwise, the current source missing included.
set -eu
new=$1 current=$2 headroom=$3
[ -n "$headroom" ] && [ -f "$new" ] && [ -f "$current" ] || exit 1
# "#define <p>_NUMFILES   <n>" and "#define <p>_ARRSIZE    <words>    /*
# totalBytes = <t>: <need> for the files, <h> headroom (RESCAT_HEADROOM=<v>) */".
awk -v headroom="$headroom" '
  FNR == 1 { file++ }
  $1 == "#define" && $2 ~ /_NUMFILES$/ { files[file] = $3 }
  $1 == "#define" && $2 ~ /_ARRSIZE$/ {
    words[file] = $3
    need[file] = $8
    if ($14 != "(RESCAT_HEADROOM=" headroom ")") unmarked = 1
  }
  END {
    fits = !unmarked && files[1] != "" && files[1] == files[2] && words[2] != "" &&
           need[1] + 0 <= 4 * words[2]
    exit fits ? 0 : 1
  }' "$new" "$current"
