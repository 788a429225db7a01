"""The frames of the shared real networks against the peer's solution of
the same INP file (epanet-js), within the tolerances of the converter's own
agreement tests: flows within 2 % plus a small absolute term, grades within
the difference the two Hazen-Williams laws make, tank levels within 0.5 ft
(0.15 m) at every hour."""
import json
import os
import subprocess

import numpy as np
import pytest

import hydran
from conftest import shared_network


def peer(path):
    node = os.environ.get("HYDRAN_NODE")
    if not node:
        pytest.skip("Node is not installed: no peer")
    done = subprocess.run([node, "peer_solution.mjs", str(path)], cwd=os.environ["HYDRAN_NODE_DIR"],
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
    path = shared_network(name)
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
