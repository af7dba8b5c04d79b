"""FOLIARA leaf optics: the reflectance, transmittance and infinite reflectance
of leaves at 421 wavelengths, 400 to 2500 nm in 5 nm steps.

simulate() computes one leaf, simulate_batch() many at once (optionally as an
xarray.Dataset); fit() and fit_batch() find the parameters of measured
spectra; builtin_spectra() and read_coefficient_files() give the five
specific-absorption spectra they use; canopy() puts the leaves in a canopy
over a soil (CANOPY_FIELDS and the like its parameters). help(foliara.simulate) lists the nine
parameters with their units and ranges; FIELDS, DEFAULTS, RANGES, UNITS (FIELD_UNITS
and FIELD_FACTORS where units="field") and
LONG_NAMES hold the same table, WAVELENGTHS the 421 wavelengths in nm.

foliara.distributed, imported on its own because it needs Dask, computes
lookup tables and fits image cubes on a Dask cluster.
"""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any, Literal, Mapping, Optional, Union, overload

import numpy as np

from . import _foliara
from ._foliara import DEFAULTS, FIELD_FACTORS, FIELD_UNITS, FIELDS, LONG_NAMES, RANGES, UNITS, WAVELENGTHS, BandSet
from ._progress import pieces, progress_bar
from ._foliara import CANOPY_DEFAULTS, CANOPY_FIELDS, CANOPY_LONG_NAMES, CANOPY_RANGES, CANOPY_UNITS
from ._results import (BandSpectra, CalibrationResult, CanopyBandSpectra, CanopyFitResult, CanopySpectra, FitResult,
                       LeafSpectra)

if TYPE_CHECKING:
    import xarray

__version__: str = _foliara.VERSION
__all__ = ["simulate", "simulate_batch", "fit", "fit_batch", "fit_cube", "calibrate", "builtin_spectra",
           "read_coefficient_files", "bands", "BandSet", "BandSpectra",
           "FIELDS", "DEFAULTS", "RANGES", "UNITS", "FIELD_UNITS", "FIELD_FACTORS", "LONG_NAMES", "WAVELENGTHS",
           "LeafSpectra", "FitResult", "CalibrationResult",
           "canopy", "CANOPY_FIELDS", "CANOPY_DEFAULTS", "CANOPY_RANGES", "CANOPY_UNITS", "CANOPY_LONG_NAMES",
           "CanopySpectra", "CanopyBandSpectra", "CanopyFitResult"]


def __dir__() -> list[str]:
    """What the package offers; not the helpers it imports."""
    return sorted(__all__ + ["__version__"])

Spectra = Mapping[str, Any]
Table = Union[Mapping[str, Any], np.ndarray]
Bands = Union[str, "os.PathLike[str]", BandSet]


def bands() -> dict[str, BandSet]:
    """The shipped sensors by name, as `foliara-cli bands --list` lists them:
    {"sentinel-2a": BandSet, ...}, each band Gaussian from its published
    centre and width (BandSet.names, .centers, .fwhm in nm). bands= of
    simulate, simulate_batch, fit and fit_batch takes these names, a file of
    bands or a BandSet."""
    return _foliara.bands()


@overload
def simulate(*, coefficients: Optional[Spectra] = ..., check_ranges: bool = ...,
             units: Optional[str] = ..., bands: None = ..., wavelength: None = ..., fwhm: None = ...,
             **parameters: float) -> LeafSpectra: ...
@overload
def simulate(*, coefficients: Optional[Spectra] = ..., check_ranges: bool = ...,
             units: Optional[str] = ..., bands: Optional[Bands] = ..., wavelength: Any = ...,
             fwhm: Any = ..., **parameters: float) -> BandSpectra: ...


def simulate(*, coefficients: Optional[Spectra] = None, check_ranges: bool = True,
             units: Optional[str] = None, bands: Optional[Bands] = None, wavelength: Any = None,
             fwhm: Any = None, **parameters: float) -> Union[LeafSpectra, BandSpectra]:
    """One leaf.

    parameters: any of the nine parameters by field name, those not given
        taking their defaults; valid ranges (both ends valid) and units:

        field                   unit    range           default meaning
        cellDiameter            um      20 to 100       40      average leaf cell diameter
        airSpaceDeterminant     1       0.01 to 0.1     0.045   intercellular air space determinant
        leafThickness           1       1 to 10         1.6     leaf thickness in unit layers
        chlorophyllContent      mg m-2  0 to 600        200     chlorophyll content
        waterContent            g m-2   0 to 500        100     water content
        ligninCelluloseContent  g m-2   10 to 80        40      lignin and cellulose content
        nitrogenContent         g m-2   0 to 2          1       nitrogen content
        albinoAbsorption        1       0 to 10         2       albino leaf (visible) absorption
        baselineAbsorption      1       0.0004 to 0.01  0.0005  linear (baseline) absorption

    coefficients: the five coefficient spectra as a mapping of "pigment",
        "water", "albino", "ligcell" and "protein" to 421 numbers each (up to
        500 accepted), as builtin_spectra() or read_coefficient_files() return
        them; "calibrated" for the calibrated set; a coefficient folder's path
        for its five files, as --coefficients DIR (a fit then takes the
        folder's cell diameter, model error, structure prior and bounds, as
        the calibrated set's); None for the built-in spectra.
    check_ranges: when True, a value outside its range raises ValueError
        naming it, and so does a content that no leaf holds, with the units
        it likely is in; False computes whatever the values give (NaN where
        the model has no solution).
    units: "model" (None, the default: the units above) or "field": the
        contents in µg/cm² (chlorophyll) and g/cm² (water, also cm of water;
        lignin-cellulose and nitrogen); 1 µg/cm² = 10 mg/m², 1 g/cm² =
        10,000 g/m².
    bands: the leaf in a sensor's bands: a shipped sensor's name (bands()
        lists them), a file of bands (a tabulated response, a table
        band,center_nm,fwhm_nm or an ENVI header) or a BandSet, as
        `foliara-cli run --bands`.
    wavelength, fwhm: instead of bands, Gaussian bands centred at wavelength
        (nm) of full width at half maximum fwhm (nm, one for all or one a
        band); wavelength alone: the spectrum at those wavelengths. fwhm
        without wavelength raises ValueError.

    Returns a dict of four arrays of 421 samples: "wavelength" (nm, int),
    "infinite_reflectance", "reflectance" and "transmittance" (fractions,
    0 to 1); in bands, "band" (names), "wavelength" (the centres, nm),
    "fwhm" (nm) and the three quantities, one value a band, the numbers of
    `foliara-cli run --bands`. Raises ValueError for an unknown parameter
    name, OSError for a sensor or file of bands that cannot be opened.
    """
    return _foliara.simulate(coefficients=coefficients, check_ranges=check_ranges, units=units,
                             bands=bands, wavelength=wavelength, fwhm=fwhm, **parameters)


