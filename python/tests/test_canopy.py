"""foliara.canopy: the numbers of foliara-cli canopy, the independent
computation's where both take the same leaves, its soils, and its refusals."""

import csv
import io
import os
import subprocess
import sys

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "reference"))
import canopy_model as reference  # noqa: E402

SPECTRAL = ["R", "T", "soil", "rso", "rdo", "rsd", "rdd", "tsd", "tdd", "tdo", "rsot", "rdot", "rsdt", "rddt",
            "rtoc", "albedo", "absorptance"]


def write_soil(path, nm, reflectance, header="wavelength,reflectance", separator=","):
    with open(path, "w") as f:
        f.write(header + "\n")
        for w, r in zip(nm, reflectance):
            f.write("%r%s%r\n" % (float(w), separator, float(r)))
    return path


def cli_canopy(settings, *options):
    command = [CLI, "canopy", "-q"] + [a for k, v in settings.items() for a in ("--set", "%s=%r" % (k, v))]
    out = subprocess.run(command + list(options), check=True, capture_output=True, text=True).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    return {name: np.array([float(row[name]) for row in rows]) for name in rows[0]}


def test_gives_the_command_lines_numbers(tmp_path):
    soil = write_soil(tmp_path / "soil.csv", range(380, 2531, 10), np.linspace(0.05, 0.3, 216))
    settings = dict(leafAreaIndex=4.5, chlorophyllContent=350.0, waterContent=150.0, viewZenith=35.0,
                    relativeAzimuth=120.0, hotSpot=0.2, soilBrightness=0.8, leafAngleA=0.3, leafAngleB=-0.2)
    ours = foliara.canopy(soil=soil, leaf_angles="two-parameter", **settings)
    theirs = cli_canopy(settings, "--soil", str(soil), "--leaf-angles", "two-parameter")
    np.testing.assert_array_equal(ours["wavelength"], theirs["wavelength"])
    for name in SPECTRAL:
        np.testing.assert_array_equal(ours[name], theirs[name], err_msg=name)


@pytest.mark.parametrize("seed", range(4))
def test_agrees_with_the_independent_computation(seed):
    g = np.random.default_rng(seed)
    a = g.uniform(-0.7, 0.7)
    parameters = dict(leafAreaIndex=g.uniform(0, 8), leafAngleA=a, leafAngleB=g.uniform(-1, 1) * (1 - abs(a)) * 0.9,
                      hotSpot=g.uniform(0, 0.5), solarZenith=g.uniform(0, 75), viewZenith=g.uniform(0, 75),
                      relativeAzimuth=g.uniform(0, 360), diffuseFraction=g.uniform(0, 1),
                      soilMoisture=g.uniform(0, 1), chlorophyllContent=g.uniform(50, 500))
    ours = foliara.canopy(leaf_angles="two-parameter", **parameters)
    p = parameters
    ref = reference.canopy(ours["R"], ours["T"], ours["soil"], p["leafAreaIndex"], p["hotSpot"], p["solarZenith"],
                           p["viewZenith"], p["relativeAzimuth"],
                           reference.two_parameter_classes(p["leafAngleA"], p["leafAngleB"]), p["diffuseFraction"])
    for name in ("rso", "rdo", "rsd", "rdd", "rsot", "rdot", "rsdt", "rddt", "rtoc"):
        np.testing.assert_allclose(ours[name], ref[name][0], atol=1e-9, rtol=0, err_msg=name)
    for name in ("tss", "too", "tsstoo"):
        assert ours[name] == pytest.approx(ref[name][0], abs=1e-12), name


def test_takes_one_soil_alike_from_a_file_an_array_and_a_mapping(tmp_path):
    grid = foliara.WAVELENGTHS
    spectrum = 0.1 + 0.1 * np.sin(grid / 300.0) ** 2
    file = write_soil(tmp_path / "soil.txt", grid, spectrum, header="nm\treflectance", separator="\t")
    given = [file, str(file), spectrum, {"wavelength": grid, "reflectance": spectrum}]
    soils = [foliara.canopy(soil=s, soilBrightness=1.4)["soil"] for s in given]
    for soil in soils:
        np.testing.assert_allclose(soil, 1.4 * spectrum, rtol=1e-15)


def test_mixes_the_default_soil_by_moisture_and_scales_it_by_brightness():
    dry, wet = (foliara.canopy(soilMoisture=m)["soil"] for m in (0.0, 1.0))
    assert np.all(wet < dry)
    np.testing.assert_allclose(foliara.canopy(soilMoisture=0.25)["soil"], 0.75 * dry + 0.25 * wet, rtol=1e-14)
    np.testing.assert_allclose(foliara.canopy(soilMoisture=0.25, soilBrightness=0.6)["soil"],
                               0.6 * (0.75 * dry + 0.25 * wet), rtol=1e-14)


def test_in_bands_is_the_spectrum_at_those_bands():
    grid = foliara.canopy(viewZenith=20.0)
    points = foliara.canopy(viewZenith=20.0, wavelength=[550, 865, 1610])
    assert list(points["wavelength"]) == [550, 865, 1610]
    for name in ("rtoc", "soil", "R"):
        np.testing.assert_array_equal(points[name], grid[name][[30, 93, 242]], err_msg=name)
    sentinel = foliara.canopy(bands="sentinel-2a")
    assert len(sentinel["band"]) == len(sentinel["rtoc"]) == len(sentinel["fwhm"]) > 5
    assert set(sentinel) == set(foliara.CanopyBandSpectra.__annotations__)
    assert set(grid) == set(foliara.CanopySpectra.__annotations__)


