#!/usr/bin/env bash
# The Debian package: a build of the source configured for the prefix /usr
# (so the libraries go to the multiarch directory) is packed by CPack; the
# package holds libvtx.so.1 with its SONAME and the development link, the
# man page gzipped, stripped binaries (the build tree keeps the debug
# information), the copyright file in the machine-readable format, and
# lintian finds no error in it.  dpkg -x unpacks it into a scratch root, and
# the tool runs from there (-d on a small tree, -v); the example then builds
# against the unpacked package, which shows that the CMake package holds no
# path of the machine that built it.
#
#   debian_test.sh <build dir> <source dir> <cmake> <C compiler> <cpack> <version>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
CPACK=$5
VERSION=$6

require_tools "the Debian package" dpkg dpkg-deb

packaging=$SCRATCH/packaging
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
# Configured as the docs give it, with the prefix alone: the programs are
# built optimised all the same.
run "$SCRATCH/packaging-configure.log" "$CMAKE" -S "$SOURCE_DIR" -B "$packaging" -G "$generator" \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$packaging/CMakeCache.txt" ||
  fail "the package's build has no optimised build type" "$packaging/CMakeCache.txt"
grep -q '"command": .* -O2 .*src/driver/mode_store.cc' "$packaging/compile_commands.json" ||
  fail "the package's programs are compiled without -O2" "$packaging/compile_commands.json"
run "$SCRATCH/packaging-build.log" "$CMAKE" --build "$packaging" -j 4
run "$SCRATCH/cpack.log" "$CPACK" -G DEB --config "$packaging/CPackConfig.cmake" -B "$SCRATCH/pkg"
packages=("$SCRATCH"/pkg/rescat_"$VERSION"_*.deb)
[[ -f ${packages[0]} ]] || fail "CPack made no rescat_${VERSION}_*.deb" "$SCRATCH/cpack.log"
deb=${packages[0]}

# The control fields.
[[ $(dpkg-deb -f "$deb" Package) == rescat ]] || fail "the package is not named rescat"
[[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "the package's version is not $VERSION"
[[ $(dpkg-deb -f "$deb" Maintainer) == "rescat developers <rescat@localhost>" ]] ||
  fail "the package's maintainer is $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done

root=$SCRATCH/root
dpkg -x "$deb" "$root"
tool=$root/usr/bin/rescat
multiarch=$("$C_COMPILER" -print-multiarch 2>/dev/null || true)
[[ -n $multiarch ]] || multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || true)
libdir=usr/lib${multiarch:+/$multiarch}
for file in usr/bin/rescat usr/bin/rescat-inspect usr/include/vtx.h "$libdir/libvtx.so.1" \
  usr/share/man/man1/rescat.1.gz usr/share/man/man1/rescat-inspect.1.gz \
  "$libdir/cmake/rescat/rescat-config.cmake" "$libdir/pkgconfig/rescat.pc" \
  usr/share/doc/rescat/copyright usr/share/doc/rescat/changelog.gz; do
  [[ -f $root/$file ]] || fail "the package has no /$file"
done
[[ $(readlink "$root/$libdir/libvtx.so") == libvtx.so.1 ]] ||
  fail "the package's /$libdir/libvtx.so is not the development link to libvtx.so.1"
if command -v readelf >/dev/null; then
  readelf -d "$root/$libdir/libvtx.so.1" | grep -qF "Library soname: [libvtx.so.1]" ||
    fail "libvtx.so.1 does not carry its SONAME"
  for binary in usr/bin/rescat "$libdir/libvtx.so.1"; do
    ! readelf -S "$root/$binary" | grep -qF .debug_info || fail "/$binary in the package is not stripped"
  done
  readelf -S "$packaging/rescat" | grep -qF .debug_info ||
    fail "the build tree's rescat lost its debug information"
fi
gzip -t "$root/usr/share/man/man1/rescat.1.gz" || fail "the man page is not gzipped"
# rescat.pc under /usr names /usr itself, so that pkg-config leaves out the
# system's own directories.
grep -qx 'prefix=/usr' "$root/$libdir/pkgconfig/rescat.pc" ||
  fail "the package's rescat.pc does not name the prefix /usr" "$root/$libdir/pkgconfig/rescat.pc"
if command -v pkg-config >/dev/null; then
  cflags=$(PKG_CONFIG_SYSROOT_DIR= PKG_CONFIG_PATH="$root/$libdir/pkgconfig" pkg-config --cflags rescat)
  [[ -z ${cflags// /} ]] || fail "pkg-config gives the system's include directory: $cflags"
fi
head -n 1 "$root/usr/share/doc/rescat/copyright" |
  grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"

# lintian: no error; the warnings that remain are listed in docs/builds.md.
if command -v lintian >/dev/null; then
  lintian "$deb" >"$SCRATCH/lintian.log" 2>&1 || true
  if grep -q '^E:' "$SCRATCH/lintian.log"; then
    fail "lintian finds errors in the package" "$SCRATCH/lintian.log"
  fi
  sed 's/^/lintian: /' "$SCRATCH/lintian.log"
else
  echo "lintian is not installed: the package is not checked by it"
fi

# A small product home of its own.
home=$SCRATCH/home
mkdir -p "$home/mesg" "$home/zencore/zoneinfo"
printf 'one\n' >"$home/mesg/one.msb"
printf 'small zones\n' >"$home/zencore/zoneinfo/tzsmall.dat"
printf 'large zones\n' >"$home/zencore/zoneinfo/tzlarge.dat"

(cd "$home" && ZENTRA_HOME=$home "$tool" -d "mesg/ zencore/zoneinfo" ".msb .dat") >"$SCRATCH/d.log" 2>&1 ||
  fail "rescat -d from the package failed" "$SCRATCH/d.log"
expected=$(printf '\nThe catalog has 3 entries.\n%-10d:%-10d %s\n%-10d:%-10d %s\n%-10d:%-10d %s' \
  0 4 mesg/one.msb 1 12 'zencore\zoneinfo\tzsmall.dat' 2 12 'zencore\zoneinfo\tzlarge.dat')
[[ $(cat "$SCRATCH/d.log") == "$expected" ]] || fail "rescat -d lists something else" "$SCRATCH/d.log"

ZENTRA_HOME=$home "$tool" -v >"$SCRATCH/v.log" 2>&1 || fail "rescat -v from the package failed" "$SCRATCH/v.log"
grep -qF "Small timezone file = $home\\zencore\\zoneinfo\\tzsmall.dat" "$SCRATCH/v.log" ||
  fail "rescat -v does not name the small time zone file" "$SCRATCH/v.log"

"$root/usr/bin/rescat-inspect" --version >"$SCRATCH/inspect.log" 2>&1 ||
  fail "rescat-inspect --version from the package failed" "$SCRATCH/inspect.log"
grep -qx "rescat-inspect (rescat) $VERSION" "$SCRATCH/inspect.log" ||
  fail "rescat-inspect from the package is not version $VERSION" "$SCRATCH/inspect.log"

build_example "$SCRATCH/example" "$root/usr" "Unix Makefiles"
check_example "$SCRATCH/example" "the example built from the unpacked package"
"$root/usr/bin/rescat-inspect" list "$SCRATCH/example/build/libcatalog.so" >"$SCRATCH/list.log" 2>&1 ||
  fail "rescat-inspect from the package cannot list the example's library" "$SCRATCH/list.log"
echo "the package $(basename "$deb") unpacks, runs and builds the example"
