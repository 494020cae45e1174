#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# scripts/demo.sh [DIR]: installs what the build needs, builds zant-scale and
# runs its demo, which writes its pictures into DIR (default build/demo/pictures)
# and prints where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/demo/pictures}
case $dir in /*) ;; *) dir=$PWD/$dir ;; esac

bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ libpng-dev
cd "$root"
cmake --preset demo >/dev/null
cmake --build --preset demo
echo
build/demo/tools/zant-scale/zant-scale --demo "$dir"
