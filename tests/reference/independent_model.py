#!/usr/bin/env python3
"""An independent computation of the leaf model, written from its formulas
alone (no code shared with the C++ model), to check foliara-cli end to end.

It writes five coefficient files of its own making, runs `foliara-cli run`
on them with a few parameter sets, and compares every printed value of the
result file with its own computation, to the printed six decimals.

Usage: independent_model.py FOLIARA_CLI
"""

import math
import os
import random
import subprocess
import sys
import tempfile

SAMPLES = 421


def fresnel(theta, n):
    beta = math.asin(math.sin(theta) * (1.0 / n))
    return 0.5 * (math.tan(theta - beta) ** 2 / math.tan(theta + beta) ** 2
                  + math.sin(theta - beta) ** 2 / math.sin(theta + beta) ** 2)


def interface(i):
    n = 1.4891 - 0.0005 * i
    k = math.pi * (1.0 / 180.0)
    terms = [math.sin(t) * math.cos(t) * fresnel(t, n) * k
             for t in ((d * math.pi) * (1.0 / 180.0) for d in range(1, 91))]
    external = 2 * sum(terms)
    critical = math.degrees(math.asin(1.0 / n))
    internal = (1 - math.sin(math.radians(critical)) ** 2) + 2 * sum(terms[:int(critical)])
    return external, internal


def leaf(p, k, i, re, ri):
    a = p["cellDiameter"] * (p["ligninCelluloseContent"] * k["ligcell"][i]
                             + p["chlorophyllContent"] * k["pigment"][i]
                             + p["albinoAbsorption"] * k["albino"][i]
                             + p["nitrogenContent"] * k["protein"][i]
                             + p["waterContent"] * k["water"][i]
                             + p["baselineAbsorption"])
    t = (1 - (a + 1) * math.exp(-a)) * 2 / a ** 2
    m = (1 - ri) * t / (1 - t * ri)
    x = p["airSpaceDeterminant"]
    X = x / (1 - (1 - 2 * x) * m)
    k2 = m * re + m * X - re - m - m * X * re
    k1 = m * X * re + 1 - 2 * m * X * X * re * re
    k0 = 2 * m * X * X * re - m * X - 2 * X * re
    r_inf = 0.5
    for _ in range(49):
        r_inf = -(r_inf * r_inf * k2 + k0) / k1
    rho = 2 * X * re + m * X - 2 * X * X * m * re
    tau = math.sqrt((1 - rho * r_inf) * (r_inf - rho) / r_inf)

    whole = int(p["leafThickness"])
    f = p["leafThickness"] - whole
    s, g, u = rho * rho, 1 - f, tau + 1
    h = 21 * f * (f - 0.5) * (f - 1) * 0.001 + 1
    tau_f = (u * u - s) ** g * tau ** (f + 1) / ((u ** (2 * g) - s) * h)
    w = s + 1 - tau * tau
    rho_f = (w - math.sqrt(w * w - (1 - tau_f ** 2) * s * 4)) / (2 * rho)
    rs, ts = 0.0, 1.0
    for _ in range(whole - 1):
        d = 1 - rs * rho
        rs, ts = rs + ts * ts * rho / d, ts * tau / d
    d = 1 - rho_f * rs
    return r_inf, rs + rho_f * ts * ts / d, tau_f * ts / d


def main():
    cli = sys.argv[1]
    rng = random.Random(20261222)
    # Coefficients of plausible size with structure: smooth bands plus noise.
    spectra = {}
    for name, scale in (("pigment", 1e-4), ("water", 2e-4), ("albino", 5e-4),
                        ("ligcell", 1e-4), ("protein", 1e-3)):
        centre = rng.uniform(0, SAMPLES)
        spectra[name] = [scale * (0.05 + math.exp(-((i - centre) / 60) ** 2))
                         * rng.uniform(0.8, 1.2) for i in range(SAMPLES)]
    spectra["pigment"][120:] = [0.0] * (SAMPLES - 120)

    parameter_sets = [
        {},
        {"leafThickness": 2.5, "airSpaceDeterminant": 0.02, "cellDiameter": 70},
        {"leafThickness": 7.0, "chlorophyllContent": 600, "waterContent": 500},
        {"leafThickness": 1.0, "cellDiameter": 100, "baselineAbsorption": 0.01},
    ]
    defaults = {"cellDiameter": 40, "airSpaceDeterminant": 0.045, "leafThickness": 1.6,
                "chlorophyllContent": 200, "waterContent": 100, "ligninCelluloseContent": 40,
                "nitrogenContent": 1, "albinoAbsorption": 2, "baselineAbsorption": 0.0005}
    sides = [interface(i) for i in range(SAMPLES)]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, values in spectra.items():
            with open(os.path.join(folder, name + ".dat"), "w") as out:
                out.write("\n".join(repr(v) for v in values) + "\n")
        for number, changes in enumerate(parameter_sets):
            p = dict(defaults, **changes)
            args = [cli, "run", "-q", "-o", "-", "--coefficients", folder]
            for key, value in changes.items():
                args += ["--set", "%s=%r" % (key, value)]
            lines = subprocess.run(args, check=True, capture_output=True,
                                   text=True).stdout.splitlines()
            assert lines[0] == "W R refl trans" and len(lines) == SAMPLES + 1, lines[:2]
            for i in range(SAMPLES):
                fields = lines[i + 1].split()
                expected = leaf(p, spectra, i, *sides[i])
                assert int(fields[0]) == 400 + 5 * i
                for got, want in zip(map(float, fields[1:]), expected):
                    # The sixth decimal may round either way at a boundary.
                    if abs(got - want) > 5e-7 + 1e-12:
                        failures += 1
                        print("set %d, %d nm: file %s, independent %.9f"
                              % (number, 400 + 5 * i, got, want))
    print("%d passed, %d failed" % (len(parameter_sets) * SAMPLES * 3 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
