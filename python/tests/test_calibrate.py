"""foliara.calibrate against foliara-cli calibrate, and the shipped calibrated set."""

import csv
import json
import os
import subprocess

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]
NAMES = ["pigment", "water", "albino", "ligcell", "protein"]


@pytest.fixture
def leaves(tmp_path):
    """Twelve simulated leaves of four species, with their contents table."""
    rng = np.random.default_rng(5)
    rows = []
    for k in range(12):
        contents = dict(chlorophyllContent=rng.uniform(100, 500), waterContent=rng.uniform(60, 250),
                        ligninCelluloseContent=rng.uniform(20, 70), nitrogenContent=rng.uniform(0.5, 1.8))
        leaf = foliara.simulate(airSpaceDeterminant=rng.uniform(0.02, 0.08), leafThickness=rng.uniform(1.2, 2.5),
                                albinoAbsorption=rng.uniform(0.5, 3), **contents)
        name = "leaf%02d.csv" % k
        with open(tmp_path / name, "w") as f:
            f.write("wavelength_nm,reflectance,transmittance\n")
            for w, r, t in zip(leaf["wavelength"], leaf["reflectance"], leaf["transmittance"]):
                f.write("%d,%.6f,%.6f\n" % (w, r, t))
        rows.append({"file": name, "species": "s%d" % (k % 4),
                     "chlorophyll_mg_m2": contents["chlorophyllContent"], "water_g_m2": contents["waterContent"],
                     "dry_matter_g_m2": contents["ligninCelluloseContent"],
                     "nitrogen_g_m2": contents["nitrogenContent"] if k % 3 else ""})
    with open(tmp_path / "contents.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    return tmp_path


def test_calibrate_gives_what_the_command_line_writes(leaves):
    options = ["--smoothness", "0.001", "--folds", "2"]
    subprocess.run([CLI, "calibrate", "--contents", str(leaves / "contents.csv"), "-o", str(leaves / "cli"), "-q",
                    *options], check=True)
    result = foliara.calibrate(str(leaves / "contents.csv"), smoothness=0.001, folds=2, output=leaves / "py")
    for name in NAMES:
        written = np.loadtxt(leaves / "cli" / (name + ".dat"))
        assert np.array_equal(written, result["coefficients"][name]), name
        assert (leaves / "cli" / (name + ".dat")).read_text() == (leaves / "py" / (name + ".dat")).read_text()
    report = json.loads((leaves / "cli" / "calibration.json").read_text())
    assert report["cell_diameter_um"] == result["cell_diameter"]
    assert float((leaves / "cli" / "cell_diameter.dat").read_text()) == result["cell_diameter"]
    assert len(result["leaves"]) == 12
    # The leaves were simulated with the built-in spectra: those fit them already.
    assert np.median([leaf["rmse_R_after"] for leaf in result["leaves"]]) < 0.005


def test_calibrate_refusals_name_the_file_and_the_column(leaves):
    table = (leaves / "contents.csv").read_text().replace("water_g_m2", "water")
    (leaves / "contents.csv").write_text(table)
    with pytest.raises(ValueError, match=r'contents.csv: no column "water_g_m2" \(waterContent\)'):
        foliara.calibrate(str(leaves / "contents.csv"), smoothness=0.001)


def test_calibrated_set_is_the_same_everywhere(tmp_path):
    subprocess.run([CLI, "tables", "--set", "calibrated", "-d", str(tmp_path / "set")], check=True)
    exported = {name: np.loadtxt(tmp_path / "set" / (name + ".dat")) for name in NAMES}
    leaf = foliara.simulate(coefficients="calibrated")
    assert np.array_equal(leaf["reflectance"], foliara.simulate(coefficients=exported)["reflectance"])
    builtin = foliara.simulate()
    assert not np.array_equal(leaf["reflectance"], builtin["reflectance"])
    for source in ("calibrated", str(tmp_path / "set")):
        out = tmp_path / "run.out"
        subprocess.run([CLI, "run", "-q", "--coefficients", source, "-o", str(out)], check=True)
        values = np.loadtxt(out, skiprows=1)
        assert np.allclose(values[:, 2], leaf["reflectance"], atol=5e-7), source
    # A fit with the set holds the diameter it was calibrated with and
    # includes the model's error in its standard errors.
    diameter = float((tmp_path / "set" / "cell_diameter.dat").read_text())
    measured = foliara.simulate(coefficients="calibrated", cellDiameter=diameter, waterContent=150)
    with_error = foliara.fit(measured["wavelength"], measured["reflectance"], measured["transmittance"],
                             coefficients="calibrated")
    assert with_error["parameters"]["cellDiameter"] == diameter
    perfect = foliara.fit(measured["wavelength"], measured["reflectance"], measured["transmittance"],
                          coefficients=exported, fixed={"cellDiameter": diameter})
    assert with_error["standard_errors"]["waterContent"] > 3 * perfect["standard_errors"]["waterContent"]
