#!/usr/bin/env python3
"""Generate data/tables/builtin_tables.cpp, the five built-in specific-absorption tables.

Usage:
    python3 tools/make_builtin_tables.py > data/tables/builtin_tables.cpp
    python3 tools/make_builtin_tables.py data/tables/builtin_tables.cpp
    python3 tools/make_builtin_tables.py --check data/tables/builtin_tables.cpp

With --check nothing is written: the script exits with status 1 when the named
file differs from what it would generate (or cannot be read), else with 0.

The output depends only on the numbers in this file.  There is no randomness,
no input file, and nothing else in the repository is read.  The arithmetic is
IEEE double precision with Python's correctly rounded float formatting (see
the rounding step below for why libm differences cannot show).

Tables
------
Entry k of every table is the coefficient at 400 + 5*k nm.  pigment and albino
have 121 entries (400..1000 nm), water, ligcell and protein 421 (400..2500 nm).
Each table has one contiguous non-zero stretch; every entry outside it is 0:

    pigment  400..755 nm     water    815..2500 nm    albino  400..890 nm
    ligcell  1110..2500 nm   protein  1270..2500 nm

Anchors
-------
Each table carries a set of anchor entries that must come out exactly as
written: the entry at every 100 nm inside the stretch, the entries at both ends
of the stretch (pigment 750/755, water 815/820, albino 885/890, ligcell
1110/1115, protein 1270/1275, plus 400 and 2500 where the stretch reaches
them), the water entry at 1450 nm and the position and value of each table's
largest entry (pigment and albino 400 nm, water 1930 nm, ligcell 2485 nm,
protein 2490 nm).  Every anchor value has at most four significant digits, so
it survives the final rounding unchanged.

Construction inside the non-zero stretch
----------------------------------------
All work is done on y(nm) = ln(coefficient), which keeps every entry positive
and lets a band act as a multiplicative factor.

1. Base curve P: a shape-preserving piecewise cubic Hermite interpolant
   (Fritsch-Carlson slopes: zero slope at every anchor that is a local extreme
   of its neighbours, weighted harmonic mean of the two secant slopes
   elsewhere, one-sided three-point slopes at the ends) through the anchors in
   log space.  Between two anchors P is monotone, so it never overshoots: an
   anchor that is larger than both neighbours is the peak of P.

2. Bands B: each table has a short list of absorption bands, each a Gaussian
   in log space,  a * exp(-0.5 * ((nm - c) / w)**2), with centre c, width w
   and log amplitude a (a > 0 absorbs more, a < 0 carves a transmission
   window such as the green minimum of the pigments).  Their sum B(nm) is a
   log factor: the band multiplies the base curve by exp(B).

3. Anchor correction Q: the same shape-preserving interpolant, now through
   the values of B at the anchor positions.  The table is

       coefficient(nm) = exp(P(nm) + B(nm) - Q(nm)),

   i.e. the band factor exp(B - Q) is exactly 1 at every anchor, so every
   anchor keeps its stated value while between the anchors the bands add
   their shape (a peak, a shoulder, a dip).  P, B and Q are continuously
   differentiable, so the table is a smooth curve sampled every 5 nm.

4. Rounding: each entry is rounded to four significant digits (the value
   printed with "%.3e" and parsed back).  The script stops if an unrounded
   value lies within a relative 1e-9 of a rounding boundary, so a last-bit
   difference between two platforms' exp/log cannot change the output.  It
   then re-checks every stated constraint on the rounded values (anchors,
   zero stretches, no zero inside a stretch, the unique largest entry and its
   position, and the band features listed in FEATURES) and refuses to write
   anything when one is broken.

The band centres, widths and amplitudes below are design choices of this
generator, set by eye so that the curves take the shape of the absorbing
components; they are what make the tables more than a bare interpolation:

* pigment: a blue shoulder of chlorophyll b and carotenoids (430..490 nm)
  that stays below the 400 nm maximum, a steep fall to a green transmission
  window with its minimum at 550 nm, a rising vibronic shoulder and the red
  chlorophyll band peaking at 675 nm (about half the blue maximum) between
  the 600 and 700 nm entries, and the red edge falling to the 1e-07 floor at
  750/755 nm.
* water: the weak overtone bands peaking at 975 nm and 1200 nm, each with a
  trough after it, the 1450 nm band (its peak is the 1450 nm anchor) and the
  strong band whose peak is the 1930 nm maximum, then the rise from the
  2200 nm trough towards 2500 nm.  The 1450 and 1930 nm bands need no band
  term: the anchors alone shape them.
* albino: no bands; a smooth, strictly falling curve from 400 nm to the
  890 nm edge.
* ligcell: broad lignin/cellulose features: the 1200 nm anchor peak and the
  deep 1300 nm trough, bands near 1490 and 1730 nm, a shoulder near 1930 nm,
  bands near 2100, 2270 and 2340 nm, and the 2485 nm anchor as the maximum.
* protein: bands near 1510, 1690, 2060 and 2185 nm, a shoulder near
  1980 nm, the 2300 nm anchor peak and the 2490 nm anchor as the maximum.
"""

