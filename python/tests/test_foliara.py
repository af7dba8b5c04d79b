"""The Python module against the command line, which shares its model."""

import os
import resource
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]


def cli(*args, cwd):
    return subprocess.run([CLI, *args], cwd=cwd, capture_output=True, text=True)


def random_table(count, seed=11, widening=0.0):
    """Leaves spread over the valid ranges, or beyond them by `widening` times their width."""
    generator = np.random.default_rng(seed)
    table = {}
    for field, (low, high) in foliara.RANGES.items():
        width = high - low
        table[field] = generator.uniform(low - widening * width, high + widening * width, count)
    return table


def write_table_csv(path, table):
    fields = list(table)
    with open(path, "w") as out:
        out.write(",".join(fields) + "\n")
        for row in zip(*(table[f] for f in fields)):
            out.write(",".join(repr(float(v)) for v in row) + "\n")


def read_batch_csv(path):
    rows = np.genfromtxt(path, delimiter=",", skip_header=1, ndmin=2)
    return rows[:, :9], rows[:, 9:].reshape(-1, 3, 421)


def test_simulate_gives_the_run_commands_result_file(tmp_path):
    run = cli("run", "-q", "-o", "-", "--set", "leafThickness=2.5", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    file = np.loadtxt(run.stdout.splitlines()[1:])
    result = foliara.simulate(leafThickness=2.5)
    assert list(result) == ["wavelength", "infinite_reflectance", "reflectance", "transmittance"]
    np.testing.assert_array_equal(result["wavelength"], file[:, 0])
    for column, name in enumerate(["infinite_reflectance", "reflectance", "transmittance"], 1):
        np.testing.assert_allclose(result[name], file[:, column], rtol=0, atol=5e-7)


@pytest.mark.parametrize("widening", [0.0, 1.0], ids=["inside_ranges", "beyond_ranges"])
def test_batch_matches_the_command_lines_csv_and_npy(tmp_path, widening):
    table = random_table(60, widening=widening)
    write_table_csv(tmp_path / "leaves.csv", table)
    extra = ["--no-range-check"] if widening else []
    for name in ["out.csv", "out.npy"]:
        done = cli("batch", "-q", "-i", "leaves.csv", "-o", name, *extra, cwd=tmp_path)
        assert done.returncode == 0, done.stderr
    parameters, csv_spectra = read_batch_csv(tmp_path / "out.csv")
    npy_spectra = np.load(tmp_path / "out.npy")
    batch = foliara.simulate_batch(table, check_ranges=not widening)
    assert batch.shape == (60, 3, 421) and batch.dtype == np.float64
    np.testing.assert_array_equal(npy_spectra, batch)
    np.testing.assert_array_equal(csv_spectra, batch)
    columns = np.column_stack([table[f] for f in foliara.FIELDS])
    np.testing.assert_array_equal(parameters, columns)
    np.testing.assert_array_equal(foliara.simulate_batch(columns, check_ranges=False), batch)
    if widening:
        assert np.isnan(batch).any(), "the table reaches the model's NaN results"


def range_corners():
    """Every corner of the valid ranges, one leaf each."""
    fields = list(foliara.RANGES)
    corner = np.arange(2 ** len(fields))
    return {field: np.where(corner >> j & 1, *reversed(foliara.RANGES[field]))
            for j, field in enumerate(fields)}


@pytest.mark.parametrize("threads", [1, 3, None])
def test_batch_agrees_with_simulate_leaf_by_leaf(threads):
    table = random_table(25, seed=5, widening=0.5)
    table["airSpaceDeterminant"][:5] = 0.1  # no real root in the near infrared
    corners = range_corners()
    table = {field: np.concatenate([table[field], corners[field]]) for field in table}
    count = len(table["cellDiameter"])
    batch = foliara.simulate_batch(table, check_ranges=False, threads=threads)
    for k in range(count):
        one = foliara.simulate(check_ranges=False, **{f: table[f][k] for f in table})
        single = np.stack([one["infinite_reflectance"], one["reflectance"], one["transmittance"]])
        np.testing.assert_array_equal(batch[k], single)


def test_missing_fields_take_their_defaults():
    batch = foliara.simulate_batch({"leafThickness": [1.0, 3.0]})
    thin = foliara.simulate(leafThickness=1.0)
    np.testing.assert_allclose(batch[0, 1], thin["reflectance"], rtol=1e-12)
    assert foliara.DEFAULTS["cellDiameter"] == 40
    assert foliara.RANGES["baselineAbsorption"] == (0.0004, 0.01)
    assert foliara.simulate_batch({"cellDiameter": []}).shape == (0, 3, 421)


def test_parameter_names_are_taken_in_any_case():
    shouted = foliara.simulate(CHLOROPHYLLCONTENT=350, leafthickness=2)
    assert np.array_equal(shouted["reflectance"],
                          foliara.simulate(chlorophyllContent=350, leafThickness=2)["reflectance"])
    lut = foliara.simulate_batch({"waterCONTENT": [50.0, 60.0]}, as_xarray=True)
    assert list(lut.waterContent.values) == [50.0, 60.0] and "waterCONTENT" not in lut


def read_only(array):
    array.setflags(write=False)
    return array


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: foliara.simulate(cellDiameter=19), "cellDiameter = 19 is outside its range 20 to 100"),
        (lambda: foliara.simulate(colour=3), 'unknown parameter "colour"'),
        (lambda: foliara.simulate_batch({"waterContent": [1, float("nan")]}),
         "leaf 1: waterContent = nan is outside its range 0 to 500"),
        (lambda: foliara.simulate_batch({"colour": [1]}), 'unknown parameter "colour"'),
        (lambda: foliara.simulate(watercontent=3, chlorophyllContnt=3),
         'unknown parameter "chlorophyllContnt" (did you mean chlorophyllContent?'),
        (lambda: foliara.simulate_batch({"waterContent": [1, 2], "cellDiameter": [40]}),
         "has 1 values, the columns before it 2"),
        (lambda: foliara.simulate_batch(np.zeros((3, 8))), "9 columns"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, threads=-1), "threads"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, dtype=np.int32),
         "dtype must be numpy.float64 or numpy.float32, not int32"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=[0.0] * 1263),
         "out must be a numpy array of float64"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=np.empty((1, 3, 421), np.float32),
                                        dtype=np.float64),
         "out has dtype float32, the results are float64"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40, 50]}, out=np.empty((1, 3, 421))),
         "out must have shape (2, 3, 421)"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=np.empty((1, 421, 3))),
         "out must have shape (1, 3, 421)"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=np.empty((1, 3, 421), order="F")),
         "C-contiguous"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=np.empty((1, 3, 842))[:, :, ::2]),
         "C-contiguous"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, out=read_only(np.empty((1, 3, 421)))),
         "writeable"),
    ],
    ids=["below_range", "unknown_name", "batch_nan", "batch_unknown_name", "misspelt_name", "ragged_columns",
         "wrong_column_count", "negative_threads", "integer_dtype", "out_not_an_array",
         "out_of_another_dtype", "out_too_short", "out_transposed", "out_fortran_order",
         "out_strided", "out_read_only"],
)
def test_refusals_raise_value_error_with_the_command_lines_message(call, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call()


def test_batch_into_a_callers_array_and_in_float32():
    table = random_table(40, seed=8, widening=0.5)
    fresh = foliara.simulate_batch(table, check_ranges=False)
    out = np.full((40, 3, 421), -1.0)
    assert foliara.simulate_batch(table, check_ranges=False, out=out) is out
    np.testing.assert_array_equal(out, fresh)
    single = foliara.simulate_batch(table, check_ranges=False, dtype=np.float32, threads=2)
    assert single.dtype == np.float32 and single.shape == (40, 3, 421)
    with np.errstate(over="ignore"):  # beyond the ranges some values pass float's largest
        np.testing.assert_array_equal(single, fresh.astype(np.float32))
    # Without dtype, a float32 out says which; "float32" as a name says it too.
    out32 = np.zeros((40, 3, 421), np.float32)
    assert foliara.simulate_batch(table, check_ranges=False, out=out32) is out32
    np.testing.assert_array_equal(out32, single)
    np.testing.assert_array_equal(foliara.simulate_batch(table, check_ranges=False, dtype="float32"), single)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: foliara.simulate(cellDiameter="40"), TypeError,
         "cellDiameter must be a real number, not str '40'"),
        (lambda: foliara.simulate(leafThickness=None), TypeError,
         "leafThickness must be a real number, not NoneType"),
        (lambda: foliara.simulate(waterContent=2j), TypeError,
         "waterContent must be a real number, not complex"),
        (lambda: foliara.simulate(cellDiameter=10**400), ValueError,
         "cellDiameter = 1000000000.* does not fit a float"),
        (lambda: foliara.simulate_batch({"cellDiameter": [40]}, threads=1.5), TypeError,
         "threads must be an int or None, not float"),
        (lambda: foliara.read_coefficient_files(3), TypeError,
         "directory must be a str or an os.PathLike, not int"),
        (lambda: foliara.read_coefficient_files("c", water="w\0.dat"), ValueError,
         "water contains a NUL byte"),
    ],
    ids=["string", "none", "complex", "huge_int", "fractional_threads", "number_for_a_path",
         "nul_in_a_path"],
)
def test_arguments_of_the_wrong_kind_are_refused_by_name(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_ctrl_c_stops_a_long_batch_within_a_second():
    # About 2 ms a leaf on one thread (a thousand layers): four seconds in all.
    count = 2000
    table = {"leafThickness": np.full(count, 1000.0), "chlorophyllContent": np.zeros(count),
             "waterContent": np.zeros(count)}
    sent = []

    def interrupt():
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    threading.Timer(0.2, interrupt).start()
    with pytest.raises(KeyboardInterrupt):
        foliara.simulate_batch(table, threads=1, check_ranges=False)
    assert time.perf_counter() - sent[0] < 1.0


def test_threads_that_cannot_start_raise_runtime_error_and_the_interpreter_goes_on():
    def one_process_at_most():
        resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
        if os.geteuid() == 0:  # root passes over the limit, nobody does not
            os.setgid(65534)
            os.setuid(65534)

    code = "\n".join([
        "import foliara",
        "try:",
        "    foliara.simulate_batch({'cellDiameter': [40.0] * 10}, threads=1000)",
        "except RuntimeError as error:",
        "    print(error)",
        "print(foliara.simulate_batch({'cellDiameter': [40.0] * 10}, threads=1).shape)",
    ])
    run = subprocess.run([sys.executable, "-c", code], preexec_fn=one_process_at_most, cwd="/",
                         env={**os.environ, "OPENBLAS_NUM_THREADS": "1"},
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "could not start 10 threads (Resource temporarily unavailable); ask for fewer",
        "(10, 3, 421)"]


@pytest.mark.skipif(os.geteuid() != 0, reason="a limit on processes needs a user of its own, "
                    "which only root can become")
@pytest.mark.parametrize("processes", [5, 8, 12, 16])
def test_a_limit_on_processes_gives_simulate_batch_and_fit_batch_a_smaller_team(processes):
    user = 61000 + (os.getpid() + processes) % 4000  # no other process has it

    def limited_user():
        os.setgid(user)
        os.setuid(user)
        resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))

    code = "\n".join([
        "import numpy as np, foliara",
        "table = {'cellDiameter': np.linspace(20, 60, 3000)}",
        "spectra = foliara.simulate_batch(table)",
        "fits = foliara.fit_batch(np.arange(400, 2501, 5.0), spectra[:40, 1], spectra[:40, 2])",
        "print(spectra.shape, np.isfinite(fits['cellDiameter']).sum())",
    ])
    run = subprocess.run([sys.executable, "-c", code], preexec_fn=limited_user, cwd="/",
                         env={**os.environ, "OPENBLAS_NUM_THREADS": "1", "OMP_NUM_THREADS": "15"},
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["(3000, 3, 421) 40"]


def test_check_ranges_false_accepts_what_the_ranges_refuse():
    result = foliara.simulate(cellDiameter=150, check_ranges=False)
    batch = foliara.simulate_batch({"cellDiameter": [150.0]}, check_ranges=False)
    assert np.isfinite(result["reflectance"]).all()
    np.testing.assert_allclose(batch[0, 1], result["reflectance"], rtol=1e-12)


def test_coefficient_files_read_back_the_builtin_spectra(tmp_path):
    assert cli("tables", "-d", "coefficients", cwd=tmp_path).returncode == 0
    read = foliara.read_coefficient_files(tmp_path / "coefficients")
    builtin = foliara.builtin_spectra()
    assert sorted(read) == sorted(builtin) == ["albino", "ligcell", "pigment", "protein", "water"]
    for name in builtin:
        np.testing.assert_array_equal(read[name], builtin[name])
    np.testing.assert_array_equal(foliara.simulate(coefficients=read)["reflectance"],
                                  foliara.simulate()["reflectance"])


SPECTRA = ["pigment", "water", "albino", "ligcell", "protein"]


def coefficient_text(values):
    return "\n".join(repr(float(value)) for value in values)


@pytest.mark.parametrize("decoys", [True, False], ids=["beside decoys", "alone"])
@pytest.mark.parametrize("name", SPECTRA)
def test_one_coefficient_file_replaces_only_its_spectrum(tmp_path, monkeypatch, name, decoys):
    builtin = foliara.builtin_spectra()
    monkeypatch.chdir(tmp_path)
    if decoys:  # files of the default names in the current folder are not read
        for other in SPECTRA:
            (tmp_path / f"{other}.dat").write_text(coefficient_text(builtin[other] * 1.5))
    replacement = builtin[name] * 0.5
    (tmp_path / "mine.dat").write_text(coefficient_text(replacement))
    read = foliara.read_coefficient_files(**{name: "mine.dat"})
    for other in SPECTRA:
        np.testing.assert_array_equal(read[other], replacement if other == name else builtin[other],
                                      err_msg=other)

    # With a folder, the folder's others.
    (tmp_path / "set").mkdir()
    for other in SPECTRA:
        (tmp_path / "set" / f"{other}.dat").write_text(coefficient_text(builtin[other] * 2))
    read = foliara.read_coefficient_files("set", **{name: "mine.dat"})
    for other in SPECTRA:
        np.testing.assert_array_equal(read[other], replacement if other == name else builtin[other] * 2,
                                      err_msg=other)


def test_reading_no_coefficient_file_is_refused():
    with pytest.raises(TypeError, match="a directory or a file"):
        foliara.read_coefficient_files()


def test_coefficient_file_failures_give_the_command_lines_messages(tmp_path):
    assert cli("tables", "-d", "c", cwd=tmp_path).returncode == 0
    albino = tmp_path / "c" / "albino.dat"
    albino.write_text("0.001 oops " + albino.read_text())
    expected = "Could not Read File c/albino.dat: number 2, \"oops\", is not a number"
    run = cli("run", "--coefficients", "c", cwd=tmp_path)
    assert expected in run.stderr
    os.chdir(tmp_path)
    with pytest.raises(ValueError, match=expected):
        foliara.read_coefficient_files("c")
    with pytest.raises(FileNotFoundError, match="Could not Open File nowhere.dat"):
        foliara.read_coefficient_files("c", water="nowhere.dat")


def test_changed_coefficients_change_the_batch(tmp_path):
    spectra = foliara.builtin_spectra()
    spectra["water"] = spectra["water"] * 2
    wetter = foliara.simulate_batch({"waterContent": [100.0]}, coefficients=spectra)
    doubled = foliara.simulate_batch({"waterContent": [200.0]})
    np.testing.assert_allclose(wetter, doubled, rtol=1e-12)


def test_simulate_batch_lets_other_python_threads_run(runs_without_the_gil):
    table = random_table(20_000, seed=5)
    assert runs_without_the_gil(lambda: foliara.simulate_batch(table, threads=1))
