"""A read in parts on several threads gives what one read from the start
gives: the same frame, the same warnings, the same end and the same
position after it."""

import warnings

import pandas as pd
import pytest

import zuved

FIELDS = [{"name": "N", "type": "number", "storage": "integer", "dataLen": 4},
          {"name": "Day", "type": "date"},
          {"name": "C", "type": "choice", "choices": ["A", "B", "C", "D"]},
          {"name": "T", "type": "text", "dataLen": 6}]
RECORDS = 3000
BAD_DAY = {"12/31/99": "023085"}  # no day of the calendar: zuved make refuses it


def rows(status, first_choice="A"):
    out = [["_status", "N", "Day", "C", "T"]]
    for i in range(RECORDS):
        choice = first_choice if i == 0 else "ABCD"[(i * 7) % 4] if i % 5 else ""
        # Every 97th date is not a calendar date (stored as 023085, see
        # BAD_DAY), counted in the warning.
        day = "12/31/99" if i % 97 == 0 else f"01/{i % 28 + 1:02d}/85"
        out.append([status(i), i, day, choice, f"t{i}"])
    return out


def deleted_runs(i):
    # Runs of deleted records of every length up to 40, so that some cross
    # every part boundary, and one long run.
    return 1 if i % 41 < (i // 41) % 41 or 1200 <= i < 1700 else 0


def read(path, threads, limit=None, **options):
    """The frame, the warnings and the position after the read."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with zuved.open(path, threads=threads, invalid_dates="nat", **options) as db:
            frame = db.to_dataframe(limit=limit)
            position = db.position()
    return frame, [str(w.message) for w in caught], position


@pytest.mark.parametrize("status", [deleted_runs, lambda i: 16 if i == 1800 else 0],
                         ids=["deleted runs", "end mark"])
def test_parts_read_what_one_read_does(zuved_cli, tmp_path, status):
    db = zuved_cli.make(tmp_path, "PARTS", FIELDS, rows(status), stored=BAD_DAY)
    whole = read(db, 1)
    assert 0 < len(whole[0]) < RECORDS and whole[1]
    for threads in (2, 3, 7, 16):
        frame, messages, position = read(db, threads)
        pd.testing.assert_frame_equal(frame, whole[0])
        assert (messages, position) == whole[1:]
    # A limit that cuts a batch short, and one past the end.
    for limit in (1, 1537, RECORDS):
        first = read(db, 1, limit)
        assert len(first[0]) == min(limit, len(whole[0]))
        for threads in (2, 5):
            frame, messages, position = read(db, threads, limit)
            pd.testing.assert_frame_equal(frame, first[0])
            assert (messages, position) == first[1:]


def test_reading_on_from_a_position(zuved_cli, tmp_path):
    db = zuved_cli.make(tmp_path, "ON", FIELDS, rows(deleted_runs), stored=BAD_DAY)
    whole = read(db, 1)[0]
    with zuved.open(db, threads=4, invalid_dates="nat") as reader:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            for _ in range(700):
                next(reader)
        with pytest.warns(RuntimeWarning):
            rest = reader.to_dataframe()
        end = reader.position()
        reader.seek((0, 0))
        with pytest.warns(RuntimeWarning):
            again = reader.to_dataframe()
        assert reader.position() == end
    pd.testing.assert_frame_equal(rest, whole.iloc[700:].reset_index(drop=True))
    pd.testing.assert_frame_equal(again, whole)


def test_a_damaged_record_in_a_later_part(zuved_cli, tmp_path):
    db = zuved_cli.make(tmp_path, "DAMAGED", FIELDS, rows(lambda i: 0), stored=BAD_DAY)
    other = zuved_cli.make(tmp_path, "OTHER", FIELDS, rows(lambda i: 0, first_choice="B"),
                           stored=BAD_DAY)
    data = bytearray(db.with_suffix(".dbm").read_bytes())
    length = len(data) // RECORDS
    choice_at = [i for i, (x, y) in enumerate(zip(data, other.with_suffix(".dbm").read_bytes()))
                 if x != y]
    assert len(choice_at) == 1
    data[2200 * length + choice_at[0]] = 9  # past the end of the choice list
    db.with_suffix(".dbm").write_bytes(bytes(data))

    for threads in (1, 4):
        with pytest.raises(zuved.DamagedRecordError) as caught:
            read(db, threads)
        assert str(caught.value) == (
            f"{db}: damaged record at offset {2200 * length} of {db.with_suffix('.dbm')}, "
            "after 2200 records; 2 of its values had been read")
        frame, messages, _ = read(db, threads, on_damaged="stop")
        assert list(frame["N"]) == list(range(2200))
        assert str(caught.value) in messages
