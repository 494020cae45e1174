#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The cross part of CI: the library cross-built for AArch64 and for big-endian
# s390x (scalar kernels, to show that nothing depends on the byte order), and
# the whole suite, the C host, the header tests and on AArch64 zant-scale with
# its command-line tests, run through CTest under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."

# libpng for AArch64 from Debian's arm64 packages (s390x builds without zant-scale).
if command -v dpkg >/dev/null && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  if [ "$(id -u)" = 0 ]; then dpkg --add-architecture arm64; else sudo dpkg --add-architecture arm64; fi
fi
bash scripts/ensure-packages.sh cmake ninja-build googletest ffmpeg qemu-user \
  g++-aarch64-linux-gnu g++-s390x-linux-gnu libpng-dev:arm64

cmake --workflow --preset aarch64
cmake --workflow --preset s390x
