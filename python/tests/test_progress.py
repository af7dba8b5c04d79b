"""Progress bars where work is long: drawn on a terminal only, and cleared
before anything else is written, on the command line and in Python."""

import os
import pty
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import foliara

CLI = os.environ["FOLIARA_CLI"]


def on_a_terminal(command, cwd=None):
    """Runs command with its standard error on a pseudo-terminal: what that
    terminal received, and the exit status."""
    master, slave = pty.openpty()
    done = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=slave, cwd=cwd, env=dict(os.environ, COLUMNS="100"))
    os.close(slave)
    received = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not chunk:
            break
        received += chunk
    os.close(master)
    return received.decode(errors="replace"), done.wait()


def test_the_batch_bar_is_cleared_before_the_last_message(tmp_path):
    rows = "".join(f"{40 + k % 50}\n" for k in range(60_000))
    (tmp_path / "leaves.csv").write_text("cellDiameter\n" + rows)
    terminal, status = on_a_terminal([CLI, "batch", "-i", "leaves.csv", "-o", "x.npy"], cwd=tmp_path)
    assert status == 0, terminal
    assert "%" in terminal and "leaves" in terminal, "a bar was drawn"
    assert terminal.endswith("\r\x1b[KWrote 60000 leaves to x.npy\r\n"), repr(terminal[-120:])


SCRIPT = textwrap.dedent("""\
    import numpy as np, foliara
    table = {"chlorophyllContent": np.linspace(0, 600, 40_000)}
    spectra = foliara.simulate_batch(table, progress=True)
    np.save("progress.npy", spectra)
    wavelength = foliara.WAVELENGTHS.astype(float)
    fits = foliara.fit_batch(wavelength, np.tile(foliara.simulate()["reflectance"], (130, 1)),
                             free=["chlorophyllContent"], progress=True)
    np.save("fits.npy", fits["chlorophyllContent"])
    print("done")
    """)


def test_python_bars_are_drawn_on_a_terminal_and_cleared(tmp_path):
    terminal, status = on_a_terminal([sys.executable, "-c", SCRIPT], cwd=tmp_path)
    assert status == 0, terminal
    assert "100% 40000/40000" in terminal and "/130 " in terminal, terminal[-400:]
    assert "leaf" in terminal and "spectrum" in terminal
    # tqdm's leave=False: the last thing on the line is blanks, then the start of the line.
    assert re.search(r"\r +\r$", terminal.replace("\x1b[A", "")), repr(terminal[-200:])
    table = {"chlorophyllContent": np.linspace(0, 600, 40_000)}
    assert np.array_equal(np.load(tmp_path / "progress.npy"), foliara.simulate_batch(table))
    assert np.allclose(np.load(tmp_path / "fits.npy"), 200, rtol=1e-3)


def test_no_bar_off_a_terminal_or_by_default(tmp_path):
    done = subprocess.run([sys.executable, "-c", SCRIPT], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "done\n" and done.stderr == ""
    quiet = SCRIPT.replace("progress=True", "progress=False")
    terminal, status = on_a_terminal([sys.executable, "-c", quiet], cwd=tmp_path)
    assert status == 0 and "%" not in terminal, terminal


def test_leaves_keep_their_numbers_in_messages_when_computed_in_pieces(monkeypatch):
    monkeypatch.setattr(foliara, "progress_bar", lambda wanted, total, unit: FakeBar())
    table = {"cellDiameter": np.full(45_000, 40.0)}
    table["cellDiameter"][41_234] = 5
    with pytest.raises(ValueError, match="leaf 41234: cellDiameter = 5 is outside"):
        foliara.simulate_batch(table, progress=True)


class FakeBar:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def update(self, count):
        pass
