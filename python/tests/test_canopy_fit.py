"""foliara.fit and fit_batch with canopy=True: canopies of foliara.canopy fitted
back, the numbers of foliara-cli fit --canopy, and the refusals."""

import csv
import io
import os
import subprocess

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]
GEOMETRY = {"solarZenith": 35.0, "viewZenith": 10.0, "relativeAzimuth": 60.0}
CONTENTS = {"canopy_chlorophyll_content": "chlorophyllContent", "canopy_water_content": "waterContent"}


def sentinel_canopy(**parameters):
    return foliara.canopy(bands="sentinel-2a", **GEOMETRY, **parameters)["rtoc"]


def write_table(path, columns):
    names = list(columns)
    with open(path, "w") as f:
        f.write(",".join(names) + "\n")
        for row in zip(*columns.values()):
            f.write(",".join(repr(float(v)) for v in row) + "\n")
    return path


@pytest.mark.parametrize("truth", [
    dict(leafAreaIndex=2.5, chlorophyllContent=400.0, waterContent=120.0, ligninCelluloseContent=50.0,
         averageLeafAngle=50.0, soilBrightness=0.9),
    dict(leafAreaIndex=0.8, chlorophyllContent=250.0, waterContent=90.0, ligninCelluloseContent=30.0,
         averageLeafAngle=65.0, soilBrightness=1.2),
    dict(leafAreaIndex=1.5, chlorophyllContent=300.0, waterContent=150.0, ligninCelluloseContent=40.0,
         averageLeafAngle=72.0, soilBrightness=0.75),
], ids=["medium", "sparse", "upright"])
def test_a_noise_free_canopy_in_sentinel_2_bands_comes_back(truth):
    fitted = foliara.fit(None, sentinel_canopy(**truth), bands="sentinel-2a", canopy=True, fixed=GEOMETRY)
    assert fitted["status"] == "converged"
    assert set(fitted["free"]) == set(truth)
    for name, value in truth.items():
        assert fitted["parameters"][name] == pytest.approx(value, rel=1e-5), name
    for content, leaf in CONTENTS.items():
        assert fitted[content] == pytest.approx(truth[leaf] * truth["leafAreaIndex"], rel=1e-5), content
    for name, value in GEOMETRY.items():
        assert fitted["parameters"][name] == value
    assert fitted["samples"] == 13 and fitted["rmse"] < 1e-8


def test_a_canopy_that_hides_its_soil_says_so_and_comes_back_with_the_soil_held():
    truth = dict(leafAreaIndex=5.5, chlorophyllContent=450.0, waterContent=160.0, averageLeafAngle=40.0)
    rtoc = sentinel_canopy(**truth)
    hidden = foliara.fit(None, rtoc, bands="sentinel-2a", canopy=True, fixed=GEOMETRY)
    assert hidden["status"] == "not identifiable"
    assert hidden["not_identifiable"] == ["soilBrightness"] == hidden["parameters_to_hold"]
    assert np.isnan(hidden["standard_errors"]["soilBrightness"])
    held = foliara.fit(None, rtoc, bands="sentinel-2a", canopy=True, fixed=dict(GEOMETRY, soilBrightness=1.0))
    assert held["status"] == "converged" and "soilBrightness" not in held["free"]
    for name, value in truth.items():
        assert held["parameters"][name] == pytest.approx(value, rel=1e-5), name


