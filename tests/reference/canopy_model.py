"""An independent computation of the canopy model in vectorised numpy, written
from the published equations alone (no code shared with the C++ model), for
the tests that compare the two and for the benchmark that times them.

Sources: the turbid-medium layer and its leaf-angle terms, Verhoef (1984,
Remote Sens. Environ. 16:125; 1998, thesis, Wageningen); the closed
four-stream form with the soil coupled in, Verhoef, Jia, Xiao & Su (2007,
IEEE TGRS 45:1808); the hot spot, Kuusk (1991, in Photon-Vegetation
Interactions, Springer), with alf = 2 dso / (q (ks + ko)); the ellipsoidal
leaf-angle density, Campbell (1990, Agric. For. Meteorol. 49:173).

Notation: ks, ko extinction in the sun's and the view's direction, a the
diffuse attenuation, sigb the diffuse backscatter, m = sqrt(a^2 - sigb^2),
rinf the infinite layer's diffuse reflectance, L the leaf area index, q the
hot-spot size (leaf size over canopy height), rs the soil.

Everything is vectorised over canopies (the first axis) and wavelengths (the
last): scalars of a canopy are arrays of shape (C,), leaves and soils
(C, W) (a soil may also be (W,)).
"""

import numpy as np

# The 13 inclination classes: 10 degree wide up to 80, then 2 degrees wide.
CLASS_EDGES = np.array([0, 10, 20, 30, 40, 50, 60, 70, 80, 82, 84, 86, 88, 90], dtype=float)
CLASS_CENTRES = 0.5 * (CLASS_EDGES[:-1] + CLASS_EDGES[1:])


def _column(x):
    return np.asarray(x, dtype=float).reshape(-1, 1)


# ---------------------------------------------------------------------------
# Leaf-angle distributions: the fraction of leaf area in each class.
# ---------------------------------------------------------------------------

def campbell_chi(mean_leaf_angle_deg):
    """Ratio of the ellipsoid's horizontal to vertical semi-axis from the mean
    leaf angle, by Campbell's (1990) fit: mean (rad) = 9.65 (3 + chi)^-1.65."""
    return -3.0 + (np.radians(mean_leaf_angle_deg) / 9.65) ** (-1.0 / 1.65)


def _atan_ratio(z):
    """atan(sqrt(z)) / sqrt(z), continued through z = 0 to atanh(sqrt(-z)) / sqrt(-z)."""
    z = np.asarray(z, dtype=float)
    out = np.empty_like(z)
    small = np.abs(z) < 1e-3
    zs = z[small]
    out[small] = 1 - zs / 3 + zs**2 / 5 - zs**3 / 7 + zs**4 / 9 - zs**5 / 11
    pos = (~small) & (z > 0)
    neg = (~small) & (z < 0)
    out[pos] = np.arctan(np.sqrt(z[pos])) / np.sqrt(z[pos])
    out[neg] = np.arctanh(np.sqrt(-z[neg])) / np.sqrt(-z[neg])
    return out


def ellipsoidal_classes(mean_leaf_angle_deg):
    """Class fractions of the ellipsoidal density of Campbell's mean leaf angle."""
    return ellipsoidal_classes_of_ratio(campbell_chi(np.atleast_1d(mean_leaf_angle_deg)))


def ellipsoidal_classes_of_ratio(chi):
    """Class fractions of the ellipsoidal density of axis ratio chi, by its exact integral.

    In u = cos(theta) the density is du / (A + B u^2)^2 with A = chi^2,
    B = 1 - chi^2, whose integral from 0 is
        G(u) = u / (2 A (A + B u^2)) + (u / (2 A^2)) * atan_ratio(B u^2 / A)."""
    chi = _column(chi)
    A, B = chi**2, 1 - chi**2
    u = np.cos(np.radians(CLASS_EDGES))[None, :]
    u = np.where(np.arange(CLASS_EDGES.size) == CLASS_EDGES.size - 1, 0.0, u)
    G = u / (2 * A * (A + B * u * u)) + u / (2 * A * A) * _atan_ratio(B * u * u / A)
    fractions = G[:, :-1] - G[:, 1:]
    return fractions / fractions.sum(axis=1, keepdims=True)


def two_parameter_cumulative(theta_deg, a, b):
    """Verhoef's (1998) two-parameter cumulative F(theta) = (2 theta + 2 y) / pi,
    y = a sin x + (b/2) sin 2x, where x solves x = 2 theta + y: x - y(x) rises
    monotonically for |a| + |b| <= 1, so bisection finds x to the last bit.
    (a = -0.35, b = -0.15 comes near the spherical distribution.)"""
    theta = np.radians(np.asarray(theta_deg, dtype=float))
    a, b = np.broadcast_arrays(_column(a), _column(b))
    theta = np.broadcast_to(theta, np.broadcast_shapes(theta.shape, a.shape))

    def y(x):
        return a * np.sin(x) + 0.5 * b * np.sin(2 * x)

    lo = np.zeros(theta.shape)
    hi = np.full(theta.shape, np.pi)
    for _ in range(70):
        x = 0.5 * (lo + hi)
        below = x - y(x) < 2 * theta
        lo = np.where(below, x, lo)
        hi = np.where(below, hi, x)
    return (2 * theta + 2 * y(0.5 * (lo + hi))) / np.pi


