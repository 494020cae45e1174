#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Instructions per iteration of each innermost loop of the functions of an
# object file whose (demangled) names match PATTERN, from its disassembly: a
# branch back to an address inside its own function closes a loop from that
# address to the branch. AArch64 (b, b.cond, cbz, cbnz, tbz, tbnz) and x86-64
# (j*) branches.
#   loop_sizes.py OBJDUMP OBJECT PATTERN
import re
import subprocess
import sys

objdump, obj, pattern = sys.argv[1:4]
listing = subprocess.run([objdump, '-d', '-C', '--no-show-raw-insn', obj], capture_output=True, text=True,
                         check=True).stdout
branch = re.compile(r'^(b(\.\w+)?|cbn?z|tbn?z|j\w+)$')
functions = {}
name = None
for line in listing.splitlines():
    m = re.match(r'^[0-9a-f]+ <(.*)>:$', line)
    if m:
        name = m.group(1)
        functions[name] = []
        continue
    m = re.match(r'^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$', line)
    if m and name is not None:
        functions[name].append((int(m.group(1), 16), m.group(2), m.group(3)))
for name, code in functions.items():
    if not re.search(pattern, name):
        continue
    at = {address: k for k, (address, _, _) in enumerate(code)}
    loops = []
    for k, (address, op, args) in enumerate(code):
        target = re.search(r'\b([0-9a-f]+) <', args)
        if branch.match(op) and target and int(target.group(1), 16) in at and int(target.group(1), 16) <= address:
            loops.append((at[int(target.group(1), 16)], k))
    inner = sorted({l for l in loops if not any(o != l and l[0] <= o[0] and o[1] <= l[1] for o in loops)})
    print(f'{", ".join(str(b - a + 1) for a, b in inner) or "-":>16}  {name[:140]}')
