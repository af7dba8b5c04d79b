"""Pixels per second of `foliara-cli fit --image` on a synthetic cube, with
its peak memory, beside foliara.fit_batch of the same pixels in one array
and foliara.distributed.fit_cube on a local cluster of the same cores.

The cube comes from tools/make_image_cube.py: 224 Gaussian bands of
reflectance as a float32 GeoTIFF, whose centres and widths every path fits
in (fit_batch given their band set), with the default free
parameters. It is made in
a temporary folder and removed afterwards. The default size is small;
IMAGE_SIZE=1000x1000 (or --size) runs the full one, whose peak memory should
stay below 2 GB: the command line holds a tile of 256 x 256 pixels, not the
cube. fit_batch holds its pixels in memory, so --python-rows limits the rows
it fits; the Dask path fits the first --python-rows rows of the file,
read chunk by chunk by the workers and written to zarr.

Run: PYTHONPATH=build/python python3 bench/image_bench.py --cli build/cli/foliara-cli
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

SOURCE = Path(__file__).resolve().parent.parent


def run_measured(command):
    """Wall seconds and peak resident memory (MB) of a child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"image_bench: {' '.join(map(str, command))} failed")
    return seconds, usage.ru_maxrss / 1024


def read_cube(path, rows):
    import rasterio
    from rasterio.windows import Window
    with rasterio.open(path) as cube:
        wavelength = np.array([float(cube.tags(b)["wavelength"]) for b in range(1, cube.count + 1)])
        fwhm = np.array([float(cube.tags(b)["fwhm"]) for b in range(1, cube.count + 1)])
        values = cube.read(window=Window(0, 0, cube.width, min(rows, cube.height))).astype(float)
        values[values == cube.nodata] = np.nan
    return wavelength, fwhm, np.ascontiguousarray(values.transpose(1, 2, 0))  # (y, x, band)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--size", default=os.environ.get("IMAGE_SIZE", "100x100"), help="WIDTHxHEIGHT")
    parser.add_argument("--python-rows", type=int, default=100,
                        help="rows of the cube that fit_batch and the Dask path fit (default 100)")
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--skip-dask", action="store_true")
    options = parser.parse_args()
    import foliara

    cores = os.cpu_count()
    with tempfile.TemporaryDirectory(prefix="foliara-image-bench-") as folder:
        folder = Path(folder)
        cube = folder / "cube.tif"
        env = dict(os.environ, PYTHONPATH=os.environ.get("PYTHONPATH", ""))
        subprocess.run([sys.executable, SOURCE / "tools" / "make_image_cube.py", folder, "--size", options.size,
                        "--only", "cube.tif"], check=True, env=env)
        width, height = (int(v) for v in options.size.lower().split("x"))
        seconds, peak = run_measured([options.cli, "fit", "-q", "--image", cube, "-o", folder / "map.tif"])
        print(f"cube {width} x {height} x 224, {cores} cores, default free parameters, R only")
        print(f"{'path':<44} {'pixels':>9} {'seconds':>8} {'pixels/s':>9} {'peak MB':>8}")
        print(f"{'foliara-cli fit --image':<44} {width * height:>9} {seconds:>8.1f} "
              f"{width * height / seconds:>9.0f} {peak:>8.0f}")

        wavelength, fwhm, values = read_cube(cube, options.python_rows)
        pixels = values.shape[0] * values.shape[1]
        start = time.perf_counter()
        # The band set made once, as the command line makes it (fwhm= makes it for each spectrum).
        bands = foliara._foliara.band_set(wavelength=wavelength, fwhm=fwhm)
        foliara.fit_batch(wavelength, values.reshape(pixels, -1), bands=bands)
        seconds = time.perf_counter() - start
        print(f"{'foliara.fit_batch, the same pixels':<44} {pixels:>9} {seconds:>8.1f} {pixels / seconds:>9.0f}")

        if not options.skip_dask:
            import foliara.distributed as fd
            from distributed import Client, LocalCluster
            threads = max(1, cores // options.workers)
            with LocalCluster(n_workers=options.workers, threads_per_worker=threads, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                import rioxarray
                rows = rioxarray.open_rasterio(cube, chunks={"x": 64, "y": 64})[:, :options.python_rows]
                rows.encoding["source"] = str(cube)
                start = time.perf_counter()
                fd.fit_cube(rows, client=client).to_zarr(folder / "map.zarr")
                seconds = time.perf_counter() - start
            label = f"distributed.fit_cube, {options.workers} x {threads} threads"
            print(f"{label:<44} {pixels:>9} {seconds:>8.1f} {pixels / seconds:>9.0f}")


if __name__ == "__main__":
    main()
