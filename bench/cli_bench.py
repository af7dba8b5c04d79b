#!/usr/bin/python3
"""Whole-process timings of foliara-cli, side by side, medians of repeated runs.

start-up: `foliara-cli run` of one leaf, against another build's foliara-cli
  (--baseline) when given.
batch: `foliara-cli batch` of a table of leaves on all cores, against the
  ceiling the machine sets: as many independent one-thread processes as
  cores, each on its share of the leaves, started together. The ratio is the
  ceiling's wall time over the batch's (1.0: as fast as independent
  processes). Both write .npy (and, with --csv, CSV) into a temporary folder.

Usage: PYTHONPATH=build/python bench/cli_bench.py --cli build/cli/foliara-cli [--baseline OTHER/foliara-cli]
                          [--leaves 100000] [--runs 5] [--csv] [--fresh]
"""

import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time

import foliara  # the parameter table, for leaves inside the valid ranges (PYTHONPATH=build/python)



def remove_outputs(commands):
    """Deletes the files the commands write (after `-o`) and waits for the disk."""
    for c in commands:
        output = c[c.index("-o") + 1]
        if os.path.exists(output):
            os.remove(output)
    os.sync()


def wall(commands, fresh=False):
    """Seconds from starting every command together to the last one's exit."""
    if fresh:
        remove_outputs(commands)
    start = time.perf_counter()
    processes = [subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for c in commands]
    for p, c in zip(processes, commands):
        _, err = p.communicate()
        if p.returncode != 0:
            raise SystemExit(f"{' '.join(c)} failed ({p.returncode}): {err.decode()}")
    return time.perf_counter() - start


def side_by_side(name, a, b, runs, label_a, label_b, fresh=False):
    """Runs a and b in turn; prints their medians and the median of the pairwise ratios a/b."""
    times_a, times_b, ratios = [], [], []
    wall(a), wall(b)  # warm-up: page cache, loader
    for _ in range(runs):
        ta, tb = wall(a, fresh), wall(b, fresh)
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb)
    print(f"{name}: {label_a} {statistics.median(times_a) * 1e3:.1f} ms, "
          f"{label_b} {statistics.median(times_b) * 1e3:.1f} ms, "
          f"ratio {statistics.median(ratios):.3f} (median of {runs} pairs; "
          f"spread {min(ratios):.3f}..{max(ratios):.3f})")


def write_table(path, rows):
    with open(path, "w") as out:
        out.write(",".join(foliara.RANGES) + "\n")
        for row in rows:
            out.write(",".join(repr(v) for v in row) + "\n")


def startup(args):
    run = lambda cli: [[cli, "run", "-q", "-o", os.devnull]]
    if args.baseline:
        side_by_side("start-up, run of one leaf", run(args.cli), run(args.baseline),
                     args.runs * 4, "this build", "baseline")
    else:
        times = [wall(run(args.cli)) for _ in range(args.runs * 4)]
        print(f"start-up, run of one leaf: {statistics.median(times) * 1e3:.1f} ms "
              "(no --baseline to compare with)")


def batch(args, folder):
    generator = random.Random(12)
    rows = [[generator.uniform(*foliara.RANGES[f]) for f in foliara.RANGES]
            for _ in range(args.leaves)]
    cores = len(os.sched_getaffinity(0))
    write_table(os.path.join(folder, "all.csv"), rows)
    share = (len(rows) + cores - 1) // cores
    for k in range(cores):
        write_table(os.path.join(folder, f"part{k}.csv"), rows[k * share:(k + 1) * share])
    for extension in ["npy", "csv"] if args.csv else ["npy"]:
        whole = [[args.cli, "batch", "-q", "-i", os.path.join(folder, "all.csv"),
                  "-o", os.path.join(folder, f"result.{extension}")]]
        parts = [[args.cli, "batch", "-q", "--threads", "1",
                  "-i", os.path.join(folder, f"part{k}.csv"),
                  "-o", os.path.join(folder, f"result{k}.{extension}")] for k in range(cores)]
        side_by_side(f"batch of {args.leaves} leaves to .{extension} on {cores} cores "
                     f"(ratio: the batch's speed as a share of the ceiling's)",
                     parts, whole, args.runs, f"{cores} one-thread processes", "one batch",
                     args.fresh)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--baseline")
    parser.add_argument("--leaves", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--csv", action="store_true", help="also time CSV output")
    parser.add_argument("--fresh", action="store_true",
                        help="delete the previous results before each run, outside the timing")
    parser.add_argument("--only", choices=["startup", "batch"])
    parser.add_argument("--folder", help="where the tables and results go (default: a temporary folder)")
    args = parser.parse_args()
    if args.only != "batch":
        startup(args)
    if args.only != "startup":
        with tempfile.TemporaryDirectory(dir=args.folder) as folder:
            batch(args, folder)


if __name__ == "__main__":
    main()
