# SPDX-License-Identifier: BSD-2-Clause
# What the Linux cross-builds share, included by cmake/<triple>.cmake after it
# has set CMAKE_SYSTEM_PROCESSOR, ZANT_CROSS_TRIPLE and ZANT_CROSS_QEMU.
#
# Debian's cross compiler (g++-<triple>) brings its own C library in
# /usr/<triple>; libraries of the target from Debian's multiarch packages
# (libpng-dev:arm64) lie in /usr/lib/<triple>, where the compiler and CMake's
# find commands look by themselves, and where a library the target lacks is
# simply not found (zant-scale is then left out).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZANT_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZANT_CROSS_TRIPLE}-g++)
set(CMAKE_AR ${ZANT_CROSS_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZANT_CROSS_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${ZANT_CROSS_TRIPLE}-nm CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# CTest runs the target's programs under qemu-user. -L makes the program's
# loader the cross toolchain's; LD_LIBRARY_PATH makes that loader take the C
# library beside it, not the one a multiarch package (libc6:arm64, pulled in by
# libpng-dev:arm64) puts into /lib/<triple>, so that loader and C library
# always come from one build.
set(ZANT_CROSS_SYSROOT /usr/${ZANT_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZANT_CROSS_QEMU} -L ${ZANT_CROSS_SYSROOT}
    -E LD_LIBRARY_PATH=${ZANT_CROSS_SYSROOT}/lib)
