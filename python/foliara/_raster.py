"""Image cubes as `foliara-cli fit --image` reads them, for fit_cube and
foliara.distributed.fit_cube: a path (any raster GDAL reads, through
rioxarray) or a DataArray that rioxarray.open_rasterio made (or any with a
band dimension first), in its own (band, y, x) order.

The bands are the band set of the file's own metadata (ENVI wavelength,
fwhm, wavelength units and bbl, or each band's items), read by the same
code as the command line's; the stored values are divided by scale= or the
header's reflectance scale factor; nodata is NaN."""

import os

import numpy as np

from foliara import _foliara


def is_raster(cube):
    """A path, or a DataArray in rioxarray's (band, y, x) order (not a (y, x, band) cube)."""
    return isinstance(cube, (str, os.PathLike)) or (hasattr(cube, "dims") and len(cube.dims) == 3
                                                    and cube.dims[0] == "band")


def metadata_of(path):
    """Each band's items and the whole image's (ENVI's among them), as the command line reads them."""
    import rasterio
    with rasterio.open(path) as raster:
        items = {key.lower(): value for key, value in raster.tags().items()}
        items.update({key.lower(): value.strip().strip("{}") for key, value in raster.tags(ns="ENVI").items()})
        bands = [dict(raster.tags(b), description=raster.descriptions[b - 1] or "")
                 for b in range(1, raster.count + 1)]
    return bands, items


def opened(cube, chunks):
    """The DataArray and the file it came from (None if unknown)."""
    if isinstance(cube, (str, os.PathLike)):
        import rioxarray
        path = os.fspath(cube)
        return rioxarray.open_rasterio(path, masked=True, mask_and_scale=True, chunks=chunks), path
    return cube, cube.encoding.get("source")


def raster_cube(cube, *, bands=None, scale=None, chunks=None):
    """The cube as fractions over (y, x, band), and its BandSet."""
    data, path = opened(cube, chunks)
    nodata = data.rio.nodata if hasattr(data, "rio") else None
    if nodata is not None and not np.isnan(nodata):
        data = data.where(data != nodata)
    count = data.sizes["band"]
    items = metadata_of(path)[1] if path else {}
    if bands is not None:
        band_set = _foliara.band_set(bands)
        if len(band_set) != count:
            raise ValueError(f"{path or 'the cube'} has {count} bands, where bands= has {len(band_set)}")
        picked = list(range(count))
    elif path is not None:
        band_set, picked = _foliara.cube_bands(path, *metadata_of(path))
    else:
        raise ValueError("the cube says nothing of its bands' wavelengths and was read from no file: "
                         "give bands=")
    if scale is None:
        scale = float(items.get("reflectance_scale_factor") or 1)
    elif not scale > 0:
        raise ValueError(f"scale={scale!r}: a positive number, what the stored values are divided by")
    spatial = [dim for dim in data.dims if dim != "band"]
    values = data.isel(band=list(picked)).transpose(*spatial, "band").astype(np.float64) / scale
    return values, band_set


def masked(values, mask, chunks):
    """values where the mask (a path or a DataArray, 0 to leave a pixel out) is neither 0 nor nodata."""
    if mask is None:
        return values
    data = opened(mask, chunks)[0]
    if "band" in data.dims:
        data = data.isel(band=0, drop=True)
    if data.shape != values.shape[:2]:
        raise ValueError(f"the mask is {data.shape[1]} x {data.shape[0]} pixels, the cube "
                         f"{values.shape[1]} x {values.shape[0]}")
    import xarray
    # By place, not by coordinate: the mask lies on the cube's pixels.
    keep = xarray.DataArray((data.fillna(0) != 0).data, dims=values.dims[:2])
    return values.where(keep)


def georeferenced(dataset, cube):
    """The dataset with the cube's CRS and transform, as rio.to_raster writes them."""
    try:
        import rioxarray  # noqa: F401  (the rio accessor)
    except ImportError:
        return dataset
    crs = cube.rio.crs
    if crs is not None:
        dataset = dataset.rio.write_crs(crs)
        dataset = dataset.rio.write_transform(cube.rio.transform())
    return dataset


def status_codes(status):
    """The codes of a map's status band (foliara-cli fit --image's) of fit_batch's statuses."""
    codes = {text: code for code, text in enumerate(_foliara.FIT_STATUSES)}
    return np.vectorize(lambda text: codes[str(text).split(":")[0]], otypes=[np.int8])(status)
