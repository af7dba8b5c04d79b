"""Peak memory of every process while foliara.distributed writes a large
lookup table to a Zarr store chunk by chunk: the client (with the
scheduler, in the same process) and each worker process.

The table's parameters are drawn on the workers, so that no process ever
holds a whole column. By default the spectra are stored as float32: ten
million leaves are 101 GB as doubles, 51 GB as float32 before compression.

Run: PYTHONPATH=build/python python3 bench/lut_memory.py --leaves 10000000 --store /big/disk/lut.zarr
(40 GB on disk; without --store the table goes to a temporary folder, removed at the end).
"""

import argparse
import os
import resource
import shutil
import tempfile
import time

import dask.array as da

import foliara
import foliara.distributed as fd
from distributed import Client, LocalCluster


def peak_resident_bytes():
    # Linux gives the high-water mark of the resident set in kilobytes.
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def stored_bytes(path):
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(path) for name in names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--store", help="the Zarr folder to write, replaced and kept")
    parser.add_argument("--leaves", type=int, default=1_000_000)
    parser.add_argument("--chunk-leaves", type=int, default=fd.DEFAULT_CHUNK_LEAVES)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--threads-per-worker", type=int, default=2)
    parser.add_argument("--dtype", default="float32", choices=["float32", "float64"])
    options = parser.parse_args()
    if options.store:
        shutil.rmtree(options.store, ignore_errors=True)
        measure(options, options.store)
    else:
        with tempfile.TemporaryDirectory() as folder:
            measure(options, os.path.join(folder, "lut.zarr"))


def measure(options, store):
    with LocalCluster(n_workers=options.workers, threads_per_worker=options.threads_per_worker,
                      processes=True, host="127.0.0.1", dashboard_address=None,
                      memory_limit=0) as cluster, Client(cluster) as client:
        draw = da.random.RandomState(1)
        table = {field: draw.uniform(low, high, options.leaves, chunks=options.chunk_leaves)
                 for field, (low, high) in foliara.RANGES.items()}
        dataset = fd.simulate_lut(table, chunk_leaves=options.chunk_leaves, client=client,
                                  as_xarray=True)
        encoding = {name: {"dtype": options.dtype}
                    for name in ("infinite_reflectance", "reflectance", "transmittance")}
        start = time.perf_counter()
        dataset.to_zarr(store, encoding=encoding)
        seconds = time.perf_counter() - start
        workers = client.run(peak_resident_bytes)
    print(f"{options.leaves} leaves, chunks of {options.chunk_leaves}, {options.workers} workers x "
          f"{options.threads_per_worker} threads, spectra as {options.dtype}")
    print(f"written in {seconds:.0f} s ({options.leaves / seconds:,.0f} leaves/s), "
          f"{stored_bytes(store) / 1e9:.1f} GB on disk")
    print(f"peak resident memory: client and scheduler {peak_resident_bytes() / 1e6:.0f} MB")
    for address, peak in sorted(workers.items()):
        print(f"  worker {address}: {peak / 1e6:.0f} MB")


if __name__ == "__main__":
    main()
