"""foliara-cli fit --canopy --image: canopies simulated pixel by pixel by
batch --canopy, written as a cube in a sensor's bands, come back as maps of
their parameters and canopy contents; pixels without data or that cannot be
fitted are NaN with their status and stop no other."""

import csv
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
import rasterio
from rasterio.transform import from_origin

BUILD = Path(os.environ["FOLIARA_BUILD"])
CLI = BUILD / "cli" / "foliara-cli"
CONVERGED, AT_BOUND, NOT_IDENTIFIABLE, NO_DATA, REFUSED = 0, 1, 3, 4, 5
GEOMETRY = {"solarZenith": 35, "viewZenith": 10, "relativeAzimuth": 60}
FIX = [f"--fix={name}={value}" for name, value in GEOMETRY.items()]
WIDTH, HEIGHT = 4, 3
NO_DATA_PIXEL, HOT_PIXEL = (0, 1), (2, 3)  # (row, column)


def truth_maps():
    rows, columns = np.mgrid[0:HEIGHT, 0:WIDTH]
    return {"leafAreaIndex": 0.5 + 0.6 * (rows * WIDTH + columns) ** 0.9,
            "chlorophyllContent": 20.0 + 4.0 * (columns * HEIGHT + rows),
            "soilBrightness": 0.7 + 0.1 * rows}


