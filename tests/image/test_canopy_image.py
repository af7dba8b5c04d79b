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


PROFILE = dict(driver="GTiff", width=WIDTH, height=HEIGHT, dtype="float32", nodata=np.nan, crs="EPSG:32631",
               transform=from_origin(600000, 5000000, 20, 20))


def write_raster(path, stack, descriptions=None):
    with rasterio.open(path, "w", **dict(PROFILE, count=len(stack))) as out:
        out.write(np.asarray(stack, np.float32))
        for b, name in enumerate(descriptions or [], start=1):
            out.set_band_description(b, name)


def simulated_cube(folder, maps):
    """Each pixel's canopy (a map a parameter) in Sentinel-2 bands, written
    as cube.tif with a NaN pixel and one no canopy reflects."""
    with open(folder / "canopies.csv", "w", newline="") as table:
        writer = csv.writer(table)
        writer.writerow(list(maps))
        for r in range(HEIGHT):
            for c in range(WIDTH):
                writer.writerow([maps[name][r, c] for name in maps])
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
    write_raster(folder / "cube.tif", stack, bands)


@pytest.fixture(scope="module")
def cube(tmp_path_factory):
    folder = tmp_path_factory.mktemp("canopies")
    maps = truth_maps()
    simulated_cube(folder, {**maps, **{name: np.full((HEIGHT, WIDTH), value) for name, value in GEOMETRY.items()}})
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
    assert tags["fit_free"] == ",".join(free)
    assert (tags["fit_solarZenith"], tags["fit_viewZenith"], tags["fit_relativeAzimuth"]) == ("35", "10", "60")
    assert "source_angles" not in tags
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


def pixel_angles():
    rows, columns = np.mgrid[0:HEIGHT, 0:WIDTH]
    return {"solarZenith": 20.0 + 4.0 * (rows * WIDTH + columns), "viewZenith": 3.0 * (columns + 2 * rows),
            "relativeAzimuth": 15.0 * (rows * WIDTH + columns)}


@pytest.fixture(scope="module")
def angled_cube(tmp_path_factory):
    folder = tmp_path_factory.mktemp("angled")
    maps, angles = truth_maps(), pixel_angles()
    simulated_cube(folder, {**maps, **angles})
    return folder, maps, angles


FREE3 = ["--free", "leafAreaIndex,chlorophyllContent,soilBrightness"]


# (case, the angle raster's band order, its band descriptions)
ANGLE_RASTERS = [
    ("named in another order", ["relativeAzimuth", "solarZenith", "viewZenith"],
     ["relativeAzimuth", "SOLARZENITH", "viewZenith"]),
    ("unnamed in their order", ["solarZenith", "viewZenith", "relativeAzimuth"], None),
]


@pytest.mark.parametrize("order, descriptions", [case[1:] for case in ANGLE_RASTERS],
                         ids=[case[0] for case in ANGLE_RASTERS])
def test_each_pixels_own_angles_are_fitted_back(angled_cube, order, descriptions):
    folder, maps, angles = angled_cube
    stack = np.array([angles[name] for name in order])
    dark, below = (2, 0), (2, 1)
    stack[order.index("viewZenith"), dark[0], dark[1]] = np.nan
    stack[order.index("viewZenith"), below[0], below[1]] = 95.0
    write_raster(folder / "angles.tif", stack, descriptions)
    got, _, tags, _ = fitted(folder, *FREE3, "--angles", "angles.tif", "-o", "angled.tif")
    assert tags["source_angles"] == "angles.tif"
    status = got["status"]
    assert status[dark] == NO_DATA and status[below] == REFUSED
    fit = status == CONVERGED
    assert fit.sum() == WIDTH * HEIGHT - 4, status
    for name in ("leafAreaIndex", "chlorophyllContent", "soilBrightness"):
        np.testing.assert_allclose(got[name][fit], maps[name][fit], rtol=1e-4, err_msg=name)
    assert np.isnan(got["leafAreaIndex"][below])


def test_a_refused_pixels_angles_are_named(angled_cube):
    folder, _, angles = angled_cube
    stack = np.array([angles["solarZenith"], angles["viewZenith"], angles["relativeAzimuth"]])
    stack[0, 0, 0] = 90.0
    write_raster(folder / "sun_down.tif", stack)
    done = subprocess.run([CLI, "fit", "--canopy", *FIX, *FREE3, "--image", "cube.tif", "--bands", "sentinel-2a",
                           "--angles", "sun_down.tif", "-o", "sun_down_map.tif"], cwd=folder, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    assert "the first at pixel (x 0, y 0): its angles: solarZenith" in done.stderr, done.stderr


def test_the_options_geometry_alone_misses_pixels_seen_otherwise(angled_cube):
    """What the angle raster mends: one geometry for the whole cube."""
    folder, maps, _ = angled_cube
    got = fitted(folder, *FREE3, "-o", "one_geometry.tif")[0]
    fit = np.isfinite(got["leafAreaIndex"])
    assert np.abs(got["leafAreaIndex"][fit] / maps["leafAreaIndex"][fit] - 1).max() > 0.05


# (case, the angle raster's bands, further arguments, the refusal's words)
UNUSABLE_ANGLES = [
    ("a free angle", ("solarZenith", "viewZenith", "relativeAzimuth"), ["--free", "leafAreaIndex,viewZenith"],
     "--angles gives each pixel's viewZenith: it cannot be free as well"),
    ("two bands", ("solarZenith", "viewZenith"), [], "give three bands"),
]


@pytest.mark.parametrize("bands, arguments, words", [case[1:] for case in UNUSABLE_ANGLES],
                         ids=[case[0] for case in UNUSABLE_ANGLES])
def test_an_angle_raster_the_fit_cannot_use_is_refused(angled_cube, bands, arguments, words):
    folder, _, angles = angled_cube
    write_raster(folder / "unusable.tif", np.array([angles[name] for name in bands]))
    done = subprocess.run([CLI, "fit", "-q", "--canopy", "--image", "cube.tif", "--bands", "sentinel-2a",
                           "--angles", "unusable.tif", *arguments, "-o", "m.tif"], cwd=folder, capture_output=True,
                          text=True)
    assert done.returncode != 0
    assert words in done.stderr, done.stderr
    assert not (folder / "m.tif").exists()


def test_angles_go_with_a_canopy(angled_cube):
    folder, _, _ = angled_cube
    done = subprocess.run([CLI, "fit", "-q", "--image", "cube.tif", "--bands", "sentinel-2a", "--angles", "cube.tif",
                           "-o", "m.tif"], cwd=folder, capture_output=True, text=True)
    assert done.returncode != 0 and "it goes with --canopy" in done.stderr, done.stderr
