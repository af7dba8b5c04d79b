"""foliara.distributed on a real cluster: a scheduler and two worker processes
on this machine, started with Dask's own commands."""

import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import foliara

dask = pytest.importorskip("dask")
distributed = pytest.importorskip("distributed")
xr = pytest.importorskip("xarray")

import dask.array as da  # noqa: E402
import dask.dataframe as dd  # noqa: E402
import foliara.distributed as fd  # noqa: E402

WORKER_THREADS = 2
# What the batch engine would take on a worker that did not pass its own
# thread count: more than the worker was given.
HOST_DEFAULT_THREADS = 8


def random_table(count, seed=3):
    generator = np.random.default_rng(seed)
    return {field: generator.uniform(low, high, count) for field, (low, high) in foliara.RANGES.items()}


def dask_command(command):
    """`dask scheduler` where the dask command has it, else `dask-scheduler`."""
    probe = subprocess.run(["dask", command, "--help"], capture_output=True)
    return ["dask", command] if probe.returncode == 0 else [f"dask-{command}"]


def wait_for(path, process, seconds=60):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(f"{' '.join(process.args)} did not start")
        time.sleep(0.1)


def end(process):
    os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    folder = tmp_path_factory.mktemp("cluster")
    address_file = str(folder / "scheduler.json")
    environment = dict(os.environ, OMP_NUM_THREADS=str(HOST_DEFAULT_THREADS))
    logs = open(folder / "log", "w")
    processes = [subprocess.Popen(
        [*dask_command("scheduler"), "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
         "--scheduler-file", address_file], stdout=logs, stderr=subprocess.STDOUT, env=environment)]
    try:
        wait_for(address_file, processes[0])
        for index in range(2):
            processes.append(subprocess.Popen(
                [*dask_command("worker"), "--scheduler-file", address_file, "--host", "127.0.0.1",
                 "--nthreads", str(WORKER_THREADS), "--no-nanny", "--no-dashboard",
                 "--local-directory", str(folder / f"worker{index}")],
                stdout=logs, stderr=subprocess.STDOUT, env=environment))
        with distributed.Client(scheduler_file=address_file, timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            yield client, [process.pid for process in processes[1:]]
    finally:
        for process in reversed(processes):
            end(process)
        logs.close()


def test_table_on_two_workers_has_the_doubles_of_one_process(cluster):
    client, _ = cluster
    table = random_table(200_000)
    lut = fd.simulate_lut(table, chunk_leaves=10_000, client=client)
    assert lut.shape == (200_000, 3, 421)
    # Block by block, so that neither side holds the 2 GB table at once.
    blocks = lut.to_delayed().ravel()
    starts = np.cumsum((0,) + lut.chunks[0])
    futures = client.compute(list(blocks))
    indices = {future.key: index for index, future in enumerate(futures)}
    for future in distributed.as_completed(futures):
        index = indices[future.key]
        leaves = slice(starts[index], starts[index + 1])
        expected = foliara.simulate_batch({field: column[leaves] for field, column in table.items()})
        np.testing.assert_array_equal(future.result(), expected)
        future.release()


@pytest.mark.parametrize("form", ["numpy", "dask_uneven_chunks", "dask_dataframe", "some_fields"])
def test_every_table_form_gives_the_same_doubles(cluster, form):
    client, _ = cluster
    table = random_table(2_500, seed=5)
    if form == "some_fields":
        table = {field: table[field] for field in ("leafThickness", "waterContent")}
    given = {
        "numpy": lambda: table,
        "dask_uneven_chunks": lambda: {f: da.from_array(c, chunks=(700, 1800)) for f, c in table.items()},
        "dask_dataframe": lambda: dd.from_dict(table, npartitions=3),
        "some_fields": lambda: table,
    }[form]()
    lut = fd.simulate_lut(given, chunk_leaves=1_000, client=client)
    np.testing.assert_array_equal(lut.compute(), foliara.simulate_batch(table))


@pytest.mark.parametrize("writer", ["netcdf", "zarr"])
@pytest.mark.parametrize("spectra", ["builtin", "wetter_water"])
def test_dataset_written_from_the_workers_reads_back(cluster, tmp_path, writer, spectra):
    client, _ = cluster
    table = random_table(3_000, seed=7)
    coefficients = None
    if spectra == "wetter_water":
        coefficients = foliara.builtin_spectra()
        coefficients["water"] = coefficients["water"] * 1.1
    dataset = fd.simulate_lut(table, chunk_leaves=1_000, coefficients=coefficients,
                              client=client, as_xarray=True)
    path = str(tmp_path / ("lut.nc" if writer == "netcdf" else "lut.zarr"))
    if writer == "netcdf":
        dataset.to_netcdf(path)
        written = xr.open_dataset(path)
    else:
        dataset.to_zarr(path)
        written = xr.open_zarr(path)
    expected = foliara.simulate_batch(table, coefficients=coefficients)
    with written:
        for q, name in enumerate(["infinite_reflectance", "reflectance", "transmittance"]):
            assert written[name].dims == ("leaf", "wavelength")
            np.testing.assert_array_equal(written[name].values, expected[:, q, :])
        np.testing.assert_array_equal(written["wavelength"].values, np.arange(400, 2501, 5))
        assert written["wavelength"].attrs["units"] == "nm"
        for field in foliara.FIELDS:
            np.testing.assert_array_equal(written[field].values, table[field])
            assert written[field].attrs["long_name"] == foliara.LONG_NAMES[field]
            assert written[field].attrs["units"] == foliara.UNITS[field]
        assert (written.attrs["coefficients_water"] == "built-in") == (coefficients is None)


def test_a_worker_runs_the_engine_on_the_threads_it_was_given(cluster):
    psutil = pytest.importorskip("psutil")
    client, worker_pids = cluster
    # Dask starts its task threads on first use; count after they exist.
    da.ones(64, chunks=1).sum().compute()
    before = [psutil.Process(pid).num_threads() for pid in worker_pids]
    fd.simulate_lut(random_table(40_000, seed=9), chunk_leaves=2_000, client=client).sum().compute()
    after = [psutil.Process(pid).num_threads() for pid in worker_pids]
    # An engine on the host's default would leave a team of
    # HOST_DEFAULT_THREADS - 1 threads behind per task thread.
    assert all(a - b <= 2 for a, b in zip(after, before)), (before, after)


BAD_TABLES = {
    "unknown_field": ({"leafThicknes": np.ones(3)}, 'unknown parameter "leafThicknes"'),
    "columns_of_two_lengths": ({"leafThickness": np.ones(3), "waterContent": np.ones(4)},
                               "leafThickness 3, waterContent 4"),
    "two_dimensional_column": ({"leafThickness": np.ones((3, 2))}, "must be one-dimensional"),
    "not_a_table": (np.ones(9), "mapping of field name"),
}


@pytest.mark.parametrize("case", BAD_TABLES, ids=list(BAD_TABLES))
def test_a_bad_table_is_refused_before_anything_runs(case):
    table, message = BAD_TABLES[case]
    with pytest.raises((ValueError, TypeError), match=message):
        fd.simulate_lut(table)


def test_a_leaf_out_of_range_is_named_by_its_place_in_the_whole_table(cluster):
    client, _ = cluster
    table = random_table(5_000, seed=13)
    table["chlorophyllContent"][3_217] = 700
    lut = fd.simulate_lut(table, chunk_leaves=1_000, client=client)
    with pytest.raises(ValueError, match="leaf 3217: chlorophyllContent = 700 is outside"):
        lut.compute()
    unchecked = fd.simulate_lut(table, chunk_leaves=1_000, client=client, check_ranges=False)
    np.testing.assert_array_equal(unchecked[3_217].compute(),
                                  foliara.simulate_batch(table, check_ranges=False)[3_217])


@pytest.mark.parametrize("chunk_leaves", [0, 2.5])
def test_chunk_leaves_must_be_a_positive_whole_number(chunk_leaves):
    with pytest.raises(ValueError, match="chunk_leaves"):
        fd.simulate_lut(random_table(10), chunk_leaves=chunk_leaves)


def test_short_coefficient_spectra_are_refused_before_anything_runs():
    coefficients = foliara.builtin_spectra()
    coefficients["protein"] = coefficients["protein"][:100]
    with pytest.raises(ValueError, match='coefficients\\["protein"\\]'):
        fd.simulate_lut(random_table(10), coefficients=coefficients)


def test_importing_foliara_does_not_import_dask():
    code = "import sys, foliara; sys.exit('dask' in sys.modules)"
    assert subprocess.run([sys.executable, "-c", code]).returncode == 0

def synthetic_cube(size, chunk):
    """Leaves whose chlorophyll grows along easting, water along northing and
    thickness with both, as a reflectance and a transmittance cube."""
    north, east = np.meshgrid(np.linspace(0, 1, size), np.linspace(0, 1, size), indexing="ij")
    truth = {"chlorophyllContent": 60 + 400 * east, "waterContent": 40 + 300 * north,
             "leafThickness": 1.2 + 2 * east * north}
    spectra = foliara.simulate_batch({field: values.ravel() for field, values in truth.items()})
    coords = {"northing": 4_100_000 - 30.0 * np.arange(size), "easting": 500_000 + 30.0 * np.arange(size),
              "band": foliara.WAVELENGTHS}
    cubes = [xr.DataArray(spectra[:, q].reshape(size, size, -1), dims=("northing", "easting", "band"),
                          coords=coords).chunk({"northing": chunk, "easting": chunk})
             for q in (1, 2)]
    return truth, cubes


def test_cube_fitted_on_two_workers_has_the_doubles_of_one_process(cluster):
    client, _ = cluster
    truth, (reflectance, transmittance) = synthetic_cube(64, 32)
    wavelength = foliara.WAVELENGTHS
    maps = fd.fit_cube(reflectance, wavelength, transmittance=transmittance, client=client).compute()
    expected = foliara.fit_batch(wavelength, reflectance.values.reshape(-1, 421),
                                 transmittance.values.reshape(-1, 421))
    assert maps["chlorophyllContent"].dims == ("northing", "easting")
    np.testing.assert_array_equal(maps["easting"], reflectance["easting"])
    np.testing.assert_array_equal(maps["northing"], reflectance["northing"])
    assert set(maps) == set(expected)
    for name in maps:
        np.testing.assert_array_equal(maps[name].values.ravel(), expected[name], err_msg=name)
    for field, values in truth.items():
        low, high = foliara.RANGES[field]
        np.testing.assert_allclose(maps[field], values, rtol=0, atol=1e-4 * (high - low), err_msg=field)
    assert maps[field].attrs["units"] == foliara.UNITS[field]


def test_a_numpy_cube_of_reflectance_alone_is_fitted_as_one_process_fits_it(cluster):
    client, _ = cluster
    _, (reflectance, _) = synthetic_cube(12, 12)
    cube = reflectance.values
    maps = fd.fit_cube(cube, foliara.WAVELENGTHS, free=["chlorophyllContent", "waterContent"],
                       client=client).compute()
    expected = foliara.fit_batch(foliara.WAVELENGTHS, cube.reshape(-1, 421),
                                 free=["chlorophyllContent", "waterContent"])
    assert maps["chlorophyllContent"].dims == ("y", "x")
    assert "leafThickness_se" not in maps and "rmse_T" in maps
    for name in maps:
        np.testing.assert_array_equal(maps[name].values.ravel(), expected[name], err_msg=name)


BAD_CUBES = {
    "no_spectra": (lambda r: dict(cube=None), "neither reflectance nor transmittance"),
    "transmittance_of_another_shape": (lambda r: dict(cube=r, transmittance=r[:3]), "same shape"),
    "a_cube_of_pixels_without_rows": (lambda r: dict(cube=r[0]), "not of 2 dimensions"),
    "one_wavelength_short": (lambda r: dict(cube=r, wavelength=foliara.WAVELENGTHS[1:]),
                             "wavelength has 420 values, the cube 421 bands"),
    "an_unknown_free_name": (lambda r: dict(cube=r, free=["chlorophyl"]), "chlorophyl"),
}


@pytest.mark.parametrize("case", BAD_CUBES, ids=list(BAD_CUBES))
def test_a_bad_cube_is_refused_before_anything_runs(case):
    arguments, message = BAD_CUBES[case]
    given = {"wavelength": foliara.WAVELENGTHS, **arguments(np.full((4, 4, 421), 0.3))}
    with pytest.raises(ValueError, match=message):
        fd.fit_cube(given.pop("cube"), given.pop("wavelength"), **given)


def test_an_empty_pixel_and_a_refused_one_stop_no_other_block(cluster):
    client, _ = cluster
    _, (reflectance, _) = synthetic_cube(8, 4)
    cube = reflectance.values.copy()
    cube[5, 6] = np.nan
    cube[6, 5, 3] = 2.0
    free = ["chlorophyllContent", "waterContent"]
    maps = fd.fit_cube(xr.DataArray(cube, dims=reflectance.dims).chunk({"northing": 4, "easting": 4}),
                       foliara.WAVELENGTHS, free=free, client=client).compute()
    status = maps["status"].values
    assert status[5, 6] == "no data"
    # The pixel by its place in the whole cube, not in its block.
    assert status[6, 5].startswith('refused: pixel (y 6, x 5): reflectance[3]: "2.000000" is above 1.05')
    fitted = np.ones((8, 8), dtype=bool)
    fitted[5, 6] = fitted[6, 5] = False
    assert set(status[fitted]) <= {"converged", "at bound"}
    assert np.isnan(maps["chlorophyllContent"].values[~fitted]).all()
    assert not np.isnan(maps["chlorophyllContent"].values[fitted]).any()


def test_a_table_and_a_cube_in_a_sensors_bands_have_the_doubles_of_one_process(cluster):
    client, _ = cluster
    table = {"chlorophyllContent": np.linspace(50, 500, 300), "waterContent": np.linspace(40, 400, 300)}
    bands = foliara.BandSet("sentinel-2a")
    lut = fd.simulate_lut(table, chunk_leaves=70, bands="sentinel-2a", client=client, as_xarray=True).compute()
    expected = foliara.simulate_batch(table, bands=bands)
    np.testing.assert_array_equal(lut["reflectance"].values, expected[:, 1, :])
    assert list(lut["band_name"].values) == bands.names
    cube = expected[:, 1, :].reshape(15, 20, -1)
    free = ["chlorophyllContent", "waterContent"]
    maps = fd.fit_cube(da.from_array(cube, chunks=(8, 8, -1)), None, bands=bands, free=free,
                       client=client).compute()
    fits = foliara.fit_batch(None, cube.reshape(-1, len(bands)), bands=bands, free=free)
    for name in ("chlorophyllContent", "status"):
        np.testing.assert_array_equal(maps[name].values.ravel(), fits[name], err_msg=name)
    np.testing.assert_array_equal(maps["center_nm"].values, bands.centers)
