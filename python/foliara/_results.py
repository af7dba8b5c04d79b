"""The dicts that simulate, fit and calibrate return, as types for editors
and checkers; a test holds each to the keys the functions return."""

from __future__ import annotations

from typing import TypedDict

import numpy as np


class LeafSpectra(TypedDict):
    """simulate(): the leaf at the 421 wavelengths."""
    wavelength: np.ndarray
    infinite_reflectance: np.ndarray
    reflectance: np.ndarray
    transmittance: np.ndarray


class BandSpectra(TypedDict):
    """simulate(bands=...): the leaf in bands, as `foliara-cli run --bands`
    writes it: each band's name, centre and width (nm), then its values."""
    band: list[str]
    wavelength: np.ndarray
    fwhm: np.ndarray
    infinite_reflectance: np.ndarray
    reflectance: np.ndarray
    transmittance: np.ndarray


class CanopySpectra(TypedDict):
    """canopy(): the canopy at the 421 wavelengths, the columns of
    `foliara-cli canopy`: the leaf (R, T), the soil, the layer over a black
    soil (rso rdo rsd rdd tsd tdd tdo), over the soil (rsot rdot rsdt rddt,
    rtoc), albedo and absorptance; then the gaps and covers of no wavelength."""
    wavelength: np.ndarray
    R: np.ndarray
    T: np.ndarray
    soil: np.ndarray
    rso: np.ndarray
    rdo: np.ndarray
    rsd: np.ndarray
    rdd: np.ndarray
    tsd: np.ndarray
    tdd: np.ndarray
    tdo: np.ndarray
    rsot: np.ndarray
    rdot: np.ndarray
    rsdt: np.ndarray
    rddt: np.ndarray
    rtoc: np.ndarray
    albedo: np.ndarray
    absorptance: np.ndarray
    tss: float
    too: float
    tsstoo: float
    fCover: float
    absorbedPar: float


class CanopyBandSpectra(CanopySpectra):
    """canopy(bands=...): the same in bands, each band's name, centre
    (wavelength) and width (nm) first."""
    band: list[str]
    fwhm: np.ndarray


class FittedBands(TypedDict):
    """fit(): the measurement's bands and the fitted leaf's values in them."""
    band: list[str]
    center_nm: np.ndarray
    fwhm_nm: np.ndarray
    fitted_reflectance: np.ndarray
    fitted_transmittance: np.ndarray


class Rmse(TypedDict):
    reflectance: float
    transmittance: float


# The scalars are those of a spectrum of `foliara-cli fit --json`, by its names.
FitResult = TypedDict("FitResult", {
    "parameters": dict[str, float],
    "standard_errors": dict[str, float],
    "covariance": np.ndarray,
    "correlation": np.ndarray,
    "free": list[str],
    "at_bound": list[str],
    "bound_sides": dict[str, str],
    "not_identifiable": list[str],
    "hold_to_identify": list[str],
    "rmse": Rmse,
    "fitted": LeafSpectra,
    "prior": str,
    "status": str,
    "reflectance_samples": int,
    "transmittance_samples": int,
    "rmse_R": float,
    "rmse_T": float,
    "cost": float,
    "evaluations": int,
    "iterations": int,
    "surface_reflectance": float,
    "surface_reflectance_se": float,
    "bands": FittedBands,
})

CrossValidationPoint = TypedDict("CrossValidationPoint", {
    "smoothness": float, "median_rmse_R": float, "median_rmse_T": float, "rmse": float})

ModelError = TypedDict("ModelError", {
    "correlation_length_R_nm": float, "correlation_length_T_nm": float,
    "sigma_R": np.ndarray, "sigma_T": np.ndarray})

CalibratedLeaf = TypedDict("CalibratedLeaf", {
    "source": str, "group": str, "rmse_R_before": float, "rmse_T_before": float,
    "rmse_R_after": float, "rmse_T_after": float, "surface_reflectance": float, "parameters": dict[str, float],
    "at_bound": list[str]})

# The structure prior a calibration learned: kStructureTerms' names, the
# mean, the covariance (a row a term) and the weight (kStructureTerms is
# the C++ table of the terms); None where the leaves gave none.
StructurePrior = TypedDict("StructurePrior", {
    "terms": list[str], "mean": list[float], "covariance": list[list[float]], "weight": float})

# The entries of the calibration folder's calibration.json, by its names.
CalibrationResult = TypedDict("CalibrationResult", {
    "coefficients": dict[str, np.ndarray],
    "cell_diameter_um": float,
    "cell_diameter_estimated": bool,
    "free_spectra": list[str],
    "free_coefficients": int,
    "smoothness": float,
    "smoothness_chosen_by_cross_validation": bool,
    "cross_validation": list[CrossValidationPoint],
    "rounds": int,
    "converged": bool,
    "cost": float,
    "notes": list[str],
    "model_error": ModelError,
    "structure_prior": StructurePrior | None,
    "leaves": list[CalibratedLeaf],
})

# What fit(..., canopy=True) returns: every leaf and canopy parameter, the
# standard errors of the free ones, and the canopy's contents (a leaf
# content times the leaf area index) with theirs.
CanopyFitResult = TypedDict("CanopyFitResult", {
    "status": str,
    "parameters": dict[str, float],
    "standard_errors": dict[str, float],
    "free": list[str],
    "covariance": np.ndarray,
    "at_bound": list[str],
    "not_identifiable": list[str],
    "parameters_to_hold": list[str],
    "canopy_chlorophyll_content": float,
    "canopy_chlorophyll_content_se": float,
    "canopy_water_content": float,
    "canopy_water_content_se": float,
    "rmse": float,
    "samples": int,
    "cost": float,
    "evaluations": int,
    "iterations": int,
})