@pytest.fixture(scope="module")
def cube(tmp_path_factory):
    folder = tmp_path_factory.mktemp("canopies")
    maps = truth_maps()
    with open(folder / "canopies.csv", "w", newline="") as table:
        writer = csv.writer(table)
        writer.writerow([*maps, *GEOMETRY])
        for r in range(HEIGHT):
            for c in range(WIDTH):
                writer.writerow([maps[name][r, c] for name in maps] + list(GEOMETRY.values()))
    done = subprocess.run([CLI, "batch", "-q", "--canopy", "-i", folder / "canopies.csv", "--bands", "sentinel-2a",
                           "-o", folder / "simulated.csv"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with open(folder / "simulated.csv") as table:
        rows = list(csv.DictReader(table))
    bands = [name[len("rtoc_"):] for name in rows[0] if name.startswith("rtoc_")]
    values = np.array([[float(row["rtoc_" + band]) for band in bands] for row in rows], np.float32)
    stack = values.T.reshape(len(bands), HEIGHT, WIDTH)
    stack[:, NO_DATA_PIXEL[0], NO_DATA_PIXEL[1]] = np.nan
    stack[4, HOT_PIXEL[0], HOT_PIXEL[1]] = 3.0  # no canopy reflects that
    profile = dict(driver="GTiff", width=WIDTH, height=HEIGHT, count=len(bands), dtype="float32", nodata=np.nan,
                   crs="EPSG:32631", transform=from_origin(600000, 5000000, 20, 20))
    with rasterio.open(folder / "cube.tif", "w", **profile) as out:
        out.write(stack)
        for b, name in enumerate(bands, start=1):
            out.set_band_description(b, name)
    return folder, maps


def fitted(folder, *arguments):
    done = subprocess.run([CLI, "fit", "-q", "--canopy", *FIX, "--image", "cube.tif", "--bands", "sentinel-2a",
                           *map(str, arguments)], cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with rasterio.open(folder / arguments[arguments.index("-o") + 1]) as raster:
        names = [d.split(":")[0] for d in raster.descriptions]
        units = dict(zip(names, raster.units))
        return dict(zip(names, raster.read())), units, raster.tags(), raster.crs


def test_canopies_in_sentinel2_bands_are_fitted_back_into_maps(cube):
    folder, maps = cube
    got, units, tags, crs = fitted(folder, "-o", "map.tif")
    free = ["chlorophyllContent", "waterContent", "ligninCelluloseContent", "leafAreaIndex", "averageLeafAngle",
            "soilBrightness"]
    assert list(got) == [*free, *(name + "_se" for name in free), "canopyChlorophyllContent",
                         "canopyChlorophyllContent_se", "canopyWaterContent", "canopyWaterContent_se", "rmse",
                         "status"]
    assert units["leafAreaIndex"] == units["leafAreaIndex_se"] == "m2 m-2"
    assert units["canopyChlorophyllContent"] == "mg m-2" and units["canopyWaterContent_se"] == "g m-2"
    assert tags["canopy_reading"] == "rtoc" and tags["source_image"] == "cube.tif"
    assert crs.to_epsg() == 32631
    fit = np.ones((HEIGHT, WIDTH), bool)
    fit[NO_DATA_PIXEL] = fit[HOT_PIXEL] = False
    assert got["status"][NO_DATA_PIXEL] == NO_DATA and got["status"][HOT_PIXEL] == REFUSED
    for name in got:
        if name != "status":
            assert np.isnan(got[name][~fit]).all(), name
    # Six free parameters in 13 bands: where the leaves hide the soil its
    # brightness is not identifiable; a fit that ends on a bound is
    # reported as such and kept out of the comparison.
    assert set(got["status"][fit]) <= {CONVERGED, AT_BOUND, NOT_IDENTIFIABLE}, got["status"]
    solved = fit & (got["status"] != AT_BOUND)
    assert solved.sum() >= 8, got["status"]
    # Noise-free: the leaf area index and the canopy's chlorophyll come back closely.
    np.testing.assert_allclose(got["leafAreaIndex"][solved], maps["leafAreaIndex"][solved], rtol=1e-3)
    canopy_chlorophyll = maps["chlorophyllContent"] * maps["leafAreaIndex"]
    np.testing.assert_allclose(got["canopyChlorophyllContent"][solved], canopy_chlorophyll[solved], rtol=1e-3)
    assert (got["rmse"][solved] < 1e-4).all()
    np.testing.assert_allclose(got["canopyWaterContent"][fit], got["waterContent"][fit] * got["leafAreaIndex"][fit],
                               rtol=1e-5)


def test_a_refused_pixel_is_named_and_stops_no_other(cube):
    folder, _ = cube
    done = subprocess.run([CLI, "fit", "--canopy", *FIX, "--image", "cube.tif", "--bands", "sentinel-2a",
                           "-o", "named.tif"], cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert f"1 of {WIDTH * HEIGHT} pixels were refused (status 5 in the map); the first at pixel " \
           f"(x {HOT_PIXEL[1]}, y {HOT_PIXEL[0]}): a value above 1.05" in done.stderr
    assert f"Fitted {WIDTH * HEIGHT - 2} of {WIDTH * HEIGHT} pixels" in done.stderr


def test_fixed_parameters_leave_the_map(cube):
    folder, maps = cube
    got = fitted(folder, "--free", "leafAreaIndex,chlorophyllContent,soilBrightness", "-o", "three.tif")[0]
    assert list(got)[:3] == ["chlorophyllContent", "leafAreaIndex", "soilBrightness"]
    assert "waterContent" not in got
    fit = got["status"] == CONVERGED
    assert fit.sum() == WIDTH * HEIGHT - 2
    for name in ("leafAreaIndex", "chlorophyllContent", "soilBrightness"):
        np.testing.assert_allclose(got[name][fit], maps[name][fit], rtol=1e-4, err_msg=name)


@pytest.mark.parametrize("arguments, words", [
    (["--transmittance", "cube.tif", "-o", "m.tif"], "--transmittance does not go with it"),
    (["-o", "-"], "give -o MAP.tif"),
    (["--fix", "viewZenith=95", "-o", "m.tif"], "viewZenith"),
], ids=["transmittance", "no map named", "zenith past the horizon"])
def test_a_refused_command_writes_no_map(cube, arguments, words):
    folder, _ = cube
    done = subprocess.run([CLI, "fit", "-q", "--canopy", "--image", "cube.tif", "--bands", "sentinel-2a", *arguments],
                          cwd=folder, capture_output=True, text=True)
    assert done.returncode != 0
    assert words in done.stderr, done.stderr
    assert not (folder / "m.tif").exists()
