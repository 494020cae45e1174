#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs a Windows program under Wine: CTest's CMAKE_CROSSCOMPILING_EMULATOR.
#
#   wine-exec.sh program.exe [arguments...]
#
# The Wine prefix is $WINEPREFIX when set, otherwise one per user in the
# temporary folder. It is created once, under a lock, so that parallel tests
# neither create it twice nor run in a half-made prefix. Program output ends
# lines with CRLF.
set -euo pipefail

export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zant-wineprefix-$(id -u)}"
export WINEDEBUG=-all
# No .NET or HTML engine install prompts; no debugger, so that a crash is an
# ordinary non-zero exit instead of a crash report in the program's stdout.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe=d"

if [ ! -f "$WINEPREFIX/.zant-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.zant-ready" ]; then
    wine wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zant-ready"
  fi
  exec 9>&-
fi

# Start (or reach) the wineserver and its helper processes with their output
# away from ours: otherwise the helpers inherit this program's stdout and hold
# the caller's pipe open for seconds after the program has exited.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
