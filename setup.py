"""Builds the Python package hydran with the project's CMake build (see
pyproject.toml): configures a build of the package alone, builds the target
hydran_python and takes build/python/hydran from it.

HYDRAN_CMAKE_BUILD_DIR names an existing, configured CMake build to build the
package in instead; HYDRAN_CMAKE_ARGS adds arguments to the configure step.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

ROOT = os.path.dirname(os.path.abspath(__file__))
# Not setuptools' default build/, which is the project's CMake build folder.
BUILD_BASE = os.path.join("build", "setuptools")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(hydran VERSION ([0-9.]+)", f.read()).group(1)


def cmake_build_dir():
    existing = os.environ.get("HYDRAN_CMAKE_BUILD_DIR")
    if existing:
        return existing
    build_dir = os.path.join(ROOT, BUILD_BASE, "cmake")
    subprocess.check_call(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                           "-DHYDRAN_TESTS=OFF", "-DHYDRAN_BENCH=OFF", "-DHYDRAN_PYTHON=ON",
                           "-DPython_EXECUTABLE=" + sys.executable]
                          + shlex.split(os.environ.get("HYDRAN_CMAKE_ARGS", "")))
    return build_dir


class BuildWithCMake(build_py):
    def run(self):
        build_dir = cmake_build_dir()
        # Every core, unless CMAKE_BUILD_PARALLEL_LEVEL says how many.
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j%d" % (os.cpu_count() or 1)]
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "hydran_python"] + jobs)
        target = os.path.join(self.build_lib, "hydran")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(os.path.join(build_dir, "python", "hydran"), target,
                        ignore=shutil.ignore_patterns("__pycache__"))


class BinaryDistribution(Distribution):
    """A wheel for this platform and interpreter: it holds the extension."""

    def has_ext_modules(self):
        return True


setup(version=project_version(), packages=["hydran"], package_dir={"hydran": "python/hydran"}, cmdclass={"build_py": BuildWithCMake},
      distclass=BinaryDistribution, options={"build": {"build_base": BUILD_BASE}})
