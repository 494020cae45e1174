#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# ensure-packages.sh PACKAGE...: installs those of the Debian packages that are
# missing, with apt-get, as root or through sudo. On a system without dpkg it
# only names them, and CMake reports whatever is still missing.
set -euo pipefail

if ! command -v dpkg-query >/dev/null; then
  echo "not a Debian-based system: make sure these (or their equivalents) are installed: $*" >&2
  exit 0
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
echo "installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
