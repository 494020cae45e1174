#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# zant-scale end to end: cli_test.sh ZANT_SCALE pipeline|y4m|demo|errors|files|kept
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
# Its standard input is $stdin; a run that hangs is ended after a minute.
stdin=/dev/null
expect() {
  local status=$1 message=$2
  shift 2
  timeout 60 "$zs" "$@" >"$work/stdout" 2>"$work/stderr" <"$stdin"
  local got=$?
  [ "$got" = "$status" ] || fail "zant-scale $*: exit status $got, expected $status"
  grep -qF -- "$message" "$work/stderr" "$work/stdout" ||
    fail "zant-scale $*: no '$message' in: $(cat "$work/stderr" "$work/stdout")"
}

errors() {
  local frame=$((64 * 48 * 2))
  head -c $((3 * frame)) /dev/urandom >"$work/three.yuv"
  head -c $((frame + 1000)) "$work/three.yuv" >"$work/short.yuv"

  # Progress only where a person watches: nothing into a file, frames and rate on a terminal.
  "$zs" --input-size 64x48 "$work/three.yuv" -y -o "$work/out.yuv" 2>"$work/stderr" || fail "3 frames: status $?"
  [ ! -s "$work/stderr" ] || fail "zant-scale wrote to standard error that is no terminal: $(cat "$work/stderr")"
  # script(1) runs a command on a pseudo-terminal, where the machine has them.
  if command -v script >/dev/null && script -qec true /dev/null >/dev/null 2>&1; then
    local shown
    shown=$(script -qec "'$zs' --input-size 64x48 '$work/three.yuv' -y -o '$work/out.yuv'" /dev/null)
    grep -q "zant-scale: 3 frames, [0-9.]* fps" <<<"$shown" || fail "no progress on a terminal: '$shown'"
    # Raw frames are neither written to a terminal nor read from one.
    shown=$(script -qec "'$zs' --input-size 64x48 '$work/three.yuv'" /dev/null)
    grep -q "standard output is a terminal" <<<"$shown" || fail "frames written to a terminal: '$shown'"
    shown=$(script -qec "'$zs' --input-size 64x48 -y -o '$work/out.yuv'" /dev/null)
    grep -q "standard input is a terminal" <<<"$shown" || fail "frames read from a terminal: '$shown'"
  fi

  expect 0 "usage: zant-scale" --help
  expect 0 "usage: zant-scale" -h
  expect 0 "zant-scale " --version
  expect 2 "unknown option '--size'" --size 64x48 "$work/three.yuv"
  expect 2 "--input-size wants WIDTHxHEIGHT, got '64x4B'" --input-size 64x4B "$work/three.yuv"
  expect 2 "--input-size WxH is required: '$work/three.yuv' holds raw frames" "$work/three.yuv"
  expect 2 "--algorithm wants linear or cubic" --input-size 64x48 --algorithm lanczos "$work/three.yuv"

  # Headers that are not what zant-scale reads, and headers of sizes the library refuses.
  { printf 'YUV4MPEG2 W64 H48 C422\r\nFRAME\r\n'; head -c "$frame" "$work/three.yuv"; } >"$work/crlf.y4m"
  printf 'YUV4MPEG2 W64 H48 F25:1\nFRAME\n' >"$work/420.y4m"
  printf 'YUV4MPEG2 W65 H48 C422\nFRAME\n' >"$work/odd.y4m"
  printf 'YUV4MPEG2 W8000 H48 C422\nFRAME\n' >"$work/wide.y4m"
  { printf 'YUV4MPEG2 W64 H48 C422\nFRAME\n'; head -c 100 "$work/three.yuv"; } >"$work/cut.y4m"

  # STATUS|MESSAGE|ARGS: jobs refused before a frame is read, with status 2 when command-line values are at
  # fault and 1 when the input is. A configuration the library refuses blames the setting at fault.
  local rows=(
    "2|the library refuses the input size 64x2: the width must be even, 4..32768, and the height 4..32768|--input-size 64x2 --output-size 64x48 $work/three.yuv"
    "2|the library refuses the input size 65x48|--input-size 65x48 $work/three.yuv"
    "2|the library refuses the output size 8000x48: the width must be even, 16..4000, and the height 16..4000|--input-size 64x48 --output-size 8000x48 $work/three.yuv"
    "2|the library refuses the output size 8000x48: the width must be even, 16..4000, and the height 16..4000 (the output size defaults to the input size: give --output-size)|--input-size 8000x48 $work/three.yuv"
    "2|the library refuses the output size 34x2|--input-size 64x48 --output-size 34x2 $work/three.yuv"
    "2|the library refuses the output size 33x48|--input-size 64x48 --output-size 33x48 $work/three.yuv"
    "2|the library refuses the aspects: a 64x48 input shown at 400000:3 leaves no picture it can scale in a 64x48 output shown at 4:3|--input-size 64x48 --source-par 100000:1 $work/three.yuv"
    "2|the library refuses the aspects: a 64x48 input shown at 1:250 leaves no picture|--input-size 64x48 --source-aspect 0.004 --output-aspect 255 $work/three.yuv"
    "2|the display aspect of the 720x480 input at --source-par is 6442450941:2, a term above 2147483647|--input-size 720x480 --source-par 2147483647:1 $work/three.yuv"
    "2|--input-size 64x40 does not match '$work/cut.y4m', a YUV4MPEG2 stream of 64x48|--input-size 64x40 $work/cut.y4m"
    "2|--rate applies to raw input only|--rate 30 $work/cut.y4m"
    "1|the library refuses the input size 65x48|$work/odd.y4m"
    "1|(the output size defaults to the input size: give --output-size)|$work/wide.y4m"
    "1|'$work/crlf.y4m': the YUV4MPEG2 header line ends in a carriage return (CR, \r) before its newline|$work/crlf.y4m"
    "1|have ffmpeg write them with -pix_fmt yuv422p|$work/420.y4m"
    "1|cannot open '$work/none.yuv'|--input-size 64x48 $work/none.yuv"
  )
  echo keep >"$work/kept.yuv"
  local row status message args
  for row in "${rows[@]}"; do
    IFS='|' read -r status message args <<<"$row"
    # shellcheck disable=SC2086
    expect "$status" "$message" $args -y -o "$work/kept.yuv"
    [ "$(cat "$work/kept.yuv")" = keep ] || fail "$args: a refused job touched the output file"
  done

  # Outputs that cannot be opened or written, PNGs named with the reason.
  expect 1 "cannot open '$work/no/out.yuv' for writing: No such file" --input-size 64x48 "$work/three.yuv" \
         -o "$work/no/out.yuv"
  expect 1 "cannot write '/dev/full': No space left" --input-size 64x48 "$work/three.yuv" -o /dev/full
  expect 1 "cannot open '$work/no/snap.png' for writing: No such file" --input-size 64x48 "$work/three.yuv" \
         --png "$work/no/snap.png"
  expect 1 "cannot write '/dev/full': No space left" --input-size 64x48 "$work/three.yuv" --png /dev/full
  expect 1 "no PNG written: the input has 3 frames, --png-frame is 3" \
         --input-size 64x48 "$work/three.yuv" --png "$work/late.png" --png-frame 3
  [ ! -e "$work/late.png" ] || fail "a PNG was written for a frame the input does not have"
  expect 1 "cannot make the folder" --demo /dev/null/pictures
}