@overload
def simulate_batch(table: Table, *, coefficients: Optional[Spectra] = ..., check_ranges: bool = ...,
                   threads: Optional[int] = ..., out: Optional[Any] = ..., dtype: Optional[Any] = ...,
                   as_xarray: Literal[False] = ..., progress: bool = ...,
                   units: Optional[str] = ..., bands: Optional[Bands] = ..., wavelength: Any = ...,
                   fwhm: Any = ..., canopy: bool = ..., leaf_angles: Optional[str] = ...,
                   hot_spot_rule: Optional[str] = ..., soil: Any = ...) -> np.ndarray: ...
@overload
def simulate_batch(table: Table, *, coefficients: Optional[Spectra] = ..., check_ranges: bool = ...,
                   threads: Optional[int] = ..., out: Optional[Any] = ..., dtype: Optional[Any] = ...,
                   as_xarray: Literal[True], progress: bool = ...,
                   units: Optional[str] = ..., bands: Optional[Bands] = ..., wavelength: Any = ...,
                   fwhm: Any = ..., canopy: bool = ..., leaf_angles: Optional[str] = ...,
                   hot_spot_rule: Optional[str] = ..., soil: Any = ...) -> xarray.Dataset: ...


def simulate_batch(table: Table, *, coefficients: Optional[Spectra] = None,
                   check_ranges: bool = True, threads: Optional[int] = None,
                   out: Optional[Any] = None, dtype: Optional[Any] = None,
                   as_xarray: bool = False, progress: bool = False,
                   units: Optional[str] = None, bands: Optional[Bands] = None, wavelength: Any = None,
                   fwhm: Any = None, canopy: bool = False, leaf_angles: Optional[str] = None,
                   hot_spot_rule: Optional[str] = None, soil: Any = None) -> Union[np.ndarray, xarray.Dataset]:
    """Many leaves at once, on all cores, other Python threads running meanwhile.

    table: a mapping of field name to a 1-D array, one value per leaf (the
        fields left out take their defaults), or a 2-D array of shape
        (leaves, 9) whose columns are FIELDS in order. Units and ranges as
        in help(foliara.simulate).
    coefficients: as for simulate(); None for the built-in spectra.
    check_ranges: when True, the first leaf with a value outside its range
        raises ValueError naming the leaf and the value.
    threads: threads to compute on, 1 or more; None for all cores (or
        OMP_NUM_THREADS).
    out: an array to fill and return instead of a new one: C-contiguous,
        writeable, of shape (leaves, 3, 421) and of the results' dtype, else
        ValueError.
    dtype: numpy.float64 (the default, or out's dtype when out is given) or
        numpy.float32, which rounds each value to the nearest float32 and
        halves the memory.
    as_xarray: False returns a float64 (or dtype) array of shape (leaves, 3, 421):
        infinite reflectance, reflectance, transmittance (fractions, 0 to 1)
        over WAVELENGTHS. True returns an xarray.Dataset laid out like the
        netCDF file of `foliara-cli batch -o table.nc`: the variables
        infinite_reflectance, reflectance and transmittance over (leaf,
        wavelength), the nine parameters over leaf with their units and
        long_name, the wavelength coordinate in nm. xarray must then be
        installed; it is not needed otherwise.
    progress: True shows a progress bar (tqdm) on the standard error while
        the leaves are computed, when that is a terminal; never otherwise.
    units: as for simulate(): the table's contents in "field" units (the
        dataset's units attributes then say so) or "model" ones (None).
    bands, wavelength, fwhm: as for simulate(): each leaf's values in those
        bands, shape (leaves, 3, bands), as `foliara-cli batch --bands`; the
        dataset is then over (leaf, band) with the coordinates center_nm,
        band_name and fwhm_nm.
    canopy: True puts each leaf in a canopy over a soil, as `foliara-cli
        batch --canopy`: the table then holds the canopy's parameters
        beside the leaf's (help(foliara.canopy); a 2-D array has the
        columns FIELDS then CANOPY_FIELDS), and the result is an array of
        shape (canopies, 5, 421 or bands): rsot, rdot, rsdt, rddt and rtoc,
        computed on all cores. A row the canopy model refuses (a zenith of
        90 degrees, |leafAngleA| + |leafAngleB| above 1) raises ValueError
        naming it. out, dtype, as_xarray, progress and units are the leaves'
        alone: with canopy=True they raise ValueError.
    leaf_angles, hot_spot_rule, soil: with canopy=True, as for canopy();
        the soil of each canopy scaled by its soilBrightness (and the default
        soil mixed by its soilMoisture).
    """
    if canopy:
        given = [name for name, value in (("out", out), ("dtype", dtype), ("units", units))
                 if value is not None] + [name for name, value in (("as_xarray", as_xarray),
                                                                  ("progress", progress)) if value]
        if given:
            raise ValueError("canopy=True computes float64 arrays of the canopies alone: "
                             + ", ".join(given) + " is the leaves'")
        return _foliara.canopy_batch(table, coefficients=coefficients, check_ranges=check_ranges,
                                     threads=threads, leaf_angles=leaf_angles, hot_spot_rule=hot_spot_rule,
                                     soil=soil, bands=bands, wavelength=wavelength, fwhm=fwhm)
    if leaf_angles is not None or hot_spot_rule is not None or soil is not None:
        raise ValueError("leaf_angles, hot_spot_rule and soil are a canopy's: give canopy=True")
    band_set = _foliara.band_set(bands, wavelength=wavelength, fwhm=fwhm)
    in_bands = dict(bands=band_set)
    leaves = _table_leaves(table)
    bar = progress_bar(progress, leaves or 0, "leaf")
    if bar is None:
        results = _foliara.simulate_batch(table, coefficients=coefficients,
                                          check_ranges=check_ranges, threads=threads, out=out,
                                          dtype=dtype, units=units, **in_bands)
    else:
        with bar:
            samples = len(WAVELENGTHS) if band_set is None else len(band_set)
            results = out if out is not None else np.empty(
                (leaves, 3, samples), dtype=np.float64 if dtype is None else dtype)
            for start, stop in pieces(leaves, smallest=20_000):
                _foliara.simulate_batch(_table_rows(table, start, stop), coefficients=coefficients,
                                        check_ranges=check_ranges, threads=threads,
                                        out=results[start:stop], dtype=dtype, first_leaf=start,
                                        units=units, **in_bands)
                bar.update(stop - start)
    if not as_xarray:
        return results
    from ._dataset import batch_dataset
    return batch_dataset(table, results, coefficients, units, band_set)


