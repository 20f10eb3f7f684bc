"""The README's Python example prints what the README shows."""

import re
import subprocess
import sys

from conftest import SOURCE_DIR, python_env


def test_readme_example_prints_its_output():
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("### Python"):]
    code, output = re.search(r"```python\n(.*?)```\s*```text\n(.*?)```", section, re.S).groups()
    done = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR, env=python_env(), capture_output=True,
                          text=True, check=True)
    assert done.stdout == output
