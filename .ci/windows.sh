#!/usr/bin/env bash
# The Windows part of CI: cross-build zantvideoscaling.dll and the suite with
# MinGW-w64, then run under Wine, through CTest, the whole suite, the check of
# the DLL's export and import tables, and the host built in Microsoft's ABI.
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
