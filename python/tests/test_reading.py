"""Reading record by record, seeking, reading from memory and from several
threads at once."""

import datetime
import threading

import pandas as pd
import pytest

import zuved


def test_iteration_position_and_seek(sample):
    frame = zuved.read_dataframe(sample)
    with zuved.open(sample) as db:
        assert db.columns == list(frame.columns)
        start = db.position()
        first = next(db)
        second_at = db.position()
        rest = list(db)
        assert list(db) == []
        assert len(rest) == len(frame) - 1
        assert first[0] == "Ada Lovelace" and first[9] == datetime.date(1985, 12, 10)
        assert first[10] == datetime.time(9, 30) and first[11] == "Active"
        # An empty integer is None, an empty plain digit string "".
        assert rest[1][2] is None and rest[1][5] == ""
        db.seek(second_at)
        assert next(db) == rest[0]
        db.seek(start)
        pd.testing.assert_frame_equal(db.to_dataframe(), frame)
        for limit in (1, 2):
            db.seek(second_at)
            # The categories are the field's, whichever records are read.
            part = db.to_dataframe(limit=limit)
            pd.testing.assert_frame_equal(part, frame.iloc[1:1 + limit].reset_index(drop=True))


def test_reading_from_memory(sample):
    files = {"SAMPLE.DBA": sample.read_bytes(),
             "SAMPLE.DBM": bytearray(sample.with_suffix(".dbm").read_bytes())}
    with zuved.open_bytes(files, "SAMPLE.DBA") as db:
        assert db.data_path == "SAMPLE.DBM"  # the key found, as on disk the entry found
        pd.testing.assert_frame_equal(db.to_dataframe(), zuved.read_dataframe(sample))
    with pytest.raises(zuved.NoDataFileError):
        zuved.open_bytes({"SAMPLE.DBA": sample.read_bytes()}, "SAMPLE.DBA")
    with pytest.raises(zuved.CannotOpenFileError):
        zuved.open_bytes(files, "OTHER.DBA")


def test_names_in_memory_resolve_in_their_directory_as_on_disk(sample):
    definition = sample.read_bytes()
    data = sample.with_suffix(".dbm").read_bytes()
    with zuved.open_bytes({"a/S.DBA": definition, "a/S.dbm": data}, "a/S.DBA") as db:
        assert db.data_path == "a/S.dbm"
        pd.testing.assert_frame_equal(db.to_dataframe(), zuved.read_dataframe(sample))
    # Another directory's data file is not this one's.
    with pytest.raises(zuved.NoDataFileError):
        zuved.open_bytes({"a/S.DBA": definition, "S.dbm": data}, "a/S.DBA")


def test_threads_read_the_same_frames(zuved_cli, sample, tmp_path):
    databases = [sample]
    for n in range(3):
        rows = [["Id", "Name"]] + [[i * n, f"name {i}"] for i in range(2000)]
        databases.append(zuved_cli.make(
            tmp_path, f"T{n}", [{"name": "Id", "type": "number", "storage": "integer",
                                 "dataLen": 4},
                                {"name": "Name", "type": "text", "dataLen": 12}], rows))
    expected = [zuved.read_dataframe(d) for d in databases]
    results = {}
    shared = zuved.open(databases[1])

    def work(k):
        for _ in range(5):
            d = k % len(databases)
            results.setdefault(k, []).append((d, zuved.read_dataframe(databases[d])))
        # The threads take turns on the shared reader: each seek sends every
        # iteration under way back to the start, so one iteration sees at
        # most the 2000 records once more for each of the 8 seeks.
        shared.seek((0, 0))
        records = list(shared)
        results.setdefault("shared", []).append(
            len(records) <= 2000 * 9 and all(len(r) == 2 for r in records))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(8):
        assert len(results[k]) == 5
        for d, frame in results[k]:
            pd.testing.assert_frame_equal(frame, expected[d])
    assert results["shared"] == [True] * 8
    shared.close()


def test_read_meta(sample):
    meta = zuved.read_meta(sample)
    assert meta["definition_path"] == str(sample)
    assert meta["data_path"] == str(sample.with_suffix(".dbm"))
    assert meta["records"] == 4
    assert meta["record_slots"] * meta["record_length"] == meta["data_file_size"]
    columns = {c["name"]: c for c in meta["columns"]}
    assert columns["Status"]["choices"] == ["Active", "On hold", "Closed"]
    assert columns["Extension"]["digits"] == {"format": "mask", "mask": "ext. 000"}
    assert columns["Phone"]["digits"]["format"] == "phone"
    assert columns["Balance"]["decimals"] == 2 and columns["Orders"]["kind"] == "integer"
    assert [columns[n]["kind"] for n in ("Since", "Call time", "Customer")] == \
        ["date", "time", "text"]
