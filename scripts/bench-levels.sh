#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# bench-levels.sh [zant_bench_peers option...]: the library against the peers
# at each instruction-set level. Builds the shared library once per level in
# build/levels/<level>, builds zant_bench_peers (build/bench), and measures each
# level's build against the peers held to the same level, in one process per
# level pinned to CORES: OUT/performance-<level>.csv, a chart of it in
# OUT/performance-<level>.png, and the printed tables in
# build/levels/<level>/peers.md. The levels and the CMake options of their builds:
#   best  every set (the default build)
#   avx2  x86-64-v3: -DZANT_AVX512=OFF -DZANT_AVX512VBMI=OFF
#   sse4  x86-64-v2: -DZANT_AVX2=OFF as well, the SSE4.1 forms on
#   sse2  the baseline forms alone: -DZANT_SSE41=OFF as well
# Settings (environment): LEVELS ("best avx2 sse4 sse2"), CORES (2,3),
# ROUNDS (11), STREAMS (1,2: the numbers of streams at once; none if empty),
# STREAM_CORES (CORES: where the streams run), OUT (docs), PYTHON (python3,
# with matplotlib).
set -euo pipefail
cd "$(dirname "$0")/.."

levels=${LEVELS:-best avx2 sse4 sse2}
cores=${CORES:-2,3}
rounds=${ROUNDS:-11}
streams=${STREAMS-1,2}
stream_cores=${STREAM_CORES:-$cores}
out=${OUT:-docs}
python=${PYTHON:-python3}

# Every set's option is given, so that a build directory configured before
# for another level follows. ZANT_SSE41 is unused by a tree without that set.
options() {
  case $1 in
    best) echo -DZANT_SSE2=ON -DZANT_SSE41=ON -DZANT_AVX2=ON -DZANT_AVX512=ON -DZANT_AVX512VBMI=ON ;;
    avx2) echo -DZANT_SSE2=ON -DZANT_SSE41=ON -DZANT_AVX2=ON -DZANT_AVX512=OFF -DZANT_AVX512VBMI=OFF ;;
    sse4) echo -DZANT_SSE2=ON -DZANT_SSE41=ON -DZANT_AVX2=OFF -DZANT_AVX512=OFF -DZANT_AVX512VBMI=OFF ;;
    sse2) echo -DZANT_SSE2=ON -DZANT_SSE41=OFF -DZANT_AVX2=OFF -DZANT_AVX512=OFF -DZANT_AVX512VBMI=OFF ;;
    *) echo "unknown level $1 (best, avx2, sse4, sse2)" >&2; exit 2 ;;
  esac
}

for level in $levels; do
  # shellcheck disable=SC2046 # one word per option
  cmake -S . -B "build/levels/$level" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DZANT_BUILD_TESTS=OFF -DZANT_BUILD_TOOLS=OFF -DZANT_BUILD_GSTREAMER=OFF $(options "$level") >/dev/null
  cmake --build "build/levels/$level" --target zantvideoscaling -j8
done
cmake --preset bench >/dev/null
cmake --build build/bench --target zant_bench_peers -j8

mkdir -p "$out"
stream_options=()
[ -n "$streams" ] && stream_options=(--streams "$streams" --stream-cores "$stream_cores")
for level in $levels; do
  {
    echo "Commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src include CMakeLists.txt || echo ' (modified)');" \
      "$(lscpu | sed -n 's/^Model name: *//p'); cores $cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    taskset -c "$cores" build/bench/bench/zant_bench_peers --isa "$level" --loaded-only \
      --library "$level=build/levels/$level/libzantvideoscaling.so" --rounds "$rounds" "${stream_options[@]}" \
      --csv "$out/performance-$level.csv" "$@"
  } | tee "build/levels/$level/peers.md"
  "$python" scripts/plot-performance.py "$out/performance-$level.csv" --labels "$level" \
    -o "$out/performance-$level.png"
done
