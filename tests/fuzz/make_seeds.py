#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause

"""Writes the fuzzer's seed corpus (tests/fuzz/corpus): small host programs in
the encoding fuzz_host.cpp reads. Run it again after changing that encoding."""
import os
import struct

CREATE, CREATE2, CREATE_WITH, DELETE, FORMAT, INPUT, OUTPUT, MODE, OTHER, GET, INIT, UNINIT, RESERVED, FRAME, FRAME2, PREFIX = range(16)
LINEAR, CUBIC, CUBIC_EX = 0, 1, 2


def op(kind, slot=0, extra=0):
    return bytes([kind | slot << 4 | extra])


def size(v):  # Program::Size: 4 + U16 % 1020, or a Word
    if 4 <= v < 1024:
        return bytes([0]) + struct.pack('<H', v - 4)
    return bytes([2]) + word(v)


def word(v):  # Program::Word: U8 branch, U16 branch, or raw I32
    if 0 <= v < 256:
        return bytes([0, v])
    if 0 <= v < 65536:
        return bytes([4]) + struct.pack('<H', v)
    return bytes([6]) + struct.pack('<i', v)


def input_size(w, h, slot=0):
    return op(INPUT, slot) + size(w) + size(h)


def output_frame(w, h, sx, sy, dx, dy, slot=0):
    return op(OUTPUT, slot) + size(w) + size(h) + b''.join(word(v) for v in (sx, sy, dx, dy))


def mode(algorithm, stretch=0, linear=100, border=0, slot=0):
    return op(MODE, slot) + bytes([algorithm]) + b''.join(word(v) for v in (stretch, linear, border, 0, 0, 0))


def frame(slot=0, guards=0, src_stride=0, dst_stride=0, seed=1):
    return op(FRAME, slot) + bytes([guards, src_stride, dst_stride]) + struct.pack('<H', seed)


def get(choice, slot=0):
    return op(GET, slot) + bytes([choice])


seeds = {
    'linear-pillarbox': op(CREATE) + input_size(64, 48) + output_frame(160, 90, 4, 3, 16, 9) + frame() + get(0) + get(1),
    'cubic-pillarbox': op(CREATE2) + mode(CUBIC) + input_size(64, 48) + output_frame(160, 90, 4, 3, 16, 9) + frame() +
                       frame(guards=3) + op(DELETE),
    'letterbox-cubic-ex': op(CREATE) + mode(CUBIC_EX) + input_size(96, 54) + output_frame(64, 64, 16, 9, 1, 1) + frame(),
    'panorama': op(CREATE) + input_size(64, 48) + output_frame(160, 90, 4, 3, 16, 9) + mode(LINEAR, 0, 60, 0) + frame(),
    'stretch-enlarge': op(CREATE) + mode(LINEAR, 50) + input_size(40, 30) + output_frame(200, 100, 4, 3, 16, 9) + frame(),
    'fixed-ratio': op(CREATE) + input_size(720, 16) + output_frame(640, 16, 1, 1, 1, 1) + frame() +
                   output_frame(704, 16, 1, 1, 1, 1) + frame(),
    'two-processors': op(CREATE) + op(CREATE_WITH, 1) + bytes([3]) + input_size(64, 48) + input_size(48, 64, 1) +
                      output_frame(96, 96, 1, 1, 1, 1) + mode(CUBIC, slot=1) + output_frame(80, 40, 1, 1, 2, 1, 1) +
                      frame() + frame(1) + op(UNINIT, 1) + frame(1) + op(INIT, 1) + frame(1) + op(DELETE) + frame(1),
    'allocation-failures': op(CREATE) + mode(CUBIC) + input_size(64, 48) + op(PREFIX) + bytes([1]) +
                           output_frame(128, 72, 4, 3, 16, 9) + frame() + op(INIT) + op(PREFIX) + bytes([0]) + frame() +
                           frame(),
    'properties': op(CREATE) + get(2) + get(3) + get(0xe0) + op(OTHER) + bytes([0]) + op(OTHER) + bytes([5]) +
                  b''.join(word(0) for _ in range(8)) + op(OTHER) + bytes([0x18]) + op(FORMAT) + word(7) +
                  op(RESERVED) + op(FRAME2) + bytes([0]) + op(FRAME2) + bytes([1]),
    'rounding-mode': op(PREFIX, extra=0x20) + bytes([1]) + op(CREATE) + mode(CUBIC) + input_size(72, 48) +
                     output_frame(200, 120, 3, 2, 5, 3) + frame(),
    'strides': op(CREATE) + input_size(64, 48) + output_frame(160, 90, 4, 3, 16, 9) + frame(src_stride=4) +
               frame(dst_stride=4) + frame(src_stride=5, dst_stride=6) + frame(src_stride=3, dst_stride=3) +
               frame(guards=0xf0) + input_size(0, 0) + frame(dst_stride=4),
    'row-copy': op(CREATE) + input_size(160, 180) + output_frame(160, 90, 16, 9, 16, 9) + frame() +
                mode(CUBIC) + frame(),
    'refused': op(CREATE) + input_size(63, 48) + output_frame(160, 90, 4, 3, 16, 9) + frame() + input_size(64, 2) +
               frame() + op(UNINIT) + frame(),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
os.makedirs(here, exist_ok=True)
for name, program in seeds.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(program)
