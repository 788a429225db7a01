"""The package installed: `cmake --install` puts it where the prefix's
python3 finds it, and pip's wheel holds the same package."""
import os
import pathlib
import site
import subprocess
import sys
import zipfile

import pytest

from conftest import SOURCE

sys.path.insert(0, str(SOURCE / "python"))
import python_site  # noqa: E402

BUILD = pathlib.Path(os.environ.get("PYTHONPATH", "build/python").split(os.pathsep)[0]).parent
VERSION = "python%d.%d" % sys.version_info[:2]


@pytest.mark.parametrize("prefix, expected", [
    # A prefix whose folder the interpreter searches: that folder.
    ("/usr", [p for p in sys.path if p.startswith("/usr/lib/") and p.endswith("-packages")][:1]),
    ("/usr/local", [p for p in sys.path if p.startswith("/usr/local/lib/") and p.endswith("-packages")][:1]),
    # The user's base: the user's site folder.
    (site.getuserbase(), [site.getusersitepackages()]),
    # Any other: where a python3 installed there would look.
    ("/opt/hydran", ["/opt/hydran/lib/%s/site-packages" % VERSION]),
])
def test_the_package_folder_is_where_the_prefixs_python_looks(prefix, expected):
    if not expected:
        pytest.skip("this interpreter searches nothing under %s" % prefix)
    assert python_site.package_folder(prefix) == expected[0]


def import_from(folder):
    """Imports hydran in a fresh interpreter from `folder` alone; the file
    of the package it found."""
    env = dict(os.environ, PYTHONPATH=str(folder))
    return subprocess.run([sys.executable, "-c", "import hydran, hydran._hydran; print(hydran.__file__)"],
                          env=env, cwd=str(folder.parent), capture_output=True, text=True, check=True).stdout.strip()


def test_cmake_install_puts_an_importable_package_there(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True)
    folder = prefix / "lib" / VERSION / "site-packages"
    assert import_from(folder) == str(folder / "hydran" / "__init__.py")


def test_pip_builds_a_wheel_of_the_package(tmp_path):
    env = dict(os.environ, HYDRAN_CMAKE_BUILD_DIR=str(BUILD))
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "-q",
                    "-w", str(tmp_path), str(SOURCE)], env=env, check=True, capture_output=True)
    wheel, = tmp_path.glob("hydran-*.whl")
    unpacked = tmp_path / "unpacked"
    zipfile.ZipFile(wheel).extractall(unpacked)
    assert import_from(unpacked) == str(unpacked / "hydran" / "__init__.py")
