#!/usr/bin/python3
"""simulate_batch into a fresh array, into a caller's array (out=), and as float32.

Medians of repeated calls on all cores; the first call of each is a warm-up.
Usage: PYTHONPATH=build/python bench/python_bench.py [--leaves 100000] [--runs 5]
"""

import argparse
import statistics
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
    baseline = None
    for name, call in cases:
        seconds = median_seconds(call, args.runs)
        baseline = baseline or seconds
        print(f"simulate_batch of {args.leaves} leaves, {name}: {seconds * 1e3:.0f} ms, "
              f"{args.leaves / seconds / 1e3:.0f}k spectra/s, {seconds / baseline:.3f} of the first")


if __name__ == "__main__":
    main()
