"""foliara.fit and foliara.fit_batch against the command line and each other."""

import json
import os
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]
NOISY = dict(chlorophyllContent=310.0, waterContent=240.0, leafThickness=2.8,
             airSpaceDeterminant=0.035)


def noisy_spectrum(seed, noise=0.005, **leaf):
    """A leaf's R and T on a 1 nm grid with Gaussian noise, as a sphere measures them."""
    model = foliara.simulate(**leaf)
    wavelength = np.arange(400.0, 2501.0)
    generator = np.random.default_rng(seed)
    r = np.interp(wavelength, model["wavelength"], model["reflectance"])
    t = np.interp(wavelength, model["wavelength"], model["transmittance"])
    r = np.clip(r + generator.normal(0, noise, r.size), 0, None)
    t = np.clip(t + generator.normal(0, noise, t.size), 0, None)
    return wavelength, r, t


def test_fit_gives_what_the_command_line_reports(tmp_path):
    wavelength, r, t = noisy_spectrum(3, **NOISY)
    with open(tmp_path / "leaf.csv", "w") as out:
        out.write("wavelength,reflectance,transmittance\n")
        for row in zip(wavelength, r, t):
            out.write(",".join(repr(float(v)) for v in row) + "\n")
    done = subprocess.run([CLI, "fit", "-q", "-m", "leaf.csv", "--json", "report.json",
                           "--exclude", "1340:1460"], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    report = json.loads((tmp_path / "report.json").read_text())["spectra"][0]

    result = foliara.fit(wavelength, r, t, exclude=[(1340, 1460)])
    assert result["status"] == report["status"]
    # The dict has the report's names: every one but the file's.
    assert set(report) - {"source"} <= set(result), set(report) - set(result)
    for name in ("reflectance_samples", "transmittance_samples", "evaluations", "iterations"):
        assert result[name] == report[name], name
    for name in ("rmse_R", "rmse_T", "cost"):
        assert result[name] == pytest.approx(report[name], rel=1e-9), name
    assert result["free"] == [name for name in foliara.FIELDS if name != "cellDiameter"]
    for name in foliara.FIELDS:
        assert result["parameters"][name] == pytest.approx(report["parameters"][name]["value"], rel=1e-9)
    for k, name in enumerate(result["free"]):
        error = result["standard_errors"][name]
        reported = report["parameters"][name]["standard_error"]  # null for none, as at a bound
        assert (np.isnan(error) and reported is None) or error == pytest.approx(reported, rel=1e-6)
        assert np.isnan(error) == (name in result["at_bound"] + result["not_identifiable"])
        np.testing.assert_allclose(result["covariance"][k, k], error ** 2, rtol=1e-9)
    diagonal = np.diag(result["correlation"])
    np.testing.assert_allclose(diagonal[~np.isnan(diagonal)], 1, rtol=1e-12)
    fitted = result["fitted"]
    assert list(fitted) == ["wavelength", "infinite_reflectance", "reflectance", "transmittance"]
    residual = fitted["reflectance"] - np.interp(fitted["wavelength"], wavelength, r)
    assert result["rmse"]["reflectance"] < 0.006, "about the noise"
    assert abs(np.sqrt(np.mean(residual ** 2)) - result["rmse"]["reflectance"]) < 1e-3


def test_fit_batch_agrees_with_fit_spectrum_by_spectrum():
    leaves = [dict(chlorophyllContent=c, waterContent=w) for c, w in [(50, 400), (300, 150), (520, 60)]]
    spectra = [noisy_spectrum(k, **leaf) for k, leaf in enumerate(leaves)]
    wavelength = spectra[0][0]
    r = np.stack([s[1] for s in spectra])
    t = np.stack([s[2] for s in spectra])
    batch = foliara.fit_batch(wavelength, r, t, fixed={"nitrogenContent": 1.0}, threads=2)
    assert batch["status"].shape == (3,)
    assert "nitrogenContent_se" not in batch and "waterContent_se" in batch
    for k in range(3):
        one = foliara.fit(wavelength, r[k], t[k], fixed={"nitrogenContent": 1.0})
        assert batch["status"][k] == one["status"]
        for name in foliara.FIELDS:
            assert batch[name][k] == one["parameters"][name]
        assert batch["rmse_T"][k] == one["rmse"]["transmittance"]
        assert abs(batch["chlorophyllContent"][k] - leaves[k]["chlorophyllContent"]) < 30


def test_fit_reuses_its_start_table_only_for_the_same_settings_and_coefficients():
    # fit() keeps the last call's fitter: the same answers whether it was
    # kept, made anew for other settings or for other coefficients.
    wavelength, r, t = noisy_spectrum(5, **NOISY)
    first = foliara.fit(wavelength, r, t)
    again = foliara.fit(wavelength, r, t)
    other = foliara.fit(wavelength, r, t, fixed={"waterContent": 240.0})
    doubled = {name: 2 * values for name, values in foliara.builtin_spectra().items()}
    thicker = foliara.fit(wavelength, r, t, coefficients=doubled)
    last = foliara.fit(wavelength, r, t)
    assert "waterContent" not in other["free"]
    assert other["parameters"]["waterContent"] == 240.0
    assert thicker["parameters"]["chlorophyllContent"] < 0.75 * first["parameters"]["chlorophyllContent"]
    for result in (again, last):
        assert result["parameters"] == first["parameters"]
        assert result["standard_errors"] == first["standard_errors"]
        assert result["evaluations"] == first["evaluations"]


def test_reflectance_alone_and_free_parameters_by_name():
    wavelength, r, _ = noisy_spectrum(8, noise=0.0, **NOISY)
    result = foliara.fit(wavelength, r, free=["chlorophyllContent", "waterContent", "leafThickness",
                                              "airSpaceDeterminant"])
    assert result["free"] == ["airSpaceDeterminant", "leafThickness", "chlorophyllContent", "waterContent"]
    assert np.isnan(result["rmse"]["transmittance"])
    for name, value in NOISY.items():
        # 1 nm samples interpolated back onto the 5 nm grid: nearly exact.
        assert result["parameters"][name] == pytest.approx(value, rel=1e-6)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda w, r: foliara.fit(w, r * 100), r"measured values are fractions from -0.1 to 1.05 \(percent=True reads percentages\)"),
        (lambda w, r: foliara.fit(w, r, free=list(foliara.FIELDS)),
         "free: cellDiameter cannot be estimated together with all six absorption terms"),
        (lambda w, r: foliara.fit(w, r, free=["nope"]), r'free: unknown parameter "nope" \(one of'),
        (lambda w, r: foliara.fit(w, r, fixed={"nope": 1.0}), r'fixed: unknown parameter "nope"'),
        (lambda w, r: foliara.fit(w, r, free=[]), "free and fixed leave no parameter free"),
        (lambda w, r: foliara.fit(w, r, fixed={"leafThickness": 0.5}),
         r"fixed=\{'leafThickness': 0.5\}: outside its valid range 1 to 10 \(check_ranges=False accepts it\)"),
        (lambda w, r: foliara.fit(w, r, fixed={"leafThickness": 0.5}, check_ranges=False),
         r"fixed=\{'leafThickness': 0.5\}: outside the model's domain, 1 and above"),
        (lambda w, r: foliara.fit(w, r, exclude=[(1460, 1340)]), r"exclude: the window \(1460, 1340\) ends before"),
        (lambda w, r: foliara.fit(w[::-1], r), "wavelengths must strictly increase"),
        (lambda w, r: foliara.fit(w, r[:-1]), "reflectance has 2100 values for 2101 wavelengths"),
        (lambda w, r: foliara.fit(w, None), "neither reflectance nor transmittance"),
        (lambda w, r: foliara.fit(w, r, exclude="1340-1460"), "is not a window FIRST:LAST"),
        (lambda w, r: foliara.fit_batch(w, r), r"arrays of shape \(spectra, bands\)"),
        (lambda w, r: foliara.fit_batch(w, r[None, :], threads=-1), "threads"),
        (lambda w, r: foliara.fit(w, r, prior="learned"), 'prior="learned": "learned" is neither None nor "set" \\(None: no prior'),
    ],
    ids=["percent", "cell_diameter", "unknown_free", "unknown_fixed", "nothing_free", "fixed_range",
         "fixed_domain", "reversed_window", "decreasing", "lengths", "nothing", "exclude", "batch_1d",
         "threads", "prior"],
)
def test_refusals_raise_value_error(call, message):
    wavelength, r, _ = noisy_spectrum(1, **NOISY)
    with pytest.raises(ValueError, match=message) as refusal:
        call(wavelength, r)
    # Python's words only: keywords, never a command-line option or a formula.
    assert "--" not in str(refusal.value)
    assert "a = D" not in str(refusal.value)


