"""zuved.dask: many databases as one Dask DataFrame, on a cluster of worker
processes as on the threads of this one."""

import ast
import inspect
import re
import subprocess
import sys
from pathlib import Path

import pandas as pd
import pytest

import zuved
from conftest import SOURCE_DIR, python_env
from test_pieces import FIELDS, damage, rows

dask = pytest.importorskip("dask")
distributed = pytest.importorskip("distributed")
import zuved.dask  # noqa: E402  (after the skip: it needs Dask)


@pytest.fixture(scope="module")
def databases(zuved_cli, tmp_path_factory):
    """A (3000 record slots), B (400), and DAMAGED, A with record 1234 damaged."""
    where = tmp_path_factory.mktemp("dask")
    a = zuved_cli.make(where, "A", FIELDS, rows())
    b = zuved_cli.make(where, "B", FIELDS, rows()[:401])
    damaged = zuved_cli.make(where, "DAMAGED", FIELDS, rows())
    damage(damaged, 1234)
    return a, b, damaged


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=2,
                                       dashboard_address=":0", silence_logs=40)
    try:
        with distributed.Client(cluster) as c:
            yield c
    finally:
        cluster.close()


def record_length(path):
    with zuved.open(path) as db:
        return db._info["record_length"]


def concatenated(paths, **options):
    return pd.concat([zuved.read_dataframe(p, **options) for p in paths])


def test_on_a_cluster_the_frame_is_the_databases_frames_concatenated(client, databases):
    a, b, _ = databases
    # About 700 records a partition, in bytes of the data file as Dask
    # takes a blocksize: 2700 records in 4 ranges, 360 in 1.
    frame = zuved.dask.read_dataframe([a, b], blocksize=700 * record_length(a),
                                      include_path_column=True)
    assert frame.npartitions == 4 + 1
    got = frame.compute()
    assert got["path"].dtype == pd.CategoricalDtype([str(a), str(b)])
    assert list(got["path"]) == [str(a)] * 2700 + [str(b)] * 360
    pd.testing.assert_frame_equal(got.drop(columns="path"), concatenated([a, b]))
    # Only the columns asked for; a glob in sorted order.
    part = zuved.dask.read_dataframe(str(a.parent / "[AB].DBA"), columns=["C", "Name"])
    pd.testing.assert_frame_equal(part.compute(), concatenated([a, b], columns=["C", "Name"]))


def test_on_a_cluster_a_damaged_database_raises_or_stops_as_pandas(client, databases):
    a, b, damaged = databases
    with pytest.raises(zuved.DamagedRecordError) as expected:
        zuved.read_dataframe(damaged)
    # Planning reads no record: the damage is found by the computation.
    frame = zuved.dask.read_dataframe([b, damaged, a], blocksize=500 * record_length(a))
    with pytest.raises(zuved.DamagedRecordError) as caught:
        frame.compute()
    assert (str(caught.value), caught.value.path) == (str(expected.value), expected.value.path)

    with pytest.warns(RuntimeWarning):
        expected = concatenated([b, damaged, a], on_damaged="stop")
    got = zuved.dask.read_dataframe([b, damaged, a], blocksize=500 * record_length(a),
                                    on_damaged="stop").compute()
    pd.testing.assert_frame_equal(got, expected)
    assert len(got) == 360 + 1111 + 2700  # up to the damage, none after it


def test_differing_columns_are_refused_naming_both_or_unified(zuved_cli, tmp_path, databases,
                                                              client):
    a = databases[0]
    other = [{"name": "Name", "type": "text", "dataLen": 10},
             {"name": "Extra", "type": "number", "storage": "integer", "dataLen": 2},
             {"name": "C", "type": "choice", "choices": ["Two", "Four"]}]
    d = zuved_cli.make(tmp_path, "D", other, [["Name", "Extra", "C"], ["x", 1, "Four"],
                                              ["y", "", "Two"]])
    with pytest.raises(ValueError, match=f"{a} and {d} have different columns"):
        zuved.dask.read_dataframe([a, d])
    with pytest.raises(ValueError, match=f'column "C" is a choice of .* in {a} and .* in {d}'):
        zuved.dask.read_dataframe([a, d], columns=["Name", "C"])
    clash = zuved_cli.make(tmp_path, "E", [{"name": "N", "type": "text", "dataLen": 3}],
                           [["N"], ["z"]])
    with pytest.raises(ValueError, match=f'column "N" is Int32 in {a} and object in {clash}'):
        zuved.dask.read_dataframe([a, clash], union=True)

    frame = zuved.dask.read_dataframe([a, d], union=True)
    got = frame.compute()
    assert list(got.columns) == [f["name"] for f in FIELDS] + ["Extra"]
    assert list(got["C"].cat.categories) == ["One", "Two", "Three", "Four"]
    assert dict(frame.dtypes) == dict(got.dtypes)
    mine, theirs = got.iloc[:2700], got.iloc[2700:]
    whole_a = zuved.read_dataframe(a)
    pd.testing.assert_series_equal(mine["C"].astype(object), whole_a["C"].astype(object))
    assert mine["Extra"].isna().all() and str(mine["Extra"].dtype) == "Int32"
    assert list(theirs["Name"]) == ["x", "y"] and list(theirs["C"]) == ["Four", "Two"]
    assert list(theirs["Extra"]) == [1, pd.NA] and theirs["N"].isna().all()
    assert theirs["Day"].isna().all() and list(theirs["At"]) == [None, None]


