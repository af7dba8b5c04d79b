"""Writes the measured-spectrum example of the README's section on fitting.

A leaf with chlorophyll 380 mg m-2, water 210 g m-2, thickness 2.4 and air
space 0.03 (the other parameters at their defaults), computed by FOLIARA,
interpolated linearly to 1 nm steps from 400 to 2500 nm as an integrating
sphere would sample it, with Gaussian noise of 0.003 added to R and T (seed
7) and negative values set to 0, as a sphere's software reports them.

    PYTHONPATH=build/python python3 tools/make_example_spectrum.py leaf-07.csv
"""

import sys

import numpy as np

import foliara

LEAF = {"chlorophyllContent": 380, "waterContent": 210, "leafThickness": 2.4,
        "airSpaceDeterminant": 0.03}
NOISE = 0.003
SEED = 7


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_example_spectrum.py OUT.csv")
    model = foliara.simulate(**LEAF)
    nm = np.arange(400, 2501)
    generator = np.random.default_rng(SEED)
    columns = []
    for name in ("reflectance", "transmittance"):
        values = np.interp(nm, model["wavelength"], model[name])
        columns.append(np.clip(values + generator.normal(0, NOISE, nm.size), 0, None))
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("wavelength,reflectance,transmittance\n")
        for w, r, t in zip(nm, *columns):
            out.write(f"{w},{r:.6f},{t:.6f}\n")


if __name__ == "__main__":
    main()