def canopy(*, coefficients: Optional[Spectra] = None, check_ranges: bool = True,
           leaf_angles: Optional[str] = None, hot_spot_rule: Optional[str] = None, soil: Any = None,
           bands: Optional[Bands] = None, wavelength: Any = None, fwhm: Any = None,
           **parameters: float) -> Union[CanopySpectra, CanopyBandSpectra]:
    """One canopy of the model's leaves over a soil, as `foliara-cli canopy`.

    parameters: any of the leaf's nine (help(foliara.simulate)) and of the
        canopy's, by field name, those not given taking their defaults:

        field             unit    range       default  meaning
        leafAreaIndex     m2 m-2  0 to 10     3        leaf area index
        averageLeafAngle  degree  10 to 80    57       mean leaf inclination (ellipsoidal)
        leafAngleA        1       -1 to 1     -0.35    leaf angle term a (two-parameter)
        leafAngleB        1       -1 to 1     -0.15    leaf angle term b (two-parameter)
        hotSpot           1       0 to 1      0.05     hot spot (leaf size over canopy height)
        solarZenith       degree  0 to 80     30       solar zenith angle
        viewZenith        degree  0 to 80     0        view zenith angle
        relativeAzimuth   degree  0 to 360    0        relative azimuth of sun and view
        diffuseFraction   1       0 to 1      0.1      diffuse share of the incident light
        soilBrightness    1       0.5 to 1.5  1        soil brightness
        soilMoisture      1       0 to 1      0        soil moisture (share of the wet soil)

        A relative azimuth of 0 puts the sun behind the observer (any angle is
        folded into 0 to 180); hotSpot 0 is no hot spot. Zeniths of 90 degrees
        or more, a negative leaf area index and |leafAngleA| + |leafAngleB|
        above 1 are refused whatever check_ranges says.
    coefficients: the leaf's coefficient spectra, as for simulate(); None
        for the built-in ones.
    check_ranges: when True, a value outside its range (leaf or canopy)
        raises ValueError naming it; False computes whatever the model can.
    leaf_angles: "ellipsoidal" (None, the default: by averageLeafAngle) or
        "two-parameter" (by leafAngleA and leafAngleB).
    hot_spot_rule: "accurate" (None, the default) or "20-step", the
        published rule, for comparison.
    soil: None for the default soil (its dry and wet spectra mixed by
        soilMoisture, scaled by soilBrightness); a file of a wavelength and
        a reflectance column covering 400 to 2500 nm (any table the readers
        take), an array of 421 reflectances over WAVELENGTHS, or a mapping
        of "wavelength" (nm) and "reflectance", each scaled by
        soilBrightness. A reflectance outside 0 to 1 raises ValueError.
    bands, wavelength, fwhm: as for simulate(): every spectrum in those
        bands, as `foliara-cli canopy --bands`.

    Returns a dict (CanopySpectra): "wavelength" (nm), the leaf's "R" and
    "T", the "soil", the layer over a black soil "rso", "rdo", "rsd",
    "rdd", "tsd", "tdd", "tdo", over the soil "rsot", "rdot", "rsdt",
    "rddt" and "rtoc" (the reflectance in the view direction under the
    diffuse share), "albedo" and "absorptance", each an array; and the
    floats "tss", "too", "tsstoo" (the gaps for the sun, the view and both),
    "fCover" and "absorbedPar". In bands also "band" and "fwhm".
    """
    return _foliara.canopy(coefficients=coefficients, check_ranges=check_ranges, leaf_angles=leaf_angles,
                           hot_spot_rule=hot_spot_rule, soil=soil, bands=bands, wavelength=wavelength,
                           fwhm=fwhm, **parameters)


