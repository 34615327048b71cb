#!/usr/bin/env bash
# One table of data file names against one build system through the
# installed package: each printable ASCII punctuation character alone in a
# name, a leading and a trailing space, bytes above 0x7F, the characters
# that need care in pairs, a set of brackets and a directory whose name
# ends in ':'.  The build system (cmake-ninja, cmake-makefiles: examples/embed
# with that CMake generator; make: examples/make; meson: examples/meson)
# tracks every name its depfile can carry and refuses the rest, as
# docs/builds.md tables them.  All the tracked names in one tree: the first
# build, a build that runs nothing, then for each name an edit within its
# size that stores it (rescat-inspect check: the library is current), a
# no-op, all of them removed (the build runs -c, a compile, a link and -s,
# and nothing after).  Then each refused name alone: -c fails naming the
# file and the character, and with the file removed the next build gives
# the library that holds the tree and the one after runs nothing.
#
#   names_test.sh <build dir> <source dir> <cmake> <C compiler> <build system>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
system=$5

case $system in
  cmake-ninja) require_tools "the names with CMake's Ninja generator" ninja ;;
  cmake-makefiles) require_tools "the names with CMake's Makefile generator" make ;;
  make) require_tools "the names with GNU Make" make pkg-config ;;
  meson) require_tools "the names with Meson" meson ninja pkg-config ;;
  *) fail "no build system $system" ;;
esac

