"""Helpers shared by the module's tests."""

import threading
import time

import pytest


@pytest.fixture
def runs_without_the_gil():
    """True when call() lets this thread run while it computes on another one.

    Holding the GIL for the whole call would stop the loop below for as long:
    the longest pause between two of its turns would be the call's length.
    """

    def check(call):
        span = {}

        def compute():
            span["start"] = time.perf_counter()
            call()
            span["end"] = time.perf_counter()

        longest_pause, last = 0.0, time.perf_counter()
        worker = threading.Thread(target=compute)
        worker.start()
        while worker.is_alive():
            now = time.perf_counter()
            longest_pause, last = max(longest_pause, now - last), now
        worker.join()
        return longest_pause < 0.5 * (span["end"] - span["start"])

    return check
