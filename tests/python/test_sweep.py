"""Sweeps on local threads: each row against the same scenario solved alone
and measured here from its frames, the order of rows, rows that do not
solve, the threads, and hydran-sweep's CSV against the Python rows."""
import math
import os
import signal
import subprocess
import threading
import time
import warnings

import numpy as np
import pandas as pd
import pytest

import hydran
import hydran.sweep
from conftest import shared_network

FIRE_FLOW = 1000.0
LIMIT = 20.0  # psi
# The sweeps' solutions start from the network's own solution, a whole run
# from the first flow estimates, so a row equals the scenario solved alone
# by a run to the solver's accuracy, far below the report's hundredths of a
# psi, not to the last bit.
PSI = 1e-3


@pytest.fixture
def town(example):
    return hydran.read(example("town.dat"))


@pytest.fixture
def net3():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hydran.ImportNote)
        return hydran.read(shared_network("Net3.inp"))


def cut_off(net):
    """Junctions with no path of open pipes to a fixed grade node, found
    here by a search from the fixed grade ends."""
    fed, edges = set(), {j: [] for j in net.junctions.ids}
    starts = []
    for pipe_id in net.pipes.ids:
        pipe = net.pipes[pipe_id]
        if pipe.status == "closed":
            continue
        a, b = pipe.nodes
        if a is None or b is None:
            starts.extend(j for j in (a, b) if j is not None)
        else:
            edges[a].append(b)
            edges[b].append(a)
    while starts:
        j = starts.pop()
        if j not in fed:
            fed.add(j)
            starts.extend(edges[j])
    return set(net.junctions.ids) - fed


def cut_off_by(net, pipe):
    copy = net.copy()
    copy.pipes[pipe].status = "closed"
    return cut_off(copy)


def alone(net, change):
    """The row of one scenario solved alone by a whole run, measured here;
    only the cut-off junctions and their demand when some are cut off (a
    whole run of the data set refuses such a network, where the sweep
    leaves them out and solves the rest)."""
    copy = net.copy()
    change(copy)
    gone = cut_off(copy)
    demand = sum(copy.junctions[j].demand for j in gone)
    if gone:
        return {"cut_off": len(gone), "demand_not_served": demand, "gone": gone}
    pressure = copy.run().node["pressure"].iloc[0]
    served = pressure.drop(sorted(gone))
    return {"lowest_pressure": served.min(), "lowest_node": served.idxmin(), "below": int((served < LIMIT).sum()),
            "cut_off": len(gone), "demand_not_served": demand, "pressure": pressure}


def assert_row(row, expected):
    assert row["cut_off"] == expected["cut_off"]
    # Junctions cut off are left out and the rest of the network solved.
    assert row["error"] == "", row["error"]
    if "gone" in expected:
        assert math.isfinite(row["lowest_pressure"]) and row["lowest_node"] not in expected["gone"]
    if "lowest_pressure" in expected:
        assert row["lowest_pressure"] == pytest.approx(expected["lowest_pressure"], abs=PSI)
        assert row["lowest_node"] == expected["lowest_node"]
        assert row["below"] == expected["below"]
    assert row["demand_not_served"] == pytest.approx(expected["demand_not_served"], abs=1e-9)


def add_demand(junction, flow):
    def change(net):
        net.junctions[junction].demand = net.junctions[junction].demand + flow
    return change


def close(pipe):
    def change(net):
        net.pipes[pipe].status = "closed"
    return change


