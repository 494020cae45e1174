#!/usr/bin/env bash
# zant-scale end to end: cli_test.sh ZANT_SCALE pipeline|demo|errors
# Exits 77 (CTest's "skipped") when a part needs ffmpeg and it is missing.
set -uo pipefail
zs=$1
part=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need_ffmpeg() {
  if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
    echo "ffmpeg and ffprobe are not installed (Debian: apt-get install ffmpeg)"
    exit 77
  fi
}

# width,height,frames of a raw yuyv422 stream of the given size, as ffmpeg reads it.
probe_raw() {
  ffprobe -v error -f rawvideo -pixel_format yuyv422 -video_size "$1" -count_frames \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 -i "$2"
}

pipeline() {
  need_ffmpeg
  local src=(ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=25 -frames:v 6 -pix_fmt yuyv422 -f rawvideo -)
  "${src[@]}" >"$work/in.yuv" || fail "ffmpeg could not make the test frames"

  # ffmpeg -> zant-scale -> ffmpeg, both algorithms, a 4:3 picture into a 16:9 frame.
  for algorithm in linear cubic; do
    local got
    got=$("${src[@]}" | "$zs" --input-size 720x480 --output-size 1280x720 --source-aspect 4:3 \
                              --output-aspect 16:9 --algorithm "$algorithm" | probe_raw 1280x720 -)
    [ "$got" = "1280,720,6" ] || fail "$algorithm: ffmpeg read back '$got', expected 1280,720,6"
  done

  # Equal sizes and square pixels: the bilinear scaler hands every byte through.
  "$zs" --input-size 720x480 "$work/in.yuv" -o "$work/same.yuv" || fail "equal sizes: exit status $?"
  cmp -s "$work/in.yuv" "$work/same.yuv" || fail "equal sizes: the output differs from the input"

  # --frames stops early; a PNG snapshot of a chosen frame decodes at the output size.
  "$zs" --input-size 720x480 --output-size 640x360 --frames 2 --png "$work/snap.png" --png-frame 1 \
        -o "$work/two.yuv" <"$work/in.yuv" || fail "--frames 2: exit status $?"
  [ "$(stat -c %s "$work/two.yuv")" = $((640 * 360 * 2 * 2)) ] || fail "--frames 2 did not write two frames"
  got=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$work/snap.png")
  [ "$got" = "640,360" ] || fail "snapshot: ffprobe says '$got', expected 640,360"
}

