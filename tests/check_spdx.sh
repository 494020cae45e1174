#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# check_spdx.sh SOURCE_DIR: every tracked source file (C and C++ sources and
# headers, CMake files, shell and Python scripts) names its licence in an
# SPDX-License-Identifier line among its first three lines. Exit 77 (skipped)
# outside a git work tree, where the tracked files are not known.
set -euo pipefail
cd "$1"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git work tree"; exit 77; }
missing=0
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  head -n 3 "$f" | grep -q 'SPDX-License-Identifier: BSD-2-Clause' || { echo "no SPDX line: $f"; missing=1; }
done < <(git ls-files -z -- '*.c' '*.cpp' '*.h' '*.cmake' '*CMakeLists.txt' '*.sh' '*.py' '*.pc.in' '*.map' '*.def' .ci/run)
exit $missing
