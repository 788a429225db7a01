"""Scenarios per second of hydran.sweep from Python, for bench/FIGURES.md:
fire flow on a network on one and two threads, and the same sweep on a
Dask LocalCluster of one and two worker processes (one thread each).

    PYTHONPATH=build/python python3 bench/python/sweep_rates.py NETWORK [--flow Q] [--repeat N] [--cluster]

NETWORK is a data file or an INP file; every junction draws Q more in
turn, the junction list repeated N times (so that a sweep lasts long
enough to time).
"""
import argparse
import time
import warnings

import hydran
import hydran.sweep


def rate(sweep, count):
    started = time.perf_counter()
    rows = sweep()
    took = time.perf_counter() - started
    assert len(rows) == count
    return count / took, took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("network")
    parser.add_argument("--flow", type=float, default=1000.0)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--cluster", action="store_true", help="also on a LocalCluster of 1 and 2 workers")
    args = parser.parse_args()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hydran.ImportNote)
        net = hydran.read(args.network)
    nodes = net.junctions.ids * args.repeat
    print("%s: %d junctions, %d scenarios of %.0f %s" % (args.network, len(net.junctions), len(nodes), args.flow,
                                                          net.flow_unit))
    hydran.sweep.fire_flow(net, args.flow, nodes[:50], workers=1, progress=False)  # warm up
    one, took = rate(lambda: hydran.sweep.fire_flow(net, args.flow, nodes, workers=1, progress=False), len(nodes))
    print("threads 1: %8.0f scenarios/s (%.1f s)" % (one, took))
    two, took = rate(lambda: hydran.sweep.fire_flow(net, args.flow, nodes, workers=2, progress=False), len(nodes))
    print("threads 2: %8.0f scenarios/s (%.1f s), %.2f times one" % (two, took, two / one))
    if args.cluster:
        from distributed import Client, LocalCluster
        rates = {}
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0",
                              silence_logs=40) as cluster, Client(cluster) as client:
                hydran.sweep.fire_flow(net, args.flow, nodes[:50], client=client, progress=False)
                rates[workers], took = rate(lambda: hydran.sweep.fire_flow(net, args.flow, nodes, client=client,
                                                                           progress=False), len(nodes))
            print("cluster %d: %8.0f scenarios/s (%.1f s)" % (workers, rates[workers], took)
                  + (", %.2f times one worker" % (rates[2] / rates[1]) if workers == 2 else ""))


if __name__ == "__main__":
    main()
