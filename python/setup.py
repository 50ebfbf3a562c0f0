"""Builds bandcore: the pure-Python package plus bandcore._core, compiled by the project's
CMake build (libbandcore.a and the pybind11 bindings) with the interpreter that installs it.

    pip install --no-build-isolation --no-deps ./python

BANDCORE_CMAKE_BUILD_DIR chooses the CMake build directory (default: setuptools' build_temp),
CMAKE_BUILD_PARALLEL_LEVEL the number of compile jobs (default 4)."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent  # the repository: its top-level CMakeLists.txt


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(bandcore VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(os.environ.get("BANDCORE_CMAKE_BUILD_DIR") or Path(self.build_temp) / "cmake").resolve()
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            ["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
             "-DBANDCORE_BUILD_PYTHON=ON", "-DBANDCORE_BUILD_TESTS=OFF", "-DBANDCORE_BUILD_BENCHMARKS=OFF",
             f"-DPython_EXECUTABLE={sys.executable}"],
            check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(build), "--target", "_core", "-j", jobs], check=True)
        built = sorted((build / "python" / "bandcore").glob("_core*.so"))
        if not built:
            raise RuntimeError(f"the CMake build left no _core module in {build / 'python' / 'bandcore'}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)


setup(
    name="bandcore",
    version=project_version(),
    description="Exact Kolmogorov-Smirnov tests for continuous, discrete and mixed distributions",
    packages=["bandcore"],
    ext_modules=[CMakeExtension("bandcore._core")],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy", "scipy"],
    extras_require={"plot": ["matplotlib"], "distributed": ["distributed"]},
    zip_safe=False,
)
