"""The C++ canopy (through tests/reference/canopy_cases) against the
independent computation of canopy_model.py, on random canopies neither was
written for: geometries, leaf-angle distributions, leaves and soils."""

import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import canopy_cases  # noqa: E402
import canopy_model as cm  # noqa: E402
from canopy_cases import SPECTRAL, W  # noqa: E402


def random_cases(rng, n):
    """n canopies, with the edge cases a user meets among them: no leaves,
    no hot spot, the exact hot spot (view = sun), nadir sun or view, black
    leaves, non-absorbing and nearly non-absorbing ones, a black and a white soil."""
    c = dict(
        family=rng.integers(0, 2, n), lai=rng.uniform(0, 10, n), ala=rng.uniform(10, 80, n),
        a=rng.uniform(-1, 1, n), hot=rng.uniform(0, 1, n), sza=rng.uniform(0, 85, n),
        vza=rng.uniform(0, 85, n), raa=rng.uniform(-400, 400, n), skyl=rng.uniform(0, 1, n))
    c["b"] = rng.uniform(-1, 1, n) * (1 - np.abs(c["a"]))
    # Smooth random leaves: a few random cosines in wavelength, kept physical.
    nm = np.linspace(0, 1, W)
    def smooth(lo, hi):
        waves = sum(rng.normal(size=(n, 1)) * np.cos(np.pi * k * nm + rng.uniform(0, 6, (n, 1))) for k in range(1, 6))
        return lo + (hi - lo) / (1 + np.exp(-waves))
    R = smooth(0.02, 0.6)
    T = smooth(0.0, 0.98) * (1 - R)
    soil = smooth(0.0, 0.5)
    edge = [("lai", 0, 0.0), ("hot", 1, 0.0), ("sza", 2, 0.0), ("vza", 3, 0.0), ("lai", 8, 1e-9)]
    for key, i, value in edge:
        c[key][i] = value
    c["vza"][4], c["raa"][4] = c["sza"][4], 0.0          # the view on the hot spot
    c["vza"][5], c["raa"][5] = c["sza"][5], 360.0        # and again, a turn later
    R[6], T[6] = 0.0, 0.0                                # black leaves
    T[7] = 1 - R[7]                                      # non-absorbing leaves
    T[11] = (1 - 1e-6) - R[11]                           # and nearly so
    soil[9], soil[10] = 0.0, 1.0
    c.update(R=R, T=T, soil=soil)
    return c


def run_cpp(c):
    program = os.environ.get("FOLIARA_CANOPY_CASES")
    if not program:
        pytest.skip("FOLIARA_CANOPY_CASES (the canopy_cases program) not given")
    return canopy_cases.run(program, c)[0]


@pytest.fixture(scope="module")
def compared():
    c = random_cases(np.random.default_rng(20270105), 400)
    return c, run_cpp(c)


def test_the_canopy_of_the_same_leaf_angles_agrees(compared):
    c, cpp = compared
    ref = cm.canopy(c["R"], c["T"], c["soil"], c["lai"], c["hot"], c["sza"], c["vza"], c["raa"],
                    cpp["classes"], c["skyl"])
    for name in SPECTRAL + ("tss", "too", "tsstoo"):
        difference = np.abs(cpp[name] - ref[name])
        worst = np.unravel_index(np.argmax(difference), difference.shape)
        assert difference.max() <= 1e-9, (name, worst, cpp[name][worst], ref[name][worst])


def test_the_two_parameter_classes_agree(compared):
    c, cpp = compared
    two = c["family"] == 1
    ref = cm.two_parameter_classes(c["a"][two], c["b"][two])
    np.testing.assert_allclose(cpp["classes"][two], ref, atol=1e-12, rtol=0)


def test_the_ellipsoidal_classes_of_one_axis_ratio_agree(compared):
    c, cpp = compared
    ellipsoid = c["family"] == 0
    ref = cm.ellipsoidal_classes_of_ratio(cpp["chi"][ellipsoid])
    np.testing.assert_allclose(cpp["classes"][ellipsoid], ref, atol=1e-12, rtol=0)