import math
import sys

FIRST_NM = 400
STEP_NM = 5


# ---------------------------------------------------------------------------
# Table descriptions
# ---------------------------------------------------------------------------
# name, number of entries, non-zero stretch (first nm, last nm), anchors
# (nm -> value), the nm of the largest entry, and the bands (centre nm,
# width nm, log amplitude).

TABLES = [
    {
        "name": "pigment",
        "entries": 121,
        "stretch": (400, 755),
        "largest": 400,
        "anchors": {
            400: 0.000163, 500: 6.55e-05, 600: 3.09e-05, 700: 2.23e-05,
            750: 1e-07, 755: 1e-07,
        },
        "bands": [
            (470.0, 30.0, 0.36),     # blue shoulder (chlorophyll b, carotenoids)
            (545.0, 26.0, -1.05),    # green transmission window
            (650.0, 25.0, 0.45),     # vibronic shoulder of the red band
            (677.0, 13.0, 1.10),     # red chlorophyll band
        ],
    },
    {
        "name": "water",
        "entries": 421,
        "stretch": (815, 2500),
        "largest": 1930,
        "anchors": {
            815: 1e-07, 820: 1e-07, 900: 2e-07, 1000: 8e-07, 1100: 5e-07,
            1200: 3.5e-06, 1300: 3.9e-06, 1400: 3.93e-05, 1450: 7.42e-05,
            1500: 5.15e-05, 1600: 2.06e-05, 1700: 1.61e-05, 1800: 2.47e-05,
            1900: 0.000217, 1930: 0.000339, 2000: 0.000187, 2100: 7.65e-05,
            2200: 4.87e-05, 2300: 5.98e-05, 2400: 0.000131, 2500: 0.000264,
        },
        "bands": [
            (962.0, 22.0, 0.45),     # 970 nm overtone band
            (1195.0, 26.0, 0.45),    # 1200 nm overtone band
        ],
    },
    {
        "name": "albino",
        "entries": 121,
        "stretch": (400, 890),
        "largest": 400,
        "anchors": {
            400: 0.0012, 500: 0.000989, 600: 0.000646, 700: 0.000275,
            800: 5.47e-05, 885: 3.01e-07, 890: 2.53e-08,
        },
        "bands": [],
    },
    {
        "name": "ligcell",
        "entries": 421,
        "stretch": (1110, 2500),
        "largest": 2485,
        "anchors": {
            1110: 2.08e-08, 1115: 8.61e-08, 1200: 2.08e-06, 1300: 1.43e-07,
            1400: 4.25e-06, 1500: 1.56e-05, 1600: 1.19e-05, 1700: 1.75e-05,
            1800: 1.54e-05, 1900: 1.86e-05, 2000: 2.7e-05, 2100: 7.19e-05,
            2200: 5.87e-05, 2300: 0.000102, 2400: 9.74e-05, 2485: 0.000154,
            2500: 0.00015,
        },
        "bands": [
            (1490.0, 30.0, 0.30),
            (1730.0, 30.0, 0.30),
            (1930.0, 35.0, 0.35),
            (2100.0, 35.0, 0.25),
            (2270.0, 25.0, 0.30),
            (2340.0, 25.0, 0.30),
        ],
    },
    {
        "name": "protein",
        "entries": 421,
        "stretch": (1270, 2500),
        "largest": 2490,
        "anchors": {
            1270: 2.35e-06, 1275: 4.53e-06, 1300: 5.54e-06, 1400: 1.34e-05,
            1500: 0.000132, 1600: 0.000135, 1700: 0.000243, 1800: 0.00019,
            1900: 0.000248, 2000: 0.000608, 2100: 0.000851, 2200: 0.001064,
            2300: 0.001609, 2400: 0.001385, 2490: 0.00192, 2500: 0.001832,
        },
        "bands": [
            (1510.0, 25.0, 0.30),
            (1690.0, 30.0, 0.20),
            (1980.0, 30.0, 0.25),
            (2050.0, 22.0, 0.25),
            (2180.0, 30.0, 0.20),
        ],
    },
]