def two_parameter_classes(a, b):
    F = two_parameter_cumulative(CLASS_EDGES[None, :], a, b)
    F[:, 0], F[:, -1] = 0.0, 1.0
    return F[:, 1:] - F[:, :-1]


# ---------------------------------------------------------------------------
# Leaf-angle terms (Verhoef 1998): extinction and the scattering of a leaf
# of inclination tl, integrated over its azimuth in closed form.
# ---------------------------------------------------------------------------

def _volume_scattering(tts, tto, psi, ttl):
    """chi_s, chi_o, frho, ftau of leaves of inclination ttl (radians), (C, 13)."""
    cs = np.cos(ttl) * np.cos(tts)
    co = np.cos(ttl) * np.cos(tto)
    ss = np.sin(ttl) * np.sin(tts)
    so = np.sin(ttl) * np.sin(tto)

    def half_angle(c, s):
        with np.errstate(divide="ignore", invalid="ignore"):
            cosb = np.where(np.abs(s) > 1e-6, -c / s, 5.0)
        inside = np.abs(cosb) < 1
        beta = np.where(inside, np.arccos(np.clip(cosb, -1, 1)), np.pi)
        d = np.where(inside, s, c)
        return beta, d

    bts, ds = half_angle(cs, ss)
    bto, do = half_angle(co, so)
    chi_s = 2 / np.pi * ((bts - np.pi / 2) * cs + np.sin(bts) * ss)
    chi_o = 2 / np.pi * ((bto - np.pi / 2) * co + np.sin(bto) * so)

    btran1 = np.abs(bts - bto)
    btran2 = np.pi - np.abs(bts + bto - np.pi)
    psi = np.broadcast_to(psi, btran1.shape)
    first = psi <= btran1
    second = (~first) & (psi <= btran2)
    bt1 = np.where(first, psi, btran1)
    bt2 = np.where(first, btran1, np.where(second, psi, btran2))
    bt3 = np.where(first, btran2, np.where(second, btran2, psi))
    t1 = 2 * cs * co + ss * so * np.cos(psi)
    t2 = np.where(bt2 > 0, np.sin(bt2) * (2 * ds * do + ss * so * np.cos(bt1) * np.cos(bt3)), 0.0)
    frho = np.maximum(((np.pi - bt2) * t1 + t2) / (2 * np.pi**2), 0.0)
    ftau = np.maximum((-bt2 * t1 + t2) / (2 * np.pi**2), 0.0)
    return chi_s, chi_o, frho, ftau


# ---------------------------------------------------------------------------
# Exponential integrals, without cancellation.
# ---------------------------------------------------------------------------

def _one_minus_exp_over(x):
    """(1 - exp(-x)) / x, 1 at x = 0."""
    x = np.asarray(x, dtype=float)
    with np.errstate(divide="ignore", invalid="ignore"):
        r = -np.expm1(-x) / x
    return np.where(np.abs(x) < 1e-10, 1 - 0.5 * x, r)


def _j1(k, l, t):
    """(exp(-l t) - exp(-k t)) / (k - l), its k = l limit t exp(-l t) included."""
    return t * np.exp(-l * t) * _one_minus_exp_over((k - l) * t)


def _j2(k, l, t):
    """(1 - exp(-(k + l) t)) / (k + l)."""
    return t * _one_minus_exp_over((k + l) * t)


# ---------------------------------------------------------------------------
# The layer: diffuse fluxes of the four-stream solution.
# ---------------------------------------------------------------------------

