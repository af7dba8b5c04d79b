"""The pipe to the canopy_cases program (canopy_cases.cpp): canopies in, the
C++ canopy's class shares and spectra out."""

import subprocess

import numpy as np

W = 421
SPECTRAL = ("rso", "rdo", "rsd", "rdd", "rsot", "rdot", "rsdt", "rddt", "rtoc")
HEAD = ("family", "lai", "ala", "a", "b", "hot", "sza", "vza", "raa", "skyl")


def run(program, c, repeat=0):
    """The C++ results of canopies c (arrays named as HEAD, and R, T, soil of
    shape (n, 421)), and the seconds of `repeat` more runs of them all."""
    n = len(c["lai"])
    lines = [str(n)]
    for i in range(n):
        head = [c[k][i] for k in HEAD]
        lines.append(" ".join("%.17g" % v for v in head + list(c["R"][i]) + list(c["T"][i]) + list(c["soil"][i])))
    command = [program] + (["--repeat", str(repeat)] if repeat else [])
    done = subprocess.run(command, input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    M = np.array([[float(x) for x in line.split()] for line in done.stdout.splitlines()])
    spectra = M[:, 17:].reshape(n, len(SPECTRAL), W)
    result = {name: spectra[:, k] for k, name in enumerate(SPECTRAL)}
    result.update(chi=M[:, 0], classes=M[:, 1:14], tss=M[:, 14], too=M[:, 15], tsstoo=M[:, 16])
    seconds = float(done.stderr.split()[0]) if repeat else 0.0
    return result, seconds
