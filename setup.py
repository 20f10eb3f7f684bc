"""Builds the extension module of the Python package with the project's own
CMake build (the host library and the filter with it), then puts the module
and the filter library into the package."""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The version of project(zuved VERSION ...) in CMakeLists.txt, the one
    place it is kept."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(\s*zuved\s+VERSION\s+([0-9.]+)", f.read())
    if not found:
        raise RuntimeError("no project(zuved VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = [
            "cmake", "-S", ROOT, "-B", build_dir,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DZUVED_BUILD_TESTS=OFF", "-DZUVED_BUILD_BENCHMARKS=OFF",
            "-DZUVED_BUILD_PYTHON=ON", "-DZUVED_SANITIZE=",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
        subprocess.run(["cmake", "--build", build_dir, "--target", "zuved_python", "-j", jobs],
                       check=True)
        package = os.path.join(build_dir, "python", "zuved")
        modules = glob.glob(os.path.join(package, "_zuved*.so"))
        if len(modules) != 1:
            raise RuntimeError(f"the build did not make one extension module in {package}")
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        shutil.copy2(modules[0], self.get_ext_fullpath(ext.name))
        for made in ("libzuved_oza.so", "_version.py"):
            shutil.copy2(os.path.join(package, made), os.path.join(target, made))


setup(
    version=project_version(),
    ext_modules=[Extension("zuved._zuved", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
