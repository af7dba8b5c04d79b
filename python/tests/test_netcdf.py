"""The netCDF table of `foliara-cli batch` as xarray reads it, and
simulate_batch(as_xarray=True), which must look the same."""

import hashlib

import numpy as np
import pytest

import foliara
from test_foliara import cli, random_table, write_table_csv

xarray = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")  # xarray's reader of netCDF-4

QUANTITIES = ["infinite_reflectance", "reflectance", "transmittance"]


@pytest.fixture(scope="module")
def batch(tmp_path_factory):
    """A batch that reaches NaN results, written as .npy and .nc."""
    folder = tmp_path_factory.mktemp("batch")
    table = random_table(300, seed=3, widening=1.0)
    write_table_csv(folder / "leaves.csv", table)
    for name in ["out.npy", "out.nc"]:
        done = cli("batch", "-q", "--no-range-check", "-i", "leaves.csv", "-o", name, cwd=folder)
        assert done.returncode == 0, done.stderr
    with xarray.open_dataset(folder / "out.nc") as dataset:
        dataset.load()
    return table, np.load(folder / "out.npy"), dataset


def test_every_number_is_the_npys(batch):
    table, npy, dataset = batch
    assert np.isnan(npy).any()
    for q, name in enumerate(QUANTITIES):
        assert dataset[name].dims == ("leaf", "wavelength")
        assert dataset[name].dtype == np.float64
        np.testing.assert_array_equal(dataset[name].values, npy[:, q, :])
    for name in foliara.FIELDS:
        np.testing.assert_array_equal(dataset[name].values, table[name])


def test_a_float32_table_holds_the_float32_npy_under_the_same_names(batch, tmp_path):
    table, _, doubles = batch
    write_table_csv(tmp_path / "leaves.csv", table)
    for name in ["out.npy", "out.nc"]:
        done = cli("batch", "-q", "--no-range-check", "--dtype", "float32", "-i", "leaves.csv",
                   "-o", name, cwd=tmp_path)
        assert done.returncode == 0, done.stderr
    npy = np.load(tmp_path / "out.npy")
    assert npy.dtype == np.float32
    with xarray.open_dataset(tmp_path / "out.nc") as dataset:
        for q, name in enumerate(QUANTITIES):
            assert dataset[name].dtype == np.float32
            assert dataset[name].attrs == doubles[name].attrs
            assert dataset[name].encoding["zlib"] and dataset[name].encoding["shuffle"]
            np.testing.assert_array_equal(dataset[name].values, npy[:, q, :])
        for name in foliara.FIELDS:  # the parameters as read, whole
            assert dataset[name].dtype == np.float64
            np.testing.assert_array_equal(dataset[name].values, table[name])
        assert list(dataset.variables) == list(doubles.variables)


def test_units_names_and_coordinates(batch):
    _, _, dataset = batch
    wavelength = dataset["wavelength"]
    assert list(dataset.coords) == ["wavelength"]
    np.testing.assert_array_equal(wavelength.values, np.arange(400, 2501, 5))
    assert wavelength.attrs["units"] == "nm"
    assert dataset.encoding["unlimited_dims"] == {"leaf"}
    for name in QUANTITIES:
        assert dataset[name].attrs["units"] == "1"
        assert dataset[name].encoding["zlib"] and dataset[name].encoding["shuffle"]
    for name in foliara.FIELDS:
        assert dataset[name].dims == ("leaf",)
        assert dataset[name].attrs == {"units": foliara.UNITS[name],
                                       "long_name": foliara.LONG_NAMES[name]}
    assert foliara.UNITS["chlorophyllContent"] == "mg m-2"
    attributes = dataset.attrs
    assert attributes["Conventions"].startswith("CF-")
    assert attributes["foliara_version"] == foliara.__version__
    assert attributes["history"] == attributes["date_created"] + " foliara-cli batch"
    assert all(attributes["coefficients_" + s] == "built-in"
               for s in ["pigment", "water", "albino", "ligcell", "protein"])


