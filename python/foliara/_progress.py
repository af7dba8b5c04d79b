"""progress=True: a tqdm bar on the standard error while a long call runs in
pieces, cleared when it ends; only where the standard error is a terminal,
so that logs and notebooks' captured output never get one."""

from __future__ import annotations

import math
import sys
from typing import Any, Iterator, Optional


def on_terminal() -> bool:
    stream = sys.stderr
    return stream is not None and hasattr(stream, "isatty") and stream.isatty()


def progress_bar(wanted: bool, total: int, unit: str) -> Optional[Any]:
    """A tqdm bar for total units, or None when none is to be shown."""
    if not wanted or total == 0 or not on_terminal():
        return None
    try:
        from tqdm import tqdm
    except ImportError as missing:
        raise ImportError("progress=True needs tqdm (Debian's python3-tqdm)") from missing
    # The calls update it once a piece, about a hundred times: each update is
    # drawn (mininterval=0), so a fast call too shows how far it got.
    return tqdm(total=total, unit=unit, leave=False, file=sys.stderr, mininterval=0)


def pieces(total: int, smallest: int) -> Iterator[tuple[int, int]]:
    """About a hundred [start, stop) pieces of 0..total, none below smallest
    (each piece starts the threads anew, so a tiny one would cost more than
    it computes)."""
    size = max(smallest, math.ceil(total / 100))
    for start in range(0, total, size):
        yield start, min(total, start + size)
