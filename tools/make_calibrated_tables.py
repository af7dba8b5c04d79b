#!/usr/bin/env python3
"""Generate data/tables/calibrated_tables.cpp, the coefficient set shipped as "calibrated".

Usage:
    python3 tools/make_calibrated_tables.py --cli build/cli/foliara-cli data/tables/calibrated_tables.cpp
    python3 tools/make_calibrated_tables.py --cli build/cli/foliara-cli --check data/tables/calibrated_tables.cpp
    python3 tools/make_calibrated_tables.py --cli build/cli/foliara-cli --from-folders FIXED FREE OUT

The measured leaves of ../shared/leaf-spectra (beside the repository) are the
only input: calibration/ to calibrate, validation/ (species calibration/
never saw) to choose.

1. `foliara-cli calibrate` runs on calibration/contents.csv twice: with the
   built-in tables' stated entries held (the default) and with them free
   (--free-stated); smoothness by cross-validation grouped by species, every
   other option at its default: the albino spectrum is held as built (left
   free it took the pigment's shape, and high-chlorophyll leaves fitted their
   green with albino; held, validation/'s chlorophyll ranks alike and fewer
   fits end at a bound). Each folder carries the structure prior calibrate
   learns from the leaves, their measured contents held. The calibration
   gives the same bits on any number of threads, so the run is reproducible.
2. Each variant is validated: `foliara-cli fit` on every leaf of
   validation/ with the variant's folder (its cell diameter, its model error,
   its prior), every parameter but the cell diameter free, within BOUNDS, the
   bounds the set ships with (see BOUNDS).
   The variant with the smaller mean of the median RMSE of R and of T ships;
   a tie keeps the stated entries.
3. The shipped numbers are rounded: coefficients, the cell diameter and the
   prior's mean and covariance to four significant digits, the model error
   and its correlation lengths to three, each printed with "%.Ne" and parsed
   back, so that a last-bit difference of another platform's libm cannot
   change the file (a covariance that rounding left without a Cholesky
   factor would be refused).

The validation table of both variants and of the specified tables is
printed on the standard error. With --check nothing is written: the exit
status is 1 when the named file differs from what would be generated.
--from-folders skips step 1 and reads two folders calibrate has written.
"""

import argparse
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SHARED = os.path.join(REPO, "..", "shared", "leaf-spectra")
NAMES = ["pigment", "water", "albino", "ligcell", "protein"]
PRIOR_TERMS = ["log_airSpaceDeterminant", "leafThickness", "albinoAbsorption", "baselineAbsorption"]
# The bounds a fit with the shipped set takes unless told: the physical
# domain. With the prior holding the structure, it did better than the valid
# ranges on validation/ (the shipped variant: RMSE R 0.0110 against 0.0112,
# T 0.0096 against 0.0099, chlorophyll's 1.96 SE interval covering 97 %
# against 84 %, dry matter rank 0.82 against 0.80, 9 fits of 62 at a bound
# against 23; water alike): the
# valid ranges' caps (chlorophyll 600, dry matter 80) cut real leaves off,
# and the prior, not the caps, keeps the structure from running away.
BOUNDS = "physical"
# Each validated content: the fitted parameter and the measured column.
CONTENTS = [
    ("chlorophyll", "chlorophyllContent", "chlorophyll_mg_m2"),
    ("water", "waterContent", "water_g_m2"),
    ("dry matter", "ligninCelluloseContent", "dry_matter_g_m2"),
    ("nitrogen", "nitrogenContent", "nitrogen_g_m2"),
]


def rounded(value, digits):
    return float("%.*e" % (digits - 1, value))


def calibrate(cli, out, free_stated):
    command = [cli, "calibrate", "--contents", os.path.join(SHARED, "calibration", "contents.csv"),
               "-o", out, "-q"]
    if free_stated:
        command.append("--free-stated")
    subprocess.run(command, check=True)


def ranks(values):
    order = sorted(range(len(values)), key=lambda k: values[k])
    r = [0.0] * len(values)
    k = 0
    while k < len(order):
        j = k
        while j + 1 < len(order) and values[order[j + 1]] == values[order[k]]:
            j += 1
        for m in range(k, j + 1):
            r[order[m]] = (k + j) / 2 + 1
        k = j + 1
    return r


def spearman(x, y):
    if len(x) < 3:
        return float("nan")
    rx, ry = ranks(x), ranks(y)
    mx, my = sum(rx) / len(rx), sum(ry) / len(ry)
    sxy = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    sxx = sum((a - mx) ** 2 for a in rx)
    syy = sum((b - my) ** 2 for b in ry)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else float("nan")