@pytest.mark.parametrize("arguments,error,message", [
    (dict(solarZenith=90.0), ValueError, "solarZenith = 90 is not below 90 degrees"),
    (dict(viewZenith=95.0, check_ranges=False), ValueError, "viewZenith = 95 is not below 90"),
    (dict(leafAreaIndex=-0.5, check_ranges=False), ValueError, "leafAreaIndex = -0.5 is below 0"),
    (dict(leafAreaIndex=12.0), ValueError, "leafAreaIndex = 12 is outside its range 0 to 10"),
    (dict(leaf_angles="two-parameter", leafAngleA=0.7, leafAngleB=0.4), ValueError,
     "|leafAngleA| + |leafAngleB| = 1.1 is above 1"),
    (dict(leaf_angles="spherical"), ValueError, 'leaf_angles="spherical"'),
    (dict(hot_spot_rule="fast"), ValueError, '"fast" is neither accurate nor 20-step'),
    (dict(leafAreaIndx=3.0), ValueError, "the canopy's: leafAreaIndex"),
    (dict(hotSpot="wide"), TypeError, "hotSpot must be a real number"),
    (dict(soil=np.full(100, 0.2)), ValueError, "not 100 values"),
    (dict(soil=np.full(421, -0.1)), ValueError, "soil: at 400 nm, -0.1 is no reflectance"),
    (dict(soil={"wavelength": [400, 2500]}), ValueError, '"reflectance"'),
    (dict(soilBrightness=20.0, check_ranges=False), ValueError, "soilBrightness = 20 makes the soil's reflectance"),
    (dict(soil="no-such-soil.csv"), OSError, "no-such-soil.csv"),
])
def test_refuses_naming_the_value(arguments, error, message):
    with pytest.raises(error) as raised:
        foliara.canopy(**arguments)
    assert message in str(raised.value)


def test_refuses_a_soil_file_in_percent_naming_its_line(tmp_path):
    soil = write_soil(tmp_path / "percent.csv", range(400, 2501, 10), np.full(211, 18.0))
    with pytest.raises(ValueError) as raised:
        foliara.canopy(soil=soil)
    assert "percent.csv line 2, column reflectance" in str(raised.value)
    assert "percentages" in str(raised.value)


def random_table(n, seed):
    g = np.random.default_rng(seed)
    return {"leafAreaIndex": g.uniform(0, 8, n), "chlorophyllContent": g.uniform(50, 500, n),
            "waterContent": g.uniform(50, 300, n), "solarZenith": g.uniform(0, 70, n),
            "viewZenith": g.uniform(0, 70, n), "relativeAzimuth": g.uniform(0, 360, n),
            "leafAngleA": g.uniform(-0.5, 0.5, n), "leafAngleB": g.uniform(-0.4, 0.4, n),
            "hotSpot": g.uniform(0, 0.5, n), "soilBrightness": g.uniform(0.5, 1.5, n),
            "soilMoisture": g.uniform(0, 1, n), "diffuseFraction": g.uniform(0, 0.5, n)}


@pytest.mark.parametrize("options", [dict(), dict(leaf_angles="two-parameter"), dict(bands="sentinel-2a"),
                                     dict(soil="file")])
def test_a_batch_of_canopies_is_each_canopy(options, tmp_path):
    if options.get("soil") == "file":
        options = dict(soil=write_soil(tmp_path / "soil.csv", range(400, 2501, 25), np.linspace(0.1, 0.3, 85)))
    table = random_table(40, 3)
    batch = foliara.simulate_batch(table, canopy=True, **options)
    assert batch.shape[:2] == (40, 5)
    for k in range(0, 40, 7):
        one = foliara.canopy(**{name: column[k] for name, column in table.items()}, **options)
        for q, name in enumerate(("rsot", "rdot", "rsdt", "rddt", "rtoc")):
            np.testing.assert_array_equal(batch[k, q], one[name], err_msg="%s of canopy %d" % (name, k))


def test_a_batch_of_canopies_is_the_same_on_one_thread_and_on_four_and_from_an_array():
    table = random_table(300, 4)
    one = foliara.simulate_batch(table, canopy=True, threads=1)
    np.testing.assert_array_equal(foliara.simulate_batch(table, canopy=True, threads=4), one)
    columns = [table.get(name, np.full(300, foliara.DEFAULTS[name])) for name in foliara.FIELDS]
    columns += [table.get(name, np.full(300, foliara.CANOPY_DEFAULTS[name])) for name in foliara.CANOPY_FIELDS]
    np.testing.assert_array_equal(foliara.simulate_batch(np.stack(columns, axis=1), canopy=True), one)


@pytest.mark.parametrize("arguments,message", [
    (dict(table={"solarZenith": np.array([10.0, 90.0])}, canopy=True), "canopy 1: solarZenith = 90"),
    (dict(table={"leafAreaIndex": np.array([3.0, 11.0])}, canopy=True),
     "canopy 1: leafAreaIndex = 11 is outside its range"),
    (dict(table={"leafAreaIndx": np.array([3.0])}, canopy=True), "the canopy's: leafAreaIndex"),
    (dict(table=np.zeros((2, 9)), canopy=True), "20 columns"),
    (dict(table={"soilBrightness": np.array([1.0, 30.0])}, canopy=True, check_ranges=False),
     "canopy 1: soilBrightness = 30 makes the soil's reflectance"),
    (dict(table={"leafAreaIndex": np.array([3.0])}, canopy=True, dtype=np.float32), "dtype is the leaves'"),
    (dict(table={"waterContent": np.array([3.0])}, soil=np.full(421, 0.1)), "give canopy=True"),
])
def test_a_batch_of_canopies_refuses_naming_the_row(arguments, message):
    with pytest.raises(ValueError) as raised:
        foliara.simulate_batch(**arguments)
    assert message in str(raised.value)