def test_the_result_says_which_prior_was_used():
    # The built-in spectra carry no prior: the default and None both fit without.
    wavelength, r, t = noisy_spectrum(4, **NOISY)
    default = foliara.fit(wavelength, r, t)
    without = foliara.fit(wavelength, r, t, prior=None)
    assert default["prior"] == without["prior"] == "none"
    assert default["parameters"] == without["parameters"]
    batch = foliara.fit_batch(wavelength, r[None, :], t[None, :], prior=None)
    assert batch["chlorophyllContent"][0] == pytest.approx(without["parameters"]["chlorophyllContent"], rel=1e-9)


def test_a_coefficient_folder_brings_its_prior_diameter_and_bounds(tmp_path):
    # The calibrated set exported as a folder fits as the set itself: its
    # structure prior, cell diameter, model error and bounds come with it.
    assert subprocess.run([CLI, "tables", "--set", "calibrated", "-d", "set"], cwd=tmp_path).returncode == 0
    wavelength, r, t = noisy_spectrum(5, **NOISY)
    folder = str(tmp_path / "set")
    shipped = foliara.fit(wavelength, r, t, coefficients="calibrated")
    read = foliara.fit(wavelength, r, t, coefficients=folder)
    assert read["prior"] == shipped["prior"] != "none"
    assert read["parameters"] == shipped["parameters"]
    assert read["standard_errors"] == shipped["standard_errors"]
    unprior = foliara.fit(wavelength, r, t, coefficients=folder, prior=None)
    assert unprior["prior"] == "none" and unprior["parameters"] != read["parameters"]
    # Its attributes say so, as the command line's do.
    attributes = foliara.fit_batch(wavelength, r[None, :], t[None, :], coefficients=folder, as_xarray=True).attrs
    assert (attributes["fit_prior"], attributes["fit_bounds"]) == ("set, weight 1", "physical domain")
    assert attributes["coefficients_water"].startswith("file " + os.path.join(folder, "water.dat") + ", sha256 ")
    shipped_attributes = foliara.fit_batch(wavelength, r[None, :], t[None, :], coefficients="calibrated",
                                           as_xarray=True).attrs
    assert (shipped_attributes["fit_prior"], shipped_attributes["coefficients_water"]) == ("set, weight 1",
                                                                                          "calibrated set")
    assert foliara.fit_batch(wavelength, r[None, :], t[None, :], as_xarray=True).attrs["fit_prior"] == "none"
    (tmp_path / "set" / "structure_prior.csv").write_text("term,mean\n")
    with pytest.raises(ValueError, match=r"coefficients: .*structure_prior.csv line 1: expected the header"):
        foliara.fit(wavelength, r, t, coefficients=folder)
    with pytest.raises(FileNotFoundError, match="nowhere"):
        foliara.fit(wavelength, r, t, coefficients=str(tmp_path / "nowhere"))


