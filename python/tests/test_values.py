"""Every value read into a DataFrame equals the text the CSV export prints
for it: numbers by value, dates by date, nulls where the export prints
nothing."""

import datetime
import inspect
import warnings

import numpy as np
import pandas as pd
import pytest

import zuved

# One field of every type and storage, and rows with empty fields, extremes,
# a deleted record and the dates on both sides of the century pivot.
ALL_TYPES = [
    {"name": "Text", "type": "text", "dataLen": 24},
    {"name": "Byte", "type": "number", "storage": "integer", "dataLen": 1},
    {"name": "Short", "type": "number", "storage": "integer", "dataLen": 2},
    {"name": "Long", "type": "number", "storage": "integer", "dataLen": 4},
    {"name": "Whole", "type": "number", "storage": "integer", "dataLen": 8},
    {"name": "Price", "type": "number", "storage": "float", "dataLen": 8, "displayLen": 12,
     "decimals": 2},
    {"name": "Rate", "type": "number", "storage": "float", "dataLen": 4, "displayLen": 8,
     "decimals": 3},
    {"name": "Kind2", "type": "number", "storage": 2, "dataLen": 8, "displayLen": 10,
     "decimals": 4},
    {"name": "Plain", "type": "digits", "format": "plain", "dataLen": 5},
    {"name": "Dashed", "type": "digits", "format": "dashed"},
    {"name": "Phone", "type": "digits", "format": "phone"},
    {"name": "Masked", "type": "digits", "mask": "000-0000"},
    {"name": "NoForm", "type": "digits", "format": 1, "dataLen": 3, "displayLen": 3},
    {"name": "Day", "type": "date"},
    {"name": "At", "type": "time"},
    {"name": "Color", "type": "choice", "choices": ["Red", "Green", "Blue"]},
]
ALL_TYPES_ROWS = [
    ["_status", "Text", "Byte", "Short", "Long", "Whole", "Price", "Rate", "Kind2", "Plain",
     "Dashed", "Phone", "Masked", "NoForm", "Day", "At", "Color"],
    [0, "Smith", 5, -1, 100000, 42, 12.5, 0.125, 1.0625, 12345, "123-45-6789",
     "(012)-345-6789", "555-1234", "", "12/31/99", "23:59:59", "Green"],
    [0, "", "", "", "", 0, 0, 0, 0, "", "", "", "", "", "", "", ""],
    [1, "Deleted", 1, 1, 1, 1, 1, 1, 1, 11111, "", "", "", "", "01/01/80", "00:00:00", "Red"],
    [0, '  Say "hi", Ünïcödé ', -127, -32767, -2147483647, 123456789012, -3.14, -1.5,
     -9999.0001, "00001", "123-4 -    ", "(98 )-   -    ", "12 -    ", "", "02/29/00", "12:00:00", "Blue"],
    [0, "Pivot", 127, 32767, 2147483647, -1, 1e300, 3.4e38, 5e-324, 99999, "", "", "", "",
     "01/01/49", "00:00:01", "Red"],
    [0, "Pivot 2", 0, 0, 0, 0, -0.0, 1e-3, 0.1, "00000", "", "", "", "", "01/01/50", "", "Green"],
]


@pytest.fixture(scope="module")
def all_types(zuved_cli, tmp_path_factory):
    return zuved_cli.make(tmp_path_factory.mktemp("all"), "ALLTYPES", ALL_TYPES, ALL_TYPES_ROWS)


def assert_equals_export(frame, header, rows, meta):
    """Each cell of `frame` against the export's text of it."""
    assert list(frame.columns) == header
    assert len(frame) == len(rows)
    kinds = {c["name"]: c for c in meta["columns"]}
    for j, name in enumerate(header):
        column = frame[name]
        kind = kinds[name]["kind"]
        for i, text in enumerate(row[j] for row in rows):
            value = column.iloc[i]
            where = f"{name}, row {i}: {value!r} against {text!r}"
            if kind == "integer":
                assert column.dtype == "Int32"
                assert (value is pd.NA) if text == "" else value == int(text), where
            elif kind == "float":
                assert column.dtype == np.float64
                # A 4-byte float too: its value is the shortest text that
                # --exact writes.
                assert value == float(text), where
            elif kind == "date":
                assert column.dtype == "datetime64[ns]"
                assert pd.isna(value) if text == "" else value == pd.Timestamp(text), where
            elif kind == "time":
                assert value is None if text == "" else value.strftime("%H:%M:%S") == text, where
                assert value is None or isinstance(value, datetime.time)
            elif kind == "choice":
                assert isinstance(column.dtype, pd.CategoricalDtype)
                assert pd.isna(value) if text == "" else value == text, where
            else:  # text and digit strings: None only where the export prints nothing
                assert (value is None and text == "") or value == text, where