def test_coefficient_files_are_named_with_their_checksums(tmp_path):
    assert cli("tables", "-d", "spectra", cwd=tmp_path).returncode == 0
    (tmp_path / "wet.dat").write_text((tmp_path / "spectra" / "water.dat").read_text() + "\n")
    write_table_csv(tmp_path / "leaves.csv", random_table(5))
    done = cli("batch", "-q", "-i", "leaves.csv", "-o", "t.nc", "--coefficients", "spectra",
               "--water", "wet.dat", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    with xarray.open_dataset(tmp_path / "t.nc") as dataset:
        attributes = dict(dataset.attrs)
    for name, path in [("pigment", "spectra/pigment.dat"), ("water", "wet.dat")]:
        digest = hashlib.sha256((tmp_path / path).read_bytes()).hexdigest()
        assert attributes["coefficients_" + name] == f"file {path}, sha256 {digest}"


def test_as_xarray_is_laid_out_like_the_file(batch):
    table, _, from_file = batch
    dataset = foliara.simulate_batch(table, check_ranges=False, as_xarray=True)
    assert list(dataset.data_vars) == list(from_file.data_vars)
    for name in from_file.variables:
        assert dataset[name].dims == from_file[name].dims, name
        assert dataset[name].attrs == from_file[name].attrs, name
        np.testing.assert_array_equal(dataset[name].values, from_file[name].values)
    changing = {"date_created", "history"}
    assert {k: v for k, v in dataset.attrs.items() if k not in changing} == \
        {k: v for k, v in from_file.attrs.items() if k not in changing}


def test_as_xarray_records_given_spectra_by_checksum():
    spectra = foliara.builtin_spectra()
    spectra["water"] = spectra["water"] * 1.5
    dataset = foliara.simulate_batch({"waterContent": [10.0, 20.0]}, coefficients=spectra,
                                     as_xarray=True)
    digest = hashlib.sha256(spectra["water"].astype("<f8").tobytes()).hexdigest()
    assert dataset.attrs["coefficients_water"].endswith(digest)
    np.testing.assert_array_equal(dataset["waterContent"].values, [10.0, 20.0])
    np.testing.assert_array_equal(dataset["cellDiameter"].values, [40.0, 40.0])


def test_fit_batch_as_xarray_holds_the_fits_with_their_units():
    leaves = [foliara.simulate(chlorophyllContent=c, waterContent=w) for c, w in [(150, 80), (420, 260)]]
    reflectance = np.stack([leaf["reflectance"] for leaf in leaves])
    transmittance = np.stack([leaf["transmittance"] for leaf in leaves])
    arguments = dict(free=["chlorophyllContent", "waterContent"], threads=2)
    columns = foliara.fit_batch(foliara.WAVELENGTHS, reflectance, transmittance, **arguments)
    dataset = foliara.fit_batch(foliara.WAVELENGTHS, reflectance, transmittance, as_xarray=True,
                                **arguments)
    assert list(dataset.data_vars) == list(columns)
    for name, values in columns.items():
        assert dataset[name].dims == ("spectrum",)
        np.testing.assert_array_equal(dataset[name].values, values)
    np.testing.assert_allclose(dataset["chlorophyllContent"].values, [150, 420], rtol=1e-4)
    assert dataset["chlorophyllContent_se"].attrs["units"] == "mg m-2"
    assert dataset["waterContent"].attrs == {"units": "g m-2", "long_name": "water content"}
    assert dataset.attrs["title"] == "FOLIARA fits"
    assert dataset.attrs["coefficients_water"] == "built-in"


FIT_ARGUMENTS = ["--free", "chlorophyllContent,waterContent,leafThickness",
                 "--exclude", "1340:1460,1790:1960"]


@pytest.fixture(scope="module")
def fits(tmp_path_factory):
    """The same fits of a batch's spectra as FITS.csv and as fits.nc; one
    leaf's water sits on its lower bound, so that its standard error is NaN."""
    folder = tmp_path_factory.mktemp("fits")
    (folder / "leaves.csv").write_text("chlorophyllContent,waterContent,leafThickness\n"
                                       "150,80,1.5\n420,260,2.5\n60,%r,3\n" % foliara.RANGES["waterContent"][0])
    assert cli("batch", "-q", "-i", "leaves.csv", "-o", "spectra.csv", cwd=folder).returncode == 0
    lines = (folder / "spectra.csv").read_text().splitlines()
    # Carried: text, and numbers under a name that becomes an output column's.
    plots = ["plot id,rmse R", "north,1", "south,2", "east,"]
    (folder / "rows.csv").write_text("\n".join(p + "," + line for p, line in zip(plots, lines)) + "\n")
    for name in ["fits.csv", "fits.nc"]:
        done = cli("fit", "-q", "--rows", "rows.csv", "-o", name, *FIT_ARGUMENTS, cwd=folder)
        assert done.returncode == 0, done.stderr
    with xarray.open_dataset(folder / "fits.nc") as dataset:
        dataset.load()
    rows = (folder / "fits.csv").read_text().splitlines()
    header = rows[0].split(",")
    names = {"plot id": "plot_id", "rmse R": "rmse_R_2"}  # made netCDF names
    table = {names.get(name, name): [row.split(",")[k] for row in rows[1:]]
             for k, name in enumerate(header)}
    return folder, table, dataset


def test_fits_nc_holds_every_cell_of_the_csv_fits(fits):
    _, table, dataset = fits
    assert set(dataset.data_vars) == set(table) | {"cost"}
    assert dataset["waterContent_se"].isnull().any(), "a NaN standard error is written as NaN"
    for name, cells in table.items():
        assert dataset[name].dims == ("spectrum",)
        values = dataset[name].values
        if values.dtype == object:
            assert list(values) == cells, name
        else:
            numbers = np.array([cell or "nan" for cell in cells], dtype=np.float64)
            # The CSV rounds to eight significant digits; the netCDF keeps the doubles.
            np.testing.assert_allclose(values, numbers, rtol=5e-8, atol=0, err_msg=name)
    assert dataset["samples"].dtype == dataset["evaluations"].dtype == np.int32
    assert list(dataset["source"].values) == ["1", "2", "3"]
    assert dataset.encoding["unlimited_dims"] == {"spectrum"}


def test_fits_nc_says_units_and_how_it_was_fitted(fits):
    _, _, dataset = fits
    for name in foliara.FIELDS:
        assert dataset[name].attrs == {"units": foliara.UNITS[name],
                                       "long_name": foliara.LONG_NAMES[name]}
    for name in ["chlorophyllContent", "waterContent", "leafThickness"]:
        assert dataset[name + "_se"].attrs["units"] == foliara.UNITS[name]
    assert "cellDiameter_se" not in dataset, "a fixed parameter has no standard error"
    assert dataset["rmse_R"].attrs["units"] == "1"
    assert "units" not in dataset["status"].attrs
    assert dataset["input_waterContent"].attrs["long_name"] == "column waterContent of the input table"
    assert dataset["plot_id"].attrs["long_name"] == "column plot id of the input table"
    attributes = dataset.attrs
    assert attributes["title"] == "FOLIARA fits"
    assert attributes["history"] == attributes["date_created"] + " foliara-cli fit"
    assert attributes["coefficients_water"] == "built-in"
    assert (attributes["fit_free"], attributes["fit_use"], attributes["fit_exclude"],
            attributes["fit_bounds"]) == ("leafThickness,chlorophyllContent,waterContent",
                                          "available", "1340:1460,1790:1960", "valid ranges")


def test_fit_batch_as_xarray_reads_like_the_file(fits):
    folder, _, from_file = fits
    assert cli("batch", "-q", "-i", "leaves.csv", "-o", "spectra.npy", cwd=folder).returncode == 0
    spectra = np.load(folder / "spectra.npy")
    dataset = foliara.fit_batch(foliara.WAVELENGTHS, spectra[:, 1, :], spectra[:, 2, :],
                                free=["chlorophyllContent", "waterContent", "leafThickness"],
                                exclude="1340:1460,1790:1960", as_xarray=True)
    carried = ["source", "plot_id", "rmse_R_2"] + ["input_" + name for name in foliara.FIELDS]
    assert list(from_file.data_vars) == carried + list(dataset.data_vars)
    for name in dataset.data_vars:
        assert dataset[name].dims == from_file[name].dims, name
        assert dataset[name].attrs == from_file[name].attrs, name
        assert dataset[name].dtype.kind in "UO" or dataset[name].dtype == from_file[name].dtype, name
        np.testing.assert_array_equal(dataset[name].values, from_file[name].values, err_msg=name)
    changing = {"date_created", "history", "fit_use"}  # R and T given: RT
    assert {k: v for k, v in dataset.attrs.items() if k not in changing} == \
        {k: v for k, v in from_file.attrs.items() if k not in changing}
    assert dataset.attrs["fit_use"] == "RT"


@pytest.mark.parametrize("output, reason", [("missing/fits.nc", "cannot create a file beside it"),
                                            ("folder.nc", "not a regular file")])
def test_a_bad_fits_nc_is_refused_before_fitting(tmp_path, output, reason):
    (tmp_path / "folder.nc").mkdir()
    (tmp_path / "m.csv").write_text("nm,R\n" + "".join(f"{nm},0.3\n" for nm in range(400, 2501, 10)))
    done = cli("fit", "-m", "m.csv", "-o", output, cwd=tmp_path)
    assert done.returncode == 1
    assert done.stderr.startswith(f"foliara-cli fit: Could not Open File {output}: {reason}")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["folder.nc", "m.csv"]


@pytest.mark.parametrize("options, base, replaced", [
    ([], "built-in", True),
    (["--coefficients", "calibrated"], "calibrated set", False),
    (["--coefficients", "calibrated"], "calibrated set", True),
], ids=["built-in with one file", "calibrated", "calibrated with one file"])
def test_the_spectra_not_read_from_a_file_are_named_by_their_set(tmp_path, options, base, replaced):
    # Files of the default names in the folder are not what the table used.
    assert cli("tables", "-d", ".", cwd=tmp_path).returncode == 0
    (tmp_path / "wet.dat").write_text((tmp_path / "water.dat").read_text() + "\n")
    write_table_csv(tmp_path / "leaves.csv", random_table(5))
    replacement = ["--water", "wet.dat"] if replaced else []
    done = cli("batch", "-q", "-i", "leaves.csv", "-o", "t.nc", *options, *replacement, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    with xarray.open_dataset(tmp_path / "t.nc") as dataset:
        attributes = dict(dataset.attrs)
    digest = hashlib.sha256((tmp_path / "wet.dat").read_bytes()).hexdigest()
    for name in ["pigment", "water", "albino", "ligcell", "protein"]:
        expected = f"file wet.dat, sha256 {digest}" if replaced and name == "water" else base
        assert attributes["coefficients_" + name] == expected, name
