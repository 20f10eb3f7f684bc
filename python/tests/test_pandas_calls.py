"""The keywords pandas users know from its readers: pieces that run on,
usecols, nrows, skiprows, index_col, the conversions turned off, and
Python's own codec names."""

import codecs

import numpy as np
import pandas as pd
import pytest

import zuved

FIELDS = [{"name": "N", "type": "number", "storage": "integer", "dataLen": 4},
          {"name": "T", "type": "text", "dataLen": 8},
          {"name": "C", "type": "choice", "choices": ["A", "B", "C"]},
          {"name": "Day", "type": "date"}]
RECORDS = 2500


@pytest.fixture(scope="module")
def db(zuved_cli, tmp_path_factory):
    rows = [["_status", "N", "T", "C", "Day"]]
    for i in range(RECORDS):
        # Deleted records here and there: the index counts the records read.
        rows.append([1 if i % 13 == 5 else 0, i, f"t{i}", "ABC"[i % 3] if i % 4 else "",
                     f"01/{i % 28 + 1:02d}/85"])
    return zuved_cli.make(tmp_path_factory.mktemp("calls"), "CALLS", FIELDS, rows)


@pytest.fixture(scope="module")
def whole(db):
    return zuved.read_dataframe(db)


def test_pieces_run_on_and_make_the_whole(db, whole):
    assert len(whole) == RECORDS - len(range(5, RECORDS, 13))
    for size in (1000, len(whole), len(whole) + 1, 7):
        pieces = list(zuved.read_dataframe(db, chunksize=size))
        assert [len(p) for p in pieces[:-1]] == [size] * (len(pieces) - 1)
        assert 0 < len(pieces[-1]) <= size  # never an empty piece at the end
        # Each piece's index starts where the last one's ended, and the
        # categories are the field's in every piece.
        pd.testing.assert_frame_equal(pd.concat(pieces), whole)


SLICES = [
    ({"nrows": 10}, lambda w: w.iloc[:10]),
    ({"limit": 10}, lambda w: w.iloc[:10]),
    ({"skiprows": 5}, lambda w: w.iloc[5:].reset_index(drop=True)),
    ({"skiprows": 5, "nrows": 1200}, lambda w: w.iloc[5:1205].reset_index(drop=True)),
    ({"skiprows": 10**6}, lambda w: w.iloc[:0]),
    ({"nrows": 0}, lambda w: w.iloc[:0]),
    ({"usecols": ["day", "N"]}, lambda w: w[["Day", "N"]]),
    ({"index_col": "T"}, lambda w: w.set_index("T")),
    ({"index_col": "t"}, lambda w: w.set_index("T")),
    ({"columns": ["T", "N"], "index_col": 1}, lambda w: w[["T", "N"]].set_index("N")),
    ({"convert_categoricals": False},
     lambda w: w.assign(C=np.array([None if pd.isna(c) else c for c in w["C"]], dtype=object))),
]


@pytest.mark.parametrize("options, expected", SLICES, ids=[str(o) for o, _ in SLICES])
def test_options_read_what_the_whole_frame_holds(db, whole, options, expected):
    frame = zuved.read_dataframe(db, **options)
    want = expected(whole)
    pd.testing.assert_frame_equal(frame, want, check_index_type=False)
    # In pieces the same records, the index running on from 0 after the
    # records passed over (as pandas.read_csv counts it).
    pieces = list(zuved.read_dataframe(db, chunksize=700, **options))
    joined = pd.concat(pieces) if pieces else frame.iloc[:0]
    pd.testing.assert_frame_equal(joined, want, check_index_type=False)


def test_an_iterator_reads_pieces_of_any_size(db, whole):
    with zuved.read_dataframe(db, iterator=True, columns=["N"]) as reader:
        first = reader.get_chunk(3)
        second = reader.read(2)
        assert reader.read(0).shape == (0, 1)
        rest = reader.read()
        assert list(first.index) == [0, 1, 2] and list(second.index) == [3, 4]
        assert len(rest) == len(whole) - 5 and rest.index[0] == 5
        # None remain: read gives an empty frame of the same columns and
        # types, get_chunk and iteration stop.
        empty = reader.read()
        assert empty.shape == (0, 1) and empty["N"].dtype == "Int32"
        with pytest.raises(StopIteration):
            reader.get_chunk()
        assert list(reader) == []
    with zuved.read_dataframe(db, iterator=True) as reader:
        # Without a chunksize, a piece is all that remain.
        pd.testing.assert_frame_equal(next(reader), whole)
    with zuved.read_dataframe(db, chunksize=100) as reader:
        assert len(reader.get_chunk()) == 100 and len(reader.get_chunk(5)) == 5
    with pytest.raises(StopIteration):
        reader.get_chunk()  # closed with the block


