"""simulate_batch(as_xarray=True): the batch as an xarray.Dataset with the
names and attributes of the netCDF file that `foliara-cli batch` writes;
fit_batch(as_xarray=True): the fits over the dimension spectrum. The arrays
may be numpy or dask arrays alike, so that foliara.distributed lays out a
table or the fits of an image spread over a cluster without gathering them."""

from __future__ import annotations

import datetime
import hashlib
import os
from typing import Any, Mapping, Optional

import numpy as np

from . import _foliara

# (name, long_name) of each quantity, as the netCDF files of foliara-cli have them.
QUANTITIES = _foliara.QUANTITIES


# Parameter names are taken in any case; results carry the table's spelling.
FIELD_IN_ANY_CASE = {field.lower(): field for field in _foliara.FIELDS}


def canonical_field(name: Any) -> Optional[str]:
    """The field name as the parameter table spells it, or None."""
    return FIELD_IN_ANY_CASE.get(str(name).lower())


def parameter_columns(table: Any, leaves: int, units: Optional[str] = None) -> dict[str, np.ndarray]:
    """The nine parameters of every leaf, the defaults filled in (in `units`)."""
    if hasattr(table, "keys"):
        given = {canonical_field(name) or str(name): np.asarray(table[name], dtype=np.float64)
                 for name in table.keys()}
    else:
        rows = np.asarray(table, dtype=np.float64)
        given = {name: rows[:, k] for k, name in enumerate(_foliara.FIELDS)}
    factors = _foliara.FIELD_FACTORS if units == "field" else {}
    return {name: given.get(name, np.full(leaves, _foliara.DEFAULTS[name] / factors.get(name, 1)))
            for name in _foliara.FIELDS}


def coefficient_attributes(coefficients: Any) -> dict[str, str]:
    """Which spectra were used, as the command line says: built-in, the
    calibrated set, a folder's file with the checksum of its bytes, or arrays
    given with the checksum of their values."""
    attributes = {}
    for name in _foliara.builtin_spectra():  # the five names, in the table's order
        if coefficients is None:
            attributes["coefficients_" + name] = "built-in"
        elif coefficients == "calibrated":
            attributes["coefficients_" + name] = "calibrated set"
        elif isinstance(coefficients, str):
            path = os.path.join(coefficients, name + ".dat")
            with open(path, "rb") as file:
                digest = hashlib.sha256(file.read()).hexdigest()
            attributes["coefficients_" + name] = f"file {path}, sha256 {digest}"
        else:
            values = np.ascontiguousarray(coefficients[name], dtype="<f8")
            digest = hashlib.sha256(values.tobytes()).hexdigest()
            attributes["coefficients_" + name] = f"array, sha256 of its float64 values {digest}"
    return attributes


def global_attributes(title: str, function: str,
                      coefficients: Optional[Mapping[str, Any]]) -> dict[str, str]:
    created = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    attributes = {"Conventions": _foliara.CONVENTIONS, "title": title,
                  "source": "FOLIARA " + _foliara.VERSION, "foliara_version": _foliara.VERSION,
                  "date_created": created, "history": created + " " + function}
    attributes.update(coefficient_attributes(coefficients))
    return attributes


def parameter_units(units: Optional[str]) -> Mapping[str, str]:
    """Each parameter's units attribute where the values are in `units`."""
    return _foliara.FIELD_UNITS if units == "field" else _foliara.UNITS


def batch_dataset(table: Any, results: np.ndarray,
                  coefficients: Optional[Mapping[str, Any]], units: Optional[str] = None,
                  bands: Any = None) -> Any:
    return lut_dataset(results, parameter_columns(table, results.shape[0], units), coefficients,
                       "foliara.simulate_batch", units, bands)


def band_coordinates(bands: Any) -> tuple[str, dict[str, Any], dict[str, str]]:
    """The dimension, coordinates and attributes of a BandSet, as the
    command line's netCDF tables lay out a band axis."""
    import xarray

    axis = _foliara.band_axis(bands)
    dimension = axis["dimension"]
    name, values, attributes = axis["coordinate"]
    coords = {name: xarray.Variable(dimension, values, attributes)}
    label, names = axis["labels"]
    coords[label] = xarray.Variable(dimension, np.array(names, dtype=object))
    for name, values, attributes in axis["variables"]:
        coords[name] = xarray.Variable(dimension, values, attributes)
    return dimension, coords, axis["attributes"]


def lut_dataset(results: Any, parameters: Mapping[str, Any],
                coefficients: Optional[Mapping[str, Any]], function: str,
                units: Optional[str] = None, bands: Any = None) -> Any:
    """results: (leaves, 3, 421), or (leaves, 3, bands) in a BandSet's bands;
    parameters: all nine fields over the same leaves."""
    import xarray

    spectral = "wavelength" if bands is None else band_coordinates(bands)[0]
    variables = {name: (("leaf", spectral), results[:, k, :],
                        {"units": "1", "long_name": long_name})
                 for k, (name, long_name) in enumerate(QUANTITIES)}
    for name, column in parameters.items():
        variables[name] = ("leaf", column,
                           {"units": parameter_units(units)[name], "long_name": _foliara.LONG_NAMES[name]})
    attributes = global_attributes("FOLIARA lookup table", function, coefficients)
    if bands is None:
        coords = {"wavelength": xarray.Variable("wavelength", _foliara.WAVELENGTHS,
                                                {"units": "nm", "long_name": "wavelength",
                                                 "standard_name": "radiation_wavelength"})}
    else:
        _, coords, band_attributes = band_coordinates(bands)
        attributes.update(band_attributes)
    dataset = xarray.Dataset(variables, coords=coords, attrs=attributes)
    # As in the netCDF tables, leaf grows as the chunks are written.
    dataset.encoding["unlimited_dims"] = {"leaf"}
    return dataset


def fit_dataset(columns: Mapping[str, Any], configuration: Mapping[str, str],
                coefficients: Optional[Mapping[str, Any]], dims: tuple = ("spectrum",),
                coords: Optional[Mapping[str, Any]] = None,
                function: str = "foliara.fit_batch", units: Optional[str] = None,
                bands: Any = None) -> Any:
    """The fits as `foliara-cli fit -o fits.nc` lays them out, without its
    source and carried columns. columns: fit_batch's results, each over dims
    (an image's y and x for foliara.distributed.fit_cube), with coords over
    the same dims; configuration: the fit_* global attributes."""
    import xarray

    variables = {}
    for name, values in columns.items():
        if name in _foliara.UNITS:
            unit, long_name = parameter_units(units)[name], _foliara.LONG_NAMES[name]
        else:
            unit, long_name = _foliara.FIT_COLUMNS[name]
            # a standard error in its parameter's units
            if name.endswith("_se") and name[:-3] in _foliara.UNITS:
                unit = parameter_units(units)[name[:-3]]
        attributes = {"long_name": long_name} if unit is None else \
            {"units": unit, "long_name": long_name}
        variables[name] = (dims, values, attributes)
    attributes = global_attributes("FOLIARA fits", function, coefficients)
    attributes.update(configuration)
    coords = dict(coords or {})
    if bands is not None:  # the bands fitted in, over a dimension of their own
        _, band_coords, band_attributes = band_coordinates(bands)
        coords.update(band_coords)
        attributes.update(band_attributes)
    dataset = xarray.Dataset(variables, coords=coords, attrs=attributes)
    if dims == ("spectrum",):  # as in fits.nc, which is written a row at a time
        dataset.encoding["unlimited_dims"] = {"spectrum"}
    return dataset