# The keywords of a leaf's fit that a canopy's does not take, with their
# defaults and why.
_LEAF_FIT_ONLY = {
    "transmittance": (None, "fits the canopy's reflectance alone"),
    "sigma_transmittance": (None, "fits the canopy's reflectance alone"),
    "surface_reflectance": (None, "has no leaf surface term"),
    "units": (None, "gives the contents in the model's units (mg/m2, g/m2)"),
    "prior": ("set", "has no structure prior"),
    "as_xarray": (False, "returns a dict of arrays"),
    "progress": (False, "shows no progress bar"),
}


def _refuse_unfitting(canopy: bool, leaf_only: Mapping[str, Any], canopy_only: Mapping[str, Any]) -> None:
    """Refuses by name and value a leaf fit's keyword given with canopy=True,
    and a canopy fit's without it."""
    if canopy:
        for name, value in leaf_only.items():
            default, reason = _LEAF_FIT_ONLY[name]
            if value is not default and not (isinstance(value, (str, bool)) and value == default):
                raise ValueError(f"{name}={value!r}: a canopy fit (canopy=True) {reason}")
        return
    for name, value in canopy_only.items():
        if value is not None:
            raise ValueError(f"{name}={value!r}: a canopy fit's keyword; give canopy=True")


def fit(wavelength: Any, reflectance: Any = None, transmittance: Any = None, *,
        free: Optional[Any] = None, fixed: Optional[Mapping[str, float]] = None,
        exclude: Optional[Any] = None, sigma_reflectance: Any = None,
        sigma_transmittance: Any = None, coefficients: Optional[Spectra] = None,
        check_ranges: bool = True, percent: bool = False,
        use: Optional[str] = None, bounds: Optional[Any] = None,
        units: Optional[str] = None, surface_reflectance: Optional[Any] = None,
        bands: Optional[Bands] = None, fwhm: Any = None,
        prior: Optional[str] = "set", canopy: bool = False, leaf_angles: Optional[str] = None,
        hot_spot_rule: Optional[str] = None, soil: Any = None,
        threads: Optional[int] = None) -> Union[FitResult, CanopyFitResult]:
    """Leaf parameters from one measured spectrum, by bounded least squares.

    wavelength: the measured wavelengths in nm, increasing (any step); each
        value is the model's at its wavelength, or in its band with bands= or
        fwhm=. None with bands=: one value a band, in the set's order.
    reflectance, transmittance: 1-D arrays over wavelength, fractions 0 to 1
        (percentages with percent=True); either or both; NaN samples skipped.
    free: names of the parameters to estimate (default all but cellDiameter).
    fixed: {name: value} held at a value, in the units of help(foliara.simulate).
    exclude: wavelength windows left out, [(first_nm, last_nm), ...] or
        "1340:1460,1790:1960".
    sigma_reflectance, sigma_transmittance: the samples' standard deviations
        (same units as the spectra), weighting them.
    coefficients: as for simulate(); None for the built-in spectra;
        "calibrated" for the calibrated set, whose cell diameter the fit then
        holds (unless fixed gives one) and whose model error the standard
        errors include (without it they assume a perfect model).
    check_ranges: True bounds the parameters by their ranges; False by the
        model's physical domain.
    percent: the spectra are in per cent.
    use: "R", "T" or "RT" (any case) to fit; default: the arrays given.
    bounds: where the free parameters are sought: "physical" (the model's
        physical domain, as check_ranges=False), "valid" (the ranges, the
        default) or {name: (low, high)} for some (high may be math.inf).
    units: "model" (None, the default) or "field": fixed, parameters,
        standard_errors and covariance with the contents in µg/cm² and g/cm²
        (see simulate()); a fixed content that no leaf holds in the units
        given raises ValueError naming the units it likely is in.
    surface_reflectance: "free" (None, the default) estimates the
        reflectance of the leaf's surface, one value added to the model's R at
        every wavelength (never to T), wherever R is fitted; a number from 0
        to 1 holds it there (0: none). The parameters, and simulate() of
        them, stay without it; fitted has it.
    bands: the values are a sensor's bands, fitted as bands: a shipped
        sensor's name (bands() lists them), a file of bands or a BandSet, as
        `foliara-cli fit --bands`; each value is the band whose centre lies
        nearest its wavelength (or, without wavelength, the bands in order).
    fwhm: each wavelength is the centre of a Gaussian band of this full
        width at half maximum (nm; one for all, as --fwhm, or one a
        wavelength); not with bands=, whose bands have their widths.
    prior: "set" (the default) fits with the coefficient set's Gaussian
        prior on the structure (log air space, thickness, albino and baseline
        absorptions) where it carries one; None fits without. With a prior
        the estimates and their standard errors are the posterior's.

    Returns a dict: parameters, standard_errors (same units; NaN at a bound or
    where not identifiable), covariance and correlation (free x free, in the
    order of free), free, at_bound, bound_sides ({name: "lower" or "upper"}
    of those at a bound), not_identifiable, hold_to_identify (the free
    parameters to fix so that the values determine the others), rmse (fractions, as
    {reflectance, transmittance}), fitted (the simulate() dict of the fitted
    leaf), prior ("set" or "none": the one used), and, named as in a spectrum of `foliara-cli fit --json`: status,
    reflectance_samples, transmittance_samples, rmse_R, rmse_T, cost,
    evaluations, iterations, surface_reflectance and surface_reflectance_se
    (NaN where it was not estimated); and bands: the measurement's bands as
    fitted ({band, center_nm, fwhm_nm, fitted_reflectance,
    fitted_transmittance}: names, centres and widths in nm, the fitted
    leaf's values in each).

    canopy: True fits the reflectance of a canopy over a soil, as
        `foliara-cli fit --canopy`: reflectance is then the canopy's (use=
        "rtoc", the default, under the diffuse share, or "rsot", the sun's
        direct light alone); wavelength may also be a file of a measured
        spectrum, read as `fit -m FILE` reads it. free, fixed and bounds name
        the leaf's parameters and the canopy's (CANOPY_FIELDS) alike: free by
        default chlorophyllContent, waterContent, ligninCelluloseContent,
        leafAreaIndex, averageLeafAngle and soilBrightness; the others,
        the sun and view angles among them, held at fixed or their defaults
        (fixed={"solarZenith": 35, "viewZenith": 10, "relativeAzimuth": 60}).
        exclude, sigma_reflectance, coefficients, check_ranges, percent, bands
        and fwhm as above; transmittance, sigma_transmittance,
        surface_reflectance, units and prior are a leaf's and raise
        ValueError naming them.
    leaf_angles, hot_spot_rule, soil: with canopy=True, as for canopy(); the
        soil (the default one, a file or an array) mixed by soilMoisture and
        scaled by soilBrightness as the fit goes.
    threads: with canopy=True, the threads that compute the fit's start
        table (None: all cores).

    With canopy=True returns a dict (CanopyFitResult): status, parameters
    (every leaf and canopy parameter), standard_errors (of those in free;
    NaN at a bound or where not identifiable), free, covariance (free x
    free), at_bound, not_identifiable, parameters_to_hold (those to fix so
    that the values determine the others), canopy_chlorophyll_content (mg/m2
    of ground: chlorophyllContent x leafAreaIndex) and canopy_water_content
    (g/m2), each with its _se, rmse, samples, cost, evaluations and iterations.
    """
    _refuse_unfitting(canopy, dict(transmittance=transmittance, sigma_transmittance=sigma_transmittance,
                                   surface_reflectance=surface_reflectance, units=units, prior=prior),
                      dict(leaf_angles=leaf_angles, hot_spot_rule=hot_spot_rule, soil=soil, threads=threads))
    if canopy:
        return _foliara.canopy_fit(wavelength, reflectance, free=free, fixed=fixed, exclude=exclude,
                                   sigma_reflectance=sigma_reflectance, coefficients=coefficients,
                                   check_ranges=check_ranges, percent=percent, use=use, bounds=bounds,
                                   bands=bands, fwhm=fwhm, leaf_angles=leaf_angles, hot_spot_rule=hot_spot_rule,
                                   soil=soil, threads=threads)
    return _foliara.fit(wavelength, reflectance, transmittance, free=free, fixed=fixed,
                        exclude=exclude, sigma_reflectance=sigma_reflectance,
                        sigma_transmittance=sigma_transmittance, coefficients=coefficients,
                        check_ranges=check_ranges, percent=percent, use=use, bounds=bounds,
                        units=units, surface_reflectance=surface_reflectance, bands=bands, fwhm=fwhm,
                        prior=prior)


