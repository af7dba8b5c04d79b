#!/usr/bin/env python3
"""Make synthetic image cubes of leaves from known parameter maps.

Usage:
    python3 tools/make_image_cube.py OUT_DIR [--size WxH] [--bands N] [--only NAME,...] [--no-fwhm]

Writes into OUT_DIR (the generated files are never committed):
    params.tif        the true maps: one float32 band a parameter, named by
                      its description (chlorophyllContent, waterContent,
                      leafThickness; the other parameters at their defaults)
    cube.img, .hdr    ENVI reflectance, int16 times 10000 (`reflectance scale
                      factor`), wavelengths and FWHM in micrometres, band
                      interleaved by line, UTM zone 31N; line 3 is a dead
                      line of the `data ignore value`, and two bands marked
                      bad (`bbl` = 0) hold values no reflectance has
    cube.tif          float32 GeoTIFF reflectance, each band's wavelength and
                      fwhm items in nm; the nodata value on the dead line
    transmittance.tif float32 GeoTIFF transmittance, the same bands and dead line
    mask.tif          uint8, 0 on a border of two pixels, 1 elsewhere
    bands.csv         the band set, band,center_nm,fwhm_nm

The leaf varies smoothly: chlorophyll 100 to 400 mg/m2 along x, water 60 to
200 g/m2 along y, leaf thickness 1.3 to 2.2 layers along the diagonal. The
spectra come from foliara.simulate_batch on the model's 5 nm grid and are
taken into N Gaussian bands of 10 nm FWHM between 412 and 2488 nm with the
weights foliara's band sets use (the response integrated against the grid's
linear interpolation), so that a fit in those bands finds the maps again.
With --no-fwhm the GeoTIFFs' bands say only their centres, so that they
are fitted as point samples, as a table of wavelengths is (the benchmark
compares the two). Large cubes (--size 1000x1000 --only cube.tif, the
benchmark's) are written a strip of rows at a time.
"""

import argparse
import os
import sys

import numpy as np

GRID = np.arange(400.0, 2500.0 + 0.5, 5.0)
DEAD_LINE = 3
BAD_BANDS = (40, 41)
NODATA_INT = -9999
FILES = ("params.tif", "cube.img", "cube.tif", "transmittance.tif", "mask.tif", "bands.csv")
# EPSG:32631's corner in metres, 1 m pixels.
TRANSFORM = (500000.0, 1.0, 0.0, 4600000.0, 0.0, -1.0)