# The table, each name below the data tree.
table_names() {
  local c all=() pairs=('=' '|' ';' ':' '#' '*' "'" '"' '&' '`' ' ' '%' '[' ']' '!' '~' '$') i
  for c in '!' '"' '#' '$' '%' '&' "'" '(' ')' '*' '+' ',' '-' '.' ':' ';' '<' '=' '>' '?' '@' \
    '[' '\' ']' '^' '_' '`' '{' '|' '}' '~'; do
    all+=("mesg/p$c.msb")
  done
  all+=("mesg/ lead.msb" "mesg/trail /t.msb" $'mesg/\xc3\xa9t\xc3\xa9.msb' "mesg/s[e]t.msb"
    "mesg/ends:/e.msb")
  for c in "${pairs[@]}"; do
    all+=("mesg/q$c$c.msb")
  done
  for ((i = 0; i + 1 < ${#pairs[@]}; i++)); do
    all+=("mesg/q${pairs[i]}${pairs[i + 1]}.msb")
  done
  printf '%s\n' "${all[@]}"
}

# What the system refuses in the absolute name $1, as -c's message says it,
# or nothing (docs/builds.md, "Names a build system cannot carry").
refused_in() {
  local LC_ALL=C name=$1 i c rest code
  for ((i = 0; i < ${#name}; i++)); do
    c=${name:i:1}
    code=$(printf '%d' "'$c")
    ((code < 0)) && code=$((code + 256))
    case $system in
      make)
        [[ $c == ';' ]] && { echo "'$c'"; return; } ;;
      cmake-makefiles)
        case $c in
          '%' | '*' | '?' | ';' | '|' | ':') echo "'$c'"; return ;;
          '[')
            rest=${name:i+1}
            case $rest in '!'* | '^'*) rest=${rest:1} ;; esac
            rest=${rest:1}
            [[ $rest == *']'* ]] && { echo "'[' with a ']' after it"; return; } ;;
        esac ;;
      cmake-ninja | meson)
        if [[ $system == cmake-ninja && ( $c == '#' || $c == '$' ) ]]; then
          echo "'$c'"
          return
        fi
        if ((code < 128)) && [[ $c != [A-Za-z0-9] ]]; then
          case $c in
            ' ' | '#' | '$' | '%' | '+' | ',' | '-' | '.' | '/' | ':' | '=' | '@' | '[' | ']' | '_' | \
              '{' | '}' | '(' | ')' | '!' | '~') ;;
            *) echo "'$c'"; return ;;
          esac
        fi ;;
    esac
  done
  if [[ ( $system == cmake-ninja || $system == meson ) && $name == *: ]]; then
    echo "':' at its end"
  elif [[ $system == cmake-makefiles && $name == *' ' ]]; then
    echo "a space at its end"
  fi
}

# The line that -c prints for the table's name $1 (below the data tree $2),
# when the system refuses it or a directory on its way; else nothing.  The
# walk refuses a backslash in any build.
refusal_line() {
  local rel=$1 data=$2 path what
  if [[ $rel == *'\'* ]]; then
    echo "Error: The file name $rel holds a backslash, which rescat reads as a separator"
    return
  fi
  path=$data/$rel
  while [[ $path == "$data/mesg/"* ]]; do
    what=$(refused_in "$path")
    if [[ -n $what ]]; then
      echo "Error: The name $path holds $what, which cannot be named in a depfile that $reader reads"
      return
    fi
    path=${path%/*}
  done
}

prefix=$SCRATCH/prefix
install_into "$prefix"
logs=$SCRATCH/logs
logged=$SCRATCH/logged-prefix
cp -R "$prefix" "$logged"
mv "$logged/bin/rescat" "$logged/bin/rescat.real"
make_loggers "$logs" "$logged/bin/rescat.real"
cp "$logs/bin/rescat" "$logged/bin/rescat"

store="-c 1 -s 1 -d 0 compile 0 link 0"
failed="-c 1 -s 0 -d 0 compile 0 link 0"
case $system in
  cmake-*)
    reader="CMake's Ninja generator" generator=Ninja
    if [[ $system == cmake-makefiles ]]; then
      reader="CMake's Makefile generator" generator="Unix Makefiles"
    fi
    cp -R "$SOURCE_DIR/examples/embed" "$SCRATCH/src"
    data=$SCRATCH/src/data library=$SCRATCH/build/libcatalog.so
    run "$logs/configure.log" "$CMAKE" -S "$SCRATCH/src" -B "$SCRATCH/build" -G "$generator" \
      -DCMAKE_PREFIX_PATH="$logged" -DCMAKE_C_COMPILER="$C_COMPILER" \
      -DCMAKE_C_COMPILER_LAUNCHER="$logs/bin/log-compile" \
      -DCMAKE_C_LINKER_LAUNCHER="$logs/bin/log-link"
    build() {
      "$CMAKE" --build "$SCRATCH/build"
    }
    # The data step's store ahead of the link stores nothing.
    relinked="-c 1 -s 2 -d 0 compile 1 link 1"
    ;;
  make)
    reader="GNU Make"
    cp -R "$SOURCE_DIR/examples" "$SCRATCH/examples"
    data=$SCRATCH/examples/data library=$SCRATCH/examples/make/build/libcatalog.so
    build() {
      env -u PKG_CONFIG_PATH make -C "$SCRATCH/examples/make" \
        PKG_CONFIG_PATH="$prefix/lib/pkgconfig" RESCAT="$logs/bin/rescat" CC="$logs/bin/cc"
    }
    relinked=$ALL
    ;;
  meson)
    reader="Ninja"
    cp -R "$SOURCE_DIR/examples" "$SCRATCH/examples"
    data=$SCRATCH/examples/data library=$SCRATCH/build/libcatalog.so
    mkdir -p "$SCRATCH/pc"
    sed -e "s|^rescat=.*|rescat=$logs/bin/rescat|" -e "s|^prefix=.*|prefix=$prefix|" \
      "$prefix/lib/pkgconfig/rescat.pc" >"$SCRATCH/pc/rescat.pc"
    run "$logs/setup.log" env PKG_CONFIG_PATH="$SCRATCH/pc" CC="$logs/bin/cc" \
      meson setup "$SCRATCH/build" "$SCRATCH/examples/meson"
    build() {
      ninja -C "$SCRATCH/build"
    }
    relinked=$ALL
    ;;
esac
ran "$logs" >/dev/null

# The library holds the tree as it is now.
check() {
  (cd "$data" && RESCAT_STRICT=1 ZENTRA_HOME=$data "$prefix/bin/rescat-inspect" check "$library" \
    "mesg/ nls/*.nlb zencore/zoneinfo" ".msb .nlb .dat") >"$SCRATCH/inspect.log" 2>&1 ||
    fail "$system, $1: rescat-inspect check finds that the library does not hold the tree" \
      "$SCRATCH/inspect.log"
}

tracked=() refused=()
while IFS= read -r name; do
  if [[ -n $(refusal_line "$name" "$data") ]]; then
    refused+=("$name")
  else
    tracked+=("$name")
  fi
done < <(table_names)

# Every tracked name at once, each file of its own text.
i=0
for name in "${tracked[@]}"; do
  mkdir -p "$(dirname "$data/$name")"
  printf 'file %03d\n' "$i" >"$data/$name"
  i=$((i + 1))
done
build >"$logs/first.log" 2>&1 || fail "$system: the first build with the table's names failed" \
  "$logs/first.log"
ran "$logs" >/dev/null
check "the first build"
expect_work "$logs" "$NOTHING" "$system: no-op" build

# Each name edited within its size: one store that holds the edit.
for name in "${tracked[@]}"; do
  printf 'E' | dd of="$data/$name" bs=1 seek=0 conv=notrunc status=none
  expect_work "$logs" "$store" "$system: edit of ${name//\//_}" build
  check "the edit of $name"
done
expect_work "$logs" "$NOTHING" "$system: no-op after the edits" build

# Every one removed: nothing of the old depfile stops the build.
for name in "${tracked[@]}"; do
  rm "$data/$name"
done
rmdir "$data/mesg/trail " "$data/mesg/ends:" 2>/dev/null || true
expect_work "$logs" "$relinked" "$system: the names removed" build
check "the names removed"
expect_work "$logs" "$NOTHING" "$system: no-op after the removal" build

# Each refused name alone: -c fails, naming the file and what it holds,
# and the build recovers once it is gone.
for name in "${refused[@]}"; do
  mkdir -p "$(dirname "$data/$name")"
  printf 'refused\n' >"$data/$name"
  expect_failure "$logs" "$failed" "$(refusal_line "$name" "$data")" "$system: ${name//\//_} refused" build
  rm "$data/$name"
  if [[ $(dirname "$data/$name") != "$data/mesg" ]]; then
    rmdir "$(dirname "$data/$name")"
  fi
  expect_work "$logs" "$store" "$system: ${name//\//_} removed" build
  check "$name removed"
done
expect_work "$logs" "$NOTHING" "$system: no-op at the end" build

echo "$system: ${#tracked[@]} names tracked (first build, no-op, ${#tracked[@]} edits stored," \
  "removal), ${#refused[@]} refused and recovered from:"
printf '  refused: %s\n' "${refused[@]}"