@overload
def fit_batch(wavelength: Any, reflectance: Any = ..., transmittance: Any = ..., *,
              free: Optional[Any] = ..., fixed: Optional[Mapping[str, float]] = ...,
              exclude: Optional[Any] = ..., sigma_reflectance: Any = ..., sigma_transmittance: Any = ...,
              coefficients: Optional[Spectra] = ..., check_ranges: bool = ..., percent: bool = ...,
              threads: Optional[int] = ..., as_xarray: Literal[False] = ..., progress: bool = ...,
              use: Optional[str] = ..., bounds: Optional[Any] = ...,
              units: Optional[str] = ..., surface_reflectance: Optional[Any] = ...,
              bands: Optional[Bands] = ..., fwhm: Any = ..., prior: Optional[str] = ...,
              canopy: bool = ..., leaf_angles: Optional[str] = ..., hot_spot_rule: Optional[str] = ...,
              soil: Any = ...) -> dict[str, np.ndarray]: ...
@overload
def fit_batch(wavelength: Any, reflectance: Any = ..., transmittance: Any = ..., *,
              free: Optional[Any] = ..., fixed: Optional[Mapping[str, float]] = ...,
              exclude: Optional[Any] = ..., sigma_reflectance: Any = ..., sigma_transmittance: Any = ...,
              coefficients: Optional[Spectra] = ..., check_ranges: bool = ..., percent: bool = ...,
              threads: Optional[int] = ..., as_xarray: Literal[True], progress: bool = ...,
              use: Optional[str] = ..., bounds: Optional[Any] = ...,
              units: Optional[str] = ..., surface_reflectance: Optional[Any] = ...,
              bands: Optional[Bands] = ..., fwhm: Any = ..., prior: Optional[str] = ...,
              canopy: bool = ..., leaf_angles: Optional[str] = ..., hot_spot_rule: Optional[str] = ...,
              soil: Any = ...) -> xarray.Dataset: ...


