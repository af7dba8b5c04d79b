"""FOLIARA on a Dask cluster: lookup tables computed chunk by chunk on the
workers, written to netCDF or Zarr without being gathered on one machine, and
image cubes inverted block by block.

Threads: a task runs the batch engine on one thread, and a worker runs as many
tasks at once as it was given threads (`dask worker --nthreads N`), so that a
worker never uses more cores than it was given, however many the host has and
however many other workers share it.

The coefficient spectra and the fit's settings go to every worker once
(scattered to all of them when there is a distributed client), not with every
chunk or block.
"""

import difflib

import dask
import dask.array as da
import numpy as np

import foliara
from foliara import _foliara
from foliara._dataset import canonical_field

# 10,000 leaves are 101 MB of results (3 x 421 doubles a leaf), the size of
# chunk Dask works best with; a worker holds about one per thread.
DEFAULT_CHUNK_LEAVES = 10_000

ENGINE_THREADS_PER_TASK = 1


def simulate_lut(table, *, chunk_leaves=DEFAULT_CHUNK_LEAVES, coefficients=None,
                 check_ranges=True, client=None, as_xarray=False, bands=None, wavelength=None,
                 fwhm=None):
    """A lookup table of the leaves of `table`, computed lazily on the workers.

    table: a mapping of field name to 1-D numpy or dask array (the fields left
    out take foliara.DEFAULTS), or a dask dataframe whose columns are fields.
    chunk_leaves: leaves a task computes at once (101 MB of results per 10,000).
    coefficients: the five spectra, as foliara.builtin_spectra() gives them
    (None: the built-in ones). client: the distributed client to send them to
    (None: the current one, if any; without one, Dask's local scheduler).

    bands, wavelength, fwhm: the leaves in bands, as for foliara.simulate_batch
    (the set read here, sent to the workers with the spectra): shape
    (leaves, 3, bands), the dataset over (leaf, band) with the coordinates
    center_nm, band_name and fwhm_nm.

    Returns a dask array of shape (leaves, 3, 421), infinite reflectance,
    reflectance and transmittance, the doubles of foliara.simulate_batch; or
    with as_xarray=True an xarray Dataset with the layout of FOLIARA's netCDF
    files, which to_netcdf and to_zarr write chunk by chunk from the workers.
    """
    columns = table_columns(table, chunk_leaves)
    spectra = coefficient_arrays(coefficients)
    band_set = _foliara.band_set(bands, wavelength=wavelength, fwhm=fwhm)
    samples = len(foliara.WAVELENGTHS) if band_set is None else len(band_set)
    lut = da.map_blocks(
        simulate_block, *columns.values(),
        fields=tuple(columns), spectra=on_every_worker({"spectra": spectra, "bands": band_set}, client),
        check_ranges=check_ranges,
        chunks=(columns[foliara.FIELDS[0]].chunks[0], (3,), (samples,)),
        new_axis=[1, 2], meta=np.empty((0, 0, 0)), name="simulate_lut")
    if not as_xarray:
        return lut
    from foliara._dataset import lut_dataset
    return lut_dataset(lut, columns, coefficients, "foliara.distributed.simulate_lut", bands=band_set)


def simulate_block(*columns, fields, spectra, check_ranges, block_info=None):
    first_leaf = block_info[0]["array-location"][0][0] if block_info else 0
    return _foliara.simulate_batch(dict(zip(fields, columns)), coefficients=spectra["spectra"],
                                   check_ranges=check_ranges, threads=ENGINE_THREADS_PER_TASK,
                                   first_leaf=first_leaf, bands=spectra["bands"])


def table_columns(table, chunk_leaves):
    """All nine fields as float64 dask arrays chunked by chunk_leaves."""
    if int(chunk_leaves) != chunk_leaves or chunk_leaves < 1:
        raise ValueError(f"chunk_leaves must be a whole number of 1 or more, not {chunk_leaves!r}")
    chunk_leaves = int(chunk_leaves)
    if hasattr(table, "to_dask_array"):
        given = {name: table[name].to_dask_array(lengths=True) for name in table.columns}
    elif hasattr(table, "keys"):
        given = {name: table[name] for name in table.keys()}
    else:
        raise TypeError("table must be a mapping of field name to 1-D array, or a dask dataframe")
    columns = {}
    for typed, column in given.items():
        name = canonical_field(typed)
        if name is None:
            near = difflib.get_close_matches(str(typed), foliara.FIELDS, n=1)
            raise ValueError(f'unknown parameter "{typed}" ' +
                             (f"(did you mean {near[0]}?)" if near else f'(one of {", ".join(foliara.FIELDS)})'))
        if isinstance(column, da.Array):
            column = column.astype(np.float64).rechunk(chunk_leaves)
        else:
            column = da.from_array(np.asarray(column, dtype=np.float64), chunks=chunk_leaves)
        if column.ndim != 1:
            raise ValueError(f'table["{name}"] must be one-dimensional')
        columns[name] = column
    lengths = {name: column.shape[0] for name, column in columns.items()}
    if len(set(lengths.values())) > 1:
        raise ValueError("the table's columns differ in length: " +
                         ", ".join(f"{name} {count}" for name, count in lengths.items()))
    count = next(iter(lengths.values()), 0)
    return {field: columns[field] if field in columns else
            da.full(count, foliara.DEFAULTS[field], chunks=chunk_leaves)
            for field in foliara.FIELDS}


