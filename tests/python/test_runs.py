"""Runs: the frames' shapes, ids and times, their numbers against the
printed report at every solution, mass balance, and the runs' refusals."""
import os
import subprocess
import warnings

import numpy as np
import pytest

import hydran
from conftest import EXAMPLE_FILES, shared_network
from networks import JUNCTIONS, PIPES, TINY_INP
from report_tables import agrees, solutions


def quietly_read(path, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hydran.ImportNote)
        return hydran.read(path, **options)


def report_numbers(net):
    """{kind: {id: (number in the report, sign of the report's flow)}}."""
    return {"junction": {j: (net.junctions[j].number, 1) for j in net.junctions.ids},
            "pipe": {p: (net.pipes[p].number, -1 if net.pipes[p].reversed else 1) for p in net.pipes.ids}}


def check_frames_against_report(r, numbers):
    """Every number of the frames at every solution rounds to the report's."""
    tables = solutions(r.report)
    assert len(tables) == len(r.solutions)
    for t, table in enumerate(tables):
        for element_id, (number, sign) in numbers["pipe"].items():
            row = table["pipes"].get(number)
            if row is None:
                continue  # not among the pipes the output selection shows
            for frame, field in (("flow", "flow"), ("velocity", "velocity"), ("headloss", "headloss")):
                value = sign * r.link[frame][element_id].iloc[t]
                assert agrees(value, row[field]), (t, element_id, frame, value, row)
        # Each pump head printed is one of a pump's (whichever line carries
        # it; a closed line's row is not printed).
        heads = list(r.pump["head"].iloc[t])
        for row in table["pipes"].values():
            if float(row["pump_head"]):
                match = next((h for h in heads if agrees(h, row["pump_head"])), None)
                assert match is not None, (t, row, heads)
                heads.remove(match)
        for element_id, (number, _) in numbers["junction"].items():
            row = table["junctions"].get(number)
            if row is None:
                continue
            assert agrees(r.node["demand"][element_id].iloc[t], row["demand"]), (t, element_id, row)
            assert agrees(r.node["head"][element_id].iloc[t], row["grade"]), (t, element_id, row)
            if "pressure" in row:
                assert agrees(r.node["pressure"][element_id].iloc[t], row["pressure"]), (t, element_id, row)


@pytest.mark.parametrize("name", EXAMPLE_FILES)
@pytest.mark.parametrize("eps", [False, True])
def test_an_examples_frames_are_its_reports_numbers(example, name, eps):
    net = hydran.read(example(name))
    r = net.run(eps=eps, report=True)
    check_frames_against_report(r, report_numbers(net))


@pytest.mark.parametrize("name", ["Net1.inp", "Net2.inp", "Net3.inp"])
@pytest.mark.parametrize("eps", [False, True])
def test_a_shared_networks_frames_are_its_reports_numbers(name, eps):
    path = shared_network(name)
    net = quietly_read(path)
    check_frames_against_report(net.run(eps=eps, report=True), report_numbers(net))


def test_the_report_is_the_programs(example, tmp_path):
    for name in ("town.dat", "town_eps.dat"):
        printed = subprocess.run([os.environ["HYDRAN_EXE"], str(example(name))], cwd=tmp_path,
                                 capture_output=True, check=True).stdout.decode("latin-1")
        assert hydran.read(example(name)).run(eps=True, report=True).report == printed


def test_a_steady_run_is_one_solution_at_time_zero_and_an_eps_every_period(write):
    net = hydran.read(write("tiny.inp", TINY_INP))
    steady, eps = net.run(), net.run(eps=True)
    assert steady.node["pressure"].shape == (1, len(JUNCTIONS))
    assert list(steady.node["pressure"].index) == [0.0]
    assert steady.node["pressure"].index.name == "time"
    assert steady.report is None
    # Four hours in steps of one: the times 0 to 4 h, every one there.
    assert {0.0, 3600.0, 7200.0, 10800.0, 14400.0} <= set(eps.times)
    assert eps.times[0] == 0 and np.all(np.diff(eps.times) >= 0)
    for frames, ids in ((eps.node, JUNCTIONS), (eps.link, PIPES)):
        for frame in frames.values():
            assert frame.shape == (len(eps.times), len(ids)) and list(frame.columns) == ids
    # The tank fills or drains: its level moves over the day.
    assert eps.tank["level"]["T1"].nunique() > 1
    assert eps.tank["level"]["T1"].iloc[0] == pytest.approx(150 + 10)


