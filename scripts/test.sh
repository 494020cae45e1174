#!/usr/bin/env bash
# scripts/test.sh: installs what the build and the tests need, builds the
# library, zant-scale and the tests, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/ensure-packages.sh" cmake ninja-build g++ binutils libgtest-dev libgmock-dev googletest \
  libpng-dev ffmpeg
cd "$root"
cmake --workflow --preset test
