#!/usr/bin/env bash
# The Debian package: CPack makes it from the build, dpkg -x unpacks it into a
# scratch root, and the tool runs from there (-d on a small tree, -v); the
# example then builds against the unpacked package, which shows that the
# CMake package holds no path of the machine that built it.
#
#   debian_test.sh <build dir> <source dir> <cmake> <C compiler> <cpack> <version>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
CPACK=$5
VERSION=$6

for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: the Debian package is not tested"
    exit 77
  }
done

run "$SCRATCH/cpack.log" "$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$SCRATCH/pkg"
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
for file in usr/bin/rescat usr/bin/rescat-inspect usr/include/vtx.h usr/lib/libvtx.so \
  usr/share/man/man1/rescat.1 usr/share/man/man1/rescat-inspect.1 \
  usr/lib/cmake/rescat/rescat-config.cmake; do
  [[ -f $root/$file ]] || fail "the package has no /$file"
done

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
