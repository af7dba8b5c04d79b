"""bands= and fwhm= of simulate, simulate_batch, fit and fit_batch against
the command line's --bands and --fwhm: the same bands, values and statuses."""

import csv
import json
import os
import subprocess

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]
LEAF = dict(chlorophyllContent=320.0, waterContent=180.0, leafThickness=2.2)
FREE = ["chlorophyllContent", "waterContent", "leafThickness"]


def cli(folder, *args):
    done = subprocess.run([CLI, *args], cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


def read_csv(path):
    with open(path, newline="") as table:
        return list(csv.DictReader(table))


def centre_table(folder):
    """A file of three Gaussian bands, as a user writes one."""
    (folder / "three.csv").write_text("band,center_nm,fwhm_nm\nblue,480,40\nred,665,30\nnir,865,60\n")
    return "three.csv"


# The band sets each case is tried with: a name, or a file written in the folder.
SOURCES = {
    "sentinel-2a": lambda folder: "sentinel-2a",
    "landsat-8": lambda folder: "landsat-8",
    "a_file_of_centres": centre_table,
}


def simulated(folder, source):
    """run --bands against simulate(bands=)."""
    cli(folder, "run", "-q", "-o", "leaf.out", "--bands", source,
        *[f"--set={name}={value}" for name, value in LEAF.items()])
    table = read_csv(folder / "leaf.out.bands.csv")
    python = foliara.simulate(bands=str(folder / source) if source.endswith(".csv") else source, **LEAF)
    return table, python


def test_shipped_sensors_are_those_of_bands_list(tmp_path):
    listed = read_csv_text(cli(tmp_path, "bands", "--list").stdout)
    python = foliara.bands()
    assert list(python) == list(dict.fromkeys(row["sensor"] for row in listed))
    for sensor, bands in python.items():
        # A band with too much of its response outside 400 to 2500 nm is left out, and says why.
        refused = {name for name, _ in bands.refused}
        rows = [row for row in listed if row["sensor"] == sensor and row["band"] not in refused]
        assert bands.names == [row["band"] for row in rows], sensor
        assert refused <= {row["band"] for row in listed if row["sensor"] == sensor}
        np.testing.assert_allclose(bands.centers, [float(row["center_nm"]) for row in rows], atol=0.005)
        np.testing.assert_allclose(bands.fwhm, [float(row["fwhm_nm"]) for row in rows], atol=0.005)


def read_csv_text(text):
    return list(csv.DictReader(text.splitlines()))


@pytest.mark.parametrize("source", SOURCES, ids=list(SOURCES))
def test_simulate_in_bands_gives_the_table_of_run(tmp_path, source):
    table, python = simulated(tmp_path, SOURCES[source](tmp_path))
    assert python["band"] == [row["band"] for row in table]
    for column, key in (("wavelength", "wavelength"), ("fwhm", "fwhm"), ("Rinf", "infinite_reflectance"),
                        ("R", "reflectance"), ("T", "transmittance")):
        np.testing.assert_array_equal(python[key], [float(row[column]) for row in table], err_msg=column)


@pytest.mark.parametrize("source", SOURCES, ids=list(SOURCES))
def test_simulate_batch_in_bands_gives_the_table_of_batch(tmp_path, source):
    given = SOURCES[source](tmp_path)
    (tmp_path / "leaves.csv").write_text("chlorophyllContent,waterContent\n320,180\n90,400\n")
    cli(tmp_path, "batch", "-q", "-i", "leaves.csv", "-o", "lut.csv", "--bands", given)
    rows = read_csv(tmp_path / "lut.csv")
    table = {"chlorophyllContent": np.array([320.0, 90]), "waterContent": np.array([180.0, 400])}
    python = foliara.simulate_batch(table, bands=str(tmp_path / given) if given.endswith(".csv") else given)
    names = foliara.BandSet(str(tmp_path / given) if given.endswith(".csv") else given).names
    assert python.shape == (2, 3, len(names))
    for q, prefix in enumerate(("Rinf_", "R_", "T_")):
        expected = [[float(row[prefix + name]) for name in names] for row in rows]
        np.testing.assert_array_equal(python[:, q, :], expected, err_msg=prefix)
    dataset = foliara.simulate_batch(table, bands=foliara.BandSet(str(tmp_path / given) if given.endswith(".csv")
                                                                  else given), as_xarray=True)
    assert list(dataset["band_name"].values) == names
    np.testing.assert_array_equal(dataset["reflectance"].values, python[:, 1, :])


@pytest.mark.parametrize("source", SOURCES, ids=list(SOURCES))
def test_a_fit_in_bands_gives_what_fit_bands_reports(tmp_path, source):
    given = SOURCES[source](tmp_path)
    path = str(tmp_path / given) if given.endswith(".csv") else given
    leaf = foliara.simulate(bands=path, **LEAF)
    # A table's wavelengths increase; a sensor's bands need not (landsat-8's B8, B9).
    order = np.argsort(leaf["wavelength"])
    with open(tmp_path / "measured.csv", "w") as out:
        out.write("wavelength,reflectance,transmittance\n")
        for k in order:
            out.write(",".join(repr(float(leaf[q][k])) for q in ("wavelength", "reflectance", "transmittance")) + "\n")
    cli(tmp_path, "fit", "-q", "-m", "measured.csv", "--bands", given, "--free", ",".join(FREE),
        "--json", "report.json")
    report = json.loads((tmp_path / "report.json").read_text())["spectra"][0]
    # The bands by their centres, or in the set's order.
    for wavelength, k in ((leaf["wavelength"][order], order), (None, slice(None))):
        python = foliara.fit(wavelength, leaf["reflectance"][k], leaf["transmittance"][k], bands=path, free=FREE)
        assert python["status"] == report["status"]
        assert python["bands"]["band"] == leaf["band"]
        np.testing.assert_array_equal(python["bands"]["center_nm"], leaf["wavelength"])
        np.testing.assert_array_equal(python["bands"]["fwhm_nm"], leaf["fwhm"])
        for name in FREE:
            assert python["parameters"][name] == pytest.approx(report["parameters"][name]["value"], rel=1e-9)
            assert python["parameters"][name] == pytest.approx(LEAF[name], rel=1e-4)


def test_fit_batch_in_bands_gives_what_fit_rows_gives(tmp_path):
    leaves = {"chlorophyllContent": np.array([320.0, 90, 450]), "waterContent": np.array([180.0, 400, 60])}
    names = foliara.BandSet("sentinel-2a").names
    spectra = foliara.simulate_batch(leaves, bands="sentinel-2a")
    spectra[1] = np.nan  # a row of no data among them
    with open(tmp_path / "rows.csv", "w") as out:
        out.write(",".join(f"{q}_{name}" for q in "RT" for name in names) + "\n")
        for row in spectra:
            out.write(",".join("" if np.isnan(v) else repr(float(v)) for v in row[1:].ravel()) + "\n")
    cli(tmp_path, "fit", "-q", "--rows", "rows.csv", "--bands", "sentinel-2a", "--use", "R", "--free",
        "chlorophyllContent,waterContent", "-o", "fits.csv")
    rows = read_csv(tmp_path / "fits.csv")
    python = foliara.fit_batch(None, spectra[:, 1, :], bands="sentinel-2a", use="R",
                               free=["chlorophyllContent", "waterContent"])
    assert list(python["status"]) == [row["status"] for row in rows] == ["converged", "no data", "converged"]
    for name in ("chlorophyllContent", "waterContent", "rmse_R"):
        np.testing.assert_allclose(python[name], [float(row[name]) for row in rows], rtol=1e-7, err_msg=name)
    dataset = foliara.fit_batch(None, spectra[:, 1, :], bands="sentinel-2a", use="R",
                                free=["chlorophyllContent", "waterContent"], as_xarray=True)
    assert list(dataset["band_name"].values) == names
    assert dataset.attrs["band_source"] == "sentinel-2a"


def test_one_width_for_every_wavelength_gives_what_fit_fwhm_gives(tmp_path):
    # The bands at 400 and 2500 nm reach too far outside the grid: left out.
    leaf = foliara.simulate(wavelength=np.arange(400.0, 2501.0, 10.0), fwhm=10.0, **LEAF)
    wavelength = leaf["wavelength"]
    with open(tmp_path / "measured.csv", "w") as out:
        out.write("wavelength,reflectance\n")
        out.writelines(f"{w!r},{r!r}\n" for w, r in zip(wavelength, leaf["reflectance"]))
    cli(tmp_path, "fit", "-q", "-m", "measured.csv", "--fwhm", "10", "--free", ",".join(FREE), "--json", "r.json")
    report = json.loads((tmp_path / "r.json").read_text())["spectra"][0]
    for fwhm in (10.0, np.full(wavelength.size, 10.0)):  # one width, or one a wavelength
        python = foliara.fit(wavelength, leaf["reflectance"], fwhm=fwhm, free=FREE)
        assert python["status"] == report["status"]
        for name in FREE:
            assert python["parameters"][name] == pytest.approx(report["parameters"][name]["value"], rel=1e-9)


def test_fit_batch_with_a_width_a_wavelength_fits_each_row_as_fit_does():
    # The batch makes its bands once for all rows; a row with a value missing,
    # and widths whose edge bands the grid refuses, still fit as fit() fits them.
    for wavelength in (np.arange(420.0, 2400.0, 9.4), np.arange(400.0, 2501.0, 10.0)):
        widths = np.full(wavelength.size, 10.0)
        leaves = [foliara.simulate(wavelength=wavelength, fwhm=widths, chlorophyllContent=c, waterContent=w)
                  for c, w in ((80, 250), (420, 120), (250, 60))]
        r = np.array([np.interp(wavelength, leaf["wavelength"], leaf["reflectance"]) for leaf in leaves])
        r[1, 7] = np.nan
        batch = foliara.fit_batch(wavelength, r, fwhm=widths, free=FREE)
        for k in range(len(leaves)):
            one = foliara.fit(wavelength, r[k], fwhm=widths, free=FREE)
            assert batch["status"][k] == one["status"]
            for name in FREE:
                assert batch[name][k] == one["parameters"][name], (k, name)


# What cannot be done in bands, with the command line's words where it has them.
REFUSALS = {
    "unknown_sensor": (lambda: foliara.simulate(bands="sentinel-9"), OSError,
                       '"sentinel-9" is neither a shipped sensor'),
    "bands_and_a_5_nm_measurement": (
        lambda: foliara.fit(None, foliara.simulate()["reflectance"], bands="sentinel-2a"), ValueError,
        "the spectra have 421 values for the 13 bands of sentinel-2a"),
    "fwhm_without_wavelengths": (lambda: foliara.simulate(fwhm=10), ValueError,
                                 r"fwhm= gives the bands' widths: give their centres as wavelength="),
    "fwhm_with_bands": (lambda: foliara.fit(foliara.WAVELENGTHS, foliara.simulate()["reflectance"],
                                            bands="landsat-8", fwhm=10), ValueError,
                        "fwhm and bands cannot be combined: the bands have their widths"),
    "a_negative_width": (lambda: foliara.fit(foliara.WAVELENGTHS, foliara.simulate()["reflectance"], fwhm=-5),
                         ValueError, "fwhm=-5: a band's width must be a positive number of nm"),
    "bands_and_centres_to_simulate": (lambda: foliara.simulate(bands="landsat-8", wavelength=[500.0]), ValueError,
                                      "bands= has its centres and widths"),
    "a_value_off_every_band_centre": (lambda: foliara.fit([750.0], [0.1], bands="landsat-8"), ValueError,
                                      "750 nm is no band centre of landsat-8"),
}


@pytest.mark.parametrize("case", REFUSALS, ids=list(REFUSALS))
def test_refusals_name_what_is_wrong(case):
    call, kind, message = REFUSALS[case]
    with pytest.raises(kind, match=message):
        call()


def test_the_command_line_refuses_alike(tmp_path):
    (tmp_path / "m.csv").write_text("nm,R\n500,0.1\n")
    for args, message in ((["--bands", "sentinel-9"], '"sentinel-9" is neither a shipped sensor'),
                          (["--bands", "landsat-8", "--fwhm", "10"],
                           "--fwhm and --bands cannot be combined: the bands have their widths"),
                          (["--fwhm", "-5"], "--fwhm -5: a band's width must be a positive number of nm")):
        done = subprocess.run([CLI, "fit", "-m", "m.csv", *args], cwd=tmp_path, capture_output=True, text=True)
        assert done.returncode != 0 and message in done.stderr, done.stderr


def test_a_band_left_out_is_said_as_the_command_line_says_it(tmp_path):
    done = cli(tmp_path, "run", "-q", "-o", "leaf.out", "--bands", "landsat-7")
    said = done.stderr.strip().removeprefix("foliara-cli run: ")
    assert "band B8 has 2.4 % of its response outside 400 to 2500 nm" in said
    with pytest.warns(UserWarning) as warned:
        bands = foliara.BandSet("landsat-7")
    assert [str(w.message) for w in warned] == [said]
    assert [name for name, _ in bands.refused] == ["B8"] and "B8" not in bands.names


def test_a_band_set_goes_whole_to_another_process():
    import pickle
    bands = foliara.BandSet("sentinel-2a")
    again = pickle.loads(pickle.dumps(bands))
    assert again == bands and again.names == bands.names
    np.testing.assert_array_equal(foliara.simulate(bands=again)["reflectance"],
                                  foliara.simulate(bands=bands)["reflectance"])
