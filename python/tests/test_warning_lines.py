"""Every warning is shown at the line of the caller's code that called the
package, whichever public function or method it called."""

import warnings

import pytest

import zuved

FIELDS = [{"name": "Day", "type": "date"}, {"name": "N", "type": "number", "dataLen": 2}]


@pytest.fixture(scope="module")
def databases(zuved_cli, tmp_path_factory):
    where = tmp_path_factory.mktemp("lines")
    bad_day = zuved_cli.make(where, "DAY", FIELDS, [["Day", "N"], ["12/31/99", 1], ["", 2]],
                             stored={"12/31/99": "023085"})
    clean = zuved_cli.make(where, "CLASS", FIELDS, [["Day", "N"], ["12/10/85", 1]])
    definition = bytearray(clean.read_bytes())
    definition[40 + 13] = 128  # a field class the filter refuses
    clean.write_bytes(bytes(definition))
    files = {"CLASS.DBA": clean.read_bytes(), "CLASS.dbm": clean.with_suffix(".dbm").read_bytes()}
    return bad_day, clean, files


def test_warnings_point_at_the_callers_line(databases):
    bad, refused, files = databases
    nat = {"invalid_dates": "nat"}
    calls = [
        lambda: zuved.read_dataframe(bad, **nat),
        lambda: zuved.read_dataframe(bad, threads=1, **nat),
        lambda: zuved.open(bad, **nat).to_dataframe(),
        lambda: next(zuved.open(bad, **nat)),
        lambda: [piece for piece in zuved.read_dataframe(bad, chunksize=1, **nat)],
        lambda: zuved.read_dataframe(bad, iterator=True, **nat).get_chunk(1),
        lambda: zuved.read_dataframe(bad, iterator=True, **nat).read(),
        lambda: zuved.read_dataframe(refused, lenient=True),
        lambda: zuved.read_dataframe(refused, lenient=True, chunksize=5),
        lambda: zuved.open(refused, lenient=True),
        lambda: zuved.open_bytes(files, "CLASS.DBA", lenient=True),
        lambda: zuved.read_meta(refused, lenient=True),
    ]
    for call in calls:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            call()
        where = call.__code__
        assert caught, where.co_firstlineno
        for w in caught:
            assert (w.filename, w.lineno) == (where.co_filename, where.co_firstlineno), \
                (str(w.message), w.filename, w.lineno)
