#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows part of CI: cross-build zantvideoscaling.dll and the suite with
# MinGW-w64, then run under Wine, through CTest, the whole suite, the check of
# the DLL's export and import tables, and the host built in Microsoft's ABI; then
# a C host built against the installed DLL and its import library.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine wine64 clang lld

build=build/windows
export WINEPREFIX="$PWD/$build/wineprefix"
# Wine's server and helper processes outlive the programs; end them on the way out.
trap 'WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true' EXIT

cmake --preset windows
cmake --build --preset windows
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The installed tree: the DLL in bin/, its import library in lib/; a C host
# linked through the import library runs against the installed DLL.
install=$build/install-check
rm -rf "$install"
cmake --install "$build" --prefix "$install" >/dev/null
x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror -pedantic -I"$install/include" examples/scale_frame.c \
  -L"$install/lib" -lzantvideoscaling -o "$install/bin/scale_frame_c.exe"
output=$(wine "$install/bin/scale_frame_c.exe" 2>/dev/null | tr -d '\r')
case $output in
  *"(Y values): 0 0 0 0 0 0 0 0 128 128 128 128 128 128 128 128") echo "installed DLL: $output" ;;
  *) echo "installed DLL: unexpected output: $output" >&2; exit 1 ;;
esac
