"""Shared fixtures of the Python package's tests: the project's files, the
shared INP networks (tests skip without them) and small networks written
on the spot."""
import os
import pathlib

import pytest

SOURCE = pathlib.Path(os.environ.get("HYDRAN_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
EXAMPLES = SOURCE / "examples"
NETWORKS = pathlib.Path(os.environ.get("HYDRAN_NETWORKS", SOURCE.parent / "shared" / "networks"))
EXAMPLE_FILES = sorted(p.name for p in EXAMPLES.glob("*.dat"))


def pytest_configure(config):
    # The import's notes on the test networks are known; a test that looks
    # for them catches them itself.
    config.addinivalue_line("filterwarnings", "ignore::hydran.ImportNote")


def shared_network(name):
    """The path of a network of the shared folder, or a skip."""
    path = NETWORKS / name
    if not path.exists():
        pytest.skip("%s is not here (the shared networks are for local trials)" % path)
    return path


@pytest.fixture
def example():
    """The path of an example data file by name."""
    return lambda name: EXAMPLES / name


@pytest.fixture
def write(tmp_path):
    """Writes a file of the given name and text in a scratch folder; its path."""
    def write_file(name, text):
        path = tmp_path / name
        path.write_text(text)
        return path
    return write_file