def test_percent_reads_percentages():
    wavelength, r, t = noisy_spectrum(2, **NOISY)
    fractions = foliara.fit(wavelength, r, t)
    percent = foliara.fit(wavelength, r * 100, t * 100, percent=True)
    # x * 100 / 100 is not always x: the same fit to within the solver's
    # tolerance, a small share of a standard error.
    for name, error in fractions["standard_errors"].items():
        difference = abs(percent["parameters"][name] - fractions["parameters"][name])
        assert difference <= 0.05 * error or difference == 0, name


def test_ctrl_c_stops_a_long_fit_batch_at_once():
    wavelength, r, t = noisy_spectrum(5, **NOISY)
    many = 3000  # ten seconds of fits on one thread
    sent = []

    def interrupt():
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    # What a fit costs on this machine now: a loaded machine slows the fits
    # and the stop alike, so the stop is held to a share of what the rest
    # of the batch would have taken, never less than two seconds.
    started = time.perf_counter()
    foliara.fit_batch(wavelength, np.tile(r, (20, 1)), np.tile(t, (20, 1)), threads=1)
    per_fit = (time.perf_counter() - started) / 20
    threading.Timer(0.3, interrupt).start()
    with pytest.raises(KeyboardInterrupt):
        foliara.fit_batch(wavelength, np.tile(r, (many, 1)), np.tile(t, (many, 1)), threads=1)
    stopped = time.perf_counter() - sent[0]
    assert stopped < max(2.0, 0.1 * per_fit * many), \
        f"stopped {stopped:.1f} s after Ctrl-C; the batch would have taken {per_fit * many:.0f} s"



