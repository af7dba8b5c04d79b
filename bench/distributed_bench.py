"""Leaves per second of foliara.distributed.simulate_lut on 1, 2 and 4 local
worker processes, side by side with foliara.simulate_batch in one process on
the same number of threads, over the same chunks of the same table.

Both sides produce every double of the table in memory and keep none: the
single process drops each chunk's array, the workers hand back one number a
chunk. Each figure is the median of --repeats runs, the two sides taking
turns so that a change in the machine's load reaches both.

Run: PYTHONPATH=build/python python3 bench/distributed_bench.py
"""

import argparse
import statistics
import time

import numpy as np

import foliara
import foliara.distributed as fd
from distributed import Client, LocalCluster


def random_table(count):
    generator = np.random.default_rng(1)
    return {field: generator.uniform(low, high, count) for field, (low, high) in foliara.RANGES.items()}


def seconds_of(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def one_process(table, chunk_leaves, threads):
    count = len(table[foliara.FIELDS[0]])
    for start in range(0, count, chunk_leaves):
        part = {field: column[start:start + chunk_leaves] for field, column in table.items()}
        foliara.simulate_batch(part, threads=threads)


def on_cluster(client, columns, chunk_leaves):
    lut = fd.simulate_lut(columns, chunk_leaves=chunk_leaves, client=client)
    # One double a chunk comes back; the chunk itself is made on the worker.
    lut[::chunk_leaves, 0, 0].compute()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--leaves", type=int, default=480_000)
    parser.add_argument("--chunk-leaves", type=int, default=5_000)
    parser.add_argument("--threads-per-worker", type=int, default=2)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4])
    parser.add_argument("--repeats", type=int, default=3)
    options = parser.parse_args()
    table = random_table(options.leaves)
    print(f"{options.leaves} leaves in chunks of {options.chunk_leaves}, "
          f"{options.threads_per_worker} threads a worker, median of {options.repeats}")
    print(f"{'workers':>7} {'threads':>7} {'one process leaves/s':>21} "
          f"{'simulate_lut leaves/s':>22} {'ratio':>6}")
    for workers in options.workers:
        threads = workers * options.threads_per_worker
        with LocalCluster(n_workers=workers, threads_per_worker=options.threads_per_worker,
                          processes=True, host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            # The table lives on the workers, as a table of that size would.
            columns = dict(zip(foliara.FIELDS, client.persist(
                list(fd.table_columns(table, options.chunk_leaves).values()))))
            on_cluster(client, random_table(2 * threads * options.chunk_leaves), options.chunk_leaves)
            single, dask = [], []
            for _ in range(options.repeats):
                single.append(seconds_of(lambda: one_process(table, options.chunk_leaves, threads)))
                dask.append(seconds_of(lambda: on_cluster(client, columns, options.chunk_leaves)))
        single_rate = options.leaves / statistics.median(single)
        dask_rate = options.leaves / statistics.median(dask)
        print(f"{workers:>7} {threads:>7} {single_rate:>21,.0f} {dask_rate:>22,.0f} "
              f"{dask_rate / single_rate:>6.2f}", flush=True)


if __name__ == "__main__":
    main()
