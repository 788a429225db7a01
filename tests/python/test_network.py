"""Reading networks, their elements and ids, changing them, and the
refusals: bad files, unknown ids, bad values."""
import copy
import os
import pickle
import signal
import time
import warnings

import pytest

import hydran
from conftest import EXAMPLE_FILES, shared_network
from networks import JUNCTIONS, PIPES, TINY_INP, with_options


def inp_section_ids(path, section):
    """The ids of an INP section, read here without the package."""
    ids, inside = [], False
    for line in open(path, encoding="latin-1"):
        line = line.split(";")[0].strip()
        if line.startswith("["):
            inside = line.upper() == section
        elif inside and line:
            ids.append(line.split()[0])
    return ids


def test_an_inp_networks_elements_are_its_own_and_no_added_ones(write):
    net = hydran.read(write("tiny.inp", TINY_INP))
    assert net.junctions.ids == JUNCTIONS
    assert net.pipes.ids == PIPES
    assert net.card_text.count("\n") > 0
    for r in (net.run(), net.run(eps=True)):
        assert list(r.node["pressure"].columns) == JUNCTIONS
        for frame in r.link.values():
            assert list(frame.columns) == PIPES
    # A tank is a tank of the EPS; in the steady state it is a fixed grade.
    assert list(net.run(eps=True).tank["level"].columns) == ["T1"]


@pytest.mark.parametrize("name", ["Net1.inp", "Net2.inp", "Net3.inp"])
def test_the_shared_networks_ids_are_those_of_their_files(name):
    path = shared_network(name)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hydran.ImportNote)
        net = hydran.read(path)
    # The file's junctions in its order, but for those where a pump met a
    # pipe and became one line with it (at most one per pump).
    junctions = inp_section_ids(path, "[JUNCTIONS]")
    assert net.junctions.ids == [j for j in junctions if j in net.junctions]
    assert len(junctions) - len(net.junctions) <= len(inp_section_ids(path, "[PUMPS]"))
    # Every link is the file's: a pipe, or a pump or valve by its own id.
    links = inp_section_ids(path, "[PIPES]") + inp_section_ids(path, "[PUMPS]") + inp_section_ids(path, "[VALVES]")
    assert set(net.pipes.ids) <= set(links)
    assert set(net.pumps.ids) <= set(inp_section_ids(path, "[PUMPS]"))
    assert list(net.run(eps=True).tank["level"].columns) == inp_section_ids(path, "[TANKS]")


def test_a_card_sets_ids_are_its_numbers(example):
    net = hydran.read(example("town.dat"))
    assert net.junctions.ids == ["11", "12", "13", "21", "22", "23", "31", "32"]
    assert net.pipes.ids[:3] == ["11", "12", "21"]
    assert net.junctions[11].demand == net.junctions["11"].demand == 150.0
    assert (net.flow_unit, net.pressure_unit, net.is_si) == ("GPM", "PSI", False)


@pytest.mark.parametrize("name, units", [
    ("town.dat", {"flow": "GPM", "pressure": "psi", "head": "ft", "diameter": "in", "velocity": "ft/s"}),
    ("si_dw.dat", {"flow": "CMD", "pressure": "kg/cm^2", "head": "m", "diameter": "mm", "velocity": "m/s"}),
])
def test_units_are_the_data_sets(example, name, units):
    net = hydran.read(example(name))
    assert {k: net.units[k] for k in units} == units
    assert net.run().units == net.units


def test_values_read_are_the_data_sets(example):
    net = hydran.read(example("town.dat"))
    j = net.junctions["13"]
    assert (j.demand, j.elevation) == (100.0, 695.0)
    p = net.pipes["12"]
    assert (p.length, p.diameter, p.roughness, p.minor_loss, p.status) == (5280.0, 10.0, 100.0, 0.0, "open")
    assert net.pipes["9"].fixed_grade == 800.0


def test_changes_are_read_back_and_kept_by_copies_and_pickles(example):
    net = hydran.read(example("town.dat"))
    net.junctions["13"].demand = 321.5
    net.pipes["12"].status = "CLOSED"
    net.pipes["11"].roughness = 90
    for other in (net.copy(), copy.deepcopy(net), pickle.loads(pickle.dumps(net))):
        assert other.junctions["13"].demand == 321.5
        assert other.pipes["12"].status == "closed"
        assert other.pipes["11"].roughness == 90.0
        assert other.run().link["flow"].equals(net.run().link["flow"])
    copied = net.copy()
    copied.junctions["13"].demand = 0
    assert net.junctions["13"].demand == 321.5


