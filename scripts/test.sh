#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# scripts/test.sh: installs what the build and the tests need, builds the
# library, zant-scale, the GStreamer element and the tests, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ binutils libgtest-dev libgmock-dev googletest \
  libpng-dev ffmpeg \
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base
cd "$root"
cmake --workflow --preset test