def fit_batch(wavelength: Any, reflectance: Any = None, transmittance: Any = None, *,
              free: Optional[Any] = None, fixed: Optional[Mapping[str, float]] = None,
              exclude: Optional[Any] = None, sigma_reflectance: Any = None,
              sigma_transmittance: Any = None, coefficients: Optional[Spectra] = None,
              check_ranges: bool = True, percent: bool = False, threads: Optional[int] = None,
              as_xarray: bool = False, progress: bool = False,
              use: Optional[str] = None, bounds: Optional[Any] = None,
              units: Optional[str] = None, surface_reflectance: Optional[Any] = None,
              bands: Optional[Bands] = None, fwhm: Any = None, prior: Optional[str] = "set",
              canopy: bool = False, leaf_angles: Optional[str] = None, hot_spot_rule: Optional[str] = None,
              soil: Any = None) -> Union[dict[str, np.ndarray], xarray.Dataset]:
    """Many measured spectra at once, on all cores, other Python threads running.

    wavelength: the measured wavelengths in nm, increasing, shared by all.
    reflectance, transmittance: arrays of shape (spectra, bands), such as an
        image cube reshaped to (pixels, bands); fractions 0 to 1 (percent=True
        for per cent); either or both.
    free, fixed, exclude, sigma_reflectance, sigma_transmittance,
    coefficients, check_ranges, percent, use, bounds, units, surface_reflectance,
        bands, fwhm, prior: as for fit(); the sigmas of shape (spectra, bands).
    threads: threads to fit on, 1 or more; None for all cores.
    A spectrum that cannot be fitted stops no other: one without a single
    value (all NaN) has the status "no data", one refused (a value out of
    range, too few samples) "refused: REASON", the reason naming it as
    "spectrum N", N its row; both get NaN values.

    as_xarray: False returns a dict of 1-D arrays over the spectra: one per
        parameter (its units), <name>_se for the free ones, status (text),
        samples (int32, the samples used), rmse_R and rmse_T (fractions),
        cost, evaluations (int32). True returns the same as an xarray.Dataset
        over the dimension spectrum, with units and long_name for each column
        and the fit's free parameters, use, excluded windows and bounds as
        global attributes, named as in the netCDF file of `foliara-cli fit
        -o fits.nc` (xarray must then be installed); with bands= or fwhm=
        the bands fitted in as the coordinates center_nm, band_name and
        fwhm_nm over the dimension band.
    progress: True shows a progress bar (tqdm) on the standard error while
        the spectra are fitted, when that is a terminal; never otherwise.
    canopy, leaf_angles, hot_spot_rule, soil: canopy=True fits canopies as
        fit(..., canopy=True) does, all on one start table, on all cores
        (threads=N for fewer); a dict of 1-D arrays over the spectra: one per
        leaf and canopy parameter, <name>_se for the free ones,
        canopy_chlorophyll_content and canopy_water_content with their _se,
        status, samples, evaluations (int32), rmse and cost. A spectrum
        refused or without data stops no other, as above. transmittance,
        sigma_transmittance, surface_reflectance, units, prior, as_xarray and
        progress are a leaf's and raise ValueError naming them.
    """
    _refuse_unfitting(canopy, dict(transmittance=transmittance, sigma_transmittance=sigma_transmittance,
                                   surface_reflectance=surface_reflectance, units=units, prior=prior,
                                   as_xarray=as_xarray, progress=progress),
                      dict(leaf_angles=leaf_angles, hot_spot_rule=hot_spot_rule, soil=soil))
    if canopy:
        return _foliara.canopy_fit_batch(wavelength, reflectance, free=free, fixed=fixed, exclude=exclude,
                                         sigma_reflectance=sigma_reflectance, coefficients=coefficients,
                                         check_ranges=check_ranges, percent=percent, threads=threads, use=use,
                                         bounds=bounds, bands=bands, fwhm=fwhm, leaf_angles=leaf_angles,
                                         hot_spot_rule=hot_spot_rule, soil=soil)

    def fitted(rows: slice) -> dict[str, np.ndarray]:
        def part(values: Any) -> Any:
            return None if values is None else np.asarray(values)[rows]
        return _foliara.fit_batch(wavelength, part(reflectance), part(transmittance), free=free,
                                  fixed=fixed, exclude=exclude,
                                  sigma_reflectance=part(sigma_reflectance),
                                  sigma_transmittance=part(sigma_transmittance),
                                  coefficients=coefficients, check_ranges=check_ranges,
                                  percent=percent, threads=threads, use=use, bounds=bounds,
                                  units=units, first_spectrum=rows.start or 0,
                                  surface_reflectance=surface_reflectance, bands=bands, fwhm=fwhm,
                                  prior=prior)

    given = reflectance if reflectance is not None else transmittance
    spectra = np.shape(given)[0] if given is not None and np.ndim(given) == 2 else 0
    bar = progress_bar(progress, spectra, "spectrum")
    if bar is None:
        columns = fitted(slice(None))
    else:
        with bar:
            parts = []
            for start, stop in pieces(spectra, smallest=64):
                parts.append(fitted(slice(start, stop)))
                bar.update(stop - start)
            columns = {name: np.concatenate([part[name] for part in parts]) for name in parts[0]}
    if not as_xarray:
        return columns
    from ._dataset import fit_dataset
    configuration = _foliara.fit_attributes(reflectance is not None, transmittance is not None,
                                            free=free, fixed=fixed, exclude=exclude,
                                            check_ranges=check_ranges, use=use, bounds=bounds,
                                            units=units, surface_reflectance=surface_reflectance,
                                            coefficients=coefficients, prior=prior)
    return fit_dataset(columns, configuration, coefficients, units=units,
                       bands=measurement_bands(wavelength, bands, fwhm))


