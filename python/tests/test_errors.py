"""Failures arrive as zuved.Error subclasses that carry the path, with the
command's own messages."""

import subprocess
import sys
import textwrap

import pytest

import zuved
from conftest import python_env

FIELDS = [{"name": "Name", "type": "text", "dataLen": 8},
          {"name": "C", "type": "choice", "choices": ["One", "Two", "Three"]}]


def command_message(zuved_cli, database):
    done = zuved_cli.run("export", database, "-q", check=False)
    assert done.returncode != 0
    return done.stderr.decode().strip().removeprefix("zuved: ")


@pytest.fixture
def database(zuved_cli, tmp_path):
    return zuved_cli.make(tmp_path, "DB", FIELDS, [["Name", "C"], ["a", "One"], ["b", "Two"]])


def test_open_errors_by_type(zuved_cli, database, tmp_path):
    (tmp_path / "EMPTY.DBA").write_bytes(b"")
    (tmp_path / "EMPTY.dbm").write_bytes(b"")
    (tmp_path / "JUNK.DBA").write_bytes(b"\x02\x00" + b"\xff" * 60)
    (tmp_path / "JUNK.dbm").write_bytes(b"")
    lonely = tmp_path / "alone"
    lonely.mkdir()
    (lonely / "DB.DBA").write_bytes(database.read_bytes())
    cases = [
        (tmp_path / "MISSING.DBA", zuved.CannotOpenFileError),
        (tmp_path / "EMPTY.DBA", zuved.DefinitionEmptyError),
        (tmp_path / "JUNK.DBA", zuved.NotDataEaseError),
        (lonely / "DB.DBA", zuved.NoDataFileError),
    ]
    for path, kind in cases:
        with pytest.raises(kind) as caught:
            zuved.read_dataframe(path)
        assert isinstance(caught.value, zuved.OpenError)
        assert isinstance(caught.value, zuved.Error)
        assert caught.value.path == str(path)
        assert str(caught.value) == command_message(zuved_cli, path)
        with pytest.raises(kind):
            zuved.read_meta(path)


def test_a_refused_database_in_memory_is_examined_from_its_bytes(zuved_cli, database, tmp_path):
    # A field class the filter refuses; the name given is not a file on disk.
    definition = bytearray(database.read_bytes())
    definition[40 + 16 + 13] = 129
    (tmp_path / "BAD.DBA").write_bytes(bytes(definition))
    (tmp_path / "BAD.dbm").write_bytes(database.with_suffix(".dbm").read_bytes())
    expected = command_message(zuved_cli, tmp_path / "BAD.DBA")
    assert 'field 2 "C" has field class 129 (0x81)' in expected
    files = {"NOWHERE.DBA": bytes(definition), "NOWHERE.dbm": b""}
    with pytest.raises(zuved.NotDataEaseError) as caught:
        zuved.open_bytes(files, "NOWHERE.DBA")
    assert caught.value.path == "NOWHERE.DBA"
    # The package names its own way of reading the file anyway.
    assert str(caught.value) == expected.replace(str(tmp_path / "BAD.DBA"), "NOWHERE.DBA").replace(
        "; --lenient reads it anyway)", "; lenient=True reads it anyway)")


def test_lenient_reads_what_the_strict_open_refuses(zuved_cli, database, tmp_path):
    definition = bytearray(database.read_bytes())
    definition[40 + 13] = 128
    definition[40 + 16 + 13] = 138
    bad = tmp_path / "BAD.DBA"
    bad.write_bytes(bytes(definition))
    (tmp_path / "BAD.dbm").write_bytes(database.with_suffix(".dbm").read_bytes())
    with pytest.raises(zuved.NotDataEaseError) as caught:
        zuved.read_dataframe(bad)
    assert str(caught.value).endswith("(zuved check explains; lenient=True reads it anyway)")

    expected = zuved.read_dataframe(database)
    warning = (f"{bad}: read leniently: 2 fields carry field classes 128, 138, which the filter "
               "refuses (it reads 0 to 4); they were read as 0 (the file on disk is unchanged)")
    reads = [
        lambda: zuved.read_dataframe(bad, lenient=True),
        lambda: zuved.read_dataframe(bad, lenient=True, threads=2),
        lambda: zuved.open(bad, lenient=True).to_dataframe(),
        lambda: zuved.open_bytes({"BAD.DBA": bytes(definition),
                                  "BAD.dbm": (tmp_path / "BAD.dbm").read_bytes()},
                                 "BAD.DBA", lenient=True).to_dataframe(),
    ]
    for read in reads:
        with pytest.warns(RuntimeWarning) as caught:
            frame = read()
        assert frame.equals(expected)
        messages = [str(w.message) for w in caught]
        assert messages in ([warning], [warning.replace(str(bad), "BAD.DBA")])
    with pytest.warns(RuntimeWarning, match="read leniently"):
        assert zuved.read_meta(bad, lenient=True)["records"] == 2
    assert bad.read_bytes() == bytes(definition)


