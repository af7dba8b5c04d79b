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
    """Twelve simulated leaves of four species, with their contents table;
    their spectra the built-in ones bent by a smooth factor, so that a
    calibration from the built-in tables has something to learn (one that
    bettered nothing would write no set)."""
    rng = np.random.default_rng(5)
    truth = foliara.builtin_spectra()
    for k, name in enumerate(NAMES):
        truth[name] = truth[name] * (1 + 0.25 * np.sin(np.arange(len(truth[name])) / (9.0 + 2 * k)))
    rows = []
    for k in range(12):
        contents = dict(chlorophyllContent=rng.uniform(100, 500), waterContent=rng.uniform(60, 250),
                        ligninCelluloseContent=rng.uniform(20, 70), nitrogenContent=rng.uniform(0.5, 1.8))
        leaf = foliara.simulate(airSpaceDeterminant=rng.uniform(0.02, 0.08), leafThickness=rng.uniform(1.2, 2.5),
                                albinoAbsorption=rng.uniform(0.5, 3), coefficients=truth, **contents)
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
    # The structure prior learned from the leaves, the same from both.
    prior = (leaves / "cli" / "structure_prior.csv").read_text()
    assert prior.splitlines()[-1] == "weight,1"
    assert prior == (leaves / "py" / "structure_prior.csv").read_text()
    report = json.loads((leaves / "cli" / "calibration.json").read_text())
    assert report["cell_diameter_um"] == result["cell_diameter_um"]
    assert float((leaves / "cli" / "cell_diameter.dat").read_text()) == result["cell_diameter_um"]
    # The dict has the report's names, all the way down, as its type says.
    assert set(result) - {"coefficients"} == set(report)
    assert set(result) == set(foliara.CalibrationResult.__annotations__)
    for name in ("model_error", "structure_prior"):
        assert set(result[name]) == set(report[name]), name
    # The prior as written in the folder.
    written_prior = [line.split(",") for line in prior.splitlines()[1:-1]]
    assert [row[0] for row in written_prior] == result["structure_prior"]["terms"] == report["structure_prior"]["terms"]
    assert [float(row[1]) for row in written_prior] == result["structure_prior"]["mean"]
    assert [[float(v) for v in row[2:]] for row in written_prior] == result["structure_prior"]["covariance"]
    assert report["structure_prior"]["covariance"] == result["structure_prior"]["covariance"]
    for name in ("cross_validation", "leaves"):
        assert [set(item) for item in result[name]] == [set(item) for item in report[name]], name
    assert result["leaves"][0]["parameters"].keys() == report["leaves"][0]["parameters"].keys()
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


def percent_table(leaves):
    """The leaves' spectra in per cent, the nitrogen column renamed."""
    for path in leaves.glob("leaf*.csv"):
        lines = path.read_text().splitlines()
        rows = [line.split(",") for line in lines[1:]]
        path.write_text(lines[0] + "\n" + "".join("%s,%.4f,%.4f\n" % (w, float(r) * 100, float(t) * 100)
                                                  for w, r, t in rows))
    table = (leaves / "contents.csv").read_text().replace("nitrogen_g_m2", "n_measured")
    (leaves / "contents.csv").write_text(table)


def test_calibrate_takes_the_command_lines_options_and_writes_its_folder_byte_for_byte(leaves):
    percent_table(leaves)
    contents = str(leaves / "contents.csv")
    subprocess.run([CLI, "calibrate", "--contents", contents, "-o", str(leaves / "cli"), "-q", "--percent",
                    "--smoothness", "0.001", "--folds", "2", "--use", "rt", "--spectra", "water,protein",
                    "--leaf-free", "airSpaceDeterminant,leafThickness,albinoAbsorption",
                    "--content", "nitrogenContent=n_measured", "--exclude", "1340:1460", "--threads", "2"],
                   check=True)
    foliara.calibrate(contents, output=leaves / "py", percent=True, smoothness="0.001", folds=2, use="rt",
                      spectra=["water", "protein"],
                      leaf_free=["airSpaceDeterminant", "leafThickness", "albinoAbsorption"],
                      content={"nitrogenContent": "n_measured"}, exclude="1340:1460", threads=2)
    written = sorted(path.name for path in (leaves / "cli").iterdir())
    assert written == sorted(path.name for path in (leaves / "py").iterdir())
    for name in written:
        assert (leaves / "cli" / name).read_bytes() == (leaves / "py" / name).read_bytes(), name


