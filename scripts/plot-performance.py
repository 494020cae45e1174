#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause

"""Draws the peer comparison chart from zant_bench_peers' CSV output.

    scripts/plot-performance.py RUN.csv [RUN.csv ...] -o chart.png [--labels NAME,...] [--same]

One panel per family (bilinear, cubic). Per scenario, one bar per build of the
library: its median time per frame divided by the fastest peer's of that
family in the same run, so 1 is the fastest peer and the dashed line at 0.5 is
half of it. The times are those with fresh frames (column ms), or with --same
those with the same buffers every frame (column same_ms). A run made with --library LABEL=PATH holds several builds: those
loaded by label come first, then the linked build, named by --labels (one name
per file; default the file name). Needs python3-matplotlib.
"""
import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FAMILIES = (("bilinear", "linear", "bilinear scaler"), ("cubic", "cubic", "cubic scaler"))


def read_run(path, column):
    """{scenario: {contender: (family, ms)}} in file order, and the builds' labels."""
    run, libraries = {}, []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            run.setdefault(row["scenario"], {})[row["contender"]] = (row["family"], float(row[column]))
            library = row.get("library", "")
            if row["family"] == "project" and library not in libraries:
                libraries.append(library)
    return run, sorted(libraries, key=lambda lib: lib == "")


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
    series = []
    for path, name in zip(args.runs, labels):
        run, libraries = read_run(path, column)
        series += [(run, lib, lib or name) for lib in libraries]
    scenarios = list(series[-1][0].keys())
    fig, axes = plt.subplots(len(FAMILIES), 1, figsize=(13, 9), constrained_layout=True)
    width = 0.8 / len(series)
    for ax, (family, algorithm, title) in zip(axes, FAMILIES):
        last = ratios(series[-1][0], family, contender(algorithm, series[-1][1]))
        for i, (run, library, label) in enumerate(series):
            r = ratios(run, family, contender(algorithm, library))
            xs = [k + (i - (len(series) - 1) / 2) * width for k in range(len(scenarios))]
            ys = [r.get(s)[0] if r.get(s) else 0 for s in scenarios]
            ax.bar(xs, ys, width, label=label)
            for x, y in zip(xs, ys):
                if y:
                    ax.annotate(f"{y:.2f}", (x, y), ha="center", va="bottom", fontsize=7)
        ax.axhline(1.0, color="black", linewidth=0.8)
        ax.axhline(0.5, color="green", linestyle="--", linewidth=1, label="goal: half the fastest peer")
        ticks = [f"{s}\nvs {last[s][1]}" if last.get(s) else s for s in scenarios]
        ax.set_xticks(range(len(scenarios)))
        ax.set_xticklabels(ticks, rotation=30, ha="right", fontsize=7)
        ax.set_ylabel("time / fastest peer's time")
        ax.set_title(f"{title} against the fastest {family} peer, {frames} (lower is faster)")
        ax.legend(fontsize=8)
    fig.savefig(args.output, dpi=110)


if __name__ == "__main__":
    main()
