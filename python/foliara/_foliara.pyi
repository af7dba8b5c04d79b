# The compiled module behind the package foliara, whose functions document it.
from typing import Any, Mapping, Optional, Sequence

import numpy as np

from ._results import (BandSpectra, CalibrationResult, CanopyBandSpectra, CanopyFitResult, CanopySpectra, FitResult,
                       LeafSpectra)

VERSION: str
FIELDS: tuple[str, ...]
DEFAULTS: dict[str, float]
RANGES: dict[str, tuple[float, float]]
UNITS: dict[str, str]
FIELD_UNITS: dict[str, str]
FIELD_FACTORS: dict[str, float]
LONG_NAMES: dict[str, str]
WAVELENGTHS: np.ndarray
FIT_COLUMNS: dict[str, tuple[Optional[str], str]]
FIT_STATUSES: tuple[str, ...]
OPTIONS: tuple[tuple[str, str, tuple[str, ...]], ...]
QUANTITIES: tuple[tuple[str, str], ...]
CONVENTIONS: str
CANOPY_FIELDS: tuple[str, ...]
CANOPY_DEFAULTS: dict[str, float]
CANOPY_RANGES: dict[str, tuple[float, float]]
CANOPY_UNITS: dict[str, str]
CANOPY_LONG_NAMES: dict[str, str]

class BandSet:
    def __init__(self, source: Any) -> None: ...
    @staticmethod
    def gaussian(centers: Any, fwhm: Any, names: Optional[Sequence[str]] = None) -> BandSet: ...
    @property
    def names(self) -> list[str]: ...
    @property
    def centers(self) -> np.ndarray: ...
    @property
    def fwhm(self) -> np.ndarray: ...
    @property
    def source(self) -> str: ...
    @property
    def refused(self) -> list[tuple[str, str]]: ...
    def __len__(self) -> int: ...

def bands() -> dict[str, BandSet]: ...
def band_set(bands: Any = None, *, wavelength: Any = None, fwhm: Any = None) -> Optional[BandSet]: ...
def cube_bands(path: str, bands: list[dict[str, str]], items: dict[str, str]) -> tuple[BandSet, list[int]]: ...
def band_axis(bands: BandSet) -> dict[str, Any]: ...

def simulate(*, coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
             units: Optional[str] = None, bands: Any = None, wavelength: Any = None,
             fwhm: Any = None, **parameters: float) -> LeafSpectra | BandSpectra: ...
def simulate_batch(table: Any, *, coefficients: Optional[Mapping[str, Any]] = None,
                   check_ranges: bool = True, threads: Optional[int] = None,
                   first_leaf: int = 0, out: Any = None, dtype: Any = None,
                   units: Optional[str] = None, bands: Any = None, wavelength: Any = None,
                   fwhm: Any = None) -> np.ndarray: ...
def fit(wavelength: Any, reflectance: Any = None, transmittance: Any = None, *,
        free: Any = None, fixed: Optional[Mapping[str, float]] = None, exclude: Any = None,
        sigma_reflectance: Any = None, sigma_transmittance: Any = None,
        coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
        percent: bool = False, use: Optional[str] = None, bounds: Any = None,
        units: Optional[str] = None, surface_reflectance: Any = None, bands: Any = None,
        fwhm: Any = None, prior: Optional[str] = "set") -> FitResult: ...
def fit_batch(wavelength: Any, reflectance: Any = None, transmittance: Any = None, *,
              free: Any = None, fixed: Optional[Mapping[str, float]] = None, exclude: Any = None,
              sigma_reflectance: Any = None, sigma_transmittance: Any = None,
              coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
              percent: bool = False, threads: Optional[int] = None,
              use: Optional[str] = None, bounds: Any = None,
              units: Optional[str] = None, first_spectrum: int = 0,
              names: Optional[Sequence[str]] = None,
              surface_reflectance: Any = None, bands: Any = None,
              fwhm: Any = None, prior: Optional[str] = "set") -> dict[str, np.ndarray]: ...
def fit_attributes(has_reflectance: bool, has_transmittance: bool, *, free: Any = None,
                   fixed: Optional[Mapping[str, float]] = None, exclude: Any = None,
                   check_ranges: bool = True, use: Optional[str] = None,
                   bounds: Any = None, units: Optional[str] = None,
                   surface_reflectance: Any = None, coefficients: Any = None,
                   prior: Optional[str] = "set") -> dict[str, str]: ...
def builtin_spectra() -> dict[str, np.ndarray]: ...
def read_coefficient_files(directory: Optional[str] = None, **files: Optional[str]) -> dict[str, np.ndarray]: ...
def calibrate(contents: str, *, output: Optional[str] = None, measured: Any = None, spectra: Any = None,
              free_stated: bool = False, smoothness: Any = "auto", folds: int = 4, use: Optional[str] = None,
              exclude: Any = None, floor: bool = True, cell_diameter: float = 40.0,
              fix_diameter: bool = False, group_column: str = "species",
              threads: int = 0, percent: bool = False, content: Optional[Mapping[str, Optional[str]]] = None,
              leaf_free: Any = None, coefficients: Optional[Mapping[str, Any]] = None,
              units: Optional[str] = None, prior_weight: float = 1.0,
              surface_reflectance: Any = None) -> CalibrationResult: ...
def canopy(*, coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
           leaf_angles: Optional[str] = None, hot_spot_rule: Optional[str] = None, soil: Any = None,
           bands: Any = None, wavelength: Any = None, fwhm: Any = None,
           **kwargs: float) -> CanopySpectra | CanopyBandSpectra: ...
def canopy_batch(table: Any, *, coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
                 threads: Optional[int] = None, leaf_angles: Optional[str] = None,
                 hot_spot_rule: Optional[str] = None, soil: Any = None, bands: Any = None,
                 wavelength: Any = None, fwhm: Any = None) -> np.ndarray: ...
def canopy_fit(wavelength: Any, reflectance: Any = None, *, free: Any = None,
               fixed: Optional[Mapping[str, float]] = None, exclude: Any = None, sigma_reflectance: Any = None,
               coefficients: Optional[Mapping[str, Any]] = None, check_ranges: bool = True,
               percent: bool = False, use: Optional[str] = None, bounds: Any = None, bands: Any = None,
               fwhm: Any = None, leaf_angles: Optional[str] = None, hot_spot_rule: Optional[str] = None,
               soil: Any = None, threads: Optional[int] = None) -> CanopyFitResult: ...
def canopy_fit_batch(wavelength: Any, reflectance: Any = None, *, free: Any = None,
                     fixed: Optional[Mapping[str, float]] = None, exclude: Any = None,
                     sigma_reflectance: Any = None, coefficients: Optional[Mapping[str, Any]] = None,
                     check_ranges: bool = True, percent: bool = False, threads: Optional[int] = None,
                     use: Optional[str] = None, bounds: Any = None, first_spectrum: int = 0,
                     names: Optional[Sequence[str]] = None, bands: Any = None, fwhm: Any = None,
                     leaf_angles: Optional[str] = None, hot_spot_rule: Optional[str] = None,
                     soil: Any = None) -> dict[str, np.ndarray]: ...
