"""`pip install --no-build-isolation .` with Debian's python3 builds and
installs a package that works with no environment variable: the filter
library travels inside it."""

import os
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("ZUVED_SOURCE_DIR", Path(__file__).resolve().parents[2]))

READ = ("import zuved, sys; print(zuved.__file__, zuved.__version__); "
        "sys.stdout.write(zuved.read_dataframe(sys.argv[1]).to_csv())")


def test_pip_installs_a_working_package(tmp_path):
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
                    "--no-index", "--quiet", "--target", str(target), str(SOURCE_DIR)],
                   check=True, env=dict(os.environ, PIP_ROOT_USER_ACTION="ignore"))
    package = target / "zuved"
    assert (package / "libzuved_oza.so").is_file()
    assert (package / "__init__.pyi").is_file() and (package / "py.typed").is_file()

    env = {k: v for k, v in os.environ.items() if k not in ("ZUVED_FILTER", "PYTHONPATH")}
    sample = str(SOURCE_DIR / "examples" / "SAMPLE.DBA")
    installed = subprocess.run([sys.executable, "-c", READ, sample], cwd=tmp_path,
                               env=dict(env, PYTHONPATH=str(target)), capture_output=True,
                               text=True, check=True).stdout
    first, _, frame = installed.partition("\n")
    where, version = first.rsplit(" ", 1)
    assert Path(where).resolve().parent == package.resolve()
    assert version == subprocess.run([sys.executable, "-c", "import zuved; print(zuved.__version__)"],
                                     capture_output=True, text=True, check=True).stdout.strip()
    built = subprocess.run([sys.executable, "-c", READ, sample], capture_output=True, text=True,
                           check=True).stdout.partition("\n")[2]
    assert frame == built and "Ada Lovelace" in frame