# ffmpeg writes 4:2:2 YUV4MPEG2, zant-scale scales it and ffprobe reads the result with no size options;
# the frames are those of the raw path, byte for byte.
y4m() {
  need_ffmpeg
  # NTSC: 720x480 in pixels of 10:11 (a 15:11 picture), 30000/1001, top field first.
  ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v 4 -vf setsar=10/11,setfield=tff \
         -pix_fmt yuv422p -f yuv4mpegpipe "$work/in.y4m" || fail "ffmpeg could not write YUV4MPEG2"
  ffmpeg -v error -i "$work/in.y4m" -f rawvideo -pix_fmt yuyv422 "$work/in.yuv" || fail "ffmpeg could not write YUY2"
  local probe=(ffprobe -v error -count_frames -of csv=p=0
               -show_entries stream=width,height,sample_aspect_ratio,display_aspect_ratio,r_frame_rate,nb_read_frames)
  local scale=(--output-size 1280x720 --output-aspect 16:9)
  for algorithm in linear cubic; do
    local got
    got=$("$zs" "${scale[@]}" --algorithm "$algorithm" --y4m <"$work/in.y4m" | tee "$work/out.y4m" | "${probe[@]}" -)
    [ "$got" = "1280,720,1:1,16:9,30000/1001,4" ] || fail "$algorithm: ffprobe read '$got' from the YUV4MPEG2 pipe"
    "$zs" --input-size 720x480 --source-par 10:11 --interlace tff "$work/in.yuv" -y -o "$work/raw.yuv" \
          "${scale[@]}" --algorithm "$algorithm" || fail "$algorithm: the raw path failed"
    ffmpeg -v error -i "$work/out.y4m" -f rawvideo -pix_fmt yuyv422 -y "$work/back.yuv"
    cmp -s "$work/back.yuv" "$work/raw.yuv" || fail "$algorithm: the YUV4MPEG2 frames differ from the raw path's"
    "$zs" "$work/in.y4m" -o "$work/from-y4m.yuv" -y "${scale[@]}" --algorithm "$algorithm"
    cmp -s "$work/from-y4m.yuv" "$work/raw.yuv" || fail "$algorithm: YUV4MPEG2 in, raw out differs from the raw path"
  done
  head -n 1 "$work/out.y4m" | grep -q " It " || fail "the interlacing tag was not copied: $(head -n 1 "$work/out.y4m")"

  # It and Ib are scaled by fields, as raw frames are with --interlace (whichever field comes first);
  # I? and no I tag are progressive, as raw frames are without it. Each tag is kept, and every X tag.
  local raw=(--input-size 720x480 --source-par 10:11 "$work/in.yuv" -y "${scale[@]}")
  "$zs" "${raw[@]}" --interlace bff -o "$work/fields.yuv" && "$zs" "${raw[@]}" -o "$work/prog.yuv" ||
    fail "the raw paths failed"
  ! cmp -s "$work/fields.yuv" "$work/prog.yuv" || fail "by fields and progressive gave the same frames"
  local row tag expected
  for row in "It fields" "Ib fields" "I? prog" "none prog"; do
    read -r tag expected <<<"$row"
    local replacement=" $tag "
    [ "$tag" = none ] && replacement=" "
    sed "1s/ It /$replacement/; 1s/\$/ XZANT=a:b/" "$work/in.y4m" >"$work/tagged.y4m"
    "$zs" "$work/tagged.y4m" -y -o "$work/tagged.yuv" "${scale[@]}" && cmp -s "$work/tagged.yuv" "$work/$expected.yuv" ||
      fail "$tag: not scaled as the raw frames $expected"
    "$zs" "$work/tagged.y4m" -y -o "$work/tagged-out.y4m" "${scale[@]}" || fail "$tag: exit status $?"
    got=$(head -n 1 "$work/tagged-out.y4m")
    [ "$got" = "YUV4MPEG2 W1280 H720 F30000:1001${replacement}A1:1 C422 XYSCSS=422 XCOLORRANGE=LIMITED XZANT=a:b" ] ||
      fail "$tag: the output's header is '$got'"
  done
  # Raw input: Ip, or what --interlace says.
  for row in "Ip" "It --interlace=tff" "Ib --interlace=bff"; do
    read -r expected tag <<<"$row"
    # shellcheck disable=SC2086
    "$zs" "${raw[@]}" $tag --frames 1 -o "$work/tag.y4m" || fail "raw input, $tag: exit status $?"
    head -n 1 "$work/tag.y4m" | grep -q " $expected " || fail "raw input, $tag: $(head -n 1 "$work/tag.y4m")"
  done
  sed '1s/ It / Im /' "$work/in.y4m" >"$work/mixed.y4m"
  expect 1 "'$work/mixed.y4m' is tagged Im (mixed: each frame says whether it is interlaced), which zant-scale does not scale; have ffmpeg tag the stream as a whole with -vf setfield=tff" \
         "$work/mixed.y4m" -o "$work/o.y4m"
  expect 2 "--interlace applies to raw input only: '$work/in.y4m' is a YUV4MPEG2 stream" \
         --interlace tff "$work/in.y4m" -o "$work/o.y4m"
  expect 2 "interlaced frames are scaled field by field, which needs an even input height and an even output height of at least 32: cannot scale 720x480 to 1280x30 by fields" \
         "$work/in.y4m" --output-size 1280x30 -o "$work/o.y4m"
  head -c $((720 * 481 * 2)) /dev/zero >"$work/odd.yuv"
  expect 2 "cannot scale 720x481 to 720x480 by fields" \
         --input-size 720x481 --output-size 720x480 --interlace bff "$work/odd.yuv" -o "$work/o.y4m"
  [ ! -e "$work/o.y4m" ] || fail "a refused interlaced job left an output file"

  # Full range: the tag goes on, so ffmpeg decodes the output as zant-scale's --png converts it.
  ffmpeg -v error -f lavfi -i testsrc2=size=320x240 -frames:v 1 -pix_fmt yuv422p -color_range pc \
         -f yuv4mpegpipe "$work/full.y4m" || fail "ffmpeg could not write full-range YUV4MPEG2"
  "$zs" "$work/full.y4m" --output-size 640x360 -o "$work/full-out.y4m" --png "$work/full.png" ||
    fail "full range: exit status $?"
  head -n 1 "$work/full-out.y4m" | grep -q " XCOLORRANGE=FULL" || fail "full range: $(head -n 1 "$work/full-out.y4m")"
  ffmpeg -v error -i "$work/full-out.y4m" -pix_fmt rgb24 -f rawvideo "$work/ffmpeg.rgb" &&
    ffmpeg -v error -i "$work/full.png" -pix_fmt rgb24 -f rawvideo "$work/png.rgb" || fail "ffmpeg could not decode"
  local off
  off=$(paste <(od -An -v -tu1 -w1 "$work/ffmpeg.rgb") <(od -An -v -tu1 -w1 "$work/png.rgb") |
        awk '{ d = $1 - $2; if (d > 8 || d < -8) n++ } END { print n + 0 "/" NR }')
  [ "$off" = 0/691200 ] || fail "full range: $off RGB values of the PNG more than 8 from ffmpeg's"

  # Raw input at --rate into an anamorphic output: 16:9 in 720x480 has pixels of 32:27, and --output-par
  # says the same.
  "$zs" --input-size 720x480 --output-aspect 16:9 --rate 24000/1001 "$work/in.yuv" -o "$work/wide.y4m" ||
    fail "--output-aspect into YUV4MPEG2: exit status $?"
  got=$("${probe[@]}" "$work/wide.y4m")
  [ "$got" = "720,480,32:27,16:9,24000/1001,4" ] || fail "anamorphic output: ffprobe read '$got'"
  "$zs" --input-size 720x480 --output-par 32:27 --rate 24000/1001 "$work/in.yuv" -o "$work/par.y4m"
  cmp -s "$work/wide.y4m" "$work/par.y4m" || fail "--output-par 32:27 and --output-aspect 16:9 differ"

  # ffmpeg's own choice for YUV4MPEG2 is 4:2:0: refused, with the option that fixes it.
  ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt yuv420p -f yuv4mpegpipe "$work/420.y4m"
  expect 1 "have ffmpeg write them with -pix_fmt yuv422p" "$work/420.y4m" -o "$work/420-out.y4m"
}

