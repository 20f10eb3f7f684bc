"""One version: the package's is the command's, both from the project's."""

import os
import re
import subprocess

import zuved

from conftest import SOURCE_DIR


def test_package_version_is_the_commands_and_the_projects():
    printed = subprocess.run([os.environ["ZUVED_CLI"], "--version"], capture_output=True, text=True,
                             check=True).stdout.split()
    project = re.search(r"project\(zuved VERSION ([0-9.]+)",
                        (SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)
    assert printed == ["zuved", zuved.__version__] and zuved.__version__ == project
