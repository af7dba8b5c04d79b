"""FOLIARA's fit against the fit a Python user writes, on the same spectra.

The straightforward fit: scipy.optimize.least_squares with the parameters'
ranges as bounds, started at the defaults, around foliara.simulate, on R and T
at the 421 samples. FOLIARA: foliara.fit_batch on one thread and on all cores.
Both minimise the same cost, half the sum of squared residuals of R and T.

Spectra: random leaves inside the ranges (cellDiameter at its default), R and T
with Gaussian noise of 0.005. Prints the cost of each fit on each spectrum, the
fits per second of each, and the time a 1000 x 1000 cube of R and T would take.

    PYTHONPATH=build/python python3 bench/fit_comparison.py [--spectra N]
"""

import argparse
import os
import time

import numpy as np
from scipy.optimize import least_squares

import foliara

FREE = [name for name in foliara.FIELDS if name != "cellDiameter"]
NOISE = 0.005
CUBE_PIXELS = 1000 * 1000


def noisy_spectra(count, seed):
    generator = np.random.default_rng(seed)
    table = {name: generator.uniform(*foliara.RANGES[name], count) for name in FREE}
    spectra = foliara.simulate_batch(table)
    r = spectra[:, 1, :] + generator.normal(0, NOISE, (count, 421))
    t = spectra[:, 2, :] + generator.normal(0, NOISE, (count, 421))
    return np.clip(r, 0, None), np.clip(t, 0, None)


def cost_of(parameters, r, t):
    """Half the sum of squared residuals, as least_squares reports it."""
    model = foliara.simulate(check_ranges=False, **parameters)
    residuals = np.concatenate([model["reflectance"] - r, model["transmittance"] - t])
    return 0.5 * float(np.sum(residuals ** 2))


def scipy_fit(r, t):
    def residuals(x):
        model = foliara.simulate(check_ranges=False, **dict(zip(FREE, x)))
        return np.concatenate([model["reflectance"] - r, model["transmittance"] - t])

    start = np.array([foliara.DEFAULTS[name] for name in FREE])
    lower = np.array([foliara.RANGES[name][0] for name in FREE])
    upper = np.array([foliara.RANGES[name][1] for name in FREE])
    try:
        result = least_squares(residuals, start, bounds=(lower, upper))
    except ValueError as error:  # residuals not finite at some point
        return np.inf, 0, str(error)
    return float(result.cost), int(result.nfev + result.njev * len(FREE)), ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--spectra", type=int, default=60)
    parser.add_argument("--seed", type=int, default=2026)
    args = parser.parse_args()
    cores = os.cpu_count()
    r, t = noisy_spectra(args.spectra, args.seed)
    wavelength = foliara.WAVELENGTHS.astype(float)

    start = time.perf_counter()
    scipy_results = [scipy_fit(r[k], t[k]) for k in range(args.spectra)]
    scipy_seconds = time.perf_counter() - start

    start = time.perf_counter()
    one_core = foliara.fit_batch(wavelength, r, t, threads=1)
    one_core_seconds = time.perf_counter() - start
    # All cores need many more spectra than cores, or the last few fits leave
    # most cores idle: the same set, repeated to at least 40 fits a core.
    repeats = max(1, -(-40 * cores // args.spectra))
    start = time.perf_counter()
    foliara.fit_batch(wavelength, np.tile(r, (repeats, 1)), np.tile(t, (repeats, 1)))
    all_cores_seconds = (time.perf_counter() - start) / repeats

    print(f"{'spectrum':>8} {'scipy cost':>14} {'FOLIARA cost':>14} {'ratio':>9} "
          f"{'scipy runs':>10} {'FOLIARA runs':>12}  FOLIARA status")
    worse = 0
    for k in range(args.spectra):
        ours = cost_of({name: one_core[name][k] for name in foliara.FIELDS}, r[k], t[k])
        theirs, runs, failure = scipy_results[k]
        ratio = ours / theirs if np.isfinite(theirs) else 0.0
        # Within both solvers' tolerances (relative changes of the cost of 1e-8) the two are equal.
        worse += ours > theirs * (1 + 1e-6)
        print(f"{k:8d} {theirs:14.8e} {ours:14.8e} {ratio:9.6f} {runs:10d} "
              f"{int(one_core['evaluations'][k]):12d}  {one_core['status'][k]}"
              + (f"  (scipy: {failure})" if failure else ""))
    n = args.spectra
    scipy_rate = n / scipy_seconds
    one_rate = n / one_core_seconds
    all_rate = n / all_cores_seconds
    print()
    print(f"spectra: {n}; FOLIARA's cost higher than scipy's on {worse} of them")
    print(f"scipy least_squares, one core: {scipy_rate:8.1f} fits/s ({1000 / scipy_rate:.1f} ms a fit)")
    print(f"FOLIARA, one core:             {one_rate:8.1f} fits/s ({1000 / one_rate:.2f} ms a fit), "
          f"{one_rate / scipy_rate:.1f} x scipy")
    print(f"FOLIARA, {cores} cores:            {all_rate:8.1f} fits/s, "
          f"{all_rate / one_rate:.1f} x one core ({all_rate / one_rate / cores:.2f} x cores)")
    print(f"1000 x 1000 cube of R and T at that rate: {CUBE_PIXELS / all_rate / 60:.1f} minutes "
          f"on {cores} cores (extrapolated from these {n} spectra)")


if __name__ == "__main__":
    main()