def measurement_bands(wavelength: Any, bands: Optional[Bands], fwhm: Any) -> Optional[BandSet]:
    """The bands a fit's measurement is in: those of bands=, or Gaussian ones
    of fwhm= at wavelength; None for point samples."""
    if bands is not None:
        return _foliara.band_set(bands)
    if fwhm is not None:
        return _foliara.band_set(wavelength=wavelength, fwhm=fwhm)
    return None


def _table_leaves(table: Any) -> Optional[int]:
    """The leaves of a table whose columns agree, else None (the compiled
    module then says what is wrong)."""
    if hasattr(table, "keys"):
        lengths = {len(np.asarray(table[name]).reshape(-1)) for name in table.keys()}
        return lengths.pop() if len(lengths) == 1 else None
    rows = np.asarray(table)
    return rows.shape[0] if rows.ndim == 2 else None


def _table_rows(table: Any, start: int, stop: int) -> Any:
    if hasattr(table, "keys"):
        return {name: np.asarray(table[name])[start:stop] for name in table.keys()}
    return np.asarray(table)[start:stop]


def builtin_spectra() -> dict[str, np.ndarray]:
    """The five built-in specific-absorption spectra: a dict of "pigment",
    "water", "albino", "ligcell" and "protein" to 421 float64 coefficients at
    WAVELENGTHS (pigment and albino are zero from 1000 nm on)."""
    return _foliara.builtin_spectra()


def read_coefficient_files(directory: Optional[str] = None, *, pigment: Optional[str] = None,
                           water: Optional[str] = None, albino: Optional[str] = None,
                           ligcell: Optional[str] = None,
                           protein: Optional[str] = None) -> dict[str, np.ndarray]:
    """Reads coefficient files, as the command line's --coefficients and
    --pigment, --water and so on do.

    directory: the folder of pigment.dat, water.dat, albino.dat, ligcell.dat
        and protein.dat ("" for the current folder); None: the built-in tables.
    pigment, water, albino, ligcell, protein: a path that replaces that one
        spectrum of the directory's (or of the built-in tables). At least a
        directory or one file must be given (builtin_spectra() gives the
        built-in tables).

    Each file holds plain decimal numbers, number k the coefficient at
    400 + 5k nm; a shorter file leaves the rest zero. Returns the spectra as
    builtin_spectra() does. Raises FileNotFoundError for the first file that
    cannot be opened, ValueError for one whose content is refused.
    """
    return _foliara.read_coefficient_files(directory, pigment=pigment, water=water,
                                           albino=albino, ligcell=ligcell, protein=protein)


