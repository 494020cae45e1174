# SPDX-License-Identifier: BSD-2-Clause
# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the
# tests run under qemu-user (package qemu-user), zant-scale with them where
# libpng-dev:arm64 is installed (dpkg --add-architecture arm64 first).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZANT_CROSS_TRIPLE aarch64-linux-gnu)
set(ZANT_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
