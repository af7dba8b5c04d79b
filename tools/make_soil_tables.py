#!/usr/bin/env python3
"""Generate data/tables/soil_tables.cpp, the default soil: a dry and a wet spectrum.

Usage:
    python3 tools/make_soil_tables.py > data/tables/soil_tables.cpp
    python3 tools/make_soil_tables.py data/tables/soil_tables.cpp
    python3 tools/make_soil_tables.py --check data/tables/soil_tables.cpp
    python3 tools/make_soil_tables.py --csv          (the two spectra, to plot)

With --check nothing is written: the exit status is 1 when the named file
differs from what would be generated (or cannot be read), else 0.

The spectra are computed from a physical model of a particulate soil and of
a water film on it; the only numbers are the ones below, each with its
source, and the water absorption of the built-in leaf tables
(tools/make_builtin_tables.py, imported). Entry k is the reflectance at
400 + 5*k nm; both are hemispherical (Lambertian) reflectances, since a
canopy model takes the soil as a Lambertian lower boundary.

Dry soil: an isotropic particulate medium
-----------------------------------------
1. Reflectance of the medium from the grains' single-scattering albedo w,
   by the isotropic multiple-scattering approximation of Hapke (1981,
   J. Geophys. Res. 86:3039, with H(x) ~ (1 + 2x) / (1 + 2 gamma x)),
   whose bihemispherical ("diffusive") reflectance is
       r0 = (1 - gamma) / (1 + gamma),   gamma = sqrt(1 - w)
   (Hapke 1993, Theory of Reflectance and Emittance Spectroscopy).
2. w of a grain much larger than the wavelength from the equivalent-slab
   form (Hapke 1981; Hapke 1993):
       w = Se + (1 - Se) (1 - Si) Theta / (1 - Si Theta),
       Se = (n - 1)^2 / (n + 1)^2 + 0.05,  Si = 1 - 4 / (n (n + 1)^2),
       Theta = exp(-alpha D'),  D' = (2/3) (n^2 - (n^2 - 1)^(3/2) / n) D,
   with grain index n = 1.55 (quartz 1.54, feldspars and clay minerals
   1.53-1.57, Deer, Howie & Zussman 1992) and grain size D = 50 um (the
   silt-sand boundary of the USDA texture classes). With alpha = 0 it gives
   w = 1 exactly: a non-absorbing soil is white.
3. The grains' absorption coefficient alpha (1/cm) is the sum of the
   soil's constituents: a grey term (opaque grains and humus), organic
   matter falling smoothly from the blue to the near infrared (the concave
   visible spectrum of organic soils, Stoner & Baumgardner 1981, Soil Sci.
   Soc. Am. J. 45:1161; Baumgardner et al. 1985, Adv. Agron. 38:1), and the
   electronic and vibrational bands of BANDS below, at the band positions
   and widths of Hunt (1977, Geophysics 42:501) and Clark (1999,
   Manual of Remote Sensing vol. 3, ch. 1):
   the ferric charge-transfer edge in the near ultraviolet and blue, the
   ferric paired transition near 0.50 um and crystal-field band near
   0.90 um (goethite 0.48 and 0.92, hematite 0.53 and 0.86), the hydroxyl
   overtone of clays and bound water at 1.41 um, the bound-water
   combination band at 1.91 um, the Al-OH combination band of kaolinite
   and smectite at 2.20 um, and the wing of the water and hydroxyl
   fundamentals near 2.8 um, which darkens every soil towards 2.5 um.
   Each band is a Gaussian in wavenumber (the shape of electronic bands in
   energy, Sunshine, Pieters & Pratt 1990, J. Geophys. Res. 95:6955). The
   peak absorptions are this generator's choices, set so that the dry soil
   has the level and band depths of a mid-toned mineral soil of the same
   sources (0.03-0.05 at 400 nm, 0.15-0.19 through the near and short-wave
   infrared, bands a few percent deep).

Wet soil: a water film on the dry soil
--------------------------------------
The wet soil is the dry one under a flat water film of index 1.33 and
thickness FILM_CM, the model of Lekner & Dorf (1988, Appl. Opt. 27:1278)
with the absorption of the film along each path added as Bach & Mauser
(1994, Proc. IGARSS) add it. The film is solved exactly for a
Lambertian soil of reflectance A under diffuse light: each ray keeps its
angle between the flat interface and the soil, and the soil makes the
light Lambertian again, so with
    D = int 2 mu_a t(mu_a) exp(-a d / mu_w) dmu_a   (down through the film),
    E = int 2 mu_w t'(mu_w) exp(-a d / mu_w) dmu_w  (up and out),
    B = int 2 mu_w r'(mu_w) exp(-2 a d / mu_w) dmu_w (back to the soil),
the film's reflectance is  R = A D E / (1 - A B),  t and t' the Fresnel
transmittances from air and from water (unpolarised), r' = 1 - t' (total
internal reflection beyond the critical angle), mu_w the cosine in the
water. Without absorption D = 1 - re, E = (1 - re) / n^2, B = 1 - E:
Lekner & Dorf's result. The film's own specular reflection re is left
out: it leaves in the mirror direction, which a Lambertian boundary
cannot carry and a view off the sun's mirror does not see. a(lambda) is
the built-in water table scaled to pure water's absorption coefficient,
30 1/cm at 1450 nm (a round figure of Curcio & Petty 1951, J. Opt. Soc.
Am. 41:302, and Hale & Querry 1973, Appl. Opt. 12:555); the table is
zero below 815 nm, where a film of FILM_CM absorbs less than 1e-3.
FILM_CM, 40 um, is this generator's choice: the wet soil is about half as
bright as the dry in the visible (Lekner & Dorf's darkening) with the
deep 1.45 and 1.94 um water bands of a soil near field capacity (Bach &
Mauser 1994).

Numerics: the angular integrals by Gauss-Legendre quadrature (the film's
on each side of the critical angle, where its integrand has a kink).
Every entry is rounded to four significant digits; the script stops when
an unrounded value lies within a relative 1e-9 of a rounding boundary, so
a last-bit difference of another platform's libm cannot change the file.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_builtin_tables  # noqa: E402

FIRST_NM = 400
STEP_NM = 5
SAMPLES = 421

GRAIN_INDEX = 1.55
GRAIN_SIZE_CM = 50e-4
GREY_ALPHA = 80.0                # 1/cm
ORGANIC_ALPHA_400 = 200.0        # 1/cm at 400 nm
ORGANIC_FALL_NM = 200.0          # e-folding of the organic absorption
# Constituent bands: centre nm, full width at half maximum nm, peak 1/cm.
BANDS = [
    (370.0, 140.0, 300.0),       # ferric charge transfer (edge in the blue)
    (500.0, 70.0, 50.0),         # ferric paired transition
    (900.0, 180.0, 15.0),        # ferric crystal field 6A1 -> 4T1
    (1410.0, 40.0, 10.0),        # hydroxyl overtone, bound water
    (1910.0, 60.0, 20.0),        # bound water combination
    (2205.0, 45.0, 12.0),        # Al-OH combination (clays)
    (2800.0, 900.0, 60.0),       # wing of the water and OH fundamentals
]

WATER_INDEX = 1.33
WATER_ALPHA_1450 = 30.0          # 1/cm, pure water
FILM_CM = 40e-4
QUADRATURE_NODES = 48


def gauss_legendre(n):
    """Nodes and weights of n-point Gauss-Legendre quadrature on [0, 1]."""
    nodes, weights = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1.0)
            step = p1 / dp
            x -= step
            if abs(step) < 1e-16:
                break
        nodes.append(0.5 * (1.0 - x))
        weights.append(1.0 / ((1.0 - x * x) * dp * dp))
    return nodes, weights


NODES, WEIGHTS = gauss_legendre(QUADRATURE_NODES)


def integral(f, lo, hi):
    return (hi - lo) * sum(w * f(lo + (hi - lo) * x) for x, w in zip(NODES, WEIGHTS))


def fresnel_reflectance(cos_i, n):
    """Unpolarised reflectance of light arriving at cos_i onto relative index n."""
    sin_t2 = (1.0 - cos_i * cos_i) / (n * n)
    if sin_t2 >= 1.0:
        return 1.0
    cos_t = math.sqrt(1.0 - sin_t2)
    rs = (cos_i - n * cos_t) / (cos_i + n * cos_t)
    rp = (n * cos_i - cos_t) / (n * cos_i + cos_t)
    return 0.5 * (rs * rs + rp * rp)


def band_absorption(nm):
    total = GREY_ALPHA + ORGANIC_ALPHA_400 * math.exp(-(nm - 400.0) / ORGANIC_FALL_NM)
    nu = 1e7 / nm
    for centre, fwhm, peak in BANDS:
        sigma = 1e7 / (centre * centre) * fwhm / (2.0 * math.sqrt(2.0 * math.log(2.0)))
        total += peak * math.exp(-0.5 * ((nu - 1e7 / centre) / sigma) ** 2)
    return total


def single_scattering_albedo(alpha):
    n = GRAIN_INDEX
    se = (n - 1.0) ** 2 / (n + 1.0) ** 2 + 0.05
    si = 1.0 - 4.0 / (n * (n + 1.0) ** 2)
    path = 2.0 / 3.0 * (n * n - (n * n - 1.0) ** 1.5 / n) * GRAIN_SIZE_CM
    theta = math.exp(-alpha * path)
    return se + (1.0 - se) * (1.0 - si) * theta / (1.0 - si * theta)


def diffusive_reflectance(w):
    gamma = math.sqrt(1.0 - w)
    return (1.0 - gamma) / (1.0 + gamma)


def dry_reflectance(nm):
    return diffusive_reflectance(single_scattering_albedo(band_absorption(nm)))


def water_film_reflectance(soil, alpha):
    """Reflectance of a Lambertian soil under the water film (absorption alpha, 1/cm)."""
    n = WATER_INDEX
    ad = alpha * FILM_CM

    def down(mu_a):
        mu_w = math.sqrt(1.0 - (1.0 - mu_a * mu_a) / (n * n))
        return 2.0 * mu_a * (1.0 - fresnel_reflectance(mu_a, n)) * math.exp(-ad / mu_w)

    def up(mu_w):
        return 2.0 * mu_w * (1.0 - fresnel_reflectance(mu_w, 1.0 / n)) * math.exp(-ad / mu_w)

    def back(mu_w):
        return 2.0 * mu_w * fresnel_reflectance(mu_w, 1.0 / n) * math.exp(-2.0 * ad / mu_w)

    mu_critical = math.sqrt(1.0 - 1.0 / (n * n))
    d = integral(down, 0.0, 1.0)
    e = integral(up, mu_critical, 1.0)
    b = integral(back, 0.0, mu_critical) + integral(back, mu_critical, 1.0)
    return soil * d * e / (1.0 - soil * b)


def water_absorption():
    """Pure water's absorption coefficient (1/cm) on the grid, from the built-in table."""
    desc = next(t for t in make_builtin_tables.TABLES if t["name"] == "water")
    table = make_builtin_tables.build_table(desc)
    scale = WATER_ALPHA_1450 / table[(1450 - FIRST_NM) // STEP_NM]
    return [scale * v for v in table]


def rounded(name, nm, value):
    r = make_builtin_tables.round4
    if r(value * (1.0 - 1e-9)) != r(value * (1.0 + 1e-9)):
        raise SystemExit("make_soil_tables: %s soil at %d nm lies on a rounding boundary"
                         % (name, nm))
    return r(value)


def spectra():
    water = water_absorption()
    dry, wet = [], []
    for k in range(SAMPLES):
        nm = FIRST_NM + STEP_NM * k
        raw = dry_reflectance(nm)
        dry.append(rounded("dry", nm, raw))
        wet.append(rounded("wet", nm, water_film_reflectance(raw, water[k])))
    return dry, wet


def render(dry, wet):
    out = [
        "// The default soil: a dry and a wet reflectance spectrum.",
        "//",
        "// GENERATED by tools/make_soil_tables.py -- do not edit by hand.",
        "// Regenerate with:",
        "//     python3 tools/make_soil_tables.py data/tables/soil_tables.cpp",
        "// Entry k is the reflectance at 400 + 5*k nm.",
        "",
        '#include "data/tables/soil_tables.h"',
        "",
        "namespace foliara {",
    ]
    for name, values in (("drySoilTable", dry), ("wetSoilTable", wet)):
        out.append("")
        out.append("const SampleArray %s = {" % name)
        for start in range(0, len(values), 8):
            text = ", ".join(repr(v) for v in values[start:start + 8]) + ","
            out.append("    %-70s // %d nm" % (text, FIRST_NM + STEP_NM * start))
        out.append("};")
    out.append("")
    out.append("}  // namespace foliara")
    return "\n".join(out) + "\n"


def main(argv):
    dry, wet = spectra()
    if argv == ["--csv"]:
        sys.stdout.write("wavelength,dry,wet\n")
        for k in range(SAMPLES):
            sys.stdout.write("%d,%r,%r\n" % (FIRST_NM + STEP_NM * k, dry[k], wet[k]))
        return 0
    return make_builtin_tables.emit(argv, render(dry, wet), "make_soil_tables", __doc__.split("\n\n")[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
