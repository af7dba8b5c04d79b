#!/usr/bin/python3
"""simulate_batch into a fresh array, into a caller's array (out=), and as float32.

Medians of repeated calls on all cores; the first call of each is a warm-up.
Then the out= float64 call again in a child process whose threads wait
passively (OMP_WAIT_POLICY=PASSIVE) instead of spinning: on a machine with
other jobs, the figure the default should come close to.
Usage: PYTHONPATH=build/python bench/python_bench.py [--leaves 100000] [--runs 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import foliara


def median_seconds(call, runs):
    call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--leaves", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only-out", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    generator = np.random.default_rng(4)
    table = {f: generator.uniform(low, high, args.leaves) for f, (low, high) in foliara.RANGES.items()}
    out64 = np.empty((args.leaves, 3, 421))
    out32 = np.empty((args.leaves, 3, 421), np.float32)
    cases = [
        ("fresh float64 array", lambda: foliara.simulate_batch(table)),
        ("out= float64 array", lambda: foliara.simulate_batch(table, out=out64)),
        ("fresh float32 array", lambda: foliara.simulate_batch(table, dtype=np.float32)),
        ("out= float32 array", lambda: foliara.simulate_batch(table, out=out32)),
    ]
    if args.only_out:
        print(median_seconds(cases[1][1], args.runs))
        return
    baseline = None
    for name, call in cases:
        seconds = median_seconds(call, args.runs)
        baseline = baseline or seconds
        print(f"simulate_batch of {args.leaves} leaves, {name}: {seconds * 1e3:.0f} ms, "
              f"{args.leaves / seconds / 1e3:.0f}k spectra/s, {seconds / baseline:.3f} of the first")
    child = subprocess.run(
        [sys.executable, __file__, "--leaves", str(args.leaves), "--runs", str(args.runs), "--only-out"],
        env={**os.environ, "OMP_WAIT_POLICY": "PASSIVE"}, capture_output=True, text=True, check=True)
    passive = float(child.stdout)
    print(f"simulate_batch of {args.leaves} leaves, out= float64 array, threads waiting passively: "
          f"{passive * 1e3:.0f} ms, {args.leaves / passive / 1e3:.0f}k spectra/s")


if __name__ == "__main__":
    main()