def test_import_notes_arrive_as_warnings(write):
    path = write("coarse.inp", with_options(" Accuracy 0.01"))
    with pytest.warns(hydran.ImportNote) as caught:
        net = hydran.read(path)
    assert [str(w.message) for w in caught] == net.notes
    assert any("0.001" in note for note in net.notes)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        # Joined in one part, the tank between its levels: nothing to note.
        plain = TINY_INP.replace(" P6  R1     J4 ", " P6  J3     J4 ").replace(" 150   10 ", " 150   60 ")
        assert hydran.read(write("plain.inp", plain)).notes == []


@pytest.mark.parametrize("name, text, words", [
    ("bad.inp", TINY_INP.replace("[PIPES]", "[PIPEZ]"), "PIPEZ"),
    ("bad.inp", TINY_INP.replace(" P2  J1     J2     1000", " P2  J1     J9     1000"), "J9"),
    ("bad.inp", with_options(" Headloss C-M"), "C-M"),
    ("empty.dat", "", ""),
    ("garbage.dat", "this is not\na data set\n", ""),
])
def test_a_refused_file_raises_the_readers_message(write, name, text, words):
    with pytest.raises(hydran.Error) as error:
        hydran.read(write(name, text))
    assert str(error.value).strip()
    assert words in str(error.value)


def test_a_missing_file_is_a_file_not_found_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        hydran.read(tmp_path / "none.inp")


@pytest.mark.parametrize("kind, element_id", [
    ("junctions", "J9"), ("pipes", "J1"), ("tanks", "R1"), ("pumps", "P1"), ("prvs", "x"),
])
def test_an_unknown_id_is_a_key_error_naming_it(write, kind, element_id):
    net = hydran.read(write("tiny.inp", TINY_INP))
    elements = getattr(net, kind)
    assert element_id not in elements
    with pytest.raises(KeyError) as error:
        elements[element_id]
    assert isinstance(error.value, hydran.Error)
    assert element_id in str(error.value)


def test_bad_values_are_refused_and_change_nothing(example):
    net = hydran.read(example("town.dat"))
    with pytest.raises(ValueError):
        net.pipes["12"].status = "half open"
    with pytest.raises(ValueError):
        net.junctions["13"].demand = "a lot"
    with pytest.raises(hydran.Error):
        net.pipes["12"].fixed_grade = 10.0  # a pipe between two junctions
    with pytest.raises(hydran.Error):
        net.pipes["12"].diameter = -3
    assert net.pipes["12"].status == "open" and net.pipes["12"].diameter == 10.0
    assert net.run().node["pressure"].equals(hydran.read(example("town.dat")).run().node["pressure"])


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_every_example_reads(example, name):
    net = hydran.read(example(name))
    assert len(net.junctions) > 0 and len(net.pipes) > 0
    assert net.title


def test_ctrl_c_stays_pythons_after_an_inp_file_is_read_and_run(write):
    net = hydran.read(write("tiny.inp", TINY_INP))
    net.run(eps=True)
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(2)


def test_reservoirs_are_a_mapping_whose_grade_is_read_and_set(write, example):
    net = hydran.read(write("tiny.inp", TINY_INP))
    assert list(net.reservoirs) == ["R1"] and "T1" not in net.reservoirs
    assert net.reservoirs["R1"].grade == 250.0
    net.reservoirs["R1"].grade = 240
    # As the INP file with the reservoir's head changed, steady and EPS.
    lower = hydran.read(write("lower.inp", TINY_INP.replace(" R1  250", " R1  240")))
    for eps in (False, True):
        assert net.run(eps=eps).node["head"].equals(lower.run(eps=eps).node["head"])
    assert pickle.loads(pickle.dumps(net)).reservoirs["R1"].grade == 240.0
    with pytest.raises(hydran.UnknownId):
        net.reservoirs["T1"]
    with pytest.raises(hydran.Error):
        net.reservoirs["R1"].grade = float("nan")
    assert net.reservoirs["R1"].grade == 240.0
    # A card set's fixed grade pipes that hold no tank, by their numbers.
    town = hydran.read(example("town.dat"))
    assert list(town.reservoirs) == ["9", "110"]
    assert town.reservoirs["110"].grade == town.pipes["110"].fixed_grade == 970.0
    assert list(hydran.read(example("town_eps.dat")).reservoirs) == ["9"]
