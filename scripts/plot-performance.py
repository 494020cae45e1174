#!/usr/bin/env python3
"""Draws the peer comparison chart from zant_bench_peers' CSV output.

    scripts/plot-performance.py RUN.csv [RUN.csv ...] -o chart.png [--labels before,after]

One panel per family (bilinear, cubic). Per scenario, one bar per run: the
library's median time per frame divided by the fastest peer's of that family
in the same run, so 1 is the fastest peer and the dashed line at 0.5 is half of
it. Needs python3-matplotlib.
"""
import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FAMILIES = (("bilinear", "zant linear", "bilinear scaler"), ("cubic", "zant cubic", "cubic scaler"))


def read_run(path):
    """{scenario: {contender: (family, ms)}}, scenarios in file order."""
    run = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            run.setdefault(row["scenario"], {})[row["contender"]] = (row["family"], float(row["ms"]))
    return run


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
    args = parser.parse_args()
    labels = args.labels.split(",") if args.labels else args.runs
    if len(labels) != len(args.runs):
        sys.exit("--labels needs one name per run")

    runs = [read_run(p) for p in args.runs]
    scenarios = list(runs[-1].keys())
    fig, axes = plt.subplots(len(FAMILIES), 1, figsize=(13, 9), constrained_layout=True)
    width = 0.8 / len(runs)
    for ax, (family, project, title) in zip(axes, FAMILIES):
        last = ratios(runs[-1], family, project)
        for i, (run, label) in enumerate(zip(runs, labels)):
            r = ratios(run, family, project)
            xs = [k + (i - (len(runs) - 1) / 2) * width for k in range(len(scenarios))]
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
        ax.set_title(f"{title} against the fastest {family} peer (lower is faster)")
        ax.legend(fontsize=8)
    fig.savefig(args.output, dpi=110)


if __name__ == "__main__":
    main()
