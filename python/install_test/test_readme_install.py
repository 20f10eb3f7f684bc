"""The README's lines for the Python package without the Debian packages, run
as written in a fresh virtual environment (under a HOME of the test's own),
make a package that Debian's python3 in that environment imports and reads
with."""

import os
import re
import subprocess
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("ZUVED_SOURCE_DIR", Path(__file__).resolve().parents[2]))

READ = ("import zuved, sys; print(zuved.__file__); "
        "print(zuved.read_dataframe(sys.argv[1]).to_csv())")


def readme_venv_lines():
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("## Install"):readme.index("## A short tour")]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    lines = next(b for b in blocks if "venv --system-site-packages" in b).splitlines()
    return [line for line in lines if line.strip() and not line.startswith("#")]


def test_readme_python_install_lines_work_in_a_fresh_venv(tmp_path):
    lines = readme_venv_lines()
    assert lines[0].startswith("/usr/bin/python3 -m venv --system-site-packages")
    assert any("pip install --no-build-isolation ." in line for line in lines)
    home = tmp_path / "home"
    home.mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("ZUVED_FILTER", "PYTHONPATH",
                                                           "VIRTUAL_ENV")}
    # Offline: Debian's numpy and pandas must satisfy the dependencies.
    env.update(HOME=str(home), PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    for line in lines:
        subprocess.run(["bash", "-c", line], cwd=SOURCE_DIR, env=env, check=True)

    python = home / ".venvs" / "zuved" / "bin" / "python"
    sample = str(SOURCE_DIR / "examples" / "SAMPLE.DBA")
    out = subprocess.run([str(python), "-c", READ, sample], cwd=tmp_path, env=env,
                         capture_output=True, text=True, check=True).stdout
    where, _, frame = out.partition("\n")
    assert Path(where).is_relative_to(home / ".venvs" / "zuved")
    assert "Ada Lovelace" in frame