def test_noisy_canopies_come_back_inside_their_standard_errors_at_the_stated_rate():
    rng = np.random.default_rng(7)
    truths = [dict(leafAreaIndex=rng.uniform(0.5, 5), chlorophyllContent=rng.uniform(150, 600),
                   waterContent=rng.uniform(80, 200), ligninCelluloseContent=rng.uniform(20, 80),
                   averageLeafAngle=rng.uniform(30, 70), soilBrightness=rng.uniform(0.7, 1.3)) for _ in range(20)]
    clean = np.array([sentinel_canopy(**t) for t in truths])
    sigma = np.full_like(clean, 0.002)
    noisy = clean + rng.normal(size=clean.shape) * sigma
    fits = foliara.fit_batch(None, noisy, bands="sentinel-2a", canopy=True, fixed=GEOMETRY, sigma_reflectance=sigma)
    expected = {"leafAreaIndex": [t["leafAreaIndex"] for t in truths]}
    expected.update({content: [t[leaf] * t["leafAreaIndex"] for t in truths] for content, leaf in CONTENTS.items()})
    for name, values in expected.items():
        se = fits[name + "_se"]
        z = np.abs(fits[name] - np.array(values)) / se
        # Honest errors hold 95% of the cases within 1.96 of them and half
        # within 0.674: most inside the one, not nearly all inside the other.
        assert np.sum(z < 1.96) >= 15, (name, np.round(z, 2))
        assert np.sum(z < 0.674) <= 16, (name, np.round(z, 2))


def test_a_batch_fits_each_spectrum_as_fit_does_and_a_refused_one_stops_no_other():
    spectra = np.array([sentinel_canopy(leafAreaIndex=lai) for lai in (1.0, 2.0, 4.0)])
    spectra[1, 3] = 1.7  # no reflectance
    spectra = np.vstack([spectra, np.full(13, np.nan)])
    fits = foliara.fit_batch(None, spectra, bands="sentinel-2a", canopy=True, fixed=GEOMETRY, threads=2)
    assert fits["status"][1].startswith("refused: spectrum 1") and "1.7" in fits["status"][1]
    assert fits["status"][3] == "no data"
    for k in (1, 3):
        assert np.isnan(fits["leafAreaIndex"][k]) and np.isnan(fits["canopy_water_content_se"][k])
    for k in (0, 2):
        one = foliara.fit(None, spectra[k], bands="sentinel-2a", canopy=True, fixed=GEOMETRY)
        assert fits["status"][k] == one["status"]
        for name, value in one["parameters"].items():
            assert fits[name][k] == value, name
        for name, value in one["standard_errors"].items():
            np.testing.assert_equal(fits[name + "_se"][k], value, err_msg=name)
        assert fits["canopy_chlorophyll_content"][k] == one["canopy_chlorophyll_content"]


def cli_fit(tmp_path, measured, *options):
    out = subprocess.run([CLI, "fit", "--canopy", "-q", "-m", str(measured), *options], check=True,
                         capture_output=True, text=True, cwd=tmp_path).stdout
    return next(csv.DictReader(io.StringIO(out)))


def test_gives_the_numbers_of_the_command_line_from_the_same_file(tmp_path):
    soil = write_table(tmp_path / "soil.csv", {"wavelength": range(400, 2501, 20),
                                               "reflectance": np.linspace(0.08, 0.35, 106)})
    truth = dict(leafAreaIndex=1.5, chlorophyllContent=300.0, waterContent=140.0, soilBrightness=1.1,
                 leafAngleA=0.2, leafAngleB=-0.1)
    simulated = foliara.canopy(soil=soil, leaf_angles="two-parameter", **GEOMETRY, **truth)
    rng = np.random.default_rng(3)
    rsot = simulated["rsot"] + rng.normal(0, 0.003, simulated["rsot"].shape)
    measured = write_table(tmp_path / "measured.csv", {"wavelength": simulated["wavelength"], "reflectance": rsot})
    free = "leafAreaIndex,chlorophyllContent,waterContent,soilBrightness,leafAngleA"
    theirs = cli_fit(tmp_path, measured, "--use", "rsot", "--soil", str(soil), "--leaf-angles", "two-parameter",
                     "--free", free, "--bounds", "leafAreaIndex=0.2:6", "--exclude", "1340:1460",
                     *[a for k, v in GEOMETRY.items() for a in ("--fix", "%s=%r" % (k, v))])
    options = dict(canopy=True, use="rsot", soil=soil, leaf_angles="two-parameter", free=free.split(","),
                   bounds={"leafAreaIndex": (0.2, 6)}, exclude=[(1340, 1460)], fixed=GEOMETRY)
    for ours in (foliara.fit(measured, **options), foliara.fit(simulated["wavelength"], rsot, **options)):
        assert ours["status"] == theirs["status"]
        assert ours["samples"] == int(theirs["samples"])
        for name, value in ours["parameters"].items():
            assert value == pytest.approx(float(theirs[name]), rel=1e-12), name
        for name, value in ours["standard_errors"].items():
            assert value == pytest.approx(float(theirs[name + "_se"]), rel=1e-12), name
        assert ours["canopy_water_content_se"] == pytest.approx(float(theirs["canopyWaterContent_se"]), rel=1e-12)