def band_weights(centres, fwhm):
    """(bands, 421) weights: a Gaussian response integrated against the grid's hat functions."""
    fine = np.arange(400.0, 2500.0 + 1e-9, 0.1)
    left = np.clip(((fine - 400.0) // 5.0).astype(int), 0, len(GRID) - 2)
    share = (fine - GRID[left]) / 5.0
    weights = np.zeros((len(centres), len(GRID)))
    for b, (c, w) in enumerate(zip(centres, fwhm)):
        r = np.exp(-4.0 * np.log(2.0) * (fine - c) ** 2 / w ** 2)
        np.add.at(weights[b], left, r * (1.0 - share))
        np.add.at(weights[b], left + 1, r * share)
        weights[b] /= weights[b].sum()
    return weights


def parameter_maps(width, height, rows):
    x = np.linspace(0.0, 1.0, width)[None, :]
    y = np.linspace(0.0, 1.0, height)[rows, None]
    shape = (len(rows), width)
    return {
        "chlorophyllContent": np.broadcast_to(100.0 + 300.0 * x, shape),
        "waterContent": np.broadcast_to(60.0 + 140.0 * y, shape),
        "leafThickness": 1.3 + 0.45 * (x + y),
    }


def spectra(maps, weights):
    import foliara
    table = {name: np.ascontiguousarray(value, dtype=float).ravel() for name, value in maps.items()}
    grid = foliara.simulate_batch(table, dtype=np.float32)  # (pixels, 3, 421)
    r = grid[:, 1, :].astype(float) @ weights.T
    t = grid[:, 2, :].astype(float) @ weights.T
    rows, width = next(iter(maps.values())).shape
    return r.reshape(rows, width, -1), t.reshape(rows, width, -1)


def write_envi(path, r, centres, fwhm, crs_wkt):
    height, width, bands = r.shape
    stored = np.round(r * 10000.0).astype("<i2")
    stored[DEAD_LINE] = NODATA_INT
    for b in BAD_BANDS:
        stored[:, :, b] = 32000
    # Band interleaved by line: (lines, bands, samples).
    np.ascontiguousarray(stored.transpose(0, 2, 1)).tofile(path)
    listed = lambda values: "{" + ", ".join(f"{v:.6f}" for v in values) + "}"
    bbl = ["0" if b in BAD_BANDS else "1" for b in range(bands)]
    x0, dx, _, y0, _, dy = TRANSFORM
    header = "\n".join([
        "ENVI",
        "description = {synthetic leaf cube}",
        f"samples = {width}", f"lines = {height}", f"bands = {bands}",
        "header offset = 0", "file type = ENVI Standard", "data type = 2", "interleave = bil",
        "byte order = 0",
        f"map info = {{UTM, 1, 1, {x0}, {y0}, {dx}, {-dy}, 31, North, WGS-84}}",
        f"coordinate system string = {{{crs_wkt}}}",
        "wavelength units = Micrometers",
        f"wavelength = {listed(np.asarray(centres) / 1000.0)}",
        f"fwhm = {listed(np.asarray(fwhm) / 1000.0)}",
        "bbl = {" + ", ".join(bbl) + "}",
        "reflectance scale factor = 10000",
        f"data ignore value = {NODATA_INT}",
        "",
    ])
    with open(os.path.splitext(path)[0] + ".hdr", "w") as f:
        f.write(header)


def geotiff_profile(width, height, count, dtype, nodata=None):
    from rasterio.crs import CRS
    from rasterio.transform import Affine
    profile = dict(driver="GTiff", width=width, height=height, count=count, dtype=dtype,
                   crs=CRS.from_epsg(32631), transform=Affine.from_gdal(*TRANSFORM),
                   tiled=True, blockxsize=256, blockysize=256, compress="deflate")
    if nodata is not None:
        profile["nodata"] = nodata
    return profile


def band_tags(dataset, centres, fwhm, with_fwhm):
    for b, (c, w) in enumerate(zip(centres, fwhm), start=1):
        widths = {"fwhm": f"{w:.4f}"} if with_fwhm else {}
        dataset.update_tags(b, wavelength=f"{c:.4f}", wavelength_units="nm", **widths)
        dataset.set_band_description(b, f"reflectance {c:.1f} nm")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--size", default="24x16", help="WIDTHxHEIGHT in pixels (default 24x16)")
    parser.add_argument("--bands", type=int, default=224)
    parser.add_argument("--only", default=",".join(FILES), help="the files to write, comma-separated")
    parser.add_argument("--no-fwhm", action="store_true", help="the GeoTIFFs' bands as point samples")
    args = parser.parse_args()
    import rasterio
    from rasterio.windows import Window

    width, height = (int(v) for v in args.size.lower().split("x"))
    only = set(args.only.split(","))
    unknown = only - set(FILES)
    if unknown:
        sys.exit(f"make_image_cube.py: no such file to make: {', '.join(sorted(unknown))}")
    os.makedirs(args.out_dir, exist_ok=True)
    out = lambda name: os.path.join(args.out_dir, name)
    centres = np.linspace(412.0, 2488.0, args.bands)
    fwhm = np.full(args.bands, 10.0)
    weights = band_weights(centres, fwhm)

    if "bands.csv" in only:
        with open(out("bands.csv"), "w") as f:
            f.write("band,center_nm,fwhm_nm\n")
            for b, (c, w) in enumerate(zip(centres, fwhm), start=1):
                f.write(f"{b},{c:.4f},{w:.4f}\n")
    crs_wkt = rasterio.crs.CRS.from_epsg(32631).to_wkt()
    strip = max(1, 16384 // width)  # rows simulated at a time
    opened = {}
    try:
        if "params.tif" in only:
            opened["params"] = rasterio.open(out("params.tif"), "w", **geotiff_profile(width, height, 3, "float32"))
            for b, name in enumerate(parameter_maps(1, 1, [0]), start=1):
                opened["params"].set_band_description(b, name)
        if "cube.tif" in only:
            opened["cube"] = rasterio.open(out("cube.tif"), "w",
                                           **geotiff_profile(width, height, args.bands, "float32", -9999.0))
            band_tags(opened["cube"], centres, fwhm, not args.no_fwhm)
        if "transmittance.tif" in only:
            opened["t"] = rasterio.open(out("transmittance.tif"), "w",
                                        **geotiff_profile(width, height, args.bands, "float32", -9999.0))
            band_tags(opened["t"], centres, fwhm, not args.no_fwhm)
        envi = np.zeros((height, width, args.bands), dtype=np.float32) if "cube.img" in only else None
        needs_spectra = envi is not None or "cube" in opened or "t" in opened
        for first in range(0, height, strip):
            rows = list(range(first, min(height, first + strip)))
            window = Window(0, first, width, len(rows))
            maps = parameter_maps(width, height, rows)
            if "params" in opened:
                opened["params"].write(np.stack([m.astype(np.float32) for m in maps.values()]), window=window)
            if not needs_spectra:
                continue
            r, t = spectra(maps, weights)
            if envi is not None:
                envi[rows] = r
            for key, values in (("cube", r), ("t", t)):
                if key in opened:
                    block = values.transpose(2, 0, 1).astype(np.float32)
                    if DEAD_LINE in rows:
                        block[:, rows.index(DEAD_LINE), :] = -9999.0
                    opened[key].write(block, window=window)
    finally:
        for dataset in opened.values():
            dataset.close()
    if envi is not None:
        write_envi(out("cube.img"), envi, centres, fwhm, crs_wkt)
    if "mask.tif" in only:
        mask = np.ones((height, width), dtype=np.uint8)
        mask[:2, :] = mask[-2:, :] = mask[:, :2] = mask[:, -2:] = 0
        with rasterio.open(out("mask.tif"), "w", **geotiff_profile(width, height, 1, "uint8")) as m:
            m.write(mask, 1)


if __name__ == "__main__":
    main()