def test_union_with_columns_reads_nulls_where_a_database_lacks_one(zuved_cli, tmp_path,
                                                                   databases):
    a = databases[0]
    other = [{"name": "NAME", "type": "text", "dataLen": 10},
             {"name": "Extra", "type": "number", "storage": "integer", "dataLen": 2}]
    d = zuved_cli.make(tmp_path, "D", other, [["NAME", "Extra"], ["x", 1], ["y", ""]])
    # In the order named; in D "Name" finds "NAME" by case, as its read does,
    # and union keeps apart the columns of two names as it always does.
    frame = zuved.dask.read_dataframe([a, d], union=True, columns=["Extra", "Day", "Name"],
                                      include_path_column=True)
    assert list(frame.columns) == ["Extra", "Day", "Name", "NAME", "path"]
    got = frame.compute()
    assert dict(frame.dtypes) == dict(got.dtypes)
    mine, theirs = got.iloc[:2700], got.iloc[2700:]
    whole_a = zuved.read_dataframe(a, columns=["Day", "Name"])
    pd.testing.assert_frame_equal(mine[["Day", "Name"]], whole_a)
    assert mine["Extra"].isna().all() and mine["NAME"].isna().all()
    assert list(theirs["Extra"]) == [1, pd.NA] and list(theirs["NAME"]) == ["x", "y"]
    assert theirs["Day"].isna().all() and theirs["Name"].isna().all()
    assert list(theirs["path"]) == [str(d)] * 2
    # A column in none of them, and one named twice, are refused while planning.
    with pytest.raises(ValueError, match='no column named "Nowhere" in any of the databases'):
        zuved.dask.read_dataframe([a, d], union=True, columns=["Name", "Nowhere"])
    with pytest.raises(ValueError, match='columns names "Extra" twice'):
        zuved.dask.read_dataframe([a, d], union=True, columns=["Extra", "extra"])


def test_arguments_are_checked_while_planning(databases, tmp_path):
    a = databases[0]
    with pytest.raises(zuved.CannotOpenFileError, match="no file matches"):
        zuved.dask.read_dataframe(str(tmp_path / "*.DBA"))
    with pytest.raises(ValueError, match="blocksize must be at least 1"):
        zuved.dask.read_dataframe(a, blocksize=0)
    with pytest.raises(ValueError, match='"lots" is no size in bytes'):
        zuved.dask.read_dataframe(a, blocksize="lots")
    with pytest.raises(ValueError, match='a column "Name"'):
        zuved.dask.read_dataframe(a, include_path_column="Name")
    with pytest.raises(ValueError, match="no column named"):
        zuved.dask.read_dataframe(a, columns=["Nowhere"])


def test_readme_example_prints_its_output():
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("#### Many databases with Dask"):]
    code, output = re.search(r"```python\n(.*?)```\s*```text\n(.*?)```", section, re.S).groups()
    done = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR, env=python_env(),
                          capture_output=True, text=True, check=True)
    assert done.stdout == output


def test_the_stub_names_the_keywords_of_the_function():
    stub = ast.parse((Path(zuved.dask.__file__).with_suffix(".pyi")).read_text())
    [declared] = [f for f in stub.body if isinstance(f, ast.FunctionDef)]
    stubbed = [a.arg for a in declared.args.args + declared.args.kwonlyargs]
    assert stubbed == list(inspect.signature(zuved.dask.read_dataframe).parameters)


def test_importing_zuved_imports_no_dask():
    done = subprocess.run([sys.executable, "-c",
                           "import sys, zuved; print(any(m.split('.')[0] in ('dask', 'distributed')"
                           " for m in sys.modules))"],
                          capture_output=True, text=True, env=python_env(), check=True)
    assert done.stdout.strip() == "False"
