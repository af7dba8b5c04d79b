"""units="field": contents in µg/cm² and g/cm², and contents that no leaf
holds in the units given, refused with the units they likely are in."""

import csv
import os
import subprocess

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]

FIELD = {"chlorophyllContent": 35, "waterContent": 0.012, "ligninCelluloseContent": 0.004,
         "nitrogenContent": 0.0001}
MODEL = {"chlorophyllContent": 350, "waterContent": 120, "ligninCelluloseContent": 40, "nitrogenContent": 1}
FACTORS = {"chlorophyllContent": 10, "waterContent": 1e4, "ligninCelluloseContent": 1e4, "nitrogenContent": 1e4}


def test_field_units_give_the_leaf_of_its_model_units():
    field = foliara.simulate(units="field", **FIELD)
    model = foliara.simulate(**MODEL)
    for name in ("reflectance", "transmittance"):
        np.testing.assert_array_equal(field[name], model[name])
    batch = foliara.simulate_batch({name: np.array([v]) for name, v in FIELD.items()}, units="field")
    np.testing.assert_array_equal(batch[0, 1], model["reflectance"])


def test_a_field_lookup_table_says_its_units_and_fills_the_defaults_in_them():
    pytest.importorskip("xarray")
    dataset = foliara.simulate_batch({"chlorophyllContent": np.array([35.0])}, units="field", as_xarray=True)
    assert dataset.chlorophyllContent.attrs["units"] == "ug cm-2"
    assert dataset.waterContent.attrs["units"] == "g cm-2"
    assert dataset.leafThickness.attrs["units"] == "1"
    assert float(dataset.waterContent[0]) == pytest.approx(foliara.DEFAULTS["waterContent"] / 1e4)
    model = foliara.simulate_batch({"chlorophyllContent": np.array([350.0])}, as_xarray=True)
    assert model.chlorophyllContent.attrs["units"] == "mg m-2"
    np.testing.assert_array_equal(dataset.reflectance.values, model.reflectance.values)


def test_a_fit_in_field_units_reports_its_contents_errors_and_covariance_in_them():
    leaf = foliara.simulate(**MODEL)
    free = ["chlorophyllContent", "waterContent", "leafThickness"]
    args = (leaf["wavelength"], leaf["reflectance"] + 0.001 * np.sin(leaf["wavelength"] / 7.0), leaf["transmittance"])
    model = foliara.fit(*args, free=free)
    field = foliara.fit(*args, free=free, units="field", fixed={"nitrogenContent": 0.0001})
    factors = np.array([FACTORS.get(name, 1) for name in field["free"]])  # the covariance's order
    for name in free:
        f = FACTORS.get(name, 1)
        assert field["parameters"][name] * f == pytest.approx(model["parameters"][name], rel=1e-9)
        assert field["standard_errors"][name] * f == pytest.approx(model["standard_errors"][name], rel=1e-9)
    np.testing.assert_allclose(field["covariance"] * np.outer(factors, factors), model["covariance"], rtol=1e-9)
    np.testing.assert_allclose(field["correlation"], model["correlation"])
    assert field["parameters"]["nitrogenContent"] == 0.0001
    batch = foliara.fit_batch(args[0], args[1][None], args[2][None], free=free, units="field")
    assert batch["chlorophyllContent"][0] * 10 == pytest.approx(model["parameters"]["chlorophyllContent"], rel=1e-9)
    assert batch["waterContent_se"][0] * 1e4 == pytest.approx(model["standard_errors"]["waterContent"], rel=1e-9)


def test_a_fit_dataset_in_field_units_says_them():
    pytest.importorskip("xarray")
    leaf = foliara.simulate(**MODEL)
    fits = foliara.fit_batch(leaf["wavelength"], leaf["reflectance"][None], leaf["transmittance"][None],
                             free=["chlorophyllContent", "waterContent"], units="field", as_xarray=True)
    assert fits.chlorophyllContent.attrs["units"] == "ug cm-2"
    assert fits.waterContent_se.attrs["units"] == "g cm-2"


def leaf_arrays():
    leaf = foliara.simulate()
    return leaf["wavelength"], leaf["reflectance"], leaf["transmittance"]


