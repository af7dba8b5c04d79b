"""The C++ canopy against the canopy a Python user writes in vectorised
numpy (tests/reference/canopy_model.py, the independent computation the
tests compare it with), on the same canopies, side by side in one run.

Canopies: random leaves and soils on the 421-sample grid, random geometry,
leaf area index, hot spot and ellipsoidal leaf angles. numpy: every canopy at
once (its best case: the longest vectors), leaf-angle classes included, on
one core (its elementwise operations run on one). C++: computeCanopySpectra
one canopy after another on one thread, through tests/reference/canopy_cases
(its own clock, around the repeated computations only). Prints canopies per
second of each and their ratio. Where the module foliara is found, also a
lookup table through it on one thread: leaves alone (simulate_batch) and
leaves in canopies (canopy=True), the leaf model then included, and the cost
of the canopy as a multiple of the leaf's.

    PYTHONPATH=build/python python3 bench/canopy_comparison.py --cases build/tests/canopy_cases [--canopies N]
"""

import argparse
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "reference"))
import canopy_cases  # noqa: E402
import canopy_model as cm  # noqa: E402

W = 421


def canopies(count, seed):
    g = np.random.default_rng(seed)
    R = g.uniform(0.02, 0.5, (count, W))
    return dict(R=R, T=g.uniform(0, 0.9, (count, W)) * (1 - R), soil=g.uniform(0.05, 0.4, (count, W)),
                lai=g.uniform(0.5, 8, count), ala=g.uniform(20, 75, count), hot=g.uniform(0.01, 0.5, count),
                sza=g.uniform(0, 70, count), vza=g.uniform(0, 60, count), raa=g.uniform(0, 360, count),
                skyl=g.uniform(0, 0.4, count))


def numpy_rate(c, rounds):
    best = np.inf
    for _ in range(rounds):
        start = time.perf_counter()
        cm.canopy(c["R"], c["T"], c["soil"], c["lai"], c["hot"], c["sza"], c["vza"], c["raa"],
                  cm.ellipsoidal_classes(c["ala"]), c["skyl"])
        best = min(best, time.perf_counter() - start)
    return len(c["lai"]) / best


def cpp_rate(program, c, repeat):
    cases = dict(c, family=np.zeros(len(c["lai"])), a=np.zeros(len(c["lai"])), b=np.zeros(len(c["lai"])))
    return len(c["lai"]) * repeat / canopy_cases.run(program, cases, repeat)[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", required=True, help="the canopy_cases program of the build")
    parser.add_argument("--canopies", type=int, default=2000)
    args = parser.parse_args()
    c = canopies(args.canopies, 20270105)
    numpy_per_second = numpy_rate(c, 3)
    cpp_per_second = cpp_rate(args.cases, c, 5)
    print("canopy spectra (421 samples) per second on one core, %d random canopies:" % args.canopies)
    print("  numpy, all canopies at once   %10.0f" % numpy_per_second)
    print("  C++ computeCanopySpectra      %10.0f" % cpp_per_second)
    print("  C++ / numpy                   %10.1f x" % (cpp_per_second / numpy_per_second))
    try:
        import foliara
    except ImportError:
        return
    table = {"leafAreaIndex": c["lai"], "averageLeafAngle": c["ala"], "hotSpot": c["hot"],
             "solarZenith": c["sza"], "viewZenith": c["vza"], "relativeAzimuth": c["raa"],
             "diffuseFraction": c["skyl"], "chlorophyllContent": np.linspace(50, 500, len(c["lai"]))}
    leaves = {"chlorophyllContent": table["chlorophyllContent"]}
    leaf_rate = module_rate(lambda: foliara.simulate_batch(leaves, threads=1), len(c["lai"]))
    canopy_rate = module_rate(lambda: foliara.simulate_batch(table, canopy=True, threads=1), len(c["lai"]))
    print("foliara.simulate_batch on one thread, per second:")
    print("  leaves                        %10.0f" % leaf_rate)
    print("  leaves in canopies            %10.0f" % canopy_rate)
    print("  canopy cost / leaf cost       %10.2f x" % (leaf_rate / canopy_rate))


def module_rate(call, count, rounds=3):
    best = np.inf
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return count / best


if __name__ == "__main__":
    main()
