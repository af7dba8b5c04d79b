"""foliara-cli fit --image on the synthetic cubes of tools/make_image_cube.py:
the maps they were made from come back, pixels without data or that cannot
be fitted are NaN with their status, the georeference and band descriptions
are carried (read back through GDAL's API, as rasterio), refused inputs
leave no map, and an interrupted run leaves none either."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pytest
import rasterio

BUILD = Path(os.environ["FOLIARA_BUILD"])
SOURCE = Path(os.environ["FOLIARA_SOURCE"])
CLI = BUILD / "cli" / "foliara-cli"
FREE = ["--free", "chlorophyllContent,waterContent,leafThickness"]
MAPPED = ("chlorophyllContent", "waterContent", "leafThickness")
CONVERGED, NO_DATA, REFUSED = 0, 4, 5
DEAD_LINE = 3
ENV = dict(os.environ, PYTHONPATH=str(BUILD / "python"))


def make_cubes(folder, *arguments):
    subprocess.run([sys.executable, SOURCE / "tools" / "make_image_cube.py", folder, *arguments], env=ENV,
                   check=True)


def fit(folder, *arguments):
    return subprocess.run([CLI, "fit", "-q", *FREE, *map(str, arguments)], cwd=folder, capture_output=True,
                          text=True)


@pytest.fixture(scope="module")
def cubes(tmp_path_factory):
    folder = tmp_path_factory.mktemp("cubes")
    make_cubes(folder)
    return folder


def bands_of(path):
    with rasterio.open(path) as raster:
        names = [d.split(":")[0] for d in raster.descriptions]
        return dict(zip(names, raster.read())), raster


def truth(folder):
    with rasterio.open(folder / "params.tif") as params:
        return dict(zip(params.descriptions, params.read()))


def fitted_and_status(folder, arguments, output):
    done = fit(folder, *arguments, "-o", output)
    assert done.returncode == 0, done.stderr
    if output.endswith(".nc"):
        import xarray
        # netCDF keeps the rows bottom up, its y ascending.
        with xarray.open_dataset(folder / output) as opened:
            dataset = opened.sortby("y", ascending=False)
            return {name: dataset[name].values for name in dataset.data_vars}
    return bands_of(folder / output)[0]


# (case, fit's arguments, map, whether the mask's border is left out)
ROUND_TRIPS = [
    # The ENVI cube's two bad bands (bbl = 0) hold values no reflectance has:
    # were bbl ignored, every pixel would be refused.
    ("envi int16 with its scale factor", ["--image", "cube.img"], "map.tif", False),
    ("float geotiff with a mask", ["--image", "cube.tif", "--mask", "mask.tif"], "map.tif", True),
    ("reflectance and transmittance", ["--image", "cube.tif", "--transmittance", "transmittance.tif"],
     "map.tif", False),
    ("written as ENVI", ["--image", "cube.tif"], "map.img", False),
    ("written as netCDF", ["--image", "cube.tif"], "map.nc", False),
    ("bands named by a band table", ["--image", "cube.tif", "--bands", "bands.csv"], "map.tif", False),
]


@pytest.mark.parametrize("arguments, output, masked", [c[1:] for c in ROUND_TRIPS], ids=[c[0] for c in ROUND_TRIPS])
def test_a_cube_is_fitted_back_to_its_maps(cubes, tmp_path, arguments, output, masked):
    for name in os.listdir(cubes):
        os.symlink(cubes / name, tmp_path / name)
    got = fitted_and_status(tmp_path, arguments, output)
    expected = truth(cubes)
    status = got["status"]
    no_data = np.zeros(status.shape, bool)
    no_data[DEAD_LINE] = True
    if masked:
        no_data[:2] = no_data[-2:] = no_data[:, :2] = no_data[:, -2:] = True
    np.testing.assert_array_equal(status == NO_DATA, no_data)
    assert (status[~no_data] == CONVERGED).all()
    for name in MAPPED:
        assert np.isnan(got[name][no_data]).all()
        assert np.isnan(got[name + "_se"][no_data]).all()
        # int16 storage rounds reflectance to 1e-4.
        np.testing.assert_allclose(got[name][~no_data], expected[name][~no_data], rtol=2e-3, err_msg=name)
    assert (got["rmse_R"][~no_data] < 1e-3).all()


def test_the_bands_left_out_are_counted(cubes, tmp_path):
    done = subprocess.run([CLI, "fit", *FREE, "--image", "cube.img", "-o", tmp_path / "m.tif"], cwd=cubes,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "2 of the 224 bands of cube.img are left out (marked bad," in done.stderr


def test_the_georeference_and_band_descriptions_are_carried(cubes, tmp_path):
    done = fit(cubes, "--image", "cube.img", "--transmittance", "transmittance.tif", "-o", tmp_path / "map.tif")
    assert done.returncode == 0, done.stderr
    with rasterio.open(cubes / "cube.tif") as cube, rasterio.open(tmp_path / "map.tif") as fitted:
        assert fitted.crs == cube.crs and fitted.crs.to_epsg() == 32631
        assert fitted.transform.almost_equals(cube.transform)
        assert fitted.descriptions == (
            "leafThickness", "chlorophyllContent", "waterContent", "leafThickness_se", "chlorophyllContent_se",
            "waterContent_se", "surface_reflectance", "surface_reflectance_se", "rmse_R", "rmse_T",
            "status: 0 converged; 1 at bound; 2 not converged; 3 not identifiable; 4 no data; 5 refused")
        assert fitted.units[:3] == ("1", "mg m-2", "g m-2")
        assert fitted.dtypes[0] == "float32"
        assert fitted.profile["tiled"] and fitted.profile["compress"] == "deflate"
        assert fitted.tags()["fit_free"] == "leafThickness,chlorophyllContent,waterContent"
        assert fitted.tags()["source_image"] == "cube.img"


def test_a_pixel_that_cannot_be_fitted_stops_no_other(cubes, tmp_path):
    with rasterio.open(cubes / "cube.tif") as cube:
        profile, values = cube.profile, cube.read()
    values[:, 5, 7] = 3.0  # no reflectance
    with rasterio.open(tmp_path / "hot.tif", "w", **profile) as hot:
        hot.write(values)
        for b in range(1, profile["count"] + 1):
            hot.update_tags(b, **rasterio.open(cubes / "cube.tif").tags(b))
    done = fit(tmp_path, "--image", "hot.tif", "-o", "map.tif")
    assert done.returncode == 0, done.stderr
    assert "1 of 384 pixels were refused (status 5 in the map); the first at pixel (x 7, y 5): a value above 1.05" \
        in done.stderr
    got = bands_of(tmp_path / "map.tif")[0]
    assert got["status"][5, 7] == REFUSED
    assert np.isnan(got["chlorophyllContent"][5, 7])
    fitted = got["status"] == CONVERGED
    assert fitted.sum() == values.shape[1] * values.shape[2] - values.shape[2] - 1


def test_an_alpha_band_masks_the_pixels_and_is_no_band(cubes, tmp_path):
    from rasterio.enums import ColorInterp
    with rasterio.open(cubes / "cube.tif") as cube:
        profile, values = cube.profile, cube.read()
        tags = [cube.tags(b) for b in range(1, cube.count + 1)]
    alpha = np.full((1, *values.shape[1:]), 255, np.float32)
    alpha[0, 6, 2:9] = 0
    # Beside a nodata value, which GDAL's own mask would take instead.
    with rasterio.open(tmp_path / "alpha.tif", "w", **dict(profile, count=len(tags) + 1)) as out:
        out.write(np.concatenate([values, alpha]))
        for b, band_tags in enumerate(tags, start=1):
            out.update_tags(b, **band_tags)
        out.colorinterp = [ColorInterp.gray] * len(tags) + [ColorInterp.alpha]
    got = fitted_and_status(tmp_path, ["--image", "alpha.tif"], "map.tif")
    no_data = alpha[0] == 0
    no_data[DEAD_LINE] = True
    np.testing.assert_array_equal(got["status"] == NO_DATA, no_data)
    assert (got["status"][~no_data] == CONVERGED).all()
    np.testing.assert_allclose(got["chlorophyllContent"][~no_data], truth(cubes)["chlorophyllContent"][~no_data],
                               rtol=2e-3)


def no_outputs(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith(("m.", ".m.")))


# (case, what to prepare, fit's arguments, exit status, the message's words)
REFUSALS = [
    ("no wavelengths and no --bands", "no wavelengths", ["--image", "bare.tif"], 2,
     "says nothing of its bands' wavelengths"),
    ("integers without their scale", None, ["--image", "cube.img", "--scale", "1"], 2, "--scale 10000"),
    ("a scale for a cube of fractions", None, ["--image", "cube.tif", "--scale", "10000"], 2, "is --scale right"),
    ("transmittance of another size", "small", ["--image", "cube.tif", "--transmittance", "small.tif"], 2,
     "is 10 x 16 pixels, where cube.tif is 24 x 16"),
    ("transmittance of other bands", "no wavelengths", ["--image", "cube.tif", "--transmittance", "bare.tif"], 2,
     "has other bands than cube.tif"),
    ("a mask of another size", "small", ["--image", "cube.tif", "--mask", "small.tif"], 2, "--mask small.tif is"),
    ("--bands of another count", "no wavelengths", ["--image", "bare.tif", "--bands", "sentinel-2a"], 2,
     "bare.tif has 5 bands, where sentinel-2a has"),
    ("transmittance used without its cube", None, ["--image", "cube.tif", "--use", "T"], 2,
     "--use T needs the transmittance: give --transmittance CUBE2"),
    ("an unreadable file", "text", ["--image", "bands.csv"], 1, "bands.csv: cannot read it as a raster"),
    ("a missing file", None, ["--image", "missing.img"], 1, "missing.img"),
]


@pytest.mark.parametrize("prepare, arguments, status, words", [c[1:] for c in REFUSALS], ids=[c[0] for c in REFUSALS])
def test_a_refused_cube_leaves_no_map(cubes, tmp_path, prepare, arguments, status, words):
    for name in os.listdir(cubes):
        os.symlink(cubes / name, tmp_path / name)
    with rasterio.open(cubes / "cube.tif") as cube:
        profile, values = cube.profile, cube.read()
    if prepare == "no wavelengths":
        with rasterio.open(tmp_path / "bare.tif", "w", **dict(profile, count=5)) as bare:
            bare.write(values[:5])
    elif prepare == "small":
        with rasterio.open(tmp_path / "small.tif", "w", **dict(profile, width=10)) as small:
            small.write(values[:, :, :10])
    done = fit(tmp_path, *arguments, "-o", "m.tif")
    assert done.returncode == status, done.stderr
    assert words in done.stderr
    assert no_outputs(tmp_path) == []


# (the map, the files of an earlier map of that name): an ENVI map's header
# is a temporary of its own until the map is whole.
INTERRUPTED = [("m.tif", ["m.tif"]), ("m.img", ["m.hdr", "m.img"])]


@pytest.mark.parametrize("target, earlier", INTERRUPTED, ids=["geotiff", "envi"])
def test_an_interrupted_fit_leaves_the_earlier_map(tmp_path, target, earlier):
    make_cubes(tmp_path, "--size", "160x160", "--only", "cube.tif")
    for name in earlier:
        (tmp_path / name).write_bytes(b"the earlier map")
    # All eight default parameters free: slow enough to be interrupted.
    run = subprocess.Popen([CLI, "fit", "-q", "--image", "cube.tif", "-o", target], cwd=tmp_path,
                           stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while not any(name.startswith("." + target + ".") for name in os.listdir(tmp_path)):
        assert run.poll() is None and time.monotonic() < deadline, "the map's temporary never appeared"
        time.sleep(0.01)
    time.sleep(0.3)
    run.send_signal(signal.SIGINT)
    run.wait(timeout=60)
    assert run.returncode == 128 + signal.SIGINT, run.stderr.read()
    for name in earlier:
        assert (tmp_path / name).read_bytes() == b"the earlier map"
    assert no_outputs(tmp_path) == earlier


def test_only_the_image_commands_load_gdal(cubes, tmp_path):
    done = subprocess.run(["/usr/bin/env", "LD_DEBUG=libs", CLI, "fit", "-q", *FREE, "--image", "cube.tif",
                           "-o", tmp_path / "m.tif"], cwd=cubes, capture_output=True, text=True)
    assert done.returncode == 0
    initialised = [line.split("calling init: ")[1] for line in done.stderr.splitlines() if "calling init: " in line]
    assert any(Path(library).name == "foliara-raster.so" for library in initialised)
    assert any(Path(library).name.startswith("libgdal") for library in initialised)


def test_maps_simulated_into_a_cube_are_fitted_back(cubes, tmp_path):
    done = subprocess.run([CLI, "batch", "-q", "--image", cubes / "params.tif", "-o", tmp_path / "r.tif",
                           "--transmittance", tmp_path / "t.tif", "--bands", cubes / "bands.csv"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with rasterio.open(tmp_path / "r.tif") as simulated, rasterio.open(cubes / "cube.tif") as cube:
        assert simulated.crs == cube.crs and simulated.transform.almost_equals(cube.transform)
        assert simulated.tags(1) == {"wavelength": "412", "fwhm": "10", "wavelength_units": "nm"}
        rows = [r for r in range(cube.height) if r != DEAD_LINE]
        np.testing.assert_allclose(simulated.read()[:, rows], cube.read()[:, rows], atol=1e-6)
    got = fitted_and_status(tmp_path, ["--image", "r.tif", "--transmittance", "t.tif"], "map.tif")
    for name, values in truth(cubes).items():
        np.testing.assert_allclose(got[name], values, rtol=1e-4, err_msg=name)


# A surface reflectance product ships some of a sensor's bands, named by
# their descriptions, stored as integers, without wavelengths.
PRODUCT_BANDS = ["B02", "B03", "B04", "B05", "B06", "B07", "B08", "B8A", "B11", "B12"]


def test_a_products_bands_named_by_their_descriptions_are_fitted_back(cubes, tmp_path):
    done = subprocess.run([CLI, "batch", "-q", "--image", cubes / "params.tif", "-o", tmp_path / "s2.tif",
                           "--bands", "sentinel-2a"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    sensor = ["B01", "B02", "B03", "B04", "B05", "B06", "B07", "B08", "B8A", "B09", "B10", "B11", "B12"]
    with rasterio.open(tmp_path / "s2.tif") as simulated:
        values, profile = simulated.read(), simulated.profile
    kept = [sensor.index(name) for name in PRODUCT_BANDS]
    stored = np.round(values[kept] * 10000).astype("uint16")
    stored[:, 2, 5] = 0  # the product's nodata
    with rasterio.open(tmp_path / "product.tif", "w", **dict(profile, count=len(kept), dtype="uint16",
                                                                nodata=0)) as product:
        product.write(stored)
        for b, name in enumerate(PRODUCT_BANDS, start=1):
            product.set_band_description(b, name)
    got = fitted_and_status(tmp_path, ["--image", "product.tif", "--bands", "sentinel-2a", "--scale", "10000"],
                            "map.tif")
    no_data = np.zeros(stored.shape[1:], bool)
    no_data[2, 5] = True
    np.testing.assert_array_equal(got["status"] == NO_DATA, no_data)
    assert (got["status"][~no_data] == CONVERGED).all()
    for name, expected in truth(cubes).items():
        # Ten bands stored to 1e-4 hold the parameters less tightly than the spectrometer's.
        np.testing.assert_allclose(got[name][~no_data], expected[~no_data], rtol=2e-2, err_msg=name)


@pytest.mark.parametrize("cube", ["r.img", "r.nc"])
def test_a_cube_simulated_in_each_format_is_fitted_back_by_its_own_wavelengths(cubes, tmp_path, cube):
    done = subprocess.run([CLI, "batch", "-q", "--image", cubes / "params.tif", "-o", tmp_path / cube,
                           "--bands", cubes / "bands.csv"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    got = fitted_and_status(tmp_path, ["--image", cube], "map.tif")
    assert (got["status"] == CONVERGED).all()
    for name, values in truth(cubes).items():
        np.testing.assert_allclose(got[name], values, rtol=1e-4, err_msg=name)


def test_a_fitted_map_is_simulated_again_without_its_other_bands(cubes, tmp_path):
    assert fit(cubes, "--image", "cube.tif", "-o", tmp_path / "map.tif").returncode == 0
    done = subprocess.run([CLI, "batch", "-q", "--image", tmp_path / "map.tif", "-o", tmp_path / "r.tif"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with rasterio.open(tmp_path / "r.tif") as simulated:
        assert simulated.count == 421 and simulated.descriptions[0] == "reflectance 400 nm"
        values = simulated.read(1)
    # The dead line has no fitted parameters, so no spectrum.
    assert np.isnan(values[DEAD_LINE]).all() and not np.isnan(np.delete(values, DEAD_LINE, 0)).any()


@pytest.mark.parametrize("output", ["map.img", "map.nc"])
def test_a_map_in_each_format_is_read_back_as_the_geotiff_is(cubes, tmp_path, output):
    for name in ("map.tif", output):
        assert fit(cubes, "--image", "cube.tif", "-o", tmp_path / name).returncode == 0
    simulated = {}
    for name in ("map.tif", output):
        done = subprocess.run([CLI, "batch", "-q", "--image", tmp_path / name, "-o", tmp_path / (name + ".r.tif")],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        with rasterio.open(tmp_path / (name + ".r.tif")) as cube:
            simulated[name] = cube.read()
            assert cube.crs.to_epsg() == 32631
    np.testing.assert_array_equal(simulated[output], simulated["map.tif"])
    done = subprocess.run([CLI, "plot", "-q", "--map", tmp_path / output, "--band", "waterContent", "-o",
                           tmp_path / "m.png"], capture_output=True, text=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "m.png").stat().st_size > 0


def test_a_raster_of_no_parameters_is_refused_by_band(cubes, tmp_path):
    done = subprocess.run([CLI, "batch", "-q", "--image", cubes / "cube.tif", "-o", tmp_path / "m.tif"],
                          capture_output=True, text=True)
    assert done.returncode == 2
    assert 'band 1 is named "reflectance 412.0 nm", no parameter\'s name' in done.stderr
    assert no_outputs(tmp_path) == []


def test_a_maps_band_is_drawn_low_dark_high_light_no_data_grey(cubes, tmp_path):
    import matplotlib.image
    assert fit(cubes, "--image", "cube.tif", "-o", tmp_path / "map.tif").returncode == 0
    done = subprocess.run([CLI, "plot", "-q", "--map", tmp_path / "map.tif", "--band", "chlorophyllContent",
                           "-o", tmp_path / "map.png"], capture_output=True, text=True, env=dict(
                               os.environ, QT_QPA_PLATFORM="offscreen"))
    assert done.returncode == 0, done.stderr
    picture = matplotlib.image.imread(tmp_path / "map.png")[:, :, :3]
    # The map's pixels are enlarged 23 times from (30, 70); chlorophyll rises along x.
    def pixel(x, y):
        return picture[70 + 23 * y + 11, 30 + 23 * x + 11]
    low, high, dead = pixel(0, 8), pixel(23, 8), pixel(10, DEAD_LINE)
    assert low.sum() < 1.0 and high.sum() > 2.0
    np.testing.assert_allclose(dead, [176 / 255] * 3, atol=0.01)


def test_a_band_the_map_has_not_is_refused_naming_those_it_has(cubes, tmp_path):
    assert fit(cubes, "--image", "cube.tif", "-o", tmp_path / "map.tif").returncode == 0
    done = subprocess.run([CLI, "plot", "-q", "--map", tmp_path / "map.tif", "--band", "chlorophyll", "-o",
                           tmp_path / "m.png"], capture_output=True, text=True)
    assert done.returncode == 2
    assert "has no band of that name (it has leafThickness, chlorophyllContent," in done.stderr
    assert not (tmp_path / "m.png").exists()


def opened_as_data_array(path):
    import rioxarray
    return rioxarray.open_rasterio(path)


# (case, how the cube is given to foliara.fit_cube)
PYTHON_CUBES = [("a path", str), ("a rioxarray DataArray", opened_as_data_array)]


@pytest.mark.parametrize("given", [c[1] for c in PYTHON_CUBES], ids=[c[0] for c in PYTHON_CUBES])
def test_python_fit_cube_agrees_with_the_command_line(cubes, tmp_path, given):
    sys.path.insert(0, str(BUILD / "python"))
    import foliara
    free = FREE[1].split(",")
    fitted = foliara.fit_cube(given(cubes / "cube.img"), mask=str(cubes / "mask.tif"), free=free)
    done = fit(cubes, "--image", "cube.img", "--mask", "mask.tif", "-o", tmp_path / "map.tif")
    assert done.returncode == 0, done.stderr
    cli, _ = bands_of(tmp_path / "map.tif")
    np.testing.assert_array_equal(fitted["status_code"].values, cli["status"])
    for name in MAPPED:
        np.testing.assert_allclose(fitted[name].values, cli[name], rtol=1e-5, err_msg=name)
    fitted[list(MAPPED)].astype("float32").rio.to_raster(tmp_path / "python.tif")
    with rasterio.open(tmp_path / "python.tif") as written, rasterio.open(tmp_path / "map.tif") as map_:
        assert written.crs == map_.crs and written.transform.almost_equals(map_.transform)


def test_distributed_fit_cube_reads_a_raster_and_writes_zarr_chunk_by_chunk(cubes, tmp_path):
    sys.path.insert(0, str(BUILD / "python"))
    import foliara.distributed as fd
    import xarray
    from distributed import Client, LocalCluster
    done = fit(cubes, "--image", "cube.tif", "-o", tmp_path / "map.tif")
    assert done.returncode == 0, done.stderr
    with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster, Client(cluster):
        fd.fit_cube(str(cubes / "cube.tif"), free=FREE[1].split(",")).to_zarr(tmp_path / "map.zarr")
    with xarray.open_zarr(tmp_path / "map.zarr", decode_coords="all") as stored:
        cli, map_ = bands_of(tmp_path / "map.tif")
        assert stored.rio.crs == map_.crs and stored.rio.transform().almost_equals(map_.transform)
        assert (stored["status"].values[DEAD_LINE] == "no data").all()
        for name in MAPPED:
            np.testing.assert_allclose(stored[name].values, cli[name], rtol=1e-5, err_msg=name)