demo() {
  need_ffmpeg
  local log
  log=$("$zs" --demo "$work/pictures") || fail "--demo: exit status $?"
  grep -q "contact-sheet.png" <<<"$log" || fail "--demo does not say where the contact sheet is: $log"
  local expected=("source.png 640,480" "contact-sheet.png 4896,1188")
  for algorithm in linear cubic; do
    for plan in pillarbox stretch50 fullstretch panorama; do expected+=("$algorithm-$plan.png 960,540"); done
    expected+=("$algorithm-letterbox.png 540,540")
  done
  for entry in "${expected[@]}"; do
    local file=${entry% *} size=${entry#* }
    local path="$work/pictures/$file"
    [ -f "$path" ] || { fail "--demo did not write $file"; continue; }
    grep -qF "$path" <<<"$log" || fail "--demo does not list $path"
    local got
    got=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$path")
    [ "$got" = "$size" ] || fail "$file: ffprobe says '$got', expected $size"
    ffmpeg -v error -i "$path" -f null - || fail "$file does not decode"
  done
  [ "$(ls "$work/pictures" | wc -l)" = "${#expected[@]}" ] || fail "--demo wrote other files: $(ls "$work/pictures")"
}

# expect STATUS MESSAGE ARGS...: zant-scale exits with STATUS and says MESSAGE on standard error.
expect() {
  local status=$1 message=$2
  shift 2
  "$zs" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
  local got=$?
  [ "$got" = "$status" ] || fail "zant-scale $*: exit status $got, expected $status"
  grep -qF -- "$message" "$work/stderr" "$work/stdout" ||
    fail "zant-scale $*: no '$message' in: $(cat "$work/stderr" "$work/stdout")"
}

errors() {
  local frame=$((64 * 48 * 2))
  head -c $((3 * frame)) /dev/urandom >"$work/three.yuv"
  head -c $((2 * frame + 1000)) "$work/three.yuv" >"$work/short.yuv"

  # Progress only where a person watches: nothing into a file, frames and rate on a terminal.
  "$zs" --input-size 64x48 "$work/three.yuv" -o "$work/out.yuv" 2>"$work/stderr" || fail "3 frames: status $?"
  [ ! -s "$work/stderr" ] || fail "zant-scale wrote to standard error that is no terminal: $(cat "$work/stderr")"
  # script(1) runs a command on a pseudo-terminal, where the machine has them.
  if command -v script >/dev/null && script -qec true /dev/null >/dev/null 2>&1; then
    local shown
    shown=$(script -qec "'$zs' --input-size 64x48 '$work/three.yuv' -o '$work/out.yuv'" /dev/null)
    grep -q "zant-scale: 3 frames, [0-9.]* fps" <<<"$shown" || fail "no progress on a terminal: '$shown'"
    # Raw frames are neither written to a terminal nor read from one.
    shown=$(script -qec "'$zs' --input-size 64x48 '$work/three.yuv'" /dev/null)
    grep -q "standard output is a terminal" <<<"$shown" || fail "frames written to a terminal: '$shown'"
    shown=$(script -qec "'$zs' --input-size 64x48 -o '$work/out.yuv'" /dev/null)
    grep -q "standard input is a terminal" <<<"$shown" || fail "frames read from a terminal: '$shown'"
  fi

  expect 0 "usage: zant-scale" --help
  expect 0 "zant-scale " --version
  expect 2 "unknown option '--size'" --size 64x48 "$work/three.yuv"
  expect 2 "--input-size wants WIDTHxHEIGHT, got '64x4B'" --input-size 64x4B "$work/three.yuv"
  expect 2 "--input-size WxH is required" "$work/three.yuv"
  expect 2 "--algorithm wants linear or cubic" --input-size 64x48 --algorithm lanczos "$work/three.yuv"

  # Sizes the library refuses: Initialize answers for the input, the property for the output.
  expect 1 "the library refuses to scale 64x2" --input-size 64x2 --output-size 64x48 "$work/three.yuv" -o "$work/out.yuv"
  expect 1 "the library refuses to scale 65x48" --input-size 65x48 "$work/three.yuv" -o "$work/out.yuv"
  expect 1 "refuses the output size 8000x48" --input-size 64x48 --output-size 8000x48 "$work/three.yuv" \
         -o "$work/out.yuv"
  expect 1 "output width must be even" --input-size 64x48 --output-size 33x48 "$work/three.yuv" -o "$work/out.yuv"
  # A refused configuration leaves an existing output file alone.
  echo keep >"$work/kept.yuv"
  expect 1 "the library refuses" --input-size 64x2 --output-size 64x48 "$work/three.yuv" -o "$work/kept.yuv"
  [ "$(cat "$work/kept.yuv")" = keep ] || fail "a refused configuration truncated the output file"

  # A short last frame is reported, and only the whole frames are written.
  expect 1 "ends in a partial frame: 1000 of $frame bytes after 2 whole frames" \
         --input-size 64x48 "$work/short.yuv" -o "$work/out.yuv"
  [ "$(stat -c %s "$work/out.yuv")" = $((2 * frame)) ] || fail "short input: not exactly two frames written"
  "$zs" --input-size 64x48 -o "$work/piped.yuv" <"$work/short.yuv" 2>"$work/stderr"
  [ $? = 1 ] && grep -q "standard input ends in a partial frame" "$work/stderr" ||
    fail "short input on a pipe: $(cat "$work/stderr")"

  # Files that cannot be opened or written.
  expect 1 "cannot open '$work/none.yuv'" --input-size 64x48 "$work/none.yuv" -o "$work/out.yuv"
  expect 1 "cannot open '$work/no/out.yuv' for writing" --input-size 64x48 "$work/three.yuv" -o "$work/no/out.yuv"
  expect 1 "cannot write '/dev/full'" --input-size 64x48 "$work/three.yuv" -o /dev/full
  expect 1 "cannot write $work/no/snap.png" --input-size 64x48 "$work/three.yuv" --png "$work/no/snap.png"
  expect 1 "no PNG written: the input has 3 frames, --png-frame is 3" \
         --input-size 64x48 "$work/three.yuv" --png "$work/late.png" --png-frame 3
  [ ! -e "$work/late.png" ] || fail "a PNG was written for a frame the input does not have"
  expect 1 "cannot make the folder" --demo /dev/null/pictures
}

case "$part" in
  pipeline | demo | errors) "$part" ;;
  *) echo "usage: $0 ZANT_SCALE pipeline|demo|errors" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "zant-scale $part: passed"