@pytest.mark.parametrize("options, error, message", [
    ({"content": {"nitrogenContent": "n_measured"}}, ValueError, r"\(percent=True reads percentages\)"),
    ({"percent": True, "folds": 1}, ValueError, "folds=1: 2 or more folds"),
    ({"percent": True, "use": "RTT"}, ValueError, 'use="RTT": R, T or RT'),
    ({"percent": True, "leaf_free": "waterContent"}, ValueError, r'leaf_free: "waterContent" is not a leaf\'s structure'),
    ({"percent": True, "content": {"nitrogen": "n_measured"}}, ValueError, 'content: unknown parameter "nitrogen"'),
    ({"percent": True, "spectra": ["wax"]}, ValueError, 'spectra: unknown spectrum "wax"'),
    ({"percent": True, "smoothness": "some"}, ValueError, 'smoothness="some": auto or a number'),
    ({"percent": True, "threads": -1}, ValueError, r"threads=-1: 1 or more \(0: all cores\)"),
    ({"percent": True, "folds": "2"}, TypeError, "folds"),
], ids=["percent-data", "folds", "use", "leaf-free", "content", "spectra", "smoothness", "threads", "kind"])
def test_calibrate_refuses_as_the_command_line_in_its_keywords(leaves, options, error, message):
    percent_table(leaves)
    with pytest.raises(error, match=message) as refusal:
        foliara.calibrate(str(leaves / "contents.csv"), **options)
    assert "--" not in str(refusal.value)


@pytest.mark.parametrize("contents, options, error, message", [
    (None, {}, OSError, "Could not Open File .*nosuch.csv"),
    ("file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\nnosuch-leaf.csv,a,40,100,50,1\n",
     {}, OSError, "nosuch-leaf.csv: the file could not be opened"),
    ("file,chlorophyll_ug_cm2\n", {}, ValueError, 'no column "species"'),
    ("file,chlorophyll_ug_cm2\n", {"folds": 1}, ValueError, "folds=1: 2 or more folds"),
    ("file,chlorophyll_ug_cm2\n", {"folds": "2"}, TypeError, "folds"),
], ids=["unopenable-table", "unopenable-spectrum", "refused-table", "refused-option", "wrong-kind"])
def test_each_kind_of_error_raises_its_class(tmp_path, contents, options, error, message):
    path = tmp_path / "nosuch.csv"
    if contents is not None:
        path = tmp_path / "contents.csv"
        path.write_text(contents)
    with pytest.raises(error, match=message):
        foliara.calibrate(str(path), **options)


def test_every_option_of_the_settings_table_is_a_keyword_of_its_functions():
    import inspect
    compiled = {name: getattr(foliara._foliara, name).__doc__.splitlines()[0]
                for name in ("fit", "fit_batch", "calibrate")}
    wrappers = {name: inspect.signature(getattr(foliara, name)).parameters for name in ("fit", "fit_batch")}
    assert len(foliara._foliara.OPTIONS) >= 20
    cube = inspect.signature(foliara.fit_cube).parameters
    for name, keyword, commands in foliara._foliara.OPTIONS:
        if "fit_image" in commands:  # the fit of an image cube alone
            assert keyword in cube, (name, keyword, "fit_cube")
        functions = (["fit_batch"] + (["fit"] if name != "threads" else []) if "fit" in commands else []) + \
            (["calibrate"] if "calibrate" in commands else [])
        for function in functions:
            assert f" {keyword}: " in compiled[function], (name, keyword, function)
            if function in wrappers:
                assert keyword in wrappers[function], (name, keyword, function)