def test_free_as_one_string_is_one_name():
    wavelength, r, t = noisy_spectrum(6, **NOISY)
    one = foliara.fit(wavelength, r, t, free="chlorophyllContent")
    assert one["free"] == ["chlorophyllContent"]
    with pytest.raises(ValueError, match='free: unknown parameter "chlorophyll"'):
        foliara.fit(wavelength, r, t, free="chlorophyll")


def test_fit_batch_lets_other_python_threads_run(runs_without_the_gil):
    wavelength, r, t = noisy_spectrum(4, **NOISY)
    r, t = np.tile(r, (40, 1)), np.tile(t, (40, 1))
    assert runs_without_the_gil(lambda: foliara.fit_batch(wavelength, r, t, threads=1))


def test_bounds_hold_the_fit_and_each_result_says_which_end_it_reached(tmp_path):
    wavelength, r, t = noisy_spectrum(8, **NOISY)  # chlorophyll 310
    result = foliara.fit(wavelength, r, t, bounds={"chlorophyllContent": (0, 250)})
    assert result["status"] == "at bound"
    assert result["parameters"]["chlorophyllContent"] == 250
    assert result["bound_sides"] == {"chlorophyllContent": "upper"}
    with open(tmp_path / "leaf.csv", "w") as out:
        out.write("wavelength,reflectance,transmittance\n")
        for row in zip(wavelength, r, t):
            out.write(",".join(repr(float(v)) for v in row) + "\n")
    done = subprocess.run([CLI, "fit", "-q", "-m", "leaf.csv", "--bounds", "chlorophyllContent=0:250",
                           "--json", "report.json", "-o", "fits.csv"], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    reported = json.loads((tmp_path / "report.json").read_text())["spectra"][0]["parameters"]
    assert reported["chlorophyllContent"]["bound"] == "upper"
    assert all("bound" not in entry for name, entry in reported.items() if name != "chlorophyllContent")
    wide = foliara.fit(wavelength, r, t, bounds="physical")
    assert "chlorophyllContent" not in wide["bound_sides"]


@pytest.mark.parametrize("bounds, message", [
    ({"leafThickness": (5, 2)}, "bounds: the bounds of leafThickness, 5 to 2, are reversed: give the lower first"),
    ("wide", 'bounds="wide": "wide" is not physical, valid or NAME=LO:HI'),
    ({"leafThickness": 3}, "bounds must be a dict of names and"),
])
def test_bounds_refusals_name_the_value_and_the_fix(bounds, message):
    wavelength, r, t = noisy_spectrum(9, **NOISY)
    with pytest.raises((ValueError, TypeError), match=message):
        foliara.fit(wavelength, r, t, bounds=bounds)


def test_a_fit_that_is_not_identifiable_names_the_parameters_to_hold():
    # Reflectance of the visible alone cannot see water, dry matter or nitrogen.
    model = foliara.simulate()
    keep = model["wavelength"] <= 750
    wavelength, r = model["wavelength"][keep], model["reflectance"][keep]
    result = foliara.fit(wavelength, r)
    assert result["status"] == "not identifiable"
    hold = result["hold_to_identify"]
    assert hold and set(hold) <= set(result["not_identifiable"])
    again = foliara.fit(wavelength, r, fixed={name: foliara.DEFAULTS[name] for name in hold})
    assert again["not_identifiable"] == [] and again["hold_to_identify"] == []


def test_one_nan_row_among_ten_thousand_stops_no_other():
    # One free parameter on every eighth wavelength keeps 10,000 fits short.
    leaf = foliara.simulate(chlorophyllContent=300)
    wavelength = foliara.WAVELENGTHS[::8].astype(float)
    reflectance = np.tile(leaf["reflectance"][::8], (10_000, 1))
    reflectance[4321] = np.nan
    fits = foliara.fit_batch(wavelength, reflectance, free=["chlorophyllContent"])
    others = np.arange(10_000) != 4321
    assert fits["status"][4321] == "no data"
    assert set(fits["status"][others]) == {"converged"}
    for name in ("chlorophyllContent", "chlorophyllContent_se", "leafThickness", "rmse_R", "cost"):
        assert np.isnan(fits[name][4321]), name
        assert not np.isnan(fits[name][others]).any(), name
    assert fits["samples"][4321] == 0 and fits["evaluations"][4321] == 0
    np.testing.assert_allclose(fits["chlorophyllContent"][others], 300, rtol=1e-6)


def one_value(row, value):
    row = row.copy()
    row[3] = value
    return row


# Rows that cannot be fitted among good ones: the status of each, naming the
# row by its place in the whole batch.
UNFITTED_ROWS = {
    "all_nan": (lambda good: np.full_like(good, np.nan), "no data"),
    "a_value_far_above_one": (lambda good: one_value(good, 2.0),
                              'refused: spectrum 2: reflectance[3]: "2.000000" is above 1.05'),
    "too_few_values_left": (lambda good: np.where(np.arange(good.size) < 5, good, np.nan),
                            "refused: spectrum 2: 5 measured wavelengths inside 400 to 2500 nm: too sparse"),
}


@pytest.mark.parametrize("case", UNFITTED_ROWS, ids=list(UNFITTED_ROWS))
def test_a_row_that_cannot_be_fitted_gets_its_status_and_nan(case, tmp_path):
    xarray = pytest.importorskip("xarray")
    make, status = UNFITTED_ROWS[case]
    good = foliara.simulate(chlorophyllContent=300)["reflectance"]
    rows = np.stack([good, good, make(good), good])
    fits = foliara.fit_batch(foliara.WAVELENGTHS, rows, free=["chlorophyllContent", "leafThickness"])
    assert fits["status"][2].startswith(status)
    assert list(fits["status"][[0, 1, 3]]) == ["converged"] * 3
    assert np.isnan(fits["chlorophyllContent"][2]) and not np.isnan(fits["chlorophyllContent"][[0, 1, 3]]).any()
    # As the netCDF file keeps them.
    foliara.fit_batch(foliara.WAVELENGTHS, rows, free=["chlorophyllContent", "leafThickness"],
                      as_xarray=True).to_netcdf(tmp_path / "fits.nc")
    with xarray.open_dataset(tmp_path / "fits.nc") as stored:
        assert str(stored["status"].values[2]).startswith(status)
        assert np.isnan(stored["leafThickness_se"].values[2])


def test_the_command_lines_netcdf_fits_carry_the_status_and_nan(tmp_path):
    netCDF4 = pytest.importorskip("netCDF4")
    leaf = foliara.simulate(chlorophyllContent=300)
    with open(tmp_path / "good.csv", "w") as out:
        out.write("wavelength,reflectance\n")
        out.writelines(f"{w},{r!r}\n" for w, r in zip(leaf["wavelength"], leaf["reflectance"]))
    (tmp_path / "empty.csv").write_text("wavelength,reflectance\n")
    done = subprocess.run([CLI, "fit", "-m", "good.csv", "-m", "empty.csv", "-o", "fits.nc",
                           "--free", "chlorophyllContent"], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "1 of 2 spectra were not fitted: 1 with no data, 0 refused" in done.stderr
    with netCDF4.Dataset(tmp_path / "fits.nc") as stored:
        assert list(stored["status"][:]) == ["converged", "no data"]
        values = stored["chlorophyllContent"][:]
        assert values[0] == pytest.approx(300, rel=1e-5)
        assert np.ma.is_masked(values[1]) or np.isnan(values[1])


def test_one_fit_of_no_data_says_so():
    with pytest.raises(ValueError, match="spectrum: no data: not one measured reflectance or transmittance value"):
        foliara.fit(foliara.WAVELENGTHS, np.full(421, np.nan))
