#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause

"""Draws the peer comparison chart from zant_bench_peers' CSV output.

    scripts/plot-performance.py RUN.csv [RUN.csv ...] -o chart.png [--labels NAME,...] [--same]

One panel per family (bilinear, cubic). Per scenario, one bar per build of the
library: its median time per frame divided by the fastest peer's of that
family in the same run, so 1 is the fastest peer and the dashed line at 0.5 is
half of it. Where the run has the one-thread floor, a third panel shows each
build's bilinear and cubic times divided by the floor's, with the goals for
upscales (2 and 1.5). The times are those with fresh frames (column ms), or
with --same those with the same buffers every frame (column same_ms). A run
made with --library LABEL=PATH holds several builds: those loaded by label
come first, then the linked build (if measured), named by --labels (one name
per file; default the file name). The title names the instruction-set level
the peers were held to (column isa). Needs python3-matplotlib.
"""
import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FAMILIES = (("bilinear", "linear", "bilinear scaler"), ("cubic", "cubic", "cubic scaler"))


def read_run(path, column):
    """{scenario: {contender: (family, ms)}} in file order, the builds' labels and the levels."""
    run, libraries, levels = {}, [], []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            run.setdefault(row["scenario"], {})[row["contender"]] = (row["family"], float(row[column]))
            library = row.get("library", "")
            if row["family"] == "project" and library not in libraries:
                libraries.append(library)
            if row.get("isa") and row["isa"] not in levels:
                levels.append(row["isa"])
    return run, sorted(libraries, key=lambda lib: lib == ""), levels


def contender(algorithm, library):
    return f"zant {algorithm}" + (f" [{library}]" if library else "")


def ratios(run, family, project):
    """Per scenario: (library / fastest peer, fastest peer's name), or None."""
    out = {}
    for scenario, contenders in run.items():
        peers = [(ms, name) for name, (fam, ms) in contenders.items() if fam == family]
        if project not in contenders or not peers:
            out[scenario] = None
            continue
        best_ms, best_name = min(peers)
        out[scenario] = (contenders[project][1] / best_ms, best_name)
    return out


def floor_ratios(run, project):
    """Per scenario: library / one-thread floor, or None."""
    out = {}
    for scenario, contenders in run.items():
        floor = [ms for fam, ms in contenders.values() if fam == "floor"]
        out[scenario] = contenders[project][1] / floor[0] if project in contenders and floor else None
    return out


def bars(ax, groups, scenarios):
    """One bar per (label, {scenario: value}) group, side by side, annotated."""
    width = 0.8 / len(groups)
    for i, (label, values) in enumerate(groups):
        xs = [k + (i - (len(groups) - 1) / 2) * width for k in range(len(scenarios))]
        ys = [values.get(s) or 0 for s in scenarios]
        ax.bar(xs, ys, width, label=label)
        for x, y in zip(xs, ys):
            if y:
                ax.annotate(f"{y:.2f}", (x, y), ha="center", va="bottom", fontsize=7)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="+", help="CSV files written by zant_bench_peers --csv")
    parser.add_argument("-o", "--output", required=True, help="PNG to write")
    parser.add_argument("--labels", help="comma-separated names of the runs (default: the file names)")
    parser.add_argument("--same", action="store_true", help="the times with the same buffers every frame")
    args = parser.parse_args()
    column, frames = ("same_ms", "the same buffers every frame") if args.same else ("ms", "fresh frames")
    labels = args.labels.split(",") if args.labels else args.runs
    if len(labels) != len(args.runs):
        sys.exit("--labels needs one name per run")

    # One series per build: (run, library label, legend name).
    series, levels = [], []
    for path, name in zip(args.runs, labels):
        run, libraries, run_levels = read_run(path, column)
        series += [(run, lib, lib or name) for lib in libraries]
        levels += [level for level in run_levels if level not in levels]
    scenarios = list(series[-1][0].keys())
    floors = any(floor_ratios(run, contender("linear", lib)).get(s) for run, lib, _ in series for s in scenarios)
    panels = len(FAMILIES) + (1 if floors else 0)
    fig, axes = plt.subplots(panels, 1, figsize=(13, 4.5 * panels), constrained_layout=True)
    level = f", peers held to {'/'.join(levels)}" if levels and levels != ["best"] else ""
    for ax, (family, algorithm, title) in zip(axes, FAMILIES):
        last = ratios(series[-1][0], family, contender(algorithm, series[-1][1]))
        groups = []
        for run, library, label in series:
            r = ratios(run, family, contender(algorithm, library))
            groups.append((label, {s: v[0] for s, v in r.items() if v}))
        bars(ax, groups, scenarios)
        ax.axhline(1.0, color="black", linewidth=0.8)
        ax.axhline(0.5, color="green", linestyle="--", linewidth=1, label="goal: half the fastest peer")
        ticks = [f"{s}\nvs {last[s][1]}" if last.get(s) else s for s in scenarios]
        ax.set_xticks(range(len(scenarios)))
        ax.set_xticklabels(ticks, rotation=30, ha="right", fontsize=7)
        ax.set_ylabel("time / fastest peer's time")
        ax.set_title(f"{title} against the fastest {family} peer, {frames}{level} (lower is faster)")
        ax.legend(fontsize=8)
    if floors:
        ax = axes[-1]
        groups = []
        for run, library, label in series:
            for algorithm in ("linear", "cubic"):
                groups.append((f"{label} {algorithm}", floor_ratios(run, contender(algorithm, library))))
        bars(ax, groups, scenarios)
        ax.axhline(2.0, color="green", linestyle="--", linewidth=1, label="goal for bilinear upscales: 2")
        ax.axhline(1.5, color="olive", linestyle=":", linewidth=1, label="goal for cubic upscales: 1.5")
        ax.set_xticks(range(len(scenarios)))
        ax.set_xticklabels(scenarios, rotation=30, ha="right", fontsize=7)
        ax.set_ylabel("time / floor's time")
        ax.set_title(f"against the one-thread floor (read the source, stream the output), {frames}{level}")
        ax.legend(fontsize=8)
    fig.savefig(args.output, dpi=110)


if __name__ == "__main__":
    main()