# Band features that the generated tables must show, checked after rounding:
# (table, kind, first nm, last nm).  "max" asks for an entry strictly larger
# than both neighbours inside the window, "min" for one strictly smaller.
FEATURES = [
    ("pigment", "min", 530, 570),
    ("pigment", "max", 665, 685),
    ("water", "max", 950, 990),
    ("water", "max", 1180, 1220),
    ("water", "max", 1430, 1470),
    ("water", "max", 1910, 1950),
]


# ---------------------------------------------------------------------------
# Shape-preserving cubic Hermite interpolation
# ---------------------------------------------------------------------------

def _end_slope(h0, h1, d0, d1):
    """One-sided three-point slope at an end, limited to keep the shape."""
    m = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
    if m * d0 <= 0.0:
        return 0.0
    if d0 * d1 <= 0.0 and abs(m) > abs(3.0 * d0):
        return 3.0 * d0
    return m


def monotone_cubic(xs, ys):
    """Return f(x): the shape-preserving piecewise cubic through (xs, ys)."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    if n == 2:
        m[0] = m[1] = d[0]
    else:
        for i in range(1, n - 1):
            if d[i - 1] * d[i] <= 0.0:
                m[i] = 0.0
            else:
                w1 = 2.0 * h[i] + h[i - 1]
                w2 = h[i] + 2.0 * h[i - 1]
                m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
        m[0] = _end_slope(h[0], h[1], d[0], d[1])
        m[-1] = _end_slope(h[-1], h[-2], d[-1], d[-2])

    def f(x):
        if x <= xs[0]:
            i = 0
        elif x >= xs[-1]:
            i = n - 2
        else:
            i = 0
            while xs[i + 1] < x:
                i += 1
        t = (x - xs[i]) / h[i]
        t2 = t * t
        t3 = t2 * t
        return ((2.0 * t3 - 3.0 * t2 + 1.0) * ys[i]
                + (t3 - 2.0 * t2 + t) * h[i] * m[i]
                + (-2.0 * t3 + 3.0 * t2) * ys[i + 1]
                + (t3 - t2) * h[i] * m[i + 1])

    return f


# ---------------------------------------------------------------------------
# Table construction
# ---------------------------------------------------------------------------

def round4(value):
    """Round to four significant digits (the "%.3e" form, parsed back)."""
    return float("%.3e" % value)


def band_sum(bands, nm):
    return sum(a * math.exp(-0.5 * ((nm - c) / w) ** 2) for c, w, a in bands)


def build_table(desc):
    anchors = sorted(desc["anchors"].items())
    xs = [float(nm) for nm, _ in anchors]
    base = monotone_cubic(xs, [math.log(v) for _, v in anchors])
    bands = desc["bands"]
    correction = monotone_cubic(xs, [band_sum(bands, x) for x in xs])
    first, last = desc["stretch"]
    values = []
    for k in range(desc["entries"]):
        nm = FIRST_NM + STEP_NM * k
        if nm < first or nm > last:
            values.append(0.0)
        elif nm in desc["anchors"]:
            values.append(desc["anchors"][nm])
        else:
            raw = math.exp(base(nm) + band_sum(bands, nm) - correction(nm))
            if round4(raw * (1.0 - 1e-9)) != round4(raw * (1.0 + 1e-9)):
                raise SystemExit("make_builtin_tables: %s at %d nm lies on a "
                                 "rounding boundary" % (desc["name"], nm))
            values.append(round4(raw))
    return values


def verify(desc, values):
    """Return a list of broken constraints (empty when all hold)."""
    name = desc["name"]
    problems = []
    first, last = desc["stretch"]
    if len(values) != desc["entries"]:
        problems.append("%s: %d entries" % (name, len(values)))
    for k, v in enumerate(values):
        nm = FIRST_NM + STEP_NM * k
        inside = first <= nm <= last
        if inside and not v > 0.0:
            problems.append("%s: zero or negative inside at %d nm" % (name, nm))
        if not inside and v != 0.0:
            problems.append("%s: non-zero outside at %d nm" % (name, nm))
        if round4(v) != v:
            problems.append("%s: more than four digits at %d nm" % (name, nm))
    for nm, v in desc["anchors"].items():
        if values[(nm - FIRST_NM) // STEP_NM] != v:
            problems.append("%s: anchor %d nm changed" % (name, nm))
    top = (desc["largest"] - FIRST_NM) // STEP_NM
    for k, v in enumerate(values):
        if k != top and v >= values[top]:
            problems.append("%s: entry at %d nm reaches the largest entry"
                            % (name, FIRST_NM + STEP_NM * k))
    for table, kind, lo, hi in FEATURES:
        if table != name:
            continue
        found = False
        for k in range((lo - FIRST_NM) // STEP_NM, (hi - FIRST_NM) // STEP_NM + 1):
            a, b, c = values[k - 1], values[k], values[k + 1]
            if (kind == "max" and a < b > c) or (kind == "min" and a > b < c):
                found = True
        if not found:
            problems.append("%s: no local %s in %d..%d nm" % (name, kind, lo, hi))
    return problems


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------

def literal(v):
    """Shortest decimal that reads back as v (0.000163, 9.58e-05, 0.0)."""
    return repr(v)


def render(tables):
    out = []
    out.append("// Built-in specific-absorption tables.")
    out.append("//")
    out.append("// GENERATED by tools/make_builtin_tables.py -- do not edit by hand.")
    out.append("// Regenerate with:")
    out.append("//     python3 tools/make_builtin_tables.py > data/tables/builtin_tables.cpp")
    out.append("// Entry k of each table is the coefficient at 400 + 5*k nm.")
    out.append("")
    out.append('#include "data/tables/builtin_tables.h"')
    out.append("")
    out.append("namespace foliara {")
    for desc, values in tables:
        out.append("")
        out.append("const std::array<double, %d> %sTable = {"
                   % (len(values), desc["name"]))
        per_line = 6
        for start in range(0, len(values), per_line):
            chunk = values[start:start + per_line]
            nm = FIRST_NM + STEP_NM * start
            text = ", ".join(literal(v) for v in chunk) + ","
            out.append("    %-66s // %d nm" % (text, nm))
        out.append("};")
        anchors = sorted(desc["anchors"])
        out.append("const std::array<int, %d> %sStatedNm = {" % (len(anchors), desc["name"]))
        out.append("    " + ", ".join(str(nm) for nm in anchors) + ",")
        out.append("};")
    out.append("")
    out.append("}  // namespace foliara")
    return "\n".join(out) + "\n"


def generate():
    tables = []
    problems = []
    for desc in TABLES:
        values = build_table(desc)
        problems.extend(verify(desc, values))
        tables.append((desc, values))
    if problems:
        sys.stderr.write("make_builtin_tables: constraints broken:\n")
        for p in problems:
            sys.stderr.write("  " + p + "\n")
        sys.exit(2)
    return render(tables)


def emit(argv, text, program, usage):
    """Write text to the file argv names (standard output without one), or
    with --check FILE compare it with the file: 0 when it matches, else 1."""
    if len(argv) == 2 and argv[0] == "--check":
        try:
            with open(argv[1], "r", encoding="ascii") as f:
                current = f.read()
        except OSError as e:
            sys.stderr.write("%s: cannot read %s: %s\n" % (program, argv[1], e))
            return 1
        if current != text:
            sys.stderr.write("%s: %s differs from the generated "
                             "tables; regenerate it\n" % (program, argv[1]))
            return 1
        return 0
    if len(argv) == 1 and not argv[0].startswith("-"):
        with open(argv[0], "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        return 0
    if not argv:
        sys.stdout.write(text)
        return 0
    sys.stderr.write(usage + "\n")
    return 64


def main(argv):
    return emit(argv, generate(), "make_builtin_tables", __doc__.split("\n\n")[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
