"""help() on every public name says what it does, and every number's
documentation names its units."""
import inspect
import re

import pytest

import hydran
import hydran.sweep

UNITS = re.compile(r"\b(ft|m|psi|kg/cm\^2|in|mm|seconds|flow unit|GPM|CMD|horsepower|kW|coefficient|"
                   r"Hazen-Williams)\b")
PUBLIC = [getattr(hydran, name) for name in hydran.__all__] + [hydran.sweep]
PUBLIC_NAMES = hydran.__all__ + ["sweep"]
SWEEPS = [getattr(hydran.sweep, name) for name in hydran.sweep.__all__ if callable(getattr(hydran.sweep, name))]


def members(obj):
    if not inspect.isclass(obj):
        return []
    return [(name, value) for name, value in vars(obj).items() if not name.startswith("_")
            and (callable(value) or isinstance(value, property))]


@pytest.mark.parametrize("obj", PUBLIC + SWEEPS, ids=PUBLIC_NAMES + [f.__name__ for f in SWEEPS])
def test_every_public_name_and_member_is_documented(obj):
    assert (obj.__doc__ or "").strip(), obj
    for name, member in members(obj):
        assert (member.__doc__ or "").strip(), (obj, name)


@pytest.mark.parametrize("cls", [hydran.Junction, hydran.Pipe, hydran.Reservoir, hydran.Tank, hydran.Prv,
                                 hydran.Pump])
def test_every_number_of_an_element_names_its_unit(cls):
    for name, member in members(cls):
        if isinstance(member, property) and name not in ("status", "nodes", "number", "reversed"):  # not numbers
            assert UNITS.search(member.__doc__), (cls, name, member.__doc__)


def test_the_results_say_the_units_of_every_frame():
    doc = hydran.Results.__doc__
    for frame in ("head", "pressure", "demand", "flow", "velocity", "headloss", "level"):
        line = next(l for l in doc.splitlines() if '"%s"' % frame in l)
        assert UNITS.search(line), frame


@pytest.mark.parametrize("sweep", SWEEPS, ids=[f.__name__ for f in SWEEPS])
def test_every_sweep_names_the_unit_of_its_pressures(sweep):
    assert "psi or kg/cm^2" in " ".join(sweep.__doc__.split())