@pytest.mark.parametrize("database", ["sample", "all_types"])
def test_every_value_equals_the_csv_export(database, request, zuved_cli):
    path = request.getfixturevalue(database)
    header, rows = zuved_cli.export_csv(path, "--exact", "--dates", "iso")
    frame = zuved.read_dataframe(path)
    assert_equals_export(frame, header, rows, zuved.read_meta(path))


def test_values_of_every_type(all_types):
    frame = zuved.read_dataframe(all_types)
    first = frame.iloc[0]
    assert first["Long"] == 100000 and first["Price"] == 12.5
    assert first["Day"] == pd.Timestamp("1999-12-31")
    assert first["At"] == datetime.time(23, 59, 59)
    assert frame["Text"].iloc[2] == 'Say "hi", Ünïcödé'
    # The full stored value, not the column's decimals.
    assert frame["Kind2"].iloc[2] == -9999.0001
    # A 4-byte float is its shortest decimal, as in every output.
    assert frame["Rate"].iloc[3] == 3.4e38 and frame["Rate"].iloc[2] == -1.5
    # Century pivot 50: 49 is 2049, 50 is 1950; 2000 is a leap year.
    assert list(frame["Day"].iloc[2:5]) == [pd.Timestamp(d) for d in
                                            ("2000-02-29", "2049-01-01", "1950-01-01")]
    # A digit format that shows no value is null; an empty plain digit
    # string is "", as an empty layout is its blanks.
    assert frame["NoForm"].isna().all()
    assert frame["Plain"].iloc[1] == ""
    # The empty record: null integers, dates, times and choices, empty text.
    empty = frame.iloc[1]
    assert empty["Text"] == "" and empty["Byte"] is pd.NA and pd.isna(empty["Day"])
    assert empty["At"] is None and pd.isna(empty["Color"])
    assert empty["Dashed"] == "   -  -    "


def test_empty_as_null_makes_empty_texts_and_blank_digit_strings_none(all_types):
    def empties(frame):
        return [frame[name].iloc[1] for name in ("Text", "Dashed", "Phone", "Masked")]

    for threads in (1, 4):
        frame = zuved.read_dataframe(all_types, empty_as_null=True, threads=threads)
        assert empties(frame) == [None] * 4
        # A digit string that holds some digits stays as it is.
        assert frame["Dashed"].iloc[2] == "123-4 -    "
        assert frame["Text"].iloc[0] == "Smith"
    with zuved.open(all_types, threads=1) as db:
        assert empties(db.to_dataframe(limit=2, empty_as_null=True)) == [None] * 4
    assert empties(zuved.read_dataframe(all_types)) == ["", "   -  -    ", "(   )-   -    ",
                                                        "   -    "]


def test_dates_by_order_pivot_and_as_text(all_types, zuved_cli):
    header, rows = zuved_cli.export_csv(all_types, "--dates", "iso", "--date-order", "mdy",
                                        "--century-pivot", "0")
    # With pivot 0, 02/29/00 is in 1900, no leap year: the export keeps its
    # text, the frame has NaT.
    with pytest.raises(zuved.InvalidDateError, match="1 date was not"):
        zuved.read_dataframe(all_types, century_pivot=0)
    with pytest.warns(RuntimeWarning, match="1 date was not"):
        frame = zuved.read_dataframe(all_types, century_pivot=0, invalid_dates="nat")
    day = header.index("Day")
    assert rows[2][day] == "02/29/00"
    expected = [pd.Timestamp(r[day]) if "-" in r[day] else pd.NaT for r in rows]
    assert expected == list(frame["Day"])
    assert frame["Day"].iloc[3] == pd.Timestamp("1949-01-01")

    as_text = zuved.read_dataframe(all_types, dates="text")
    assert list(as_text["Day"]) == ["12/31/99", None, "02/29/00", "01/01/49", "01/01/50"]
    with pytest.raises(ValueError, match="date_order"):
        zuved.read_dataframe(all_types, date_order="dym")


