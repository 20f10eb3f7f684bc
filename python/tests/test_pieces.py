"""A table read on several threads, each piece of it into columns of its
own, and a range of record slots read as its part of the table's read:
the frames, the errors and the warnings are those of one thread."""

import warnings

import pandas as pd
import pytest

import zuved
from zuved import _frame

FIELDS = [
    {"name": "Name", "type": "text", "dataLen": 10},
    {"name": "N", "type": "number", "storage": "integer", "dataLen": 2},
    {"name": "Price", "type": "number", "storage": "float", "dataLen": 8, "displayLen": 10,
     "decimals": 2},
    {"name": "Zip", "type": "digits", "format": "plain", "dataLen": 5},
    {"name": "Day", "type": "date"},
    {"name": "At", "type": "time"},
    {"name": "C", "type": "choice", "choices": ["One", "Two", "Three"]},
]
RECORDS = 3000
NAMES = ["Ada", "Zoë", "", "Grace", "Müller"]  # shared texts, texts that are not ASCII, nulls


def rows():
    out = [["_status"] + [f["name"] for f in FIELDS]]
    for i in range(RECORDS):
        out.append([1 if i % 10 == 9 else 0,  # every tenth record deleted
                    f"{NAMES[i % 5]}{i // 5 % 3 or ''}", "" if i % 7 == 0 else i - 1500,
                    i / 4, f"{i * 37 % 100000:05d}" if i % 11 else "",
                    "" if i % 13 == 0 else f"{i % 12 + 1:02d}/{i % 28 + 1:02d}/{i % 100:02d}",
                    f"{i % 24:02d}:{i % 60:02d}:{i * 7 % 60:02d}", ["One", "Two", "Three", ""][i % 4]])
    return out


@pytest.fixture
def table(zuved_cli, tmp_path):
    return zuved_cli.make(tmp_path, "PIECES", FIELDS, rows())


def record_length(table):
    return zuved.read_meta(table)["record_length"]


def read(table, threads, piece_records=0, on_damaged="raise", encoding="cp437", **kw):
    """The frame, the warnings' texts and the error's text of one read."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            with zuved.open(table, threads=threads, on_damaged=on_damaged,
                            encoding=encoding) as db:
                result = db._read(piece_records=piece_records, **kw)
                frame = _frame.dataframe(result["names"], result["columns"], result["rows"],
                                         kw.get("rows_before", 0))
                error = None
        except zuved.Error as err:
            frame, error = None, (type(err), str(err), err.path)
    return frame, [str(w.message) for w in caught], error


def assert_same(a, b):
    frame_a, warned_a, error_a = a
    frame_b, warned_b, error_b = b
    assert (error_a, warned_a) == (error_b, warned_b)
    if frame_a is None:
        assert frame_b is None
    else:
        pd.testing.assert_frame_equal(frame_a, frame_b)


PIECES = [1, 2, 7, 100, 0]  # record slots per piece; 0: as the read chooses


def test_pieces_give_the_frame_of_one_thread(table):
    one = read(table, 1)
    assert len(one[0]) == RECORDS - RECORDS // 10 and one[1] == [] and one[2] is None
    assert set(one[0]["Name"].dropna()) >= {"Zoë", "Müller1"}
    assert one[0]["C"].cat.categories.tolist() == ["One", "Two", "Three"]
    for piece in PIECES:
        assert_same(read(table, 4, piece), one)
    # cp1252 has no character for the byte of "ü" in cp437: counted, and
    # the first one named by its record, as on one thread.
    one = read(table, 1, encoding="cp1252")
    assert len(one[1]) == 1 and "(the first in field Name of record 5)" in one[1][0]
    for piece in PIECES:
        assert_same(read(table, 4, piece, encoding="cp1252"), one)


def damage(table, record):
    """Record `record` (a slot) gets a choice number past its field's list."""
    data = table.with_suffix(".dbm")
    meta = zuved.read_meta(table)
    # After the status byte, the fields in their order; the choice is last.
    choice = 1 + sum(c["data_length"] for c in meta["columns"][:-1])
    records = bytearray(data.read_bytes())
    records[record * meta["record_length"] + choice] = 9
    data.write_bytes(bytes(records))


# Each damages the data file its own way; every piece size must end the
# read where one thread ends it, with its words.
ENDINGS = {
    "damaged record": lambda t: damage(t, 1234),
    "damaged first record": lambda t: damage(t, 0),
    "cut record": lambda t: t.with_suffix(".dbm").write_bytes(
        t.with_suffix(".dbm").read_bytes()[:-record_length(t) - 3]),
    "early end mark": lambda t: t.with_suffix(".dbm").write_bytes(
        _end_mark_at(t, 2000)),
}


def _end_mark_at(table, record):
    length = record_length(table)
    data = bytearray(table.with_suffix(".dbm").read_bytes())
    data[record * length] = 0x10
    return bytes(data)


@pytest.mark.parametrize("ending", ENDINGS)
def test_a_damaged_or_cut_table_ends_where_one_thread_ends_it(table, ending):
    ENDINGS[ending](table)
    for on_damaged in ("raise", "stop"):
        one = read(table, 1, on_damaged=on_damaged)
        assert one[1] or one[2], ending  # it was told
        for piece in PIECES:
            assert_same(read(table, 4, piece, on_damaged=on_damaged), one)


@pytest.mark.parametrize("ending", [None, "damaged record", "early end mark"])
def test_ranges_of_slots_are_their_parts_of_the_table(table, ending):
    if ending:
        ENDINGS[ending](table)
    whole = read(table, 1, on_damaged="stop")
    frames, before, ended = [], 0, False
    for first, slots in [(0, 1), (1, 999), (1000, 1000), (2000, 1), (2001, None)]:
        frame, warned, error = read(table, 3, 7, on_damaged="stop", first_record=first,
                                    record_slots=slots, rows_before=before)
        assert error is None
        frames.append(frame)
        before += len(frame)
        if warned:
            # Where the table's read ends, it is told as the whole read tells it.
            assert warned == whole[1]
            break
    pd.testing.assert_frame_equal(pd.concat(frames), whole[0])


def test_a_range_is_refused_where_it_cannot_be_read(table):
    with zuved.open(table) as db:
        with pytest.raises(ValueError, match="without a limit"):
            db._read(limit=3, first_record=0)