# The outputs: refusals before anything is read or written, temporaries on failure and on signals.
files() {
  local frame=$((64 * 48 * 2)) raw=(--input-size 64x48)
  head -c $((3 * frame)) /dev/urandom >"$work/in.yuv"
  cp "$work/in.yuv" "$work/in.copy"
  ln "$work/in.yuv" "$work/in-link.yuv"
  ln -s in.yuv "$work/in-sym.yuv"
  ln -s gone.yuv "$work/dangling.yuv"
  mkdir "$work/sub"
  ln -s sub "$work/sub-link"
  mkfifo "$work/fifo"  # nobody writes it: a run that opened it would hang

  # INPUT|MESSAGE|ARGS: each refused with status 1, no output touched. Two spellings are one file when
  # they lead, through the links of the last component, to one name in one directory.
  local rows=(
    "$work/fifo|'$work/old.yuv' exists: give -y to replace it|-o $work/old.yuv"
    "$work/fifo|'$work/old.yuv' exists, and -n forbids replacing it|-n -o $work/old.yuv"
    "$work/fifo|'$work/old.png' exists: give -y to replace it|-o /dev/null --png $work/old.png"
    "$work/fifo|'$work/old.png' exists, and -n forbids|-n -o $work/new.yuv --png $work/old.png"
    "$work/in.yuv|'$work/in.yuv' is the input file: write the output to another file|-y -o $work/in.yuv"
    "$work/in.yuv|'$work/in-link.yuv' is the input file '$work/in.yuv'|-y -o $work/in-link.yuv"
    "$work/in.yuv|'$work/in.yuv' is the input file|-y --png $work/in.yuv"
    "-|'$work/in.yuv' is the input file|-y -o $work/in.yuv"
    "$work/in.yuv|-o and --png name the same file '$work/new.png'|-o $work/new.png --png $work/new.png"
    "$work/fifo|-o and --png name the same file '$work/a.y4m' (as '$work/./a.y4m')|-o $work/a.y4m --png $work/./a.y4m"
    "$work/fifo|-o and --png name the same file '$work/sub/../a.y4m' (as '$work/a.y4m')|-o $work/sub/../a.y4m --png $work/a.y4m"
    "$work/fifo|-o and --png name the same file '$work/sub/a.png' (as '$work/sub-link/a.png')|-o $work/sub/a.png --png $work/sub-link/a.png"
    "$work/in.yuv|'$work/in-sym.yuv' is the input file '$work/in.yuv'|-y -o $work/in-sym.yuv"
    "$work/sub/../in-sym.yuv|'$work/in.yuv' is the input file '$work/sub/../in-sym.yuv'|-y --png $work/in.yuv"
    "$work/fifo|'$work/dangling.yuv' is a link to '$work/gone.yuv', which does not exist|-y -o $work/dangling.yuv"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r input message args <<<"$row"
    echo earlier >"$work/old.yuv"
    echo earlier >"$work/old.png"
    stdin=/dev/null
    [ "$input" = - ] && stdin=$work/in.yuv
    # shellcheck disable=SC2086
    expect 1 "$message" "${raw[@]}" "$input" $args
    stdin=/dev/null
    [ "$(cat "$work/old.yuv" "$work/old.png")" = "$(printf 'earlier\nearlier')" ] || fail "$args: an output was touched"
    cmp -s "$work/in.yuv" "$work/in.copy" || fail "$args: the input was touched"
    [ -z "$(ls -A "$work" "$work/sub" | grep -v -x -e "$work:" -e "$work/sub:" -e '' -e in.yuv -e in.copy \
            -e in-link.yuv -e in-sym.yuv -e dangling.yuv -e sub -e sub-link -e fifo -e old.yuv -e old.png \
            -e stdout -e stderr)" ] || fail "$args: it left $(ls -A "$work" "$work/sub")"
  done
  [ "$(readlink "$work/dangling.yuv")" = gone.yuv ] || fail "the link to a missing file was replaced"

  # --demo checks every file before it writes any: one existing picture stops it, -n too; -y replaces them.
  mkdir "$work/demo"
  echo earlier >"$work/demo/cubic-letterbox.png"
  expect 1 "'$work/demo/cubic-letterbox.png' exists: give -y to replace it" --demo "$work/demo"
  expect 1 "'$work/demo/cubic-letterbox.png' exists, and -n forbids replacing it" -n --demo "$work/demo"
  [ "$(ls -A "$work/demo")" = cubic-letterbox.png ] && [ "$(cat "$work/demo/cubic-letterbox.png")" = earlier ] ||
    fail "a refused --demo wrote $(ls -A "$work/demo")"
  "$zs" -y --demo "$work/demo" >/dev/null || fail "--demo -y: exit status $?"
  [ "$(ls -A "$work/demo" | wc -l)" = 12 ] && [ "$(head -c 4 "$work/demo/cubic-letterbox.png" | tail -c 3)" = PNG ] ||
    fail "--demo -y did not replace the pictures: $(ls -A "$work/demo")"

  # -y replaces a file and keeps its mode; a new file takes the umask's. Devices and pipes need no -y.
  chmod 640 "$work/old.yuv"
  "$zs" "${raw[@]}" "$work/in.yuv" -y -o "$work/old.yuv" || fail "-y: exit status $?"
  cmp -s "$work/old.yuv" "$work/in.yuv" || fail "-y did not replace the file with the frames"
  [ "$(stat -c %a "$work/old.yuv")" = 640 ] || fail "-y changed the mode to $(stat -c %a "$work/old.yuv")"
  "$zs" "${raw[@]}" "$work/in.yuv" -n -o "$work/new.yuv" || fail "-n, a new file: exit status $?"
  [ "$(stat -c %a "$work/new.yuv")" = "$(printf '%o' $((0666 & ~0$(umask))))" ] ||
    fail "a new file has the mode $(stat -c %a "$work/new.yuv")"
  # Through a link the file it names is replaced, and the link stays.
  ln -s new.yuv "$work/link.yuv"
  "$zs" "${raw[@]}" --frames 1 "$work/in.yuv" -y -o "$work/link.yuv" || fail "-y through a link: exit status $?"
  [ -L "$work/link.yuv" ] && [ "$(stat -c %s "$work/new.yuv")" = "$frame" ] ||
    fail "-y through a link: $(ls -l "$work/link.yuv" "$work/new.yuv")"
  "$zs" "${raw[@]}" "$work/in.yuv" -o /dev/null || fail "/dev/null: exit status $?"
  mkfifo "$work/out.fifo"
  cat "$work/out.fifo" >"$work/from-fifo.yuv" &
  "$zs" "${raw[@]}" "$work/in.yuv" -o "$work/out.fifo" || fail "a FIFO output: exit status $?"
  wait $!
  cmp -s "$work/from-fifo.yuv" "$work/in.yuv" || fail "a FIFO output did not get the frames"

  # Its own frame buffer that memory cannot hold: a message with the size, not an abort. Only where
  # address space can be limited (not under the sanitizers, which reserve terabytes of it).
  if (ulimit -v 400000 && "$zs" --version) >/dev/null 2>&1; then
    (ulimit -v 400000 && exec "$zs" --input-size 32768x32768 --output-size 64x48 "$work/in.yuv" -o "$work/big.yuv") \
      2>"$work/stderr"
    local status=$?
    [ "$status" = 1 ] && grep -q "cannot allocate 2147483648 bytes for the input frame" "$work/stderr" ||
      fail "a frame buffer too large for memory: status $status, $(cat "$work/stderr")"
    # The tool's 512 MiB frame fits, and the cubic scaler's scratch does not grow with the input's
    # height: the frame is scaled within the same limit.
    (ulimit -v 1000000 && exec "$zs" --input-size 16384x16384 --output-size 64x48 --algorithm cubic --frames 1 \
      /dev/zero -o "$work/big.yuv") 2>"$work/stderr"
    status=$?
    [ "$status" = 0 ] && [ "$(stat -c %s "$work/big.yuv")" = $((64 * 48 * 2)) ] ||
      fail "a large cubic input within 1 GB of address space: status $status, $(cat "$work/stderr")"
  fi
}

# Up to a minute for a condition (a shell command) to hold; false if it never does.
await() {
  local _
  for _ in $(seq 1200); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Whether signal $1 (a name) was ignored when this shell started, so that its children cannot catch it
# either: what a child of the shell has ignored (the shell's own mask has signals it ignores for itself).
entry_ignored=$(awk '/^SigIgn/ {print $2}' /proc/self/status 2>/dev/null)
ignored() { (((0x${entry_ignored:-0} >> ($(kill -l "$1") - 1)) & 1)); }

# The exit status of background job $1, killed if it has not ended within a minute.
finish() {
  timeout 60 tail --pid="$1" -f /dev/null || { fail "process $1 did not end"; kill -KILL "$1"; }
  { wait "$1"; } 2>/dev/null  # without the shell's note of the job's end
}

# Recordings that survive: an input that fails or a stop by a signal keeps the whole frames so far, a
# run without one writes nothing, a failed write and the signals that end a run at once keep nothing.
kept() {
  local frame=$((64 * 48 * 2)) raw=(--input-size 64x48)
  head -c $((3 * frame)) /dev/urandom >"$work/in.yuv"
  head -c $((2 * frame + 1000)) "$work/in.yuv" >"$work/short.yuv"
  head -c 100 "$work/in.yuv" >"$work/cut.yuv"
  : >"$work/empty.yuv"
  mkdir "$work/sub"
  # YUV4MPEG2 frames whose raw output is in.yuv: a header, then FRAME lines and frames.
  "$zs" "${raw[@]}" "$work/in.yuv" -o "$work/in.y4m" || fail "in.y4m: exit status $?"
  local header
  header=$(head -n 1 "$work/in.y4m")
  { head -c $((${#header} + 1 + 6 + frame)) "$work/in.y4m"; printf 'FRAMX\n'; } >"$work/bad.y4m"
  { head -c $((${#header} + 1 + 6 + frame)) "$work/in.y4m"; printf 'FRA'; } >"$work/cutline.y4m"
  head -n 1 "$work/in.y4m" >"$work/none.y4m"

  # INPUT|STATUS|MESSAGE|FRAMES|ARGS: FRAMES the whole frames that replace the earlier file (-y), 0 for none.
  local png="--png $work/new.png"
  local rows=(
    "short.yuv|1|'$work/short.yuv' ends in a partial frame: 1000 of $frame bytes after 2 whole frames; it was not scaled; 2 frames kept in '$work/old.yuv'; '$work/new.png' holds frame 0|2|$png"
    "bad.y4m|1|'$work/bad.y4m': frame 1 does not begin with a FRAME line (is the stream what its header says?); 1 frame kept in '$work/old.yuv'|1|$png"
    "cutline.y4m|1|'$work/cutline.y4m' ends in a partial FRAME line after 1 whole frame; it was not scaled; 1 frame kept in|1|$png"
    "cut.yuv|1|'$work/cut.yuv' ends in a partial frame: 100 of $frame bytes after 0 whole frames; it was not scaled; nothing written; no PNG written: frame 0 was not reached|0|$png"
    "sub|1|cannot read '$work/sub': Is a directory|0|$png"
    "empty.yuv|1|no PNG written: the input has 0 frames, --png-frame is 0|0|$png"
    "empty.yuv|0|zant-scale: warning: no frames in '$work/empty.yuv': nothing written|0|"
    "none.y4m|0|zant-scale: warning: no frames in '$work/none.y4m': nothing written|0|"
    "in.yuv|0|zant-scale: warning: no frames (--frames 0): nothing written|0|--frames 0"
  )
  local row input status message frames args
  for row in "${rows[@]}"; do
    IFS='|' read -r input status message frames args <<<"$row"
    echo earlier >"$work/old.yuv"
    rm -f "$work/new.png"
    # shellcheck disable=SC2086
    expect "$status" "$message" "${raw[@]}" "$work/$input" -y -o "$work/old.yuv" $args
    if [ "$frames" = 0 ]; then
      [ "$(cat "$work/old.yuv")" = earlier ] && [ ! -e "$work/new.png" ] || fail "$input: a run without a frame wrote"
    else
      cmp -s "$work/old.yuv" <(head -c $((frames * frame)) "$work/in.yuv") && [ -s "$work/new.png" ] ||
        fail "$input: the whole frames were not kept"
    fi
    ! compgen -G "$work/.*.??????" >/dev/null || fail "$input: a temporary was left: $(ls -A "$work")"
  done
  # On a pipe the whole frames have gone on.
  local piped
  piped=$("$zs" "${raw[@]}" <"$work/short.yuv" 2>"$work/stderr" | wc -c)
  [ "$piped" = $((2 * frame)) ] && grep -q "2 frames kept in standard output" "$work/stderr" ||
    fail "short input on a pipe: $piped bytes, $(cat "$work/stderr")"

  # A failed write (here a file size limit for a full disk) keeps nothing.
  echo earlier >"$work/old.yuv"
  (trap '' XFSZ && ulimit -f 8 && exec "$zs" "${raw[@]}" "$work/in.yuv" -y -o "$work/old.yuv") 2>"$work/stderr"
  status=$?
  [ "$status" = 1 ] && grep -q "cannot write '$work/old.yuv': File too large" "$work/stderr" ||
    fail "a failed write: status $status, $(cat "$work/stderr")"
  [ "$(cat "$work/old.yuv")" = earlier ] && ! compgen -G "$work/.old.yuv.*" >/dev/null ||
    fail "a failed write changed the earlier file or left a temporary: $(ls -A "$work")"

  # A signal while it waits for input after 3 frames (and 100 bytes of a fourth). SIGINT, SIGTERM and
  # SIGHUP keep the 3 frames and the PNG of frame 1, then end the process by the signal; SIGQUIT ends it
  # at once. The cubic scaler's thread must leave the signals to the main thread. Job control keeps
  # SIGINT from being ignored in the background.
  set -m
  mkfifo "$work/feed"
  "$zs" "${raw[@]}" --algorithm cubic "$work/in.yuv" -o "$work/cubic.yuv" || fail "cubic: exit status $?"
  local sig
  for sig in INT TERM HUP QUIT; do
    ignored "$sig" && { echo "SIG$sig is ignored here: its case is skipped"; continue; }
    echo earlier >"$work/old.yuv"
    rm -f "$work/new.png"
    (ulimit -c 0 && exec "$zs" "${raw[@]}" --algorithm cubic -y -o "$work/old.yuv" --png "$work/new.png" \
       --png-frame 1 <"$work/feed" 2>"$work/stderr") &
    local pid=$!
    exec 3>"$work/feed"
    cat "$work/in.yuv" "$work/cut.yuv" >&3
    await '[ "$(stat -c %s "$work"/.old.yuv.?????? 2>/dev/null)" = $((3 * frame)) ]' ||
      fail "SIG$sig: the temporary never held 3 frames"
    kill -s "$sig" "$pid"
    finish "$pid"
    status=$?
    exec 3>&-
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit status $status"
    ! compgen -G "$work/.*.??????" >/dev/null || fail "SIG$sig: a temporary was left: $(ls -A "$work")"
    if [ "$sig" = QUIT ]; then
      [ "$(cat "$work/old.yuv")" = earlier ] && [ ! -e "$work/new.png" ] || fail "SIGQUIT: a file was written"
      continue
    fi
    cmp -s "$work/old.yuv" "$work/cubic.yuv" && [ -s "$work/new.png" ] || fail "SIG$sig: the 3 frames were not kept"
    # The 100 bytes are dropped, if they were read before the signal.
    grep -Eq "^zant-scale: stopped by SIG$sig: 3 frames kept in '$work/old.yuv'; '$work/new.png' holds frame 1(; 100 bytes of a partial frame dropped)?$" \
      "$work/stderr" || fail "SIG$sig: $(cat "$work/stderr")"
  done

  # A signal while a frame is written to a pipe that is not read: the first lets the frame finish once
  # the pipe is read, a second ends the run at once. The frames are larger than the pipe holds.
  mkfifo "$work/sink"
  local signals
  for signals in "TERM" "INT TERM"; do
    ignored INT && [ "$signals" != TERM ] && { echo "SIGINT is ignored here: a second signal is skipped"; continue; }
    if [ "$signals" != TERM ] && [[ ${ZANT_SANITIZE:-} == *thread* ]]; then
      # ThreadSanitizer holds a signal back while its thread waits in write(2), until the call returns.
      echo "a second signal during a write: skipped under ThreadSanitizer"
      continue
    fi
    rm -f "$work/new.png"
    "$zs" "${raw[@]}" --output-size 640x480 -o - --png "$work/new.png" <"$work/feed" >"$work/sink" \
      2>"$work/stderr" &
    local pid=$!
    exec 3>"$work/feed" 4<"$work/sink"
    head -c "$frame" "$work/in.yuv" >&3
    head -c 1 <&4 >/dev/null  # it is writing the frame
    for sig in $signals; do kill -s "$sig" "$pid"; done
    [ "$signals" = TERM ] && { piped=$(($(wc -c <&4) + 1)); }
    finish "$pid"
    status=$?
    exec 3>&- 4<&-
    ! compgen -G "$work/.*.??????" >/dev/null || fail "SIG$signals: a temporary was left: $(ls -A "$work")"
    if [ "$signals" = TERM ]; then
      [ "$status" = 143 ] && [ "$piped" = $((640 * 480 * 2)) ] && [ -s "$work/new.png" ] &&
        grep -q "stopped by SIGTERM: 1 frame kept in standard output; '$work/new.png' holds frame 0" "$work/stderr" ||
        fail "SIGTERM while writing: status $status, $piped bytes, $(cat "$work/stderr")"
    else
      [ "$status" -gt 128 ] && [ ! -e "$work/new.png" ] && ! grep -q stopped "$work/stderr" ||
        fail "a second signal: status $status, $(ls -A "$work"), $(cat "$work/stderr")"
    fi
  done
  set +m

  # SIGPIPE: the reader has gone; the PNG's temporary goes too. Where SIGPIPE is ignored the write fails
  # instead, and ThreadSanitizer may hold the signal back until the failure has ended the run.
  local expected=141
  ignored PIPE && expected=1
  [[ ${ZANT_SANITIZE:-} == *thread* ]] && expected="141|1"
  rm -f "$work/new.png"
  "$zs" "${raw[@]}" --output-size 640x480 "$work/in.yuv" -o - --png "$work/new.png" --png-frame 2 2>/dev/null |
    head -c 10 >/dev/null
  status=${PIPESTATUS[0]}
  [[ $status =~ ^($expected)$ ]] && [ ! -e "$work/new.png" ] && ! compgen -G "$work/.*.??????" >/dev/null ||
    fail "SIGPIPE: status $status, $(ls -A "$work")"
}

case "$part" in
  pipeline | y4m | demo | errors | files | kept) "$part" ;;
  *) echo "usage: $0 ZANT_SCALE pipeline|y4m|demo|errors|files|kept" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "zant-scale $part: passed"