@pytest.mark.parametrize("call, message", [
    (lambda: foliara.simulate(waterContent=0.012),
     'waterContent=0.012 g/m²: far below any leaf; 0.012 cm of water is 120 g/m² (units="field")'),
    (lambda: foliara.simulate(units="field", chlorophyllContent=350),
     'chlorophyllContent=350 µg/cm²: far above any leaf; 350 mg/m² is 35 µg/cm² (units="model")'),
    (lambda: foliara.simulate_batch({"ligninCelluloseContent": np.array([0, 0.004, 0.003])}, check_ranges=True),
     'leaf 1: ligninCelluloseContent=0.004 g/m²: far below any leaf; 0.004 g/cm² is 40 g/m² (units="field")'),
    (lambda: foliara.simulate_batch({"waterContent": np.array([0.012, 120])}, units="field"),
     'leaf 1: waterContent=120 g/cm²: far above any leaf; 120 g/m² is 0.012 g/cm² (units="model")'),
    (lambda: foliara.fit(*leaf_arrays(), fixed={"nitrogenContent": 0.0001}),
     'fixed nitrogenContent=0.0001 g/m²: far below any leaf; 0.0001 g/cm² is 1 g/m² (units="field")'),
    (lambda: foliara.fit(*leaf_arrays(), units="cgs"),
     'units="cgs": model (the parameter table\'s units: mg/m², g/m²) or field (µg/cm², g/cm²)'),
    (lambda: foliara.simulate(units="si"), 'units="si": model'),
], ids=["simulate", "simulate-field", "simulate_batch", "simulate_batch-field", "fit-fixed", "fit-units",
        "simulate-units"])
def test_a_content_no_leaf_holds_is_refused_with_the_units_it_likely_is_in(call, message):
    with pytest.raises(ValueError) as refused:
        call()
    assert message in str(refused.value)


def test_zero_and_check_ranges_false_are_taken_as_given():
    foliara.simulate(waterContent=0, nitrogenContent=0)
    foliara.simulate(waterContent=0.012, check_ranges=False)
    foliara.simulate(units="field", waterContent=0)
    # A lookup table sampled over the ranges holds values near 0 beside leaves'.
    foliara.simulate_batch({"nitrogenContent": np.array([0.002, 1.5]), "chlorophyllContent": np.array([300, 0.5])})


def write_leaves(folder, coefficients=None):
    """Six simulated leaves and their contents table, water in g/cm² too."""
    rows = []
    for k, (chl, water, dry) in enumerate([(100, 80, 30), (200, 120, 40), (300, 150, 50), (400, 200, 60),
                                           (250, 90, 35), (150, 170, 45)]):
        leaf = foliara.simulate(chlorophyllContent=chl, waterContent=water, ligninCelluloseContent=dry,
                                coefficients=coefficients)
        name = "leaf%d.csv" % k
        with open(folder / name, "w") as f:
            f.write("wavelength_nm,reflectance,transmittance\n")
            for w, r, t in zip(leaf["wavelength"], leaf["reflectance"], leaf["transmittance"]):
                f.write("%d,%.6f,%.6f\n" % (w, r, t))
        rows.append({"file": name, "species": "s%d" % (k % 3), "chlorophyll_mg_m2": chl, "water_g_m2": water,
                     "dry_matter_g_m2": dry, "nitrogen_g_m2": "", "ewt_g_cm2": water / 1e4})
    with open(folder / "contents.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    return folder / "contents.csv"


def test_calibrate_refuses_a_contents_column_in_field_units_unless_told(tmp_path):
    contents = write_leaves(tmp_path)
    with pytest.raises(ValueError) as refused:
        foliara.calibrate(contents, content={"waterContent": "ewt_g_cm2"}, folds=2, smoothness=0.01)
    assert ("contents.csv line 2, column ewt_g_cm2: waterContent=0.008 g/m²: far below any leaf; "
            '0.008 cm of water is 80 g/m² (units="field")') in str(refused.value)


def test_a_calibration_that_betters_nothing_raises_and_leaves_the_folder(tmp_path):
    # Leaves simulated with the start's own spectra: nothing to learn.
    contents = write_leaves(tmp_path)
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "water.dat").write_text("an earlier set\n")
    for units in (None, "field"):
        content = {"waterContent": "ewt_g_cm2"} if units else None
        with pytest.raises(ValueError) as refused:
            foliara.calibrate(contents, output=tmp_path / "out", folds=2, smoothness=0.01, spectra="water",
                              units=units, content=content)
        assert "the calibration did not better the fits of its leaves (median RMSE R 0.0000 before" in str(refused.value)
        assert 'no set written' in str(refused.value) and 'units="field"' in str(refused.value)
    assert (tmp_path / "out" / "water.dat").read_text() == "an earlier set\n"
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["water.dat"]


def test_a_folder_of_tables_in_field_units_is_refused_as_coefficients(tmp_path):
    done = subprocess.run([CLI, "tables", "-d", str(tmp_path / "field"), "--units", "field"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with pytest.raises(ValueError, match=r"holds tables in field units \(pigment\.field\.dat"):
        foliara.read_coefficient_files(tmp_path / "field")