def damage(database, tmp_path, zuved_cli):
    """The database with its second record's choice number past its list."""
    other = zuved_cli.make(tmp_path, "OTHER", FIELDS, [["Name", "C"], ["a", "One"], ["b", "One"]])
    data = bytearray(database.with_suffix(".dbm").read_bytes())
    changed = [i for i, (x, y) in
               enumerate(zip(data, other.with_suffix(".dbm").read_bytes())) if x != y]
    assert len(changed) == 1
    data[changed[0]] = 9
    database.with_suffix(".dbm").write_bytes(bytes(data))


def test_a_damaged_record_raises_or_stops(zuved_cli, database, tmp_path):
    damage(database, tmp_path, zuved_cli)
    message = command_message(zuved_cli, database)
    assert "damaged record at offset" in message
    with pytest.raises(zuved.DamagedRecordError) as caught:
        zuved.read_dataframe(database)
    assert str(caught.value) == message
    assert caught.value.path == str(database.with_suffix(".dbm"))
    with pytest.warns(RuntimeWarning, match="damaged record at offset"):
        frame = zuved.read_dataframe(database, on_damaged="stop")
    assert list(frame["Name"]) == ["a"]
    with zuved.open(database) as db:
        assert next(db) == ("a", "One")
        with pytest.raises(zuved.DamagedRecordError):
            next(db)


def test_a_data_file_cut_inside_a_record_raises_or_stops(zuved_cli, database):
    data = database.with_suffix(".dbm")
    data.write_bytes(data.read_bytes()[:-3])
    message = command_message(zuved_cli, database)
    assert "no end mark: a record cut short" in message
    with pytest.raises(zuved.DamagedRecordError) as caught:
        zuved.read_dataframe(database)
    assert str(caught.value) == message
    with pytest.warns(RuntimeWarning, match="a record cut short"):
        frame = zuved.read_dataframe(database, on_damaged="stop")
    assert list(frame["Name"]) == ["a"]
    files = {"DB.DBA": database.read_bytes(), "DB.DBM": data.read_bytes()}
    with pytest.raises(zuved.DamagedRecordError, match="a record cut short"):
        zuved.open_bytes(files, "DB.DBA").to_dataframe()


def test_bytes_after_the_last_whole_record_are_a_record_cut_short_as_for_the_command(
        zuved_cli, database):
    # 'A' would be an end mark in a whole record; here it begins a cut one.
    data = database.with_suffix(".dbm")
    data.write_bytes(data.read_bytes() + b"Ada L")
    message = command_message(zuved_cli, database)
    assert "a record cut short, 5 of its" in message
    with pytest.raises(zuved.DamagedRecordError) as caught:
        zuved.read_dataframe(database)
    assert str(caught.value) == message


def test_live_records_after_an_early_end_mark_are_warned_of(zuved_cli, database):
    data = database.with_suffix(".dbm")
    records = data.read_bytes()
    # An end mark in place of the first record: the second one is not reached.
    data.write_bytes(b"\x10" + records[1:])
    with pytest.warns(RuntimeWarning, match="1 record after it looks live"):
        frame = zuved.read_dataframe(database)
    assert len(frame) == 0


def test_a_choice_text_past_the_end_of_the_definition_file_names_its_column(zuved_cli, database):
    definition = database.read_bytes()
    database.write_bytes(definition[:definition.rindex(b"Two")])
    message = command_message(zuved_cli, database)
    assert 'the value of column "C"' in message
    with pytest.raises(zuved.DamagedRecordError) as caught:
        zuved.read_dataframe(database)
    assert str(caught.value) == message
    with pytest.warns(RuntimeWarning, match='the value of column "C"'):
        frame = zuved.read_dataframe(database, on_damaged="stop")
    assert list(frame["Name"]) == ["a"]


