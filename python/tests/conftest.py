"""Shared fixtures of the Python package's tests: the zuved command, which
makes the test databases and whose CSV export the package must match."""

import csv
import io
import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("ZUVED_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE_DIR / "examples" / "SAMPLE.DBA"


def python_env(**extra):
    """The environment for a Python child process that imports the same zuved."""
    import zuved
    package_parent = str(Path(zuved.__file__).resolve().parents[1])
    path = os.pathsep.join(p for p in (package_parent, os.environ.get("PYTHONPATH")) if p)
    return dict(os.environ, PYTHONPATH=path, **extra)


def _cli():
    cli = os.environ.get("ZUVED_CLI") or shutil.which("zuved")
    if not cli:
        pytest.exit("set ZUVED_CLI to the zuved command (ctest does)", returncode=2)
    return cli


class Command:
    """Runs the zuved command."""

    def __init__(self, path):
        self.path = path

    def run(self, *args, check=True):
        done = subprocess.run([self.path, *map(str, args)], capture_output=True)
        if check and done.returncode != 0:
            raise AssertionError(f"zuved {' '.join(map(str, args))}: {done.stderr.decode()}")
        return done

    def export_csv(self, database, *args):
        """The header and the rows of the CSV export, as text."""
        done = self.run("export", database, "-q", *args)
        rows = list(csv.reader(io.StringIO(done.stdout.decode("utf-8"), newline="")))
        return rows[0], rows[1:]

    def make(self, directory, name, fields, rows, *args, stored=None):
        """Makes NAME.DBA in `directory` from schema fields and CSV rows
        (a list of lists, the first the header). `stored` maps a date or
        time of the rows to the six characters stored in its place, for
        values that no database holds and zuved make refuses ("02/30/85")."""
        directory = Path(directory)
        schema = directory / f"{name}.schema.json"
        schema.write_text(json.dumps({"fields": fields}))
        data = directory / f"{name}.rows.csv"
        with data.open("w", newline="", encoding="utf-8") as f:
            csv.writer(f).writerows(rows)
        target = directory / f"{name}.DBA"
        self.run("make", schema, data, "--output", target, *args)
        if stored:
            data_file = target.with_suffix(".dbm")
            records = data_file.read_bytes()
            for shown, six in stored.items():
                placeholder = shown.replace("/", "").replace(":", "").encode()
                assert records.count(placeholder) > 0, shown
                records = records.replace(placeholder, six.encode())
            data_file.write_bytes(records)
        return target


@pytest.fixture(scope="session")
def zuved_cli():
    return Command(_cli())


@pytest.fixture(scope="session")
def sample():
    return SAMPLE
