#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# tests/install/consumers.sh [BUILD_DIR]: installs a built tree (default
# build/release) into a scratch prefix, checks the installed layout, then
# builds and runs the two examples against it, through pkg-config (with GCC and
# with Clang) and through find_package(ZantVideoScaling CONFIG); last, the
# examples build the library as a subproject, where its tests and tools stay off.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}

bash "$root/scripts/ensure-packages.sh" cmake ninja-build gcc g++ clang binutils pkg-config
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "consumers: $*" >&2; exit 1; }

cmake --build "$build" --target zantvideoscaling >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

# The layout: the header, the library under its SONAME with the usual links,
# the pkg-config file and the CMake package.
pc=$(find "$prefix" -name zantvideoscaling.pc)
[ -n "$pc" ] || fail "no zantvideoscaling.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(cd "$(pkg-config --variable=libdir zantvideoscaling)" && pwd)
major=$(sed -n 's/^#define ZANT_VERSION_MAJOR \([0-9]*\)$/\1/p' "$root/include/zantvideoscaling.h")
[ -f "$prefix/include/zantvideoscaling.h" ] || fail "no header in $prefix/include"
[ "$(readlink "$libdir/libzantvideoscaling.so")" = "libzantvideoscaling.so.$major" ] ||
  fail "libzantvideoscaling.so does not link to libzantvideoscaling.so.$major"
soname=$(objdump -p "$libdir/libzantvideoscaling.so.$major" | sed -n 's/^ *SONAME *//p')
[ "$soname" = "libzantvideoscaling.so.$major" ] || fail "SONAME is '$soname'"
[ -f "$libdir/cmake/ZantVideoScaling/ZantVideoScalingConfigVersion.cmake" ] || fail "no CMake package"
# The licence: its text, and its SPDX identifier in the pkg-config file.
cmp -s "$root/LICENSE" "$prefix/share/doc/zantvideoscaling/LICENSE" || fail "no LICENSE in share/doc/zantvideoscaling"
grep -qx 'License: BSD-2-Clause' "$pc" || fail "zantvideoscaling.pc names no licence"

# Both examples print the middle row's pixels 152..167: eight of the left
# border (Y = 0), then eight of the grey picture.
expected="pixels 152..167 (Y values): 0 0 0 0 0 0 0 0 128 128 128 128 128 128 128 128"
check() {
  local what=$1 program=$2 output
  output=$("$program") || fail "$what: $program failed"
  case $output in *"$expected") echo "consumers: $what: $output" ;; *) fail "$what: unexpected output: $output" ;; esac
}

# pkg-config, as a Makefile would use it, with GCC and with Clang (the header
# takes different branches under each).
flags=(-Wall -Wextra -Werror -pedantic)
rpath=-Wl,-rpath,$libdir
read -r -a pc_flags <<<"$(pkg-config --cflags --libs zantvideoscaling)"
for compilers in "gcc g++" "clang clang++"; do
  read -r c cxx <<<"$compilers"
  "$c" -std=c99 "${flags[@]}" "$root/examples/scale_frame.c" "${pc_flags[@]}" "$rpath" -o "$work/c_$c"
  "$cxx" -std=c++11 "${flags[@]}" "$root/examples/scale_frame.cpp" "${pc_flags[@]}" "$rpath" -o "$work/cpp_$c"
  check "pkg-config, C, $c" "$work/c_$c"
  check "pkg-config, C++, $cxx" "$work/cpp_$c"
done

# find_package against the installed tree.
configured=$(cmake -S "$root/examples" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
version=$(pkg-config --modversion zantvideoscaling)
grep -qx -- "-- ZantVideoScaling $version, licence BSD-2-Clause" <<<"$configured" ||
  fail "find_package gives no version $version and licence BSD-2-Clause"
cmake --build "$work/cmake" >/dev/null
check "find_package, C" "$work/cmake/scale_frame_c"
check "find_package, C++" "$work/cmake/scale_frame_cpp"

# The library as a subproject: the same target name, and nothing but the library.
cmake -S "$root/examples" -B "$work/sub" -G Ninja -DZANT_SOURCE_DIR="$root" >/dev/null
targets=$(cmake --build "$work/sub" --target help)
for t in zant_tests zant-scale zant_bench gstzantscale; do
  ! grep -q "^$t:" <<<"$targets" || fail "the subproject builds $t"
done
cmake --build "$work/sub" --target scale_frame_c >/dev/null
check "subproject, C" "$work/sub/scale_frame_c"
echo "consumers: all checks passed"