def test_century_pivot_defaults_to_the_host_librarys(all_types, zuved_cli):
    dask = pytest.importorskip("zuved.dask")
    for function in (zuved.read_dataframe, zuved.open, zuved.open_bytes, zuved.Reader,
                     dask.read_dataframe):
        default = inspect.signature(function).parameters["century_pivot"].default
        assert default == zuved._zuved.DEFAULT_CENTURY_PIVOT, function
    # The command's default is the same pivot: 01/01/49 in 2049, 01/01/50 in 1950.
    header, rows = zuved_cli.export_csv(all_types, "--dates", "iso")
    day = header.index("Day")
    frame = zuved.read_dataframe(all_types)
    assert [pd.Timestamp(r[day]) if r[day] else pd.NaT for r in rows] == list(frame["Day"])
    assert list(frame["Day"])[3:] == [pd.Timestamp("2049-01-01"), pd.Timestamp("1950-01-01")]


def test_dmy_order(zuved_cli, tmp_path):
    db = zuved_cli.make(tmp_path, "DMY", [{"name": "Day", "type": "date"}],
                        [["Day"], ["31/12/99"], ["01/02/03"]], "--date-order", "dmy")
    header, rows = zuved_cli.export_csv(db, "--dates", "iso", "--date-order", "dmy")
    frame = zuved.read_dataframe(db, date_order="dmy")
    assert [pd.Timestamp(r[0]) for r in rows] == list(frame["Day"])
    assert list(frame["Day"]) == [pd.Timestamp("1999-12-31"), pd.Timestamp("2003-02-01")]


def test_choices_are_the_fields_texts_in_their_order(zuved_cli, tmp_path):
    # Texts that read alike are one category; an empty text is one too.
    db = zuved_cli.make(tmp_path, "CHOICE",
                        [{"name": "C", "type": "choice",
                          "choices": ["One", "Two", "Three", "Two", ""]}],
                        [["C"], ["Three"], [""], ["One"], ["Three"]])
    column = zuved.read_dataframe(db)["C"]
    assert list(column.cat.categories) == ["One", "Two", "Three", ""]
    assert list(column.cat.codes) == [2, -1, 0, 2]
    assert zuved.read_meta(db)["columns"][0]["choices"] == ["One", "Two", "Three", "Two", ""]
    # The categories are the same however few records are read.
    assert list(zuved.read_dataframe(db, limit=0)["C"].cat.categories) == list(column.cat.categories)


def test_a_choice_beyond_what_the_check_reads_is_kept(zuved_cli, tmp_path):
    # A first choice text longer than the part of the definition file that
    # is examined: the check finds no whole text, the filter delivers both.
    fields = [{"name": "N", "type": "number", "storage": "integer", "dataLen": 4},
              {"name": "C", "type": "choice", "choices": ["Q", "B"]}]
    chosen = {5: "Q", 1050: "B", 1090: "Q"}  # in two batches of rows
    db = zuved_cli.make(tmp_path, "LONG", fields,
                        [["N", "C"]] + [[i, chosen.get(i, "")] for i in range(1100)])
    definition = db.read_bytes()
    assert definition.count(b"\x02Q\x00B\x00") == 1
    db.write_bytes(definition.replace(b"\x02Q\x00B\x00", b"\x02" + b"Q" * (5 << 20) + b"\x00B\x00"))
    header, rows = zuved_cli.export_csv(db)
    assert {rows[i][1] for i in chosen} == {"Q" * 254, "B"}
    frame = zuved.read_dataframe(db)
    assert list(frame["C"].cat.categories) == ["Q" * 254, "B"]
    assert [None if pd.isna(v) else v for v in frame["C"]] == [r[1] or None for r in rows]
    assert zuved.read_meta(db)["columns"][1]["choices"] == []


def test_dates_and_times_that_are_not_calendar_values(zuved_cli, tmp_path):
    db = zuved_cli.make(tmp_path, "BADDATE",
                        [{"name": "Day", "type": "date"}, {"name": "At", "type": "time"}],
                        [["Day", "At"], ["12/31/99", "12:00:00"], ["12/10/85", "23:11:11"],
                         ["12/10/85", "10:00:00"], ["12/11/85", "21:11:11"]],
                        stored={"12/31/99": "023085", "23:11:11": "250000",
                                "21:11:11": "256100"})
    # Dates and times are counted and named apart, in the error and in the
    # warning, and the error names the ways out that the call did not take.
    with pytest.raises(zuved.InvalidDateError) as caught:
        zuved.read_dataframe(db)
    assert str(caught.value) == (
        f"{db}: 1 date was not a calendar date and 2 times were not times of the day "
        '(invalid_dates="nat" reads them as NaT and None, dates="text" as delivered)')
    assert caught.value.path.endswith("BADDATE.dbm")
    with pytest.raises(zuved.InvalidDateError, match=r"^[^,]*: 1 time was not a time of the "
                       r'day \(invalid_dates="nat" reads it as None,'):
        zuved.read_dataframe(db, columns=["At"], limit=2)
    with pytest.warns(RuntimeWarning) as warned:
        frame = zuved.read_dataframe(db, invalid_dates="nat")
    assert [str(w.message) for w in warned] == [
        f"{db}: 1 date was not a calendar date and became NaT; "
        "2 times were not times of the day and became None"]
    assert pd.isna(frame["Day"].iloc[0]) and frame["Day"].iloc[1] == pd.Timestamp("1985-12-10")
    assert frame["At"].iloc[1] is None and frame["At"].iloc[2] == datetime.time(10)
    # As text both are kept as delivered, and nothing is counted.
    for options in ({"dates": "text"}, {"convert_dates": False}):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            text = zuved.read_dataframe(db, **options)
        assert list(text["Day"]) == ["02/30/85", "12/10/85", "12/10/85", "12/11/85"]
        assert list(text["At"]) == ["12:00:00", "25:00:00", "10:00:00", "25:61:00"]