def coefficient_arrays(coefficients):
    """The five spectra as float64 arrays, checked here rather than on a worker."""
    if coefficients is None:
        return foliara.builtin_spectra()
    spectra = {name: np.asarray(coefficients[name], dtype=np.float64)
               for name in foliara.builtin_spectra()}
    _foliara.simulate_batch({}, coefficients=spectra)
    return spectra


def on_every_worker(value, client=None):
    """A graph key holding value: scattered to every worker of the client once,
    or, without a distributed client, one object the local scheduler shares."""
    client = client or current_client()
    if client is None:
        return dask.delayed(value, traverse=False)
    # A key of its own each time: a key named after the value's hash, scattered
    # again while the client releases an earlier table's copy, can be lost.
    [future] = client.scatter([value], broadcast=True, hash=False)
    return dask.delayed(future)


def current_client():
    try:
        from distributed import default_client
        return default_client()
    except (ImportError, ValueError):
        return None

# A block of 64 x 64 pixels is 4096 fits, about 100 s of one core's work.
DEFAULT_BLOCK_PIXELS = 64

# Fixed-width text, so that xarray can write the status maps without
# computing them first to learn their width: wider than any status of the
# fit and than most refusals with their pixel, a longer refusal cut there
# (fit_batch of that pixel gives it whole).
STATUS_DTYPE = np.dtype("U128")


def fit_cube(cube, wavelength=None, *, transmittance=None, free=None, fixed=None, exclude=None,
             coefficients=None, check_ranges=True, percent=False, client=None, bands=None,
             fwhm=None, mask=None, scale=None):
    """The leaf parameters of every pixel of an image cube, fitted block by
    block on the workers with foliara.fit_batch.

    cube: reflectance of shape (y, x, band), a dask, xarray or numpy array
    (None when only transmittance is given); transmittance: the same shape,
    or None. wavelength: the bands' wavelengths in nm (None with bands=: the
    cube's bands are the set's, in order). free, fixed, exclude,
    coefficients, check_ranges, percent, bands and fwhm: as for
    foliara.fit_batch, whose settings go to every worker once (a sensor or
    file of bands read here); the dataset then carries the bands as
    coordinates center_nm, band_name and fwhm_nm. A dask or xarray cube keeps its blocks
    in y and x (its bands are joined into one); a numpy cube is cut into
    blocks of 64 x 64 pixels.

    cube and transmittance may also be rasters, as for foliara.fit_cube: a
    path (ENVI, GeoTIFF, a zarr store opened with xarray, ...) or a DataArray
    of rioxarray.open_rasterio in its (band, y, x) order; the workers then
    read them chunk by chunk (blocks of 64 x 64 pixels), their band set
    comes from the file's metadata (or bands=), mask (a raster, 0 to leave a
    pixel out) and scale (what stored values are divided by; None: the
    file's reflectance scale factor) apply, and the dataset carries the
    cube's CRS and transform. Written with to_zarr, the maps go chunk by
    chunk from the workers to the store.

    Returns an xarray Dataset over the cube's two spatial dimensions, with
    their coordinates: the nine parameters, <name>_se for the free ones,
    status, samples, rmse_R, rmse_T, cost and evaluations, as fit_batch names
    them, with the fit's settings as global attributes,
    computed when written or loaded. A pixel that cannot be fitted stops no
    other: a no-data pixel (all NaN) has the status "no data", a refused one
    "refused: pixel (y Y, x X): REASON" with its place in the whole cube (cut
    at 128 characters); both have NaN values.
    """
    from foliara._raster import georeferenced, is_raster, masked, raster_cube
    raster = next((values for values in (cube, transmittance) if values is not None and is_raster(values)), None)
    if raster is not None:
        chunks = {"x": DEFAULT_BLOCK_PIXELS, "y": DEFAULT_BLOCK_PIXELS}
        read = [None if values is None else raster_cube(values, bands=bands, scale=scale, chunks=chunks)
                for values in (cube, transmittance)]
        cube, transmittance = (None if r is None else r[0] for r in read)
        bands = next(r[1] for r in read if r is not None)
        wavelength = None
        if cube is not None:
            cube = masked(cube, mask, chunks)
    elif mask is not None or scale is not None:
        raise ValueError("mask= and scale= are for a cube read from a raster (a path or rioxarray's DataArray)")
    given = [values for values in (cube, transmittance) if values is not None]
    if not given:
        raise ValueError("neither reflectance nor transmittance given")
    spatial_dims, spatial_coords = spatial_layout(given[0])
    blocks = [pixel_blocks(values) for values in given]
    if any(b.shape != blocks[0].shape for b in blocks):
        raise ValueError(f"the reflectance cube is {blocks[0].shape}, the transmittance cube "
                         f"{blocks[-1].shape}: they must have the same shape")
    if bands is not None:
        bands = _foliara.band_set(bands)
        if wavelength is None:
            wavelength = bands.centers
    if wavelength is None:
        raise ValueError("wavelength is None: give the cube's wavelengths, or bands= with one value a band")
    if len(wavelength) != blocks[0].shape[2]:
        raise ValueError(f"wavelength has {len(wavelength)} values, the cube "
                         f"{blocks[0].shape[2]} bands")
    blocks = [b.rechunk(blocks[0].chunks) for b in blocks]
    settings = {"wavelength": np.asarray(wavelength, dtype=np.float64), "free": free,
                "fixed": fixed, "exclude": exclude, "check_ranges": check_ranges,
                "percent": percent, "bands": bands, "fwhm": fwhm,
                "coefficients": None if coefficients is None else coefficient_arrays(coefficients)}
    uses = {"reflectance": cube is not None, "transmittance": transmittance is not None}
    # No pixel at all: the settings are checked and the names of the results
    # learnt before anything is sent.
    empty = [np.empty((0, 0, blocks[0].shape[2]))] * len(blocks)
    kinds = {name: values.dtype for name, values in fit_pixels(empty, uses, settings).items()}
    fits = da.map_blocks(
        fit_block, *blocks, uses=uses, settings=on_every_worker(settings, client),
        chunks=tuple((1,) * len(c) for c in blocks[0].chunks[:2]), drop_axis=2,
        dtype=object, meta=np.empty((0, 0), dtype=object), name="fit_cube")
    maps = {}
    for name, kind in kinds.items():
        dtype = STATUS_DTYPE if name == "status" else kind
        maps[name] = da.map_blocks(result_named, fits, result=name, chunks=blocks[0].chunks[:2],
                                   dtype=dtype, meta=np.empty((0, 0), dtype=dtype),
                                   name="fit_cube-" + name)
    from foliara._dataset import fit_dataset
    configuration = _foliara.fit_attributes(uses["reflectance"], uses["transmittance"], free=free,
                                            fixed=fixed, exclude=exclude,
                                            check_ranges=check_ranges, coefficients=settings["coefficients"])
    dataset = fit_dataset(maps, configuration, settings["coefficients"], spatial_dims,
                       spatial_coords, "foliara.distributed.fit_cube",
                       bands=foliara.measurement_bands(wavelength, bands, fwhm))
    return georeferenced(dataset, given[0]) if raster is not None else dataset