def median(values):
    v = sorted(x for x in values if x is not None and not math.isnan(x))
    if not v:
        return float("nan")
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def validate(cli, folder, work, extra=()):
    """The validation table of one coefficient folder (None: the specified tables;
    "calibrated": the shipped set); `extra`: more options of the fits."""
    table = os.path.join(SHARED, "validation", "contents.csv")
    rows = list(csv.DictReader(open(table, newline="")))
    report = os.path.join(work, "validation.json")
    command = [cli, "fit", "-q", "-o", os.path.join(work, "fits.csv"), "--json", report]
    if folder:
        command += ["--coefficients", folder]
    command += list(extra)
    for row in rows:
        command += ["-m", os.path.join(SHARED, "validation", row["file"])]
    subprocess.run(command, check=True)
    fits = json.load(open(report))["spectra"]
    result = {
        "rmse_R": median([f["rmse_R"] for f in fits]),
        "rmse_T": median([f["rmse_T"] for f in fits]),
        "at_bound": sum(1 for f in fits if f["status"] == "at bound"),
        "leaves": len(fits),
        "contents": {},
    }
    for name, parameter, column in CONTENTS:
        fitted, measured, covered, spread = [], [], 0, []
        for row, fit in zip(rows, fits):
            if not row[column]:
                continue
            truth = float(row[column])
            estimate = fit["parameters"][parameter]
            value, se = estimate["value"], estimate.get("standard_error")
            fitted.append(value)
            measured.append(truth)
            if se is not None and not math.isnan(se) and abs(value - truth) <= 1.96 * se:
                covered += 1
            # A fit without a standard error (at a bound) has no interval: it counts as an infinite one.
            spread.append(se / value if se is not None and not math.isnan(se) and value > 0 else math.inf)
        ratios = [f / m for f, m in zip(fitted, measured) if m > 0]
        result["contents"][name] = {
            "ratio": median(ratios), "rank": spearman(fitted, measured),
            "coverage": covered / len(measured) if measured else float("nan"),
            "se_per_value": median(spread), "n": len(measured)}
    return result


def table_text(results):
    lines = ["coefficients | RMSE R | RMSE T | " +
             " | ".join("%s ratio, rank, in 1.96 SE, SE/value" % c[0] for c in CONTENTS) + " | at bound"]
    for label, r in results:
        cells = ["%.4f" % r["rmse_R"], "%.4f" % r["rmse_T"]]
        for name, _, _ in CONTENTS:
            c = r["contents"][name]
            cells.append("%.2f, %.2f, %.2f, %.2f (n=%d)" % (c["ratio"], c["rank"], c["coverage"], c["se_per_value"],
                                                           c["n"]))
        cells.append("%d of %d" % (r["at_bound"], r["leaves"]))
        lines.append(label + " | " + " | ".join(cells))
    return "\n".join(lines) + "\n"


def read_numbers(path):
    return [float(w) for w in open(path).read().split()]


def positive_definite(a, m):
    l = [0.0] * (m * m)
    for j in range(m):
        pivot = a[j * m + j] - sum(l[j * m + k] ** 2 for k in range(j))
        if not pivot > 0:
            return False
        l[j * m + j] = math.sqrt(pivot)
        for i in range(j + 1, m):
            l[i * m + j] = (a[i * m + j] - sum(l[i * m + k] * l[j * m + k] for k in range(j))) / l[j * m + j]
    return True


def read_prior(path):
    """structure_prior.csv's mean, covariance (row-major) and weight, the first two rounded."""
    rows = list(csv.reader(open(path, newline="")))
    if rows[0] != ["term", "mean"] + PRIOR_TERMS or [r[0] for r in rows[1:]] != PRIOR_TERMS + ["weight"]:
        raise SystemExit("make_calibrated_tables: %s: not a structure prior of the terms %s" % (path, PRIOR_TERMS))
    mean = [rounded(float(r[1]), 4) for r in rows[1:-1]]
    covariance = [rounded(float(v), 4) for r in rows[1:-1] for v in r[2:]]
    if not positive_definite(covariance, len(PRIOR_TERMS)):
        raise SystemExit("make_calibrated_tables: %s: its covariance rounded has no Cholesky factor" % path)
    return mean, covariance, float(rows[-1][1])


