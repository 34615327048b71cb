#!/usr/bin/env bash
# rescat_library (bazel/defs.bzl) in a Bazel workspace of a user's own, with
# a shared remote cache.  The consumer workspace (made here: a data tree, the
# library, a cc_binary that reads every file back through the client
# stand-in) is built and run in one directory, then copied to a second with
# its own output base and built against the same cache, which nginx serves
# over Bazel's HTTP cache protocol (WebDAV PUT) on 127.0.0.1:
#
#   1. the first build and run pass, and the library holds the tree
#      (rescat-inspect check of the CMake build, and the rule's own check);
#   2. the second build takes every action, rescat's create, compile, link,
#      store and check among them, from the cache, and its library is the
#      first one byte for byte;
#   3. the second workspace built again without the cache gives the same
#      library: the outputs follow from the inputs alone;
#   4. a data file edited within its size runs the create (its source comes
#      out the same, so nothing compiles or links), the store and the check;
#   5. a file added runs the create, compile, link, store and check (and the
#      reader's link);
#   6. a time zone file gone fails the build with rescat's own message.
#
# Bazel comes from Debian's bazel-bootstrap, which fetches nothing: the
# consumer points rules_cc and rules_java at the forwarding repositories in
# bazel/ with --override_repository.  The test installs bazel-bootstrap and
# nginx-light when they are missing and it can (root, apt-get), and skips
# only when they cannot be had.  It prints each build's process summary and
# time.
#
#   bazel_test.sh <build dir> <source dir> <cmake> <C compiler>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# --- Bazel and nginx --------------------------------------------------------

# nginx is in /usr/sbin, which a user's PATH may leave out.
nginx_program() {
  command -v nginx || { [[ -x /usr/sbin/nginx ]] && echo /usr/sbin/nginx; }
}
have_tools() {
  command -v bazel >/dev/null && nginx_program >/dev/null
}
if ! have_tools && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  packages=(bazel-bootstrap nginx-light)
  apt-get install -y -qq --no-install-recommends "${packages[@]}" >"$SCRATCH/apt.log" 2>&1 ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${packages[@]}"; } \
      >>"$SCRATCH/apt.log" 2>&1 || true
fi
if ! have_tools; then
  tail -n 3 "$SCRATCH/apt.log" 2>/dev/null || true
  echo "bazel (bazel-bootstrap) or nginx (nginx-light) is not installed and could not be: rescat_library" \
    "under Bazel is not tested"
  exit 77
fi