def spatial_layout(cube):
    """The names of the first two dimensions and the coordinates over them only."""
    if not hasattr(cube, "dims") or not hasattr(cube, "coords"):
        return ("y", "x"), {}
    spatial = tuple(cube.dims[:2])
    coords = {name: coord.variable for name, coord in cube.coords.items()
              if set(coord.dims) <= set(spatial)}
    return spatial, coords


def pixel_blocks(cube):
    values = cube.data if hasattr(cube, "dims") else cube
    if not isinstance(values, da.Array):
        values = np.asarray(values, dtype=np.float64)
    if values.ndim != 3:
        raise ValueError(f"a cube must be (y, x, band), not of {values.ndim} dimensions")
    if isinstance(values, da.Array):
        return values.astype(np.float64).rechunk({2: -1})
    return da.from_array(values, chunks=(DEFAULT_BLOCK_PIXELS, DEFAULT_BLOCK_PIXELS, -1))


def fit_pixels(blocks, uses, settings, origin=(0, 0)):
    """fit_batch over the pixels of (y, x, band) blocks, reflectance first;
    origin: the block's first (y, x) in the cube, which a pixel's status
    names it by."""
    arrays = iter(blocks)
    flat = {quantity: next(arrays).reshape(-1, len(settings["wavelength"])) if used else None
            for quantity, used in uses.items()}
    rows, columns = blocks[0].shape[:2]
    names = [f"pixel (y {origin[0] + y}, x {origin[1] + x})" for y in range(rows) for x in range(columns)]
    return _foliara.fit_batch(settings["wavelength"], flat["reflectance"], flat["transmittance"],
                              free=settings["free"], fixed=settings["fixed"],
                              exclude=settings["exclude"], coefficients=settings["coefficients"],
                              check_ranges=settings["check_ranges"], percent=settings["percent"],
                              threads=ENGINE_THREADS_PER_TASK, names=names, bands=settings["bands"],
                              fwhm=settings["fwhm"])


def fit_block(*blocks, uses, settings, block_info=None):
    origin = tuple(block_info[0]["array-location"][k][0] for k in range(2)) if block_info else (0, 0)
    results = fit_pixels(blocks, uses, settings, origin)
    shape = blocks[0].shape[:2]
    holder = np.empty((1, 1), dtype=object)
    holder[0, 0] = {name: np.asarray(values).reshape(shape) for name, values in results.items()}
    return holder


def result_named(fits, result):
    values = fits[0, 0][result]
    return values.astype(STATUS_DTYPE) if result == "status" else values
