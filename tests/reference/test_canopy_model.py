"""The independent canopy computation held to physics and to closed forms,
so that a disagreement with the C++ model points at one of the two."""

import os
import sys

import numpy as np
import pytest
from scipy.integrate import quad

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import canopy_model as cm  # noqa: E402

RNG = np.random.default_rng(20270105)
C, W = 300, 4


def random_canopies(conservative=False):
    rho = RNG.uniform(0.01, 0.6, (C, W))
    tau = (1 - rho) if conservative else RNG.uniform(0, 0.95, (C, W)) * (1 - rho)
    return dict(rho=rho, tau=tau, soil=RNG.uniform(0, 0.5, (C, W)), lai=RNG.uniform(0.01, 9, C),
                hot_spot=np.where(RNG.uniform(size=C) < 0.2, 0.0, RNG.uniform(0, 1, C)),
                solar_zenith=RNG.uniform(0, 88, C), view_zenith=RNG.uniform(0, 88, C),
                relative_azimuth=RNG.uniform(-400, 400, C),
                classes=cm.ellipsoidal_classes(RNG.uniform(3, 88, C)), diffuse_fraction=RNG.uniform(0, 1, C))


def test_sun_and_view_swapped_give_the_same_bidirectional_reflectance():
    c = random_canopies()
    there = cm.canopy(**c)
    back = cm.canopy(**dict(c, solar_zenith=c["view_zenith"], view_zenith=c["solar_zenith"]))
    for name in ("rso", "rsot", "tsstoo"):
        np.testing.assert_allclose(back[name], there[name], rtol=1e-12, atol=0, err_msg=name)
    np.testing.assert_allclose(back["rdo"], there["rsd"], rtol=1e-12, atol=1e-300)


def test_non_absorbing_leaves_over_a_black_soil_lose_no_energy():
    c = dict(random_canopies(conservative=True), soil=0.0)
    out = cm.canopy(**c)
    np.testing.assert_allclose(out["rsd"] + out["tsd"] + out["tss"][:, None], 1, atol=1e-9)
    np.testing.assert_allclose(out["rdd"] + out["tdd"], 1, atol=1e-9)


@pytest.mark.parametrize("name", ["rsot", "rdot", "rsdt", "rddt", "rtoc"])
def test_no_leaves_is_the_soil(name):
    c = dict(random_canopies(), lai=np.zeros(C))
    np.testing.assert_allclose(cm.canopy(**c)[name], c["soil"], rtol=1e-15, atol=0)


def test_a_deep_canopy_reflects_as_the_infinite_layer_whatever_the_soil():
    c = dict(random_canopies(), lai=np.full(C, 400.0))
    bright, dark = cm.canopy(**dict(c, soil=0.9)), cm.canopy(**dict(c, soil=0.0))
    for name in ("rsot", "rdot", "rsdt", "rddt"):
        np.testing.assert_allclose(bright[name], dark[name], atol=1e-12, err_msg=name)


def test_the_hot_spot_integral_meets_adaptive_quadrature():
    cases = [(0.4, 0.5, 3.0, 0.05, 0.2), (1.2, 1.2, 0.5, 0.3, 0.0), (3.0, 0.9, 8.0, 0.001, 1.3),
             (0.7, 5.0, 2.0, 1.0, 0.01), (20.0, 0.6, 9.0, 0.2, 3.0), (0.5, 0.5, 1e-3, 0.5, 1e-9)]
    ks, ko, L, q, dso = (np.array(v) for v in zip(*cases))
    _, sumint = cm._hot_spot(ks, ko, L, q, dso)
    for i, (k1, k2, lai, size, d) in enumerate(cases):
        alf = 2 * d / (size * (k1 + k2))
        depth = (lambda x: -np.expm1(x * alf) / alf) if alf > 0 else (lambda x: -x)
        f = lambda x: np.exp((k1 + k2) * lai * x + np.sqrt(k1 * k2) * lai * depth(x))  # noqa: E731
        expected, _ = quad(f, -1, 0, epsabs=1e-15, epsrel=1e-14, limit=500)
        assert abs(sumint[i] - expected) < 1e-12 * expected, (cases[i], sumint[i], expected)


def test_the_spherical_ellipsoid_gives_the_sine_density():
    mean = np.degrees(9.65 * 4.0 ** -1.65)  # Campbell's mean angle of chi = 1
    expected = np.cos(np.radians(cm.CLASS_EDGES[:-1])) - np.cos(np.radians(cm.CLASS_EDGES[1:]))
    np.testing.assert_allclose(cm.ellipsoidal_classes(mean)[0], expected, atol=1e-13)


@pytest.mark.parametrize("a,b", [(0, 0), (1, 0), (-1, 0), (0, -1), (0.5, -0.5), (-0.35, 0.15)])
def test_the_two_parameter_cumulative_inverts_its_angle(a, b):
    F = cm.two_parameter_cumulative(cm.CLASS_EDGES[None, :], a, b)[0]
    # x = 2 theta + y and pi F = 2 theta + 2 y give x = theta + pi F / 2,
    # where y(x) must be pi F / 2 - theta.
    x = np.pi * F / 2 + np.radians(cm.CLASS_EDGES)
    y = a * np.sin(x) + 0.5 * b * np.sin(2 * x)
    np.testing.assert_allclose(np.pi * F, 2 * np.radians(cm.CLASS_EDGES) + 2 * y, atol=1e-11)
    assert np.all(np.diff(F) >= 0)
    assert cm.two_parameter_classes(a, b).sum() == pytest.approx(1, abs=1e-15)
    if a == 0 and b == 0:
        np.testing.assert_allclose(cm.two_parameter_classes(0, 0)[0], np.diff(cm.CLASS_EDGES) / 90, atol=1e-15)


def test_verhoefs_spherical_pair_comes_near_the_sine_density():
    # a = -0.35, b = -0.15: Verhoef's (1998) stand-in for spherical leaf angles.
    spherical = np.cos(np.radians(cm.CLASS_EDGES[:-1])) - np.cos(np.radians(cm.CLASS_EDGES[1:]))
    assert np.abs(cm.two_parameter_classes(-0.35, -0.15)[0] - spherical).max() < 0.03
