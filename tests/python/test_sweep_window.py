"""Fire flow over a time window of the EPS: each row against the lone run of
the network with that junction's demand raised over the window, measured
here from its frames; a card set's EPS and an INP file's; the errors."""
import math
import os
import pickle
import subprocess

import numpy as np
import pandas as pd
import pytest

import hydran
import hydran.sweep
from networks import TINY_INP

HOUR = 3600.0
FLOW = 500.0


def lone_row(net, junction, window, limit):
    """The row of one junction, from the frames of its lone run."""
    alone = net.copy()
    alone.add_demand_window(junction, FLOW, window)
    pressure = alone.run(eps=True).node["pressure"]
    times = pressure.index.to_numpy()
    inside = pressure[(times >= window[0]) & (times < window[1])]
    at = np.unravel_index(np.nanargmin(inside.to_numpy()), inside.shape)
    return {"residual_pressure": inside[junction].min(), "lowest_pressure": inside.to_numpy()[at],
            "lowest_node": inside.columns[at[1]], "lowest_time": inside.index[at[0]],
            "below": int((inside < limit).any().sum()), "solutions": len(inside)}


@pytest.mark.parametrize("name, window, limit", [
    ("town_eps.dat", (4.5 * HOUR, 8 * HOUR), 110.0),   # begins within a period
    ("tiny.inp", (1 * HOUR, 3 * HOUR), 60.0),          # an INP file's own EPS
])
def test_rows_equal_the_lone_runs_of_the_whole_eps(name, window, limit, example, write):
    path = example(name) if name.endswith(".dat") else write(name, TINY_INP)
    net = hydran.read(path)
    rows = hydran.sweep.fire_flow(net, FLOW, window=window, pressure_limit=limit, workers=2)
    assert list(rows.index) == list(net.junctions.ids)
    assert list(rows.columns) == ["residual_pressure", "lowest_pressure", "lowest_node", "lowest_time", "below",
                                  "cut_off", "demand_not_served", "error"]
    for junction, row in rows.iterrows():
        lone = lone_row(net, junction, window, limit)
        assert lone["solutions"] >= 2
        assert row["error"] == ""
        for column in ("residual_pressure", "lowest_pressure", "lowest_node", "lowest_time", "below"):
            assert row[column] == lone[column], (junction, column)
    assert (rows["lowest_pressure"] <= rows["residual_pressure"]).all()


def test_a_window_adds_to_the_demand_of_its_solutions_only(example):
    net = hydran.read(example("town_eps.dat"))
    plain = net.run(eps=True).node["demand"]["22"]
    net.add_demand_window("22", 250, (2 * HOUR, 6 * HOUR))
    raised = net.run(eps=True).node["demand"]["22"]
    for t, demand in raised.items():
        base = plain[plain.index == t].iloc[0]
        assert demand == pytest.approx(base + (250 if 2 * HOUR <= t < 6 * HOUR else 0), abs=1e-3), t
    copy = net.copy()
    net.clear_demand_windows()
    assert net.run(eps=True).node["demand"]["22"].equals(plain)
    assert copy.run(eps=True).node["demand"]["22"].equals(raised)


def test_windows_travel_with_a_pickled_network(example):
    net = hydran.read(example("town_eps.dat"))
    net.add_demand_window("32", 300, (0, 3 * HOUR))
    again = pickle.loads(pickle.dumps(net))
    assert again.run(eps=True).node["pressure"].equals(net.run(eps=True).node["pressure"])


def test_errors_of_the_sweep_and_of_a_row(example):
    steady = hydran.read(example("town.dat"))
    with pytest.raises(hydran.Error, match="needs an extended period simulation"):
        hydran.sweep.fire_flow(steady, FLOW, window=(0, HOUR))
    with pytest.raises(hydran.Error, match="needs an extended period simulation"):
        steady.add_demand_window("22", FLOW, (0, HOUR))
    net = hydran.read(example("town_eps.dat"))
    for wrong in [(2 * HOUR, HOUR), (-1.0, HOUR)]:
        with pytest.raises(hydran.Error):
            hydran.sweep.fire_flow(net, FLOW, window=wrong)
    with pytest.raises(ValueError):
        hydran.sweep.fire_flow(net, FLOW, window=(1.0,))
    rows = hydran.sweep.fire_flow(net, FLOW, ["22", "nowhere"], window=(30 * HOUR, 40 * HOUR))
    assert rows.loc["22", "error"] == "no solution of the run falls within the time window"
    assert math.isnan(rows.loc["22", "lowest_time"])
    assert "nowhere" in rows.loc["nowhere", "error"]


def test_hydran_sweeps_csv_over_a_window_has_the_python_rows_in_hours(write, tmp_path):
    path = write("tiny.inp", TINY_INP)
    out = tmp_path / "rows.csv"
    subprocess.run([os.environ["HYDRAN_SWEEP_EXE"], "fire-flow", str(path), "--flow", "500", "--window", "1,3",
                    "--out", str(out), "--quiet"], check=True, capture_output=True)
    from_csv = pd.read_csv(out, dtype={"junction": str, "lowest_node": str}, keep_default_na=False,
                           na_values=[""]).set_index("junction")
    rows = hydran.sweep.fire_flow(hydran.read(path), 500, window=(HOUR, 3 * HOUR))
    assert list(from_csv.columns) == list(rows.columns)
    assert (from_csv["lowest_time"] * HOUR == rows["lowest_time"]).all()
    for column in ("residual_pressure", "lowest_pressure"):
        # The CSV writes each pressure as the single precision number it is.
        assert np.allclose(from_csv[column], rows[column], rtol=1e-7, atol=0)
    assert (from_csv["lowest_node"] == rows["lowest_node"]).all()
    assert (from_csv["below"] == rows["below"]).all()
