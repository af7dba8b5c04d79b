#!/usr/bin/env python3
"""Calibration and fit speed with the calibrated set.

1. foliara-cli calibrate on the measured leaves of ../shared/leaf-spectra/
   calibration, all cores, the defaults (smoothness by cross-validation):
   wall and processor time of the whole process, one run (goal: under 60 s).
2. foliara-cli fit of every leaf of validation/ with the specified tables and
   with --coefficients calibrated: the median of five runs each, and their ratio.
3. The validation table (species the calibration never saw), one row a step
   from the specified tables to the shipped set: the specified tables; a
   calibration as it was made before (the albino spectrum estimated, no
   surface reflectance in calibrate or fit, no prior); the albino held; the
   surface reflectance in the fit; in calibrate too (the calibration of step
   1); the structure prior calibrate learned (and the physical domain, as the
   shipped set); the shipped set without its prior and with it (the
   default); and those with R alone. Made by
   `/usr/bin/python3 bench/calibration_bench.py --cli build/cli/foliara-cli`
   (or `make bench`).

Skipped (status 0, a note) where ../shared is absent.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_calibrated_tables as calibrated_tables  # noqa: E402

SHARED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "leaf-spectra")


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--shared", default=SHARED)
    args = parser.parse_args()
    if not os.path.isdir(args.shared):
        print("calibration_bench: no measured leaves at %s; skipped" % args.shared)
        return 0
    with tempfile.TemporaryDirectory() as work:
        wall, cpu = timed([args.cli, "calibrate", "-q", "--contents",
                           os.path.join(args.shared, "calibration", "contents.csv"), "-o", os.path.join(work, "set")])
        print("calibrate calibration/ (%d cores): %.1f s wall, %.1f s processor" % (os.cpu_count(), wall, cpu))
        validation = os.path.join(args.shared, "validation")
        leaves = sorted(f for f in os.listdir(validation) if f.endswith(".csv") and f != "contents.csv")
        measured = [a for f in leaves for a in ("-m", os.path.join(validation, f))]
        times = {}
        for label, extra in (("specified tables", []), ("calibrated set", ["--coefficients", "calibrated"])):
            runs = [timed([args.cli, "fit", "-q", "-o", os.path.join(work, "fits.csv"), *extra, *measured])[0]
                    for _ in range(5)]
            times[label] = statistics.median(runs)
            print("fit %d validation leaves, %s: %.3f s (median of 5)" % (len(leaves), label, times[label]))
        print("fit time calibrated / specified: %.2f" % (times["calibrated set"] / times["specified tables"]))
        none = ["--surface-reflectance", "0"]
        folders = {}
        for name, options in (("albino estimated", ["--spectra", "pigment,water,albino,ligcell,protein"] + none),
                              ("albino held", none)):
            folders[name] = os.path.join(work, name.replace(" ", "-"))
            subprocess.run([args.cli, "calibrate", "-q", "--contents",
                            os.path.join(args.shared, "calibration", "contents.csv"), "-o", folders[name], *options],
                           check=True)
        unlearned = ["--prior", "none"]
        learned = ["--bounds", calibrated_tables.BOUNDS]
        before, held, made = folders["albino estimated"], folders["albino held"], os.path.join(work, "set")
        rows = [("specified tables", None, none),
                ("calibrated before (albino estimated)", before, none + unlearned),
                ("+ albino held", held, none + unlearned),
                ("+ surface reflectance in the fit", held, unlearned),
                ("+ surface reflectance in calibrate", made, unlearned),
                ("+ structure prior, " + calibrated_tables.BOUNDS + " bounds", made, learned),
                ("shipped, no prior", "calibrated", unlearned),
                ("shipped, with prior (--coefficients calibrated)", "calibrated", []),
                ("+ albino held, R only", held, ["--use", "R"] + none + unlearned),
                ("+ surface reflectance in the fit, R only", held, ["--use", "R"] + unlearned),
                ("+ surface reflectance in calibrate, R only", made, ["--use", "R"] + unlearned),
                ("+ structure prior, R only", made, ["--use", "R"] + learned),
                ("shipped, no prior, R only", "calibrated", ["--use", "R"] + unlearned),
                ("shipped, with prior, R only", "calibrated", ["--use", "R"])]
        calibrated_tables.SHARED = args.shared
        results = [(label, calibrated_tables.validate(args.cli, folder, work, extra)) for label, folder, extra in rows]
        print("validation/ (%d leaves of species calibration/ never saw):" % results[0][1]["leaves"])
        sys.stdout.write(calibrated_tables.table_text(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
