"""A database changed after it was opened (or planned) is refused by every
later read that opens it again, with the host library's reason and words:
a frame read on several threads, the pieces after the first, a Dask
partition."""

import os
import shutil

import pandas as pd
import pytest

import zuved
from test_pieces import FIELDS, rows

dask = pytest.importorskip("dask")
import zuved.dask  # noqa: E402  (after the skip: it needs Dask)


def _grow(t):
    with open(t.with_suffix(".dbm"), "ab") as f:
        f.write(b"\x01" * 7)


def _cut(t):
    data = t.with_suffix(".dbm")
    os.truncate(data, data.stat().st_size - 7)


CHANGES = {
    "definition-changed": lambda t, other: shutil.copyfile(other, t),
    "data-file-replaced": lambda t, other: os.replace(other.with_suffix(".dbm"),
                                                      t.with_suffix(".dbm")),
    "data-file-grown": lambda t, other: _grow(t),
    "data-file-cut": lambda t, other: _cut(t),
}


def _other(zuved_cli, tmp_path, word):
    if word == "definition-changed":
        return zuved_cli.make(tmp_path, "O", [{"name": "X", "type": "number", "storage": "integer",
                                               "dataLen": 4}], [["X"], [7]])
    return zuved_cli.make(tmp_path, "O", FIELDS, rows()[:50])


def _readers():
    """Each reads a database opened (or planned) before the change, after it."""
    def frame(path, change):
        with zuved.open(path, threads=4) as db:
            change()
            db.to_dataframe()

    def later_piece(path, change):
        with zuved.read_dataframe(path, chunksize=1000, threads=4) as pieces:
            next(pieces)
            change()
            next(pieces)

    def partition(path, change):
        frame = zuved.dask.read_dataframe(path, blocksize=10_000)
        change()
        frame.compute(scheduler="sync")

    return {"frame": frame, "later piece": later_piece, "dask partition": partition}


@pytest.mark.parametrize("word", CHANGES)
def test_every_later_read_refuses_a_changed_database_in_one_set_of_words(zuved_cli, tmp_path,
                                                                          word):
    said = {}
    for name, read in _readers().items():
        t = zuved_cli.make(tmp_path, "T", FIELDS, rows())
        other = _other(zuved_cli, tmp_path, word)
        with pytest.raises(zuved.DatabaseChangedError) as caught:
            read(t, lambda: CHANGES[word](t, other))
        assert caught.value.reason == word, name
        assert caught.value.path == str(t)
        assert str(caught.value).startswith(f"{t} changed since it was opened: "), name
        said[name] = str(caught.value)
    assert len(set(said.values())) == 1, said


def test_an_unchanged_database_reads_alike_on_every_path(zuved_cli, tmp_path):
    t = zuved_cli.make(tmp_path, "T", FIELDS, rows())
    whole = zuved.read_dataframe(t, threads=1)
    pd.testing.assert_frame_equal(zuved.read_dataframe(t, threads=4), whole)
    # After skiprows, and piece by piece: the same rows, on every core.
    pd.testing.assert_frame_equal(zuved.read_dataframe(t, threads=4, skiprows=1234),
                                  whole.iloc[1234:].reset_index(drop=True))
    with zuved.read_dataframe(t, chunksize=700, threads=4) as pieces:
        pd.testing.assert_frame_equal(pd.concat(list(pieces)), whole)
    pd.testing.assert_frame_equal(
        zuved.dask.read_dataframe(t, blocksize="10kB").compute(scheduler="sync"), whole)
