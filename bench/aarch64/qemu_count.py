#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Guest instructions executed, from a log of qemu-user -d in_asm,exec,nochain:
# each translated block's instructions (its in_asm listing) times its
# executions (its exec lines; nochain logs every one). Blocks whose symbol
# matches EXCLUDE (the cubic worker's spin-waits and the thread machinery,
# whose counts follow the emulator's timing) are counted apart.
#   qemu_count.py LOG [EXCLUDE [TOP]]  ->  "total excluded", then the TOP symbols
import collections
import re
import sys

size = {}
total = excluded = 0
per_symbol = collections.Counter()
exclude = re.compile(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
top = int(sys.argv[3]) if len(sys.argv) > 3 else 0
block = None
count = 0
with open(sys.argv[1], errors='replace') as log:
    for line in log:
        if line.startswith('0x'):
            if block is None:
                block, count = int(line.split(':', 1)[0], 16), 0
            count += 1
            continue
        if block is not None:
            size[block] = count
            block = None
        if line.startswith('Trace '):
            pc = int(line.split('[', 1)[1].split('/')[1], 16)
            symbol = line.rsplit('] ', 1)[1].strip() if '] ' in line else ''
            n = size.get(pc, 0)
            if exclude and exclude.search(symbol):
                excluded += n
            else:
                total += n
                per_symbol[symbol] += n
print(total, excluded)
for symbol, n in per_symbol.most_common(top):
    print(f'{n:>12} {symbol}')