# The version in BUILD.bazel is the project's.
version=$(sed -n 's/^project(rescat VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
grep -qx "RESCAT_VERSION = \"$version\"" "$SOURCE_DIR/BUILD.bazel" ||
  fail "BUILD.bazel does not give rescat-inspect the project's version $version"

# --- The shared cache -------------------------------------------------------

# nginx in the foreground of a background job, one process, its files in
# $SCRATCH/cache; stopped by its pid when the test ends.
cache=$SCRATCH/cache
nginx_pid=""
workspaces=()
stop_all() {
  local workspace
  for workspace in "${workspaces[@]}"; do
    bazel_at "$workspace" /dev/null shutdown || true
  done
  if [[ -n $nginx_pid ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  # Bazel leaves its output bases read-only.
  chmod -R u+w "$SCRATCH" 2>/dev/null || true
  rm -rf "$SCRATCH"
}
trap stop_all EXIT

# A port nobody listens on now, from the system.
free_port() {
  if command -v python3 >/dev/null; then
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
  else
    echo $((20000 + RANDOM % 30000))
  fi
}

# Starts nginx on the port $1; fails unless it answers within 5 seconds.
start_cache() {
  local port=$1 i
  mkdir -p "$cache/root"
  cat >"$cache/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid nginx.pid;
error_log error.log;
events {
  worker_connections 64;
}
http {
  access_log access.log;
  client_body_temp_path body;
  proxy_temp_path proxy;
  fastcgi_temp_path fastcgi;
  uwsgi_temp_path uwsgi;
  scgi_temp_path scgi;
  client_max_body_size 0;
  server {
    listen 127.0.0.1:$port;
    root root;
    location / {
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw;
    }
  }
}
CONF
  "$(nginx_program)" -p "$cache/" -c nginx.conf -e error.log >"$cache/nginx.log" 2>&1 &
  nginx_pid=$!
  for ((i = 0; i < 50; i++)); do
    kill -0 "$nginx_pid" 2>/dev/null || break
    # Another program that took the port first would answer as well; nginx
    # then ends at once, for want of it.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      sleep 0.2
      kill -0 "$nginx_pid" 2>/dev/null && return 0
      break
    fi
    sleep 0.1
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
  return 1
}
for ((try = 0; try < 5; try++)); do
  port=$(free_port)
  start_cache "$port" && break
done
[[ -n $nginx_pid ]] || fail "nginx did not start" "$cache/error.log"

# --- The consumer workspace -------------------------------------------------

list="mesg/ nls/*.nlb zencore/zoneinfo"
extensions=".msb .nlb .dat"
first=$SCRATCH/first
mkdir -p "$first"
cp -R "$SOURCE_DIR/examples/data" "$first/data"
cp "$SOURCE_DIR/tests/install/bazel_reader.c" "$first/reader.c"
cat >"$first/WORKSPACE" <<EOF
workspace(name = "consumer")

local_repository(
    name = "rescat",
    path = "$SOURCE_DIR",
)
EOF
cat >"$first/BUILD.bazel" <<'EOF'
load("@rescat//bazel:defs.bzl", "rescat_library")

rescat_library(
    name = "catalog",
    files = glob(["data/**"]),
    tree = "data",
    dirs = ["mesg/", "nls/*.nlb", "zencore/zoneinfo"],
    prefix = "catalog",
)

cc_binary(
    name = "reader",
    srcs = ["reader.c"],
    args = ["data"],
    data = glob(["data/**"]),
    deps = [":catalog"],
)
EOF
# What a team's .bazelrc would say, with this cache's address: the forwarding
# repositories for a Bazel that fetches nothing, a fixed action environment,
# no repository cache outside the workspace and no sandbox debug lines
# (Debian's /etc/bazel/bazelrc turns them on).
cat >"$first/.bazelrc" <<EOF
build --override_repository=rules_cc=$SOURCE_DIR/bazel/rules_cc
build --override_repository=rules_java=$SOURCE_DIR/bazel/rules_java
build --incompatible_strict_action_env
build --repository_cache=
build --nosandbox_debug
build --remote_cache=http://127.0.0.1:$port
EOF

# Runs bazel in the workspace $1 with its output base $1.out and the log $2;
# the rest are bazel's command and arguments.  No rc file but the
# workspace's and the system's (Debian's sets the install base); the server
# stops by itself when the test could not stop it.
bazel_at() {
  local workspace=$1 log=$2
  shift 2
  (cd "$workspace" && bazel "--output_base=$workspace.out" --nohome_rc --max_idle_secs=600 "$@") \
    >"$log" 2>&1
}

# bazel_at, failing the test, with the log, when bazel fails.
bazel_in() {
  bazel_at "$@" || fail "bazel ${*:3} in $1 (status $?)" "$2"
}

# Builds the reader in the workspace $1 as the step $2: its log in
# $1.$2.log, the spawns it ran in $1.$2.spawns ("<runner>|<progress
# message>" a line, from the execution log); prints its process summary
# and time.
build_step() {
  local workspace=$1 step=$2
  local log=$workspace.$step.log
  bazel_in "$workspace" "$log" build "--execution_log_json_file=$workspace.$step.json" //:reader
  awk -F'"' '
    /^  "progressMessage": / { message = $4 }
    /^  "runner": / { print $4 "|" message }
  ' "$workspace.$step.json" | sort >"$workspace.$step.spawns"
  echo "$step: $(grep -o '[0-9]* process.*' "$log" | head -n 1) $(grep -o 'Elapsed time: .*' "$log" | head -n 1)"
}

# The progress messages of the rescat actions of the library "catalog".
create="rescat -c: the image of //:catalog_source"
compile="Compiling catalog_source/catalog.c"
link="Linking libcatalog.linked.so"
store="rescat -s: the files into libcatalog.so"
check="rescat-inspect check: libcatalog.so against its tree"

# Fails unless the step $2 of the workspace $1 ran (outside the cache) the
# actions after $2, exactly, one each.
expect_ran() {
  local workspace=$1 step=$2 message
  shift 2
  local ran=$workspace.$step.spawns
  grep -v '^remote cache hit|' "$ran" | cut -d'|' -f2- >"$ran.run" || true
  for message in "$@"; do
    printf '%s\n' "$message"
  done | sort >"$ran.expected"
  diff "$ran.expected" "$ran.run" >"$ran.diff" ||
    fail "$step: the build did not run just the expected actions (< expected, > ran)" "$ran.diff"
}

# Fails unless the library of the workspace $1 holds its tree (rescat-inspect
# check of the CMake build) and the reader reads every file back through the
# stand-in, as many as rescat -d lists; $2 names the step.
check_workspace() {
  local workspace=$1 step=$2 count
  (cd "$workspace/data" && ZENTRA_HOME=. "$BUILD_DIR/rescat-inspect" check \
    "$workspace/bazel-bin/libcatalog.so" "$list" "$extensions") >"$workspace.$step.check.log" 2>&1 ||
    fail "$step: the library does not hold the tree" "$workspace.$step.check.log"
  count=$(cd "$workspace/data" && ZENTRA_HOME=. "$BUILD_DIR/rescat" -d "$list" "$extensions" |
    sed -n 's/^The catalog has \([0-9]*\) entries\.$/\1/p')
  bazel_in "$workspace" "$workspace.$step.run.log" run //:reader
  grep -qx "read $count files back: all agree" "$workspace.$step.run.log" ||
    fail "$step: the reader did not read the $count files back" "$workspace.$step.run.log"
}

# 1. The first workspace: built, run, checked.
workspaces+=("$first")
build_step "$first" first
for message in "$create" "$compile" "$link" "$store" "$check"; do
  grep -F "|$message" "$first.first.spawns" | grep -q '^[a-z-]*sandbox|' ||
    fail "the first build did not run \"$message\" in the sandbox" "$first.first.spawns"
done
check_workspace "$first" first
# The store wrote a copy: the linked library, its input, is as the link made it.
! cmp -s "$first/bazel-bin/libcatalog.linked.so" "$first/bazel-bin/libcatalog.so" ||
  fail "the linked library is the stored one: the store changed its input"
# Nothing of the machine in what the actions wrote: no directory of the
# workspace or the output base (both below the scratch directory), no host
# name (unless it is too short to tell from other bytes).
host=$(uname -n)
((${#host} >= 6)) || host=$SCRATCH
for output in libcatalog.so catalog_source/catalog.c libcatalog.so.store.txt; do
  ! grep -q -a -F -e "$SCRATCH" -e "$host" "$first/bazel-bin/$output" ||
    fail "$output names the workspace or the host"
done
stored=$SCRATCH/first-libcatalog.so
cp "$first/bazel-bin/libcatalog.so" "$stored"
# The first server is done: its memory is the second's.
bazel_at "$first" "$first.shutdown.log" shutdown || true

# 2. The same workspace in a second directory, its own output base, the same
# cache: every action is a remote cache hit.
second=$SCRATCH/second
mkdir -p "$second"
cp -R "$first/data" "$first/reader.c" "$first/WORKSPACE" "$first/BUILD.bazel" "$first/.bazelrc" "$second/"
workspaces+=("$second")
build_step "$second" second
for message in "$create" "$compile" "$link" "$store" "$check"; do
  grep -qxF "remote cache hit|$message" "$second.second.spawns" ||
    fail "the second build did not take \"$message\" from the cache" "$second.second.spawns"
done
expect_ran "$second" second
cmp "$stored" "$second/bazel-bin/libcatalog.so" >/dev/null ||
  fail "the second build's library is not the first one"
check_workspace "$second" second

# 3. The second workspace without the cache: every action run here again, and
# the same library.
bazel_in "$second" "$second.clean.log" clean
bazel_in "$second" "$second.local.log" build --remote_cache= //:reader
echo "local: $(grep -o '[0-9]* process.*' "$second.local.log" | head -n 1)" \
  "$(grep -o 'Elapsed time: .*' "$second.local.log" | head -n 1)"
grep -q 'remote cache hit' "$second.local.log" && fail "the build without the cache hit it" "$second.local.log"
cmp "$stored" "$second/bazel-bin/libcatalog.so" >/dev/null ||
  fail "the library built without the cache in another directory differs from the first"

# 4. A file edited within its size: its source comes out the same, so the
# compile and the link stay, and the store and its check run; the reader,
# linked against the library as linked, does not link again.
source_before=$SCRATCH/catalog.c
cp "$second/bazel-bin/catalog_source/catalog.c" "$source_before"
printf 'X' | dd of="$second/data/mesg/vtx.msb" bs=1 seek=3 conv=notrunc status=none
build_step "$second" edit
expect_ran "$second" edit "$create" "$store" "$check"
cmp "$source_before" "$second/bazel-bin/catalog_source/catalog.c" >/dev/null ||
  fail "an edit within the size changed the generated source"
check_workspace "$second" edit

# 5. A file added: a new source, compiled, linked, stored and checked; the
# reader links against the new library's symbols.
printf 'Bonjour\n' >"$second/data/nls/lang_fr.nlb"
build_step "$second" add
expect_ran "$second" add "$create" "$compile" "$link" "$store" "$check" "Linking reader"
check_workspace "$second" add
grep -q '"nls/lang_fr.nlb", size = 8: agrees' "$second.add.run.log" ||
  fail "the added file was not read back" "$second.add.run.log"

# 6. A time zone file gone: the create fails, with rescat's message.
rm "$second/data/zencore/zoneinfo/tzlarge.dat"
if bazel_at "$second" "$second.gone.log" build //:reader; then
  fail "the build passed without a time zone file" "$second.gone.log"
fi
grep -q '^Error: Cannot get path and size of' "$second.gone.log" ||
  fail "the failed build does not show rescat's message" "$second.gone.log"

echo "rescat_library built, ran and hit the shared cache from a second workspace"