def _layer_fluxes(a, sigb, sb, sf, vb, vf, ks, ko, L):
    """rdd tdd rsd tsd rdo tdo rsod of a layer over a black soil, m > 0."""
    m = np.sqrt(np.maximum((a + sigb) * (a - sigb), 0.0))
    rinf = sigb / (a + m)  # = (a - m) / sigb, without its 0/0 for black leaves
    e1 = np.exp(-m * L)
    e2 = e1 * e1
    re = rinf * e1
    denom = 1 - rinf * rinf * e2
    J1ks, J2ks = _j1(ks, m, L), _j2(ks, m, L)
    J1ko, J2ko = _j1(ko, m, L), _j2(ko, m, L)
    Ps, Qs = (sf + sb * rinf) * J1ks, (sf * rinf + sb) * J2ks
    Pv, Qv = (vf + vb * rinf) * J1ko, (vf * rinf + vb) * J2ko
    rdd = rinf * (1 - e2) / denom
    tdd = (1 - rinf * rinf) * e1 / denom
    tsd = (Ps - re * Qs) / denom
    rsd = (Qs - re * Ps) / denom
    tdo = (Pv - re * Qv) / denom
    rdo = (Qv - re * Pv) / denom
    tss, too = np.exp(-ks * L), np.exp(-ko * L)
    z = _j2(ks, ko, L)
    g1 = (z - J1ks * too) / (ko + m)
    g2 = (z - J1ko * tss) / (ks + m)
    T1 = (vf * rinf + vb) * g1 * (sf + sb * rinf)
    T2 = (vf + vb * rinf) * g2 * (sf * rinf + sb)
    T3 = (rdo * Qs + tdo * Ps) * rinf
    rsod = (T1 + T2 - T3) / (1 - rinf * rinf)
    return rdd, tdd, rsd, tsd, rdo, tdo, rsod


# Below this m the closed form loses digits to 0/0 (conservative leaves have
# m = 0; rsod's error grows as eps / m^2): the fluxes, analytic in m^2 at
# fixed sigb, are computed in extended precision at m = M1 and M2 and
# extrapolated linearly in m^2, an error of some 1e-11.
M1, M2 = 1e-4, 2e-4


