#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# zant-scale end to end: cli_test.sh ZANT_SCALE pipeline|y4m|demo|errors|files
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
  expect 0 "zant-scale " --version
  expect 2 "unknown option '--size'" --size 64x48 "$work/three.yuv"
  expect 2 "--input-size wants WIDTHxHEIGHT, got '64x4B'" --input-size 64x4B "$work/three.yuv"
  expect 2 "--input-size WxH is required: '$work/three.yuv' holds raw frames" "$work/three.yuv"
  expect 2 "--algorithm wants linear or cubic" --input-size 64x48 --algorithm lanczos "$work/three.yuv"

  # Sizes the library refuses: Initialize answers for the input, the property for the output.
  expect 1 "the library refuses to scale 64x2" --input-size 64x2 --output-size 64x48 "$work/three.yuv" -o "$work/o.yuv"
  expect 1 "the library refuses to scale 65x48" --input-size 65x48 "$work/three.yuv" -o "$work/o.yuv"
  expect 1 "refuses the output size 8000x48" --input-size 64x48 --output-size 8000x48 "$work/three.yuv" \
         -o "$work/o.yuv"
  expect 1 "output width must be even" --input-size 64x48 --output-size 33x48 "$work/three.yuv" -o "$work/o.yuv"
  [ ! -e "$work/o.yuv" ] || fail "a refused configuration left an output file"
  # A refused configuration leaves an existing output file alone.
  echo keep >"$work/kept.yuv"
  expect 1 "the library refuses" --input-size 64x2 --output-size 64x48 "$work/three.yuv" -y -o "$work/kept.yuv"
  [ "$(cat "$work/kept.yuv")" = keep ] || fail "a refused configuration truncated the output file"

  # A short last frame is reported. Into a file the run leaves nothing; on a
  # pipe the whole frames before it have gone on.
  expect 1 "ends in a partial frame: 1000 of $frame bytes after 1 whole frame;" \
         --input-size 64x48 "$work/short.yuv" -o "$work/o.yuv"
  [ ! -e "$work/o.yuv" ] || fail "short input: an output file was left"
  local piped
  piped=$("$zs" --input-size 64x48 <"$work/short.yuv" 2>"$work/stderr" | wc -c)
  [ "$piped" = "$frame" ] && grep -q "standard input ends in a partial frame" "$work/stderr" ||
    fail "short input on a pipe: $piped bytes, $(cat "$work/stderr")"

  # YUV4MPEG2 streams that are not what their header says, and a 4:2:0 one.
  { printf 'YUV4MPEG2 W64 H48 F30:1 C422\nFRAME Ixyz\n'; head -c "$frame" "$work/three.yuv"; printf 'FRAMX\n'; } \
    >"$work/bad.y4m"
  expect 1 "'$work/bad.y4m': frame 1 does not begin with a FRAME line" "$work/bad.y4m" -o "$work/o.yuv"
  { printf 'YUV4MPEG2 W64 H48 C422\nFRAME\n'; head -c 100 "$work/three.yuv"; } >"$work/cut.y4m"
  expect 1 "ends in a partial frame: 100 of $frame bytes after 0 whole frames" "$work/cut.y4m" -o "$work/o.yuv"
  printf 'YUV4MPEG2 W64 H48 F25:1\nFRAME\n' >"$work/420.y4m"
  expect 1 "have ffmpeg write them with -pix_fmt yuv422p" "$work/420.y4m" -o "$work/o.yuv"
  expect 2 "--input-size 64x40 does not match '$work/cut.y4m', a YUV4MPEG2 stream of 64x48" \
         --input-size 64x40 "$work/cut.y4m" -o "$work/o.yuv"
  expect 2 "--rate applies to raw input only" --rate 30 "$work/cut.y4m" -o "$work/o.yuv"
  expect 2 "the display aspect of the 720x480 input at --source-par is 6442450941:2, a term above 2147483647" \
         --input-size 720x480 --source-par 2147483647:1 "$work/three.yuv" -o "$work/o.yuv"
  [ ! -e "$work/o.yuv" ] || fail "a failed run left an output file"

  # Files that cannot be opened or written, PNGs named with the reason.
  expect 1 "cannot open '$work/none.yuv'" --input-size 64x48 "$work/none.yuv" -o "$work/o.yuv"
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
  expect 1 "interlaced frames are scaled field by field, which needs an even input height and an even output height of at least 32: cannot scale 720x480 to 1280x30 by fields" \
         "$work/in.y4m" --output-size 1280x30 -o "$work/o.y4m"
  head -c $((720 * 481 * 2)) /dev/zero >"$work/odd.yuv"
  expect 1 "cannot scale 720x481 to 720x480 by fields" \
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
  mkfifo "$work/fifo"  # nobody writes it: a run that opened it would hang

  # INPUT|MESSAGE|ARGS: each refused with status 1, no output touched.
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
    [ -z "$(ls -A "$work" | grep -v -x -e in.yuv -e in.copy -e in-link.yuv -e fifo -e old.yuv -e old.png -e stdout \
            -e stderr)" ] || fail "$args: it left $(ls -A "$work")"
  done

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

  # A failed run leaves the earlier file as it was and no temporary.
  echo earlier >"$work/old.yuv"
  head -c $((frame + 10)) "$work/in.yuv" >"$work/short.yuv"
  expect 1 "ends in a partial frame" "${raw[@]}" "$work/short.yuv" -y -o "$work/old.yuv" --png "$work/new.png"
  [ "$(cat "$work/old.yuv")" = earlier ] || fail "a failed run changed the earlier file"
  [ -z "$(ls -A "$work" | grep -e '^\.' -e new.png)" ] || fail "a failed run left $(ls -A "$work")"

  # Interrupted while it waits for frames: the temporary goes, the earlier file stays, and the signal
  # ends the process as it would have. Job control keeps SIGINT from being ignored in the background.
  set -m
  local sig
  for sig in INT TERM; do
    local feed=$work/feed-$sig
    mkfifo "$feed"
    "$zs" "${raw[@]}" --algorithm cubic -y -o "$work/old.yuv" <"$feed" 2>/dev/null &
    local pid=$!
    exec 3>"$feed"
    head -c "$frame" "$work/in.yuv" >&3
    local seen=0
    for _ in $(seq 200); do
      compgen -G "$work/.old.yuv.??????" >/dev/null && { seen=1; break; }
      sleep 0.05
    done
    [ "$seen" = 1 ] || fail "SIG$sig: no temporary appeared beside old.yuv"
    kill -s "$sig" "$pid"
    { wait "$pid"; } 2>/dev/null  # without the shell's note of the job's end
    local status=$?
    exec 3>&-
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit status $status"
    [ "$(cat "$work/old.yuv")" = earlier ] || fail "SIG$sig: the earlier file was changed"
    ! compgen -G "$work/.old.yuv.*" >/dev/null || fail "SIG$sig: the temporary was left: $(ls -A "$work")"
  done
  set +m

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

case "$part" in
  pipeline | y4m | demo | errors | files) "$part" ;;
  *) echo "usage: $0 ZANT_SCALE pipeline|y4m|demo|errors|files" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "zant-scale $part: passed"
