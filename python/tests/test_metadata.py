"""What pandas users look for beside the values: the database's
description in the frame's attrs, and the check's findings as the command
prints them."""

import json

import pytest

import zuved

FIELDS = [{"name": "Name", "type": "text", "dataLen": 8},
          {"name": "C", "type": "choice", "choices": ["One", "Two", "Three"]}]


def test_attrs_hold_what_read_meta_gives(sample):
    meta = zuved.read_meta(sample)
    assert meta["encoding"] == "cp437" and meta["records"] == 4
    with zuved.open(sample) as db:
        next(db)
        after_seek = db.to_dataframe(limit=1)
    frames = [zuved.read_dataframe(sample),
              zuved.read_dataframe(sample, limit=1),  # the records of the table, not of the read
              zuved.read_dataframe(sample, skiprows=3, columns=["Customer"]),
              zuved.read_dataframe(sample, index_col="Customer"),
              after_seek,
              *zuved.read_dataframe(sample, chunksize=3)]
    for frame in frames:
        assert frame.attrs["zuved"] == meta
    # Each frame holds its own copy.
    frames[-1].attrs["zuved"]["columns"].clear()
    assert frames[-2].attrs["zuved"] == meta
    assert zuved.read_dataframe(sample, encoding="cp850").attrs["zuved"]["encoding"] == "cp850"


def command_check(zuved_cli, path, *args):
    done = zuved_cli.run("check", "--json", *args, path, check=False)
    return json.loads(done.stdout)


def test_check_gives_the_commands_object(zuved_cli, sample, tmp_path):
    sound = sample
    damaged = zuved_cli.make(tmp_path, "DAMAGED", FIELDS, [["Name", "C"], ["a", "One"]])
    data = damaged.with_suffix(".dbm")
    data.write_bytes(data.read_bytes() + b"\x00cut")
    lonely = tmp_path / "alone"
    lonely.mkdir()
    (lonely / "DB.DBA").write_bytes(damaged.read_bytes())
    refused = tmp_path / "REFUSED.DBA"
    definition = bytearray(damaged.read_bytes())
    definition[40 + 13] = 128
    refused.write_bytes(bytes(definition))
    (tmp_path / "REFUSED.dbm").write_bytes(data.read_bytes())
    cases = [(sound, "sound"), (damaged, "problems"), (lonely / "DB.DBA", "problems"),
             (refused, "problems"), (tmp_path / "MISSING.DBA", "unreadable")]
    for path, verdict in cases:
        report = zuved.check(path)
        assert report == command_check(zuved_cli, path), path
        assert report["verdict"] == verdict, path
    # Names shown in the code page given.
    assert zuved.check(sound, encoding="cp850") == command_check(zuved_cli, sound, "--encoding",
                                                                  "cp850")
    with pytest.raises(ValueError, match="unknown code page"):
        zuved.check(sound, encoding="no-such-page")