@pytest.mark.parametrize("network", ["town", "net3"])
def test_fire_flow_rows_are_the_scenarios_solved_alone(request, network):
    net = request.getfixturevalue(network)
    nodes = net.junctions.ids[::max(1, len(net.junctions) // 12)]
    rows = hydran.sweep.fire_flow(net, FIRE_FLOW, nodes, pressure_limit=LIMIT)
    assert list(rows.index) == nodes and rows.index.name == "junction"
    for j in nodes:
        expected = alone(net, add_demand(j, FIRE_FLOW))
        assert_row(rows.loc[j], expected)
        assert rows.loc[j, "residual_pressure"] == pytest.approx(expected["pressure"][j], abs=PSI)


@pytest.mark.parametrize("network", ["town", "net3"])
def test_criticality_rows_are_the_scenarios_solved_alone(request, network):
    net = request.getfixturevalue(network)
    rows = hydran.sweep.criticality(net, pressure_limit=LIMIT)
    assert list(rows.index) == net.pipes.ids and rows.index.name == "pipe"
    cutting = [p for p in net.pipes.ids if cut_off_by(net, p)]
    for pipe in net.pipes.ids[::max(1, len(net.pipes) // 15)] + cutting[:5]:
        assert_row(rows.loc[pipe], alone(net, close(pipe)))
    assert (rows["cut_off"] > 0).sum() == len(cutting)


def test_rows_come_in_the_order_asked_whatever_the_threads(town):
    order = ["32", "11", "23", "11", "13"]
    one = hydran.sweep.fire_flow(town, 500, order, workers=1)
    many = hydran.sweep.fire_flow(town, 500, order, workers=4)
    assert list(one.index) == order
    pd.testing.assert_frame_equal(one, many, check_exact=False, atol=PSI)
    pd.testing.assert_series_equal(one.iloc[1], one.iloc[3], check_exact=False, atol=PSI, check_names=False)


def test_a_scenario_that_does_not_solve_keeps_its_row_and_the_sweep_goes_on(town):
    scenarios = [
        [("pipe", "112", "status", "closed")],
        [("junction", "99", "demand", 10)],               # no such junction
        [("pipe", "12", "diameter", 0)],                  # refused by the network
        [("junction", "13", "add_demand", 250)],
    ]
    rows = hydran.sweep.run_many(town, scenarios)
    assert list(rows.index) == [0, 1, 2, 3]
    assert rows.loc[0, "error"] == "" and rows.loc[3, "error"] == ""
    assert "99" in rows.loc[1, "error"]
    assert rows.loc[2, "error"]
    assert math.isnan(rows.loc[1, "lowest_pressure"])
    assert_row(rows.loc[0], alone(town, close("112")))
    assert_row(rows.loc[3], alone(town, add_demand("13", 250)))


def test_run_many_with_a_function_measures_each_scenario_alone(town):
    scenarios = [[("pipe", "112", "status", "closed")], [("junction", "13", "demand", 300)], []]
    rows = hydran.sweep.run_many(town, scenarios, lambda r: {"flow_9": r.link["flow"]["9"].iloc[0]})
    pressures = hydran.sweep.run_many(town, scenarios, "pressure")
    for k, change in enumerate([close("112"), lambda n: setattr(n.junctions["13"], "demand", 300), lambda n: None]):
        copy = town.copy()
        change(copy)
        r = copy.run()
        assert rows.loc[k, "flow_9"] == r.link["flow"]["9"].iloc[0]
        assert list(pressures.loc[k, town.junctions.ids]) == list(r.node["pressure"].iloc[0])
    assert (rows["error"] == "").all()
    assert town.pipes["112"].status == "open"  # the sweep's network is left alone


@pytest.mark.parametrize("bad, words", [
    ([("valve", "1", "setting", 3)], "valve"),
    ([("pipe", "12", "colour", 3)], "colour"),
    ([("pipe", "12", "status", "ajar")], "ajar"),
    (["pipe 12 closed"], "change"),
])
def test_a_change_that_is_no_change_is_refused_before_the_sweep(town, bad, words):
    with pytest.raises(ValueError) as error:
        hydran.sweep.run_many(town, [bad])
    assert words in str(error.value)


@pytest.mark.parametrize("kind, arguments", [
    ("fire-flow", ["--flow", "1000"]),
    ("criticality", []),
])
def test_hydran_sweeps_csv_has_the_python_rows(example, tmp_path, kind, arguments):
    out = tmp_path / "rows.csv"
    subprocess.run([os.environ["HYDRAN_SWEEP_EXE"], kind, str(example("town.dat"))] + arguments
                   + ["--out", str(out), "--quiet"], check=True, capture_output=True)
    from_csv = pd.read_csv(out, dtype={"junction": str, "pipe": str, "lowest_node": str},
                           keep_default_na=False, na_values=[""])
    from_csv = from_csv.set_index(from_csv.columns[0])
    net = hydran.read(example("town.dat"))
    rows = (hydran.sweep.fire_flow(net, 1000) if kind == "fire-flow" else hydran.sweep.criticality(net))
    from_csv["error"] = from_csv["error"].fillna("").astype(str)
    rows["lowest_node"] = rows["lowest_node"].where(rows["lowest_node"] != "", np.nan)
    pd.testing.assert_frame_equal(from_csv, rows, check_dtype=False, check_exact=False, atol=PSI)


def test_a_progress_bar_counts_the_scenarios_when_asked(town, capsys):
    hydran.sweep.criticality(town, progress=True)
    bar = capsys.readouterr().err
    assert "12/12" in bar and "scenario" in bar
    hydran.sweep.criticality(town, progress=False)
    assert capsys.readouterr().err == ""


def test_an_interrupt_ends_a_sweep_with_keyboard_interrupt(example):
    net = hydran.read(example("net3.dat"))
    # Long enough (seconds) that a loaded machine's jitter in starting the
    # timer or the thread is small beside the time the interrupt saves.
    nodes = net.junctions.ids * 2000
    started = time.perf_counter()
    hydran.sweep.fire_flow(net, 1000, nodes[:len(nodes) // 10], workers=1, progress=False)
    whole = 10 * (time.perf_counter() - started)
    timer = threading.Timer(whole / 10, signal.raise_signal, (signal.SIGINT,))
    started = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        hydran.sweep.fire_flow(net, 1000, nodes, workers=1, progress=False)
    timer.join()
    assert time.perf_counter() - started < whole / 2