def test_pieces_are_read_one_at_a_time(zuved_cli, tmp_path, db):
    # A damaged record late in the data file: the first pieces come before
    # the piece that holds it raises, and its message counts the records
    # from the first one, as one read would.
    data = bytearray(db.with_suffix(".dbm").read_bytes())
    length = len(data) // RECORDS
    # The choice number of record 2200 past its list (the choice's byte is
    # the one that differs between records of choice A and of choice B).
    a, b = data[1 * length:2 * length], data[2 * length:3 * length]
    choice = [k for k in range(length) if a[k] != b[k] and a[k] in (1, 2) and b[k] in (2, 3)]
    data[2200 * length + choice[-1]] = 9
    damaged = tmp_path / "DAMAGED.DBA"
    damaged.write_bytes(db.read_bytes())
    damaged.with_suffix(".dbm").write_bytes(bytes(data))
    with pytest.raises(zuved.DamagedRecordError) as whole_error:
        zuved.read_dataframe(damaged)
    pieces = zuved.read_dataframe(damaged, chunksize=1000)
    assert len(next(pieces)) == 1000 and len(next(pieces)) == 1000
    with pytest.raises(zuved.DamagedRecordError) as piece_error:
        next(pieces)
    assert str(piece_error.value) == str(whole_error.value)
    pieces.close()
    with pytest.warns(RuntimeWarning, match="damaged record"):
        stopped = list(zuved.read_dataframe(damaged, chunksize=1000, on_damaged="stop"))
    assert [len(p) for p in stopped] == [1000, 1000, 2200 - len(range(5, 2200, 13)) - 2000]


def test_code_pages_by_pythons_names(zuved_cli, tmp_path):
    # Byte 0x9B is "¢" in cp437, "ø" in cp850 and cp865, and a control
    # character in latin-1; 0xE9 ("Θ" in cp437) is "é" in latin-1.
    cp = zuved_cli.make(tmp_path, "CP", [{"name": "T", "type": "text", "dataLen": 4}],
                        [["T"], ["¢Θ"]])
    for encoding in ("cp865", "CP865", "IBM865", "latin-1", "ISO-8859-1", "cp1252", "cp850"):
        frame = zuved.read_dataframe(cp, encoding=encoding)
        # As Python's codec of that name reads the bytes, named as it names it.
        assert frame["T"].iloc[0] == b"\x9b\xe9".decode(encoding), encoding
        assert frame.attrs["zuved"]["encoding"] == codecs.lookup(encoding).name, encoding
    for encoding, words in [("utf-8", '"utf-8" is not a single-byte code page'),
                            ("utf_16", "\"utf-16\" is not a single-byte code page"),
                            ("shift_jis", "\"shift_jis\" does not keep ASCII as it is"),
                            ("no-such-page", 'unknown code page "no-such-page"')]:
        with pytest.raises(ValueError, match=words):
            zuved.read_dataframe(cp, encoding=encoding)


def test_arguments_refused(db):
    for options, error, words in [
            ({"columns": "Customer"}, TypeError,
             r"columns must be a list of column names, not a single str \(write \['Customer'\]"),
            ({"usecols": "N"}, TypeError, "usecols must be a list of column names"),
            ({"columns": ["N"], "usecols": ["N"]}, TypeError, "give columns or usecols, not both"),
            ({"limit": 1, "nrows": 1}, TypeError, "give limit or nrows, not both"),
            ({"columns": ["T", "T"]}, ValueError, 'columns names "T" twice'),
            ({"columns": ["T", "N", "t"]}, ValueError, 'columns names "T" twice'),
            ({"chunksize": 0}, ValueError, "chunksize must be from 1"),
            ({"skiprows": -1}, ValueError, "skiprows must be from 0"),
            ({"nrows": 1.0}, TypeError, "nrows must be a whole number"),
            ({"index_col": "Nope"}, ValueError, 'index_col: no column named "Nope"'),
            ({"index_col": "N", "columns": ["T"]}, ValueError, 'no column named "N"'),
            ({"index_col": 4}, ValueError, "index_col must be from 0 to 3"),
            ({"index_col": True}, TypeError, "index_col must be a whole number"),
            ({"convert_dates": "no"}, TypeError, "convert_dates must be True or False"),
            ({"convert_categoricals": None}, TypeError, "convert_categoricals must be True"),
            ({"iterator": 1}, TypeError, "iterator must be True or False")]:
        with pytest.raises(error, match=words):
            zuved.read_dataframe(db, **options)
        # In pieces, refused at the call, before any piece is asked for.
        if "chunksize" not in options and "index_col" not in options:
            with pytest.raises(error, match=words):
                zuved.read_dataframe(db, chunksize=10, **options)
