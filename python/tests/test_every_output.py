"""The DataFrame's column of the table of values in every output (the
command's tests hold the other outputs): the same database, made from
tests/cli/export/values/, each value as the manual page zuved-export(1)
gives it under "Values"."""

import csv
import datetime
import json
import math

import pandas as pd
import pytest

import zuved
from conftest import SOURCE_DIR

VALUES = SOURCE_DIR / "tests" / "cli" / "export" / "values"


@pytest.fixture(scope="module")
def every_output(zuved_cli, tmp_path_factory):
    fields = json.loads((VALUES / "every_output.schema.json").read_text())["fields"]
    with (VALUES / "every_output.rows.csv").open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    # 02/31/85 is no date; the maker refuses it, so it goes in for 07/07/07.
    return zuved_cli.make(tmp_path_factory.mktemp("every"), "VALUES", fields, rows,
                          stored={"07/07/07": "023185"})


def frame_of(path, **options):
    with pytest.warns(RuntimeWarning, match="1 date was not a calendar date"):
        frame = zuved.read_dataframe(path, invalid_dates="nat", **options)
    return frame.set_index("CASE")


def test_the_dataframe_holds_the_value_of_each_field(every_output):
    frame = frame_of(every_output)
    # A 4-byte float is the double nearest its shortest decimal; the
    # column's decimals do not round it.
    assert frame.at["pi", "F4D2"] == 3.14159
    assert frame.at["pi", "F4D6"] == 3.14159
    assert frame.at["60500", "F4D6"] == 60500.88
    assert frame.at["87331", "F4D6"] == 87331.76
    assert frame.at["pi", "F8D2"] == 0.125
    assert frame.at["2.675", "F8D2"] == 2.675
    assert math.isnan(frame.at["nan", "F8D2"])
    assert frame.at["inf", "F8D2"] == math.inf
    assert frame.at["-inf", "F8D2"] == -math.inf
    assert frame.at["-0", "F8D2"] == 0 and math.copysign(1, frame.at["-0", "F8D2"]) == -1
    assert frame.at["empty", "TXT"] == ""
    assert frame.at["empty", "PHONE"] == "(   )-   -    "
    assert frame.at["empty", "CODE"] == "" and frame.at["pi", "CODE"] == "12345"
    assert frame.at["pi", "DAY"] == pd.Timestamp("1985-12-10")
    assert pd.isna(frame.at["no date", "DAY"])
    assert frame.at["pi", "AT"] == datetime.time(9, 30)


def test_empty_as_null_makes_the_empty_values_none(every_output):
    frame = frame_of(every_output, empty_as_null=True)
    assert frame.at["empty", "TXT"] is None and frame.at["empty", "PHONE"] is None
    assert frame.at["empty", "CODE"] is None
    assert frame.at["pi", "TXT"] == "text"
    assert frame.at["pi", "PHONE"] == "(012)-345-6789"
