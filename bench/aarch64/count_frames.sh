#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Instructions per frame on AArch64, counted under qemu-aarch64 (timings under
# an emulator mean nothing), for the NEON build and a scalar one, per
# benchmark scenario: a static host (host.cpp) of each build runs one frame
# and then two, and the difference is one frame's instructions, the
# configuration and the first frame's one-time work left out. Needs
# g++-aarch64-linux-gnu and qemu-user; builds build/aarch64 (the preset) and
# build/aarch64-scalar (-DZANT_NEON=OFF). Prints one line per scenario and
# algorithm: the scalar and the NEON count and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset aarch64 > /dev/null && cmake --build build/aarch64 --target zant_core > /dev/null
cmake -S . -B build/aarch64-scalar -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZANT_NEON=OFF -DZANT_BUILD_TESTS=OFF -DZANT_BUILD_TOOLS=OFF > /dev/null
cmake --build build/aarch64-scalar --target zant_core > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in aarch64 aarch64-scalar; do
  aarch64-linux-gnu-g++ -O2 -std=c++20 -static -Iinclude -Isrc -DZANT_BUILDING_LIBRARY bench/aarch64/host.cpp \
    src/processor/exports.cpp "build/$build/libzant_core.a" -lpthread -o "$work/host-$build"
done
exclude='SplitWorker|CubicWorkerProc|clock_gettime|steady_clock|futex|pthread|lll_|syscall|sched_yield|start_thread|clone'
# Instructions of one run: the log streams through a pipe into the counter.
count() {
  mkfifo "$work/log"
  python3 bench/aarch64/qemu_count.py "$work/log" "$exclude" > "$work/count" &
  qemu-aarch64 -d in_asm,exec,nochain -D "$work/log" "$@" > /dev/null
  wait $!
  rm -f "$work/log"
  cut -d' ' -f1 "$work/count"
}
scenarios=(
  "720 480 1440 1080 1 1 1 1 100" "720 480 1920 1080 1 1 1 1 100" "720 480 640 480 1 1 1 1 100"
  "720 576 704 576 1 1 1 1 100" "720 480 720 240 1 1 1 1 100" "720 480 1280 480 1 1 1 1 100"
  "1920 1080 1280 720 1 1 1 1 100" "1280 720 1920 1080 1 1 1 1 100" "1920 1080 3840 2160 1 1 1 1 100"
  "720 576 1024 576 1 1 1 1 100" "720 480 1920 1080 4 3 16 9 100" "720 480 1920 1080 4 3 16 9 50"
)
for s in "${scenarios[@]}"; do
  set -- $s
  for algorithm in linear cubic; do
    [ "$algorithm" = cubic ] && [ "$9" != 100 ] && continue  # the cubic scaler has no panorama
    line="$1x$2->$3x$4 $5:$6/$7:$8 $9% $algorithm"
    for build in aarch64-scalar aarch64; do
      one=$(count "$work/host-$build" "$1" "$2" "$3" "$4" $algorithm 1 "$5" "$6" "$7" "$8" "$9")
      two=$(count "$work/host-$build" "$1" "$2" "$3" "$4" $algorithm 2 "$5" "$6" "$7" "$8" "$9")
      line="$line $((two - one))"
    done
    echo "$line" | awk '{printf "%-24s %-10s %-5s %-7s %12d %12d %6.1fx\n", $1, $2, $3, $4, $5, $6, $5 / $6}'
  done
done