def test_columns_and_limit(all_types, zuved_cli):
    header, rows = zuved_cli.export_csv(all_types, "--columns", "color,Long,Day", "--limit", "2",
                                        "--dates", "iso")
    frame = zuved.read_dataframe(all_types, columns=["color", "Long", "Day"], limit=2)
    assert list(frame.columns) == header == ["Color", "Long", "Day"]
    assert len(frame) == 2 and frame["Long"].iloc[0] == 100000
    assert zuved.read_dataframe(all_types, limit=0).shape == (0, len(ALL_TYPES))
    with pytest.raises(ValueError, match='no column named "Nope"'):
        zuved.read_dataframe(all_types, columns=["Nope"])


def test_a_column_is_named_exactly_or_by_its_one_case_match(zuved_cli, tmp_path):
    db = zuved_cli.make(tmp_path, "NAMES", [{"name": "Name", "type": "text", "dataLen": 4},
                                            {"name": "NAME", "type": "text", "dataLen": 4},
                                            {"name": "Other", "type": "text", "dataLen": 4}],
                        [["Name", "NAME", "Other"], ["n1", "N2", "o"]])
    frame = zuved.read_dataframe(db, columns=["NAME", "other", "Name"])
    assert list(frame.columns) == ["NAME", "Other", "Name"]
    assert frame.iloc[0].tolist() == ["N2", "o", "n1"]
    with pytest.raises(ValueError, match='"name" matches the columns "Name" and "NAME" only by case'):
        zuved.read_dataframe(db, columns=["name"])


def test_code_pages(zuved_cli, tmp_path):
    # Byte 0x9B is "¢" in cp437 and "ø" in cp850.
    db = zuved_cli.make(tmp_path, "CP", [{"name": "T", "type": "text", "dataLen": 4}],
                        [["T"], ["¢"]])
    assert zuved.read_dataframe(db)["T"].iloc[0] == "¢"
    assert zuved.read_dataframe(db, encoding="cp850")["T"].iloc[0] == "ø"
    raw = zuved.read_dataframe(db, encoding="raw")["T"].iloc[0]
    assert raw.encode("utf-8", "surrogateescape") == b"\x9b"
    with pytest.raises(ValueError, match="unknown code page"):
        zuved.read_dataframe(db, encoding="no-such-page")


def test_bytes_a_code_page_cannot_map_are_counted(zuved_cli, tmp_path):
    # 0x81 ("ü" in cp437) and 0x8D ("ì") have no character in cp1252.
    db = zuved_cli.make(tmp_path, "GAPS", [{"name": "N", "type": "number", "dataLen": 2},
                                           {"name": "T", "type": "text", "dataLen": 4}],
                        [["N", "T"], [1, "ok"], [2, "üxì"], [3, "ü"]])
    for threads in (1, 4):
        with pytest.warns(RuntimeWarning, match=r"3 bytes have no character in cp1252 and "
                          r"became U\+FFFD \(the first in field T of record 2\)"):
            frame = zuved.read_dataframe(db, encoding="cp1252", threads=threads)
        assert frame["T"].tolist() == ["ok", "\ufffdx\ufffd", "\ufffd"]
    # In pieces, each piece counts its own bytes and names its record as
    # counted from the first record read.
    with pytest.warns(RuntimeWarning) as caught:
        list(zuved.read_dataframe(db, encoding="cp1252", chunksize=2))
    assert [str(w.message).split(": ", 1)[1] for w in caught] == [
        "2 bytes have no character in cp1252 and became U+FFFD (the first in field T of record "
        "2); name the database's code page with encoding=",
        "1 byte has no character in cp1252 and became U+FFFD (the first in field T of record "
        "3); name the database's code page with encoding="]
    # Columns not read are not counted.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zuved.read_dataframe(db, encoding="cp1252", columns=["N"])
    for name in ("", "EBCDIC-US"):
        with pytest.raises(ValueError):
            zuved.read_dataframe(db, encoding=name)