def _layer(a, sigb, sb, sf, vb, vf, ks, ko, L):
    m2 = np.maximum((a + sigb) * (a - sigb), 0.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        exact = _layer_fluxes(a, sigb, sb, sf, vb, vf, ks, ko, L)
    near = m2 < M1 * M1
    if not np.any(near):
        return exact
    wide = [np.asarray(v, dtype=np.longdouble) for v in (sigb, sb, sf, vb, vf, ks, ko, L)]
    m1, m2_ = np.longdouble(M1), np.longdouble(M2)
    f1 = _layer_fluxes(np.sqrt(wide[0] ** 2 + m1**2), *wide)
    f2 = _layer_fluxes(np.sqrt(wide[0] ** 2 + m2_**2), *wide)
    share = (m2 - m1**2) / (m2_**2 - m1**2)
    return tuple(np.where(near, (y1 + share * (y2 - y1)).astype(float), y) for y, y1, y2 in zip(exact, f1, f2))


# ---------------------------------------------------------------------------
# The hot spot: the joint gap probability integrated over depth.
# ---------------------------------------------------------------------------

_GL_X, _GL_W = np.polynomial.legendre.leggauss(24)
_PANELS = 64


def _expm1_over(x, alf):
    """(exp(x alf) - 1) / alf, x at alf = 0."""
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.expm1(x * alf) / alf
    return np.where(alf * np.abs(x) < 1e-12, x, r)


def _hot_spot(ks, ko, L, q, dso):
    """tsstoo and the integral over relative depth x in [-1, 0] of
    Pso(x) = exp((ks + ko) L x + sqrt(ks ko) L (1 - exp(x alf)) / alf),
    Kuusk's joint gap probability; q = 0: no hot spot, Pso = tss(x) too(x)."""
    sum_k = ks + ko
    no_hot_spot = q <= 0
    with np.errstate(divide="ignore", invalid="ignore"):
        alf = np.where(no_hot_spot, 0.0, 2 * dso / (np.where(no_hot_spot, 1.0, q) * sum_k))
    root = np.sqrt(ks * ko) * L

    def pso(x):
        return np.exp(sum_k * L * x - root * _expm1_over(x, alf))

    # Panels graded geometrically from x = 0, where the integrand changes on
    # the scales 1 / alf and 1 / ((ks + ko) L), out to x = -1.
    scale = 1 / np.maximum(np.maximum(alf, sum_k * L), 1.0) / 16
    total = np.zeros_like(ks)
    left = np.zeros_like(ks)
    for j in range(_PANELS):
        right = left
        left = -np.minimum(scale * 2.0**j, 1.0) if j < _PANELS - 1 else -np.ones_like(ks)
        half = 0.5 * (right - left)
        mid = 0.5 * (right + left)
        for x, w in zip(_GL_X, _GL_W):
            total = total + w * half * pso(mid + half * x)
    closed = _one_minus_exp_over(sum_k * L)
    sumint = np.where(no_hot_spot, closed, total)
    tsstoo = np.where(no_hot_spot, np.exp(-sum_k * L), pso(-np.ones_like(ks)))
    return tsstoo, sumint


# ---------------------------------------------------------------------------
# The canopy over its soil.
# ---------------------------------------------------------------------------

OUTPUTS = ("rso", "rdo", "rsd", "rdd", "tss", "too", "tsstoo",
           "rsot", "rdot", "rsdt", "rddt", "rtoc")


def canopy(rho, tau, soil, lai, hot_spot, solar_zenith, view_zenith, relative_azimuth,
           classes, diffuse_fraction=0.0):
    """The canopy's reflectances and transmittances (see OUTPUTS) for C canopies
    at W wavelengths: rho, tau (C, W); soil (C, W) or (W,); angles in degrees
    (zenith < 90); classes (C, 13) leaf-area fractions of CLASS_CENTRES."""
    rho, tau = np.atleast_2d(rho).astype(float), np.atleast_2d(tau).astype(float)
    rs = np.broadcast_to(np.asarray(soil, dtype=float), rho.shape)
    L = _column(lai)
    q = _column(hot_spot)
    tts, tto = np.radians(_column(solar_zenith)), np.radians(_column(view_zenith))
    psi_deg = np.abs(_column(relative_azimuth))
    psi_deg = np.abs(psi_deg - 360 * np.round(psi_deg / 360))
    psi = np.radians(psi_deg)
    lidf = np.atleast_2d(classes).astype(float)
    ttl = np.radians(CLASS_CENTRES)[None, :]

    cts, cto = np.cos(tts), np.cos(tto)
    chi_s, chi_o, frho, ftau = _volume_scattering(tts, tto, psi, ttl)
    ks = np.sum(lidf * chi_s, axis=1, keepdims=True) / cts
    ko = np.sum(lidf * chi_o, axis=1, keepdims=True) / cto
    bf = np.sum(lidf * np.cos(ttl) ** 2, axis=1, keepdims=True)
    sob = np.sum(lidf * frho, axis=1, keepdims=True) * np.pi / (cts * cto)
    sof = np.sum(lidf * ftau, axis=1, keepdims=True) * np.pi / (cts * cto)
    sdb, sdf = 0.5 * (ks + bf), 0.5 * (ks - bf)
    dob, dof = 0.5 * (ko + bf), 0.5 * (ko - bf)
    ddb, ddf = 0.5 * (1 + bf), 0.5 * (1 - bf)

    sigb = ddb * rho + ddf * tau
    sigf = ddf * rho + ddb * tau
    a = 1 - sigf
    sb, sf = sdb * rho + sdf * tau, sdf * rho + sdb * tau
    vb, vf = dob * rho + dof * tau, dof * rho + dob * tau
    w = sob * rho + sof * tau

    tants, tanto = np.tan(tts), np.tan(tto)
    dso = np.sqrt(np.maximum(tants**2 + tanto**2 - 2 * tants * tanto * np.cos(psi), 0.0))

    bare = L <= 0
    Lc = np.where(bare, 1.0, L)  # a stand-in for the bare soil's rows, replaced below
    rdd, tdd, rsd, tsd, rdo, tdo, rsod = _layer(a, sigb, sb, sf, vb, vf, ks, ko, Lc)
    tss, too = np.exp(-ks * Lc), np.exp(-ko * Lc)
    tsstoo, sumint = _hot_spot(ks, ko, Lc, q, dso)
    rsos = w * Lc * sumint
    zero = np.zeros_like(rho)
    pick = lambda y, bare_value: np.where(bare, bare_value, y)  # noqa: E731
    rdd, tdd, rsd, tsd = pick(rdd, zero), pick(tdd, 1.0), pick(rsd, zero), pick(tsd, zero)
    rdo, tdo, rsod, rsos = pick(rdo, zero), pick(tdo, zero), pick(rsod, zero), pick(rsos, zero)
    tss, too, tsstoo = pick(tss, 1.0), pick(too, 1.0), pick(tsstoo, 1.0)
    rso = rsos + rsod

    dn = 1 - rs * rdd
    rddt = rdd + tdd * rs * tdd / dn
    rsdt = rsd + (tsd + tss) * rs * tdd / dn
    rdot = rdo + tdd * rs * (tdo + too) / dn
    rsodt = rsod + ((tss + tsd) * tdo + (tsd + tss * rs * rdd) * too) * rs / dn
    rsot = rsos + tsstoo * rs + rsodt
    f = _column(diffuse_fraction)
    rtoc = f * rdot + (1 - f) * rsot
    spectral = lambda y: np.broadcast_to(y, rho.shape)  # noqa: E731
    return {
        "rso": spectral(rso), "rdo": spectral(rdo), "rsd": spectral(rsd), "rdd": spectral(rdd),
        "tss": tss[:, 0], "too": too[:, 0], "tsstoo": tsstoo[:, 0],
        "rsot": spectral(rsot), "rdot": spectral(rdot), "rsdt": spectral(rsdt),
        "rddt": spectral(rddt), "rtoc": spectral(rtoc),
        "tsd": spectral(tsd), "tdd": spectral(tdd), "tdo": spectral(tdo),
    }
