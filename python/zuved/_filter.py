"""The filter library, loaded once and shared by every document."""

import os
import threading

from ._zuved import Filter

_FILTER_FILE = "libzuved_oza.so"
_filter = None
_filter_lock = threading.Lock()


def the_filter():
    """The filter library: $ZUVED_FILTER if set, else the one beside this
    package."""
    global _filter
    with _filter_lock:
        if _filter is None:
            path = os.environ.get("ZUVED_FILTER") or os.path.join(
                os.path.dirname(os.path.abspath(__file__)), _FILTER_FILE)
            _filter = Filter(path)
        return _filter
