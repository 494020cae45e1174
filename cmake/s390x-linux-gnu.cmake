# SPDX-License-Identifier: BSD-2-Clause
# Cross-build for big-endian 64-bit IBM Z Linux with Debian's
# g++-s390x-linux-gnu; the tests run under qemu-user (package qemu-user).
# Scalar kernels only: the build is there to show that no code depends on the
# byte order.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZANT_CROSS_TRIPLE s390x-linux-gnu)
set(ZANT_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