def render(folder, variant):
    spectra = {n: [rounded(v, 4) for v in read_numbers(os.path.join(folder, n + ".dat"))] for n in NAMES}
    diameter = rounded(read_numbers(os.path.join(folder, "cell_diameter.dat"))[0], 4)
    rows = list(csv.DictReader(open(os.path.join(folder, "model_error.csv"), newline="")))
    sigma_r = [rounded(float(r["sigma_reflectance"]), 3) for r in rows]
    sigma_t = [rounded(float(r["sigma_transmittance"]), 3) for r in rows]
    length_r = rounded(float(rows[0]["correlation_length_reflectance_nm"]), 3)
    length_t = rounded(float(rows[0]["correlation_length_transmittance_nm"]), 3)
    mean, covariance, weight = read_prior(os.path.join(folder, "structure_prior.csv"))

    def array(name, values):
        out = ["const std::array<double, 421> %s = {" % name]
        for start in range(0, len(values), 6):
            out.append("    %-66s // %d nm" % (", ".join(repr(v) for v in values[start:start + 6]) + ",",
                                               400 + 5 * start))
        out.append("};")
        return out

    out = ["// The coefficient set shipped as \"calibrated\".", "//",
           "// GENERATED by tools/make_calibrated_tables.py -- do not edit by hand.",
           "// Calibrated on the measured leaves of leaf-spectra/calibration with the",
           "// stated entries of the built-in tables %s; it validated better on" %
           ("held" if variant == "fixed" else "free"),
           "// validation/ than the other variant. Entry k is the value at 400 + 5*k nm.",
           "// Its fits are sought within the %s unless told otherwise." %
           ("physical domain" if BOUNDS == "physical" else "valid ranges"), "",
           '#include "data/tables/calibrated_tables.h"', "", "namespace foliara {", ""]
    for n in NAMES:
        out += array("calibrated%sTable" % n.capitalize(), spectra[n])
        out.append("")
    out.append("const double calibratedCellDiameter = %r;" % diameter)
    out.append("")
    out += array("calibratedSigmaReflectance", sigma_r)
    out.append("")
    out += array("calibratedSigmaTransmittance", sigma_t)
    out.append("")
    out.append("const double calibratedCorrelationLengthReflectance = %r;" % length_r)
    out.append("const double calibratedCorrelationLengthTransmittance = %r;" % length_t)
    out.append("")
    out.append("// The structure prior, terms in the order %s." % ", ".join(PRIOR_TERMS))
    out.append("const std::array<double, %d> calibratedPriorMean = {%s};" %
               (len(mean), ", ".join(repr(v) for v in mean)))
    out.append("const std::array<double, %d> calibratedPriorCovariance = {" % len(covariance))
    m = len(PRIOR_TERMS)
    for row in range(m):
        out.append("    " + ", ".join(repr(v) for v in covariance[row * m:(row + 1) * m]) + ",")
    out.append("};")
    out.append("const double calibratedPriorWeight = %r;" % weight)
    out.append("const bool calibratedPhysicalBounds = %s;" % ("true" if BOUNDS == "physical" else "false"))
    out += ["", "}  // namespace foliara", ""]
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="the foliara-cli to run")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--from-folders", nargs=2, metavar=("FIXED", "FREE"))
    parser.add_argument("output")
    args = parser.parse_args(argv)
    if not os.path.isdir(SHARED):
        sys.stderr.write("make_calibrated_tables: no measured leaves at %s\n" % SHARED)
        return 77
    with tempfile.TemporaryDirectory() as work:
        if args.from_folders:
            folders = {"fixed": args.from_folders[0], "free": args.from_folders[1]}
        else:
            folders = {"fixed": os.path.join(work, "fixed"), "free": os.path.join(work, "free")}
            calibrate(args.cli, folders["fixed"], False)
            calibrate(args.cli, folders["free"], True)
        results = [("specified tables", validate(args.cli, None, work))]
        for variant in ("fixed", "free"):
            results.append(("calibrated, stated entries " + ("held" if variant == "fixed" else "free"),
                            validate(args.cli, folders[variant], work, ["--bounds", BOUNDS])))
        sys.stderr.write(table_text(results))
        score = {v: (r["rmse_R"] + r["rmse_T"]) / 2 for v, (_, r) in zip(("fixed", "free"), results[1:])}
        variant = "free" if score["free"] < score["fixed"] else "fixed"
        text = render(folders[variant], variant)
    if args.check:
        try:
            same = open(args.output).read() == text
        except OSError:
            same = False
        return 0 if same else 1
    with open(args.output, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