def test_the_soil_given_is_the_soil_fitted_over(tmp_path):
    nm = np.array(foliara.WAVELENGTHS, dtype=float)
    reflectance = 0.1 + 0.2 * (nm - 400) / 2100
    soil = write_table(tmp_path / "soil.csv", {"wavelength": nm, "reflectance": reflectance})
    rtoc = foliara.canopy(soil=soil, bands="sentinel-2a", leafAreaIndex=1.0, soilBrightness=0.8, **GEOMETRY)["rtoc"]
    fits = {name: foliara.fit(None, rtoc, bands="sentinel-2a", canopy=True, fixed=GEOMETRY, soil=given)
            for name, given in (("file", soil), ("array", reflectance), ("default", None))}
    for name in ("file", "array"):
        assert fits[name]["parameters"]["soilBrightness"] == pytest.approx(0.8, rel=1e-6), name
        assert fits[name]["rmse"] < 1e-8, name
    assert fits["default"]["rmse"] > 1e-3


@pytest.mark.parametrize("arguments, error, words", [
    (dict(use="rt"), ValueError, 'use="rt"'),
    (dict(fixed={"solarZenith": 90}, check_ranges=False), ValueError, "fixed={'solarZenith': 90}: solarZenith = 90 is not below 90"),
    (dict(bounds={"leafAreaIndex": (4, 2)}), ValueError,
     "bounds={'leafAreaIndex': (4, 2)}: leafAreaIndex's bounds 4 to 2 are reversed"),
    (dict(fixed={"leafAreaIndex": 12}), ValueError, "fixed={'leafAreaIndex': 12}: leafAreaIndex = 12 lies outside"),
    (dict(fixed={"leafAngleA": 0.8, "leafAngleB": 0.5}, leaf_angles="two-parameter"), ValueError,
     "fixed: |leafAngleA| + |leafAngleB| = 1.3 is above 1"),
    (dict(free=["leafAreaIndx"]), ValueError, "leafAreaIndx"),
    (dict(hot_spot_rule="fast"), ValueError, 'hot_spot_rule="fast"'),
    (dict(leaf_angles="spherical"), ValueError, 'leaf_angles="spherical"'),
    (dict(soil=np.full(421, 1.2)), ValueError, "1.2"),
    (dict(surface_reflectance=0.02), ValueError, "surface_reflectance=0.02: a canopy fit"),
    (dict(units="field"), ValueError, "units='field': a canopy fit"),
    (dict(prior=None), ValueError, "prior=None: a canopy fit"),
    (dict(transmittance=np.full(13, 0.4)), ValueError, "transmittance=array"),
    (dict(threads=-1), ValueError, "threads"),
], ids=["use", "sun at the horizon", "bounds reversed", "fixed outside bounds", "leaf angle terms above one",
        "unknown name", "hot spot rule", "leaf angles", "soil above one", "surface reflectance", "units", "prior",
        "transmittance", "threads"])
def test_refusals_name_the_keyword_and_its_value(arguments, error, words):
    with pytest.raises(error) as refused:
        foliara.fit(None, sentinel_canopy(), bands="sentinel-2a", canopy=True, **arguments)
    assert words in str(refused.value)


@pytest.mark.parametrize("function", [foliara.fit, foliara.fit_batch])
def test_a_canopys_keywords_without_canopy_are_refused_by_name(function):
    with pytest.raises(ValueError, match="leaf_angles='two-parameter': a canopy fit's keyword; give canopy=True"):
        function([500.0, 600.0], [[0.1, 0.2]] if function is foliara.fit_batch else [0.1, 0.2],
                 leaf_angles="two-parameter")