def test_filter_errors(tmp_path, sample):
    script = textwrap.dedent(f"""
        import zuved
        try:
            zuved.read_dataframe({str(sample)!r})
        except zuved.FilterError as err:
            print(type(err).__name__, err.path)
    """)
    for library, kind in [(str(tmp_path / "nothing.so"), "FilterNotLoadableError"),
                          ("libm.so.6", "NotTheFilterError")]:
        env = python_env(ZUVED_FILTER=library)
        out = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                             text=True, check=True).stdout
        assert out.split() == [kind, library]


def test_bad_arguments(sample):
    for option in [{"dates": "julian"}, {"on_damaged": "ignore"}, {"invalid_dates": "keep"},
                   {"century_pivot": 101}, {"limit": -1}]:
        with pytest.raises(ValueError):
            zuved.read_dataframe(sample, **option)
    # Every argument of the wrong type or out of range is refused by name,
    # never taken as something near it nor met by the binding.
    for option, error, words in [
            ({"limit": "2"}, TypeError, "limit must be a whole number, not str"),
            ({"limit": 1.5}, TypeError, "limit must be a whole number, not float"),
            ({"limit": True}, TypeError, "limit must be a whole number, not bool"),
            ({"threads": "4"}, TypeError, "threads must be a whole number"),
            ({"threads": 0}, ValueError, "threads must be from 1"),
            ({"century_pivot": 49.5}, TypeError, "century_pivot must be a whole number"),
            ({"encoding": None}, TypeError, "encoding must be a str, not NoneType"),
            ({"encoding": ""}, ValueError, "name is empty"),
            ({"date_order": "myd"}, ValueError, "date_order must be"),
            ({"dates": None}, TypeError, "dates must be a str"),
            ({"columns": "Name"}, TypeError, "columns must be a list of column names"),
            ({"columns": [1]}, TypeError, "each of columns must be a str, not int")]:
        with pytest.raises(error, match=words):
            zuved.read_dataframe(sample, **option)
    import numpy as np
    assert len(zuved.read_dataframe(sample, limit=np.int64(2))) == 2
    with zuved.open(sample) as db:
        for position, error, words in [
                ((10**9, 0), ValueError, "lies past the end of the data file"),
                ((2**40, 0), ValueError, "the record position must be from 0 to 4294967295"),
                ((0, -1), ValueError, "the record count must be from 0"),
                ((0.5, 0), TypeError, "the record position must be a whole number"),
                (7, TypeError, "position must be a pair")]:
            with pytest.raises(error, match=words):
                db.seek(position)
        assert len(db.to_dataframe()) == len(zuved.read_dataframe(sample))
    with pytest.raises(TypeError, match="files must map file names to bytes"):
        zuved.open_bytes([b"x"], "S.DBA")
    with pytest.raises(TypeError, match="must be bytes, not str"):
        zuved.open_bytes({"S.DBA": "text"}, "S.DBA")
    with zuved.open(sample) as db:
        pass
    with pytest.raises(ValueError, match="closed"):
        db.to_dataframe()


def test_a_path_holding_a_nul_is_refused_by_every_entry_point(sample):
    # The operating system would read such a path only up to the NUL: the
    # file before it, not the one named.
    class Named:
        def __fspath__(self):
            return f"{sample}\0.bak"

    entry_points = [zuved.read_dataframe, zuved.read_meta, zuved.check, zuved.open,
                    lambda p: zuved.read_dataframe(p, chunksize=1)]
    try:
        from zuved import dask as many
        entry_points += [many.read_dataframe, lambda p: many.read_dataframe([sample, p])]
    except ImportError:  # no Dask
        pass
    for path in (f"{sample}\0x", f"{sample}\0", str(sample).encode() + b"\0", Named()):
        for entry in entry_points:
            with pytest.raises(ValueError, match="holds a NUL character"):
                entry(path)
    files = {p.name: p.read_bytes() for p in (sample, sample.with_suffix(".dbm"))}
    with pytest.raises(ValueError, match="name: .* holds a NUL character"):
        zuved.open_bytes(files, f"{sample.name}\0x")
    with pytest.raises(ValueError, match="each file name: .* holds a NUL character"):
        zuved.open_bytes({**files, "X\0.DBA": b""}, sample.name)