def test_many_distinct_texts(zuved_cli, tmp_path):
    # More distinct texts than rows share objects for, then repeats of them.
    texts = [f"v{i}" for i in range(70000)] + ["v1", "v69999", "v0"] * 10
    db = zuved_cli.make(tmp_path, "MANY", [{"name": "T", "type": "text", "dataLen": 8}],
                        [["T"]] + [[t] for t in texts])
    assert zuved.read_dataframe(db)["T"].tolist() == texts


def test_a_column_is_what_its_field_is(zuved_cli, tmp_path):
    # A text field 8 wide holding what looks like a date or a time stays
    # text; a date field is a date and a time field a time, as in every
    # output of the command.
    fields = [{"name": "Looks", "type": "text", "dataLen": 8},
              {"name": "Day", "type": "date"},
              {"name": "At", "type": "time"},
              {"name": "Clock", "type": "text", "dataLen": 8}]
    db = zuved_cli.make(tmp_path, "ROLES", fields,
                        [["Looks", "Day", "At", "Clock"], ["12/10/85", "12/10/85", "09:30:00",
                                                           "09:30:00"]])
    frame = zuved.read_dataframe(db)
    assert list(frame["Looks"]) == ["12/10/85"]
    assert list(frame["Day"]) == [pd.Timestamp("1985-12-10")]
    assert list(frame["At"]) == [datetime.time(9, 30)]
    assert list(frame["Clock"]) == ["09:30:00"]
    assert [c["kind"] for c in zuved.read_meta(db)["columns"]] == ["text", "date", "time", "text"]
    header, rows = zuved_cli.export_csv(db, "--dates", "iso")
    assert rows == [["12/10/85", "1985-12-10", "09:30:00", "09:30:00"]]


# Fields of data length 0, as computed fields have: empty in every record,
# typed by the field's type.
ZERO_LENGTH = [
    ("Text0", {"type": "text", "dataLen": 6}, "object"),
    ("Price0", {"type": "number", "storage": "float", "dataLen": 8}, "float64"),
    ("Rate0", {"type": "number", "storage": 2, "dataLen": 4, "displayLen": 8}, "float64"),
    ("Dashed0", {"type": "digits", "format": "dashed"}, "object"),
    ("Day0", {"type": "date"}, "datetime64[ns]"),
    ("At0", {"type": "time"}, "object"),
    ("Color0", {"type": "choice", "choices": ["Red"]}, "category"),
]


def test_zero_length_fields_are_empty_and_typed_by_their_field(zuved_cli, tmp_path):
    fields = [{"name": "Name", "type": "text", "dataLen": 2},
              {"name": "N", "type": "number", "storage": "integer", "dataLen": 2}]
    fields += [dict(field, name=name) for name, field, _ in ZERO_LENGTH]
    header = [f["name"] for f in fields]
    cells = [0 if field["type"] == "number" else "" for _, field, _ in ZERO_LENGTH]
    db = zuved_cli.make(tmp_path, "ZERO", fields, [header, ["ab", 7] + cells])
    # The maker gives every field bytes; take them away, and lay the records
    # out again: the status byte, Name, N, and the bytes no field covers.
    definition = bytearray(db.read_bytes())
    for i in range(2, len(fields)):
        definition[40 + 16 * i + 7] = 0
    db.write_bytes(bytes(definition))
    length = 4 + (len(fields) - 1) // 8 + 3
    record = b"\x00ab\x07\x00" + b"\x00" * (length - 5)
    db.with_suffix(".dbm").write_bytes(record * 2)

    frame = zuved.read_dataframe(db)
    assert len(frame) == 2
    assert list(frame["Name"]) == ["ab", "ab"] and list(frame["N"]) == [7, 7]
    for name, _, dtype in ZERO_LENGTH:
        assert str(frame[name].dtype) == dtype, name
        assert frame[name].isna().all(), name
    kinds = {c["name"]: (c["kind"], c["data_length"]) for c in zuved.read_meta(db)["columns"]}
    assert kinds["Price0"] == ("float", 0) and kinds["Day0"] == ("date", 0)
