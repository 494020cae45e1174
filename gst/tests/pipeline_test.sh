#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# pipeline_test.sh PLUGIN_DIR BUILD_DIR: the element in a gst-launch-1.0
# pipeline, gst-inspect-1.0's page of it, and the installed plugin, as a user
# meets them. Exit 77 (skipped) without the GStreamer tools or the base plugins.
set -euo pipefail
plugin_dir=$1
build_dir=$2
command -v gst-launch-1.0 >/dev/null && command -v gst-inspect-1.0 >/dev/null ||
  { echo "gst-launch-1.0 or gst-inspect-1.0 not found (gstreamer1.0-tools)"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$tmp/registry.bin GST_REGISTRY_FORK=no
timeout 120 gst-inspect-1.0 videotestsrc >/dev/null 2>&1 ||
  { echo "videotestsrc not found (gstreamer1.0-plugins-base)"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }

page=$(timeout 120 gst-inspect-1.0 zantscale) || fail "gst-inspect-1.0 does not find zantscale"
for word in method stretch linear-percent max-border linear cubic "License *BSD" "format: YUY2"; do
  grep -Eq -- "$word" <<<"$page" || fail "gst-inspect-1.0 zantscale does not mention '$word'"
done

# Five 4:3 NTSC frames into 1080p with square pixels, cubic. (The refusals
# are the harness's: gst-launch-1.0 itself may hang on a pipeline that fails
# to negotiate, whichever element refuses.)
timeout 120 gst-launch-1.0 -q videotestsrc num-buffers=5 \
  ! video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=8/9,framerate=30000/1001 \
  ! zantscale method=cubic ! video/x-raw,width=1920,height=1080,pixel-aspect-ratio=1/1 \
  ! filesink location="$tmp/out.yuv" || fail "the pipeline failed"
size=$(stat -c %s "$tmp/out.yuv")
[ "$size" -eq $((5 * 1920 * 1080 * 2)) ] || fail "wrote $size bytes, not five 1920x1080 YUY2 frames"

# Installed, the plugin sits in lib/gstreamer-1.0 under the prefix and finds
# the library there.
cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
installed=$(find "$tmp/prefix" -path '*/gstreamer-1.0/libgstzantscale.so')
[ -n "$installed" ] || fail "no libgstzantscale.so in a gstreamer-1.0 folder under the prefix"
page=$(GST_PLUGIN_PATH=$(dirname "$installed") GST_REGISTRY=$tmp/installed.bin timeout 120 gst-inspect-1.0 zantscale) ||
  fail "the installed plugin does not load"
grep -q "Filename *$installed" <<<"$page" || fail "gst-inspect-1.0 loads zantscale from elsewhere than $installed"
echo "ok"
