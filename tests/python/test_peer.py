"""The frames of the shared real networks, and the sweeps' rows, against
the peer's solution of the same INP file and scenario (epanet-js), within
the tolerances of the converter's own agreement tests: flows within 2 %
plus a small absolute term, grades (and so pressures) within the
difference the two Hazen-Williams laws make, tank levels within 0.5 ft
(0.15 m) at every hour."""
import json
import os
import subprocess

import numpy as np
import pytest

import hydran
from conftest import SOURCE, shared_network


def peer(path, *scenario):
    """The peer's solution of the INP file, with the scenario's options of
    peer_solution.mjs."""
    node = os.environ.get("HYDRAN_NODE")
    if not node:
        pytest.skip("Node is not installed: no peer")
    done = subprocess.run([node, "peer_solution.mjs", str(path), *scenario], cwd=os.environ["HYDRAN_NODE_DIR"],
                          capture_output=True, text=True)
    if done.returncode == 77:
        pytest.skip(done.stdout.strip())
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.mark.parametrize("name, approximate", [
    ("Net1.inp", False), ("Net2.inp", False), ("Net3.inp", False),
    ("nrtest/press_depend/NET1emit.inp", False),      # emitters: pipes the import adds
    ("nrtest/exeter/exnet-3.inp", True),
])
def test_steady_frames_agree_with_the_peer(name, approximate):
    assert_steady_frames_agree(shared_network(name), approximate)


def test_valves_standing_fully_open_agree_with_the_peer():
    """A PRV and a PSV that stand fully open beside a PRV that holds its
    setting, each on a branch between two reservoirs."""
    assert_steady_frames_agree(SOURCE / "tests/inp/fixtures/open_pressure_valves.inp", False)


def assert_steady_frames_agree(path, approximate):
    expected = peer(path)
    r = hydran.read(path, approximate=approximate).run()
    flow, head = r.link["flow"].iloc[0], r.node["head"].iloc[0]
    peer_flows = {i: expected["links"][i] for i in flow.index}
    largest = max(abs(q) for q in expected["links"].values())
    for link, q in peer_flows.items():
        assert abs(flow[link] - q) <= 0.02 * abs(q) + 0.005 * largest + 0.5, (link, flow[link], q)
    heads = list(expected["heads"].values())
    tolerance = 0.03 * (max(heads) - min(heads)) + 0.5
    for junction in head.index:
        assert abs(head[junction] - expected["heads"][junction]) <= tolerance, junction


@pytest.mark.parametrize("name", ["Net1.inp", "Net3.inp"])
def test_tank_levels_over_the_duration_agree_with_the_peer(name):
    path = shared_network(name)
    expected = peer(path)
    net = hydran.read(path)
    level = net.run(eps=True).tank["level"]
    tolerance = 0.15 if net.is_si else 0.5
    end = min(level.index[-1], *(series[-1][0] for series in expected["tanks"].values()))
    hours = np.arange(0, end + 1, 3600.0)
    assert len(hours) > 20
    for tank in level.columns:
        times, heads = np.array(expected["tanks"][tank]).T
        ours = np.interp(hours, level.index.to_numpy(), level[tank].to_numpy())
        theirs = np.interp(hours, times, heads)
        assert np.abs(ours - theirs).max() <= tolerance, tank


def pressure_tolerance(expected, net):
    """The converter tests' grade tolerance, as a pressure (psi or kg/cm^2)."""
    heads = list(expected["heads"].values())
    feet_or_metres = 0.03 * (max(heads) - min(heads)) + 0.5
    return feet_or_metres / (10.0 if net.is_si else 2.3067)


@pytest.mark.parametrize("junction", ["101", "205", "255"])
def test_a_fire_flow_row_agrees_with_the_peer_drawing_the_same(junction):
    path = shared_network("Net3.inp")
    net = hydran.read(path)
    row = hydran.sweep.fire_flow(net, 1500, [junction]).loc[junction]
    expected = peer(path, "--add-demand", junction, "1500")
    tolerance = pressure_tolerance(expected, net)
    assert abs(row["residual_pressure"] - expected["pressures"][junction]) <= tolerance
    lowest = min(expected["pressures"][j] for j in net.junctions.ids)
    assert abs(row["lowest_pressure"] - lowest) <= tolerance


@pytest.mark.parametrize("pipe", ["111", "113", "60", "20"])
def test_a_criticality_row_agrees_with_the_peer_closing_the_same(pipe):
    path = shared_network("Net3.inp")
    net = hydran.read(path)
    row = hydran.sweep.criticality(net, [pipe]).loc[pipe]
    expected = peer(path, "--close", pipe)
    assert row["error"] == ""
    lowest = min(expected["pressures"][j] for j in net.junctions.ids)
    assert abs(row["lowest_pressure"] - lowest) <= pressure_tolerance(expected, net)


def test_a_fire_flow_over_a_window_agrees_with_the_peer_drawing_the_same(write):
    from networks import TINY_INP

    path = write("tiny.inp", TINY_INP)
    window = (3600.0, 3 * 3600.0)
    node = os.environ.get("HYDRAN_NODE")
    if not node:
        pytest.skip("Node is not installed: no peer")
    done = subprocess.run([node, "peer_window.mjs", str(path), "J2", "500", *(str(t) for t in window)],
                          cwd=os.environ["HYDRAN_NODE_DIR"], capture_output=True, text=True)
    if done.returncode == 77:
        pytest.skip(done.stdout.strip())
    assert done.returncode == 0, done.stderr
    theirs = {t: p for t, p in json.loads(done.stdout)["pressures"]}
    net = hydran.read(path)
    alone = net.copy()
    alone.add_demand_window("J2", 500, window)
    ours = alone.run(eps=True).node["pressure"]
    tolerance = 0.5 / 2.3067  # half a foot of grade, psi
    compared = 0
    for t, row in ours.iterrows():
        if t in theirs:
            compared += 1
            for junction, p in row.items():
                assert abs(p - theirs[t][junction]) <= tolerance, (t, junction, p, theirs[t][junction])
    assert compared >= 4
    # The window's pressure drop at J2 is the peer's, and so is the row.
    row = hydran.sweep.fire_flow(net, 500, ["J2"], window=window).loc["J2"]
    lowest = min(p["J2"] for t, p in theirs.items() if window[0] <= t < window[1])
    assert abs(row["residual_pressure"] - lowest) <= tolerance
    # The window shows in both: J2 drops at its start and recovers at its end.
    for solved in (theirs, {t: row for t, row in ours.iterrows()}):
        assert solved[window[0]]["J2"] < solved[0.0]["J2"] - 5
        assert solved[window[1]]["J2"] > solved[window[1] - 3600]["J2"] + 5