def test_flows_balance_every_junctions_demand(example):
    """Mass balance at every junction of every solution, the pipes' ends
    taken from the report's table of the data."""
    net = hydran.read(example("town_eps.dat"))
    r = net.run(eps=True, report=True)
    ends = {str(n): (str(int(float(row["node1"]))), str(int(float(row["node2"]))))
            for n, row in solutions(r.report)[0]["pipes"].items()}
    flow, demand = r.link["flow"], r.node["demand"]
    for t in range(len(r.times)):
        balance = {j: -demand[j].iloc[t] for j in net.junctions.ids}
        for pipe, (a, b) in ends.items():
            q = flow[pipe].iloc[t]
            if a in balance:
                balance[a] -= q
            if b in balance:
                balance[b] += q
        assert max(abs(v) for v in balance.values()) < 0.05, (t, balance)


def test_a_closed_pipe_carries_nothing_and_shows_closed(example):
    net = hydran.read(example("town.dat"))
    before = net.run()
    net.pipes["112"].status = "closed"
    after = net.run()
    assert after.link["flow"]["112"].iloc[0] == 0.0
    assert after.link["status"]["112"].iloc[0] == "closed"
    assert before.link["status"]["112"].iloc[0] == "open"
    assert abs(after.link["flow"]["12"].iloc[0] - before.link["flow"]["12"].iloc[0]) > 1


def test_an_fcv_holds_its_setting_until_the_grades_cannot_drive_it(example):
    net = hydran.read(example("valves.dat"))
    assert abs(net.pipes["2"].valve_setting - 900.0) < 1e-3
    held = net.run()
    assert held.link["status"]["2"].iloc[0] == "FCV active"
    assert abs(held.link["flow"]["2"].iloc[0] - 900.0) < 0.01
    net.pipes["2"].valve_setting = 5000.0
    wide = net.run()
    assert wide.link["status"]["2"].iloc[0] == "FCV open"
    assert 900.0 < wide.link["flow"]["2"].iloc[0] < 5000.0
    with pytest.raises(hydran.Error):
        net.pipes["1"].valve_setting


def test_a_larger_demand_lowers_the_pressures(example):
    net = hydran.read(example("town.dat"))
    before = net.run().node["pressure"].iloc[0]
    net.junctions["31"].demand = 1000
    r = net.run()
    assert r.node["demand"]["31"].iloc[0] == 1000
    assert (r.node["pressure"].iloc[0] < before).all()


def test_a_run_that_fails_raises_the_reports_message(example):
    net = hydran.read(example("town.dat"))
    # Every pipe from the two fixed grade nodes closed: no junction is fed.
    net.pipes["9"].status = "closed"
    net.pipes["110"].status = "closed"
    with pytest.raises(hydran.Error) as error:
        net.run()
    assert str(error.value).strip()
    net.pipes["9"].status = "open"
    net.pipes["110"].status = "open"
    assert net.run().solutions["converged"].all()


@pytest.mark.parametrize("period, step", [(None, 3600.0), (1800.0, 1800.0)])
def test_an_inp_files_eps_takes_its_step_or_the_period_asked(write, period, step):
    net = hydran.read(write("tiny.inp", TINY_INP), period=period)
    times = sorted(set(net.run(eps=True).times))
    assert times == list(np.arange(0.0, 4 * 3600.0 + 1, step))


def test_changes_reach_an_inp_files_eps_made_before_and_after_its_first_run(write):
    net = hydran.read(write("tiny.inp", TINY_INP))
    net.pipes["P5"].status = "closed"
    closed = net.run(eps=True)
    assert (closed.link["flow"]["P5"] == 0).all() and (closed.link["status"]["P5"] == "closed").all()
    net.pipes["P5"].status = "open"
    net.junctions["J2"].demand = 500
    opened = net.run(eps=True)
    assert (opened.link["flow"]["P5"] != 0).all()
    assert (opened.node["demand"]["J2"] == 500).all()
    assert net.copy().run(eps=True).node["pressure"].equals(opened.node["pressure"])


def test_an_inp_tanks_level_set_here_equals_the_file_with_that_level(write):
    """The tank's start level, set in memory, gives the runs of the INP file
    that says it: the steady state's grade and the EPS's start."""
    text = TINY_INP.replace(" 150   10 ", " 150   60 ")
    net = hydran.read(write("tank60.inp", text))
    assert net.tanks.ids == ["T1"] and net.tanks["T1"].level == 150 + 60
    net.tanks["T1"].level = 150 + 30
    written = hydran.read(write("tank30.inp", text.replace(" 150   60 ", " 150   30 ")))
    for eps in (False, True):
        ours, theirs = net.run(eps=eps), written.run(eps=eps)
        assert ours.node["head"].equals(theirs.node["head"]), eps
        assert ours.link["flow"].equals(theirs.link["flow"]), eps
    assert net.copy().tanks["T1"].level == 180
