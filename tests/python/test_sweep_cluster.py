"""Sweeps on a Dask cluster of two worker processes: the same rows as on
local threads, also when a worker is killed in the middle of the sweep."""
import os
import signal
import sys
import threading
import time

import pandas as pd
import pytest

import hydran
import hydran.sweep

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    # The workers cannot import this file: its measures go by value.
    import cloudpickle
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=":0", silence_logs=40)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


@pytest.fixture
def town(example):
    return hydran.read(example("town.dat"))


# Each solution of a sweep starts from the last one's flows: chunks cut
# elsewhere agree to the solver's accuracy (psi).
def assert_same_rows(a, b):
    pd.testing.assert_frame_equal(a, b, check_exact=False, atol=1e-3)


def test_a_cluster_sweep_has_the_rows_of_a_local_one(client, town):
    assert_same_rows(hydran.sweep.criticality(town, client=client, chunk_size=3), hydran.sweep.criticality(town))
    nodes = ["32", "11", "23", "11"]
    assert_same_rows(hydran.sweep.fire_flow(town, 750, nodes, client=client, chunk_size=1),
                     hydran.sweep.fire_flow(town, 750, nodes))


def test_the_networks_changes_go_to_the_cluster(client, town):
    town.pipes["112"].status = "closed"
    town.junctions["13"].demand = 400
    assert_same_rows(hydran.sweep.criticality(town, client=client), hydran.sweep.criticality(town))


def test_a_fire_flow_over_a_window_has_the_rows_of_a_local_one(client, example, write):
    from networks import TINY_INP

    eps = hydran.read(example("town_eps.dat"))
    eps.add_demand_window("12", 100, (0, 2 * 3600))  # the network's own window goes along
    tiny = hydran.read(write("tiny.inp", TINY_INP))  # an INP file's EPS, imported on the worker
    for net, window in ((eps, (4.5 * 3600, 8 * 3600)), (tiny, (3600, 3 * 3600))):
        on_cluster = hydran.sweep.fire_flow(net, 500, window=window, client=client, chunk_size=2)
        pd.testing.assert_frame_equal(on_cluster, hydran.sweep.fire_flow(net, 500, window=window))
        assert (on_cluster["error"] == "").all()


def slow_flow_9(results):
    time.sleep(0.05)
    return {"flow_9": results.link["flow"]["9"].iloc[0]}


def test_a_worker_killed_mid_sweep_loses_no_scenario_and_counts_none_twice(client, town):
    scenarios = [[("junction", "13", "demand", 10.0 * k)] for k in range(80)]
    expected = hydran.sweep.run_many(town, scenarios, slow_flow_9, workers=2)
    pids = list(client.run(os.getpid).values())
    killer = threading.Timer(0.8, os.kill, (pids[0], signal.SIGKILL))
    killer.start()
    started = time.perf_counter()
    rows = hydran.sweep.run_many(town, scenarios, slow_flow_9, client=client, chunk_size=4)
    killer.join()
    assert time.perf_counter() - started > 0.8, "the sweep ended before the worker was killed"
    assert pids[0] not in client.run(os.getpid).values()
    pd.testing.assert_frame_equal(rows, expected)