def fit_cube(cube: Any, *, transmittance: Any = None, mask: Any = None, scale: Optional[float] = None,
             bands: Optional[Bands] = None, free: Optional[Any] = None,
             fixed: Optional[Mapping[str, float]] = None, exclude: Optional[Any] = None,
             coefficients: Optional[Spectra] = None, check_ranges: bool = True,
             threads: Optional[int] = None, use: Optional[str] = None, bounds: Optional[Any] = None,
             units: Optional[str] = None, surface_reflectance: Optional[Any] = None,
             rows: int = 64) -> xarray.Dataset:
    """Every pixel of an image cube fitted, as `foliara-cli fit --image` fits it.

    cube: a path (any raster GDAL reads: ENVI, GeoTIFF, netCDF) or a DataArray
        of rioxarray.open_rasterio (its own (band, y, x) order) of reflectance.
        Its bands are the Gaussian bands of the file's own centres and widths
        (ENVI wavelength, fwhm, wavelength units and bbl, or each band's
        wavelength and fwhm items), as the command line reads them; nodata is
        NaN. A cube of (y, x, band) values in memory goes to
        foliara.distributed.fit_cube or fit_batch instead.
    transmittance: a cube of transmittance of the same pixels and bands, or None.
    mask: a raster (path or DataArray) of the same pixels, 0 where a pixel is
        left out, or None.
    scale: what the stored values are divided by (None: the file's
        reflectance scale factor, else 1).
    bands: for a cube that says nothing of its wavelengths: its bands, a
        shipped sensor, a file of bands or a BandSet, one a cube band.
    free, fixed, exclude, coefficients, check_ranges, threads, use, bounds,
        units, surface_reflectance: as for fit_batch.
    rows: the rows of the cube read and fitted at a time.

    Returns an xarray.Dataset over the cube's y and x, with their coordinates
    and its CRS and transform (rio.to_raster writes its float variables as a
    map): the fit_batch results of each pixel, and status_code, the codes of
    the command line's status band (FIT_STATUSES order: 0 converged ... 4 no
    data, 5 refused). A pixel that cannot be fitted stops no other.
    """
    import xarray

    from ._dataset import fit_dataset
    from ._raster import georeferenced, masked, raster_cube, status_codes

    reflectance, band_set = raster_cube(cube, bands=bands, scale=scale)
    reflectance = masked(reflectance, mask, None)
    given_t = None
    if transmittance is not None:
        given_t, t_bands = raster_cube(transmittance, bands=bands, scale=scale)
        if given_t.shape != reflectance.shape or not np.allclose(t_bands.centers, band_set.centers):
            raise ValueError(f"the transmittance cube is {given_t.shape} over other bands than the "
                             f"reflectance cube's {reflectance.shape}: they must have the same pixels and bands")
    height, width, count = reflectance.shape
    columns: dict[str, list[np.ndarray]] = {}
    for first in range(0, height, rows):
        part = slice(first, min(height, first + rows))
        r = np.asarray(reflectance[part]).reshape(-1, count)
        t = None if given_t is None else np.asarray(given_t[part]).reshape(-1, count)
        fitted = _foliara.fit_batch(band_set.centers, r, t, free=free, fixed=fixed, exclude=exclude,
                                    coefficients=coefficients, check_ranges=check_ranges, threads=threads,
                                    use=use, bounds=bounds, units=units, first_spectrum=first * width,
                                    surface_reflectance=surface_reflectance, bands=band_set)
        for name, values in fitted.items():
            columns.setdefault(name, []).append(values.reshape(-1, width))
    maps = {name: np.concatenate(parts) for name, parts in columns.items()}
    maps["status_code"] = status_codes(maps["status"])
    dims = tuple(reflectance.dims[:2])
    coords = {name: coord.variable for name, coord in reflectance.coords.items() if set(coord.dims) <= set(dims)}
    configuration = _foliara.fit_attributes(True, given_t is not None, free=free, fixed=fixed, exclude=exclude,
                                            check_ranges=check_ranges, use=use, bounds=bounds, units=units,
                                            surface_reflectance=surface_reflectance, coefficients=coefficients)
    dataset = fit_dataset({k: v for k, v in maps.items() if k != "status_code"}, configuration, coefficients,
                          dims, coords, "foliara.fit_cube", units=units, bands=band_set)
    dataset["status_code"] = xarray.DataArray(maps["status_code"], dims=dims, attrs={
        "long_name": "; ".join(f"{code} {text}" for code, text in enumerate(_foliara.FIT_STATUSES))})
    return georeferenced(dataset, reflectance)


def calibrate(contents: Any, **options: Any) -> CalibrationResult:
    """The five specific-absorption spectra, one cell diameter and each leaf's
    structure from measured leaves of known contents, as foliara-cli calibrate.

    contents: the table of the leaves (one row a leaf; its column "file" names
        the leaf's spectrum beside the table; chlorophyll_mg_m2, water_g_m2,
        dry_matter_g_m2 and nitrogen_g_m2 give the contents, an empty cell is
        estimated for that leaf). options, as keywords: output (a folder to write, which
        coefficients= of simulate, fit and --coefficients read), measured,
        spectra, free_stated, smoothness ("auto" or a number), folds, use,
        exclude, floor, cell_diameter, fix_diameter, group_column, threads,
        percent (the spectra are in per cent), content ({parameter: column},
        None for not measured), leaf_free, coefficients (the start, as for
        fit()), units ("field": the columns content maps are in µg/cm² and
        g/cm²), prior_weight (the weight of the structure prior learned from
        the leaves and written with the set: 1, the default, as learned; 0
        none), surface_reflectance ("free", the default, or a value from 0
        to 1 held, as fit's): the options of foliara-cli calibrate, with the
        same refusals.
        A content that no leaf holds in the units of its column raises
        ValueError naming the units it likely is in, and so does a
        calibration that does not lower its leaves' median RMSE (nothing is
        written then).

    Returns a dict: coefficients (the five arrays) and the entries of the
    folder's calibration.json, by its names: cell_diameter_um,
    cell_diameter_estimated, free_spectra, free_coefficients, smoothness,
    smoothness_chosen_by_cross_validation, cross_validation, rounds,
    converged, cost, notes, model_error (correlation_length_R_nm,
    correlation_length_T_nm, sigma_R, sigma_T), structure_prior (terms, mean,
    covariance and weight of the prior written as structure_prior.csv; None
    where the leaves gave none) and leaves.
    """
    if "output" in options and options["output"] is not None:
        options["output"] = str(options["output"])
    return _foliara.calibrate(str(contents), **options)

