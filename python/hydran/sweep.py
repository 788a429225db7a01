"""Scenario sweeps over one network: the fire flow available at every
hydrant, the pressure left when each pipe is closed (criticality), or any
list of scenarios, each solved steady at time 0 and reduced to one row (a
fire flow may also be run over a window of the extended period simulation,
``window=(t0, t1)`` in seconds).

    import hydran, hydran.sweep
    net = hydran.read("Net3.inp")
    ff = hydran.sweep.fire_flow(net, 1000)          # every junction draws 1000 more, in turn
    crit = hydran.sweep.criticality(net)            # every pipe closed, in turn
    rows = hydran.sweep.run_many(net, [[("pipe", "20", "status", "closed"),
                                        ("junction", "10", "demand", 500)]])

Every answer is a DataFrame with one row per scenario, in the order asked,
indexed by the junction's or pipe's id (by the scenario's position for
``run_many``); pressures in the network's own units (psi or kg/cm^2). A
scenario that does not solve keeps its row, with the reason in the column
``error`` (empty for the rows that solved), and the sweep goes on. Every row
equals solving that scenario alone; fire flow, criticality and the named
measure of ``run_many`` come from the same code as the rows of the program
``hydran-sweep``.

The scenarios run on every core by default (``workers=N`` sets how many),
each thread with its own copy of the network and the GIL let go; with
``client=`` a ``dask.distributed.Client`` they run on its workers instead:
the network is sent once to each worker, the scenarios in chunks, and a
chunk whose worker dies is run again on another. A progress bar (tqdm) is
shown when standard error is a terminal (``progress=True`` or ``False`` to
choose).
"""
import math
import os
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import pandas as pd

from . import _hydran
from ._network import Error, Network

__all__ = ["fire_flow", "criticality", "run_many", "MEASURES"]

# Columns of the rows, as hydran-sweep's CSV has them.
_COLUMNS = ("residual_pressure", "lowest_pressure", "lowest_node", "below", "cut_off", "demand_not_served", "error")
# Those of a fire flow over a time window: the time of the lowest pressure too.
_WINDOW_COLUMNS = ("residual_pressure", "lowest_pressure", "lowest_node", "lowest_time", "below", "cut_off",
                   "demand_not_served", "error")

# (kind, attribute) of a change -> the sweep core's name of that change.
_CHANGES = {
    ("junction", "demand"): "junction_demand",
    ("junction", "add_demand"): "add_junction_demand",
    ("junction", "elevation"): "junction_elevation",
    ("pipe", "status"): "pipe_status",
    ("pipe", "diameter"): "pipe_diameter",
    ("pipe", "length"): "pipe_length",
    ("pipe", "roughness"): "pipe_roughness",
    ("pipe", "minor_loss"): "pipe_minor_loss",
    ("pipe", "fixed_grade"): "fixed_grade",
    ("prv", "setting"): "prv_setting",
    ("tank", "level"): "tank_level",
}

MEASURES = {
    "summary": "the sweep's own row: lowest_pressure, lowest_node, below, cut_off, demand_not_served, error "
               "(as criticality gives it)",
    "pressure": "the pressure of every junction (one column per junction id, psi or kg/cm^2)",
}


def fire_flow(net, flow, nodes=None, *, window=None, pressure_limit=None, workers=None, client=None, progress=None,
              chunk_size=None):
    """Each junction of ``nodes`` (default: every junction) in turn draws
    ``flow`` more (in the network's flow unit) in a steady solution at
    time 0, or over a time window of the extended period simulation.

    Per junction (the index, in the order asked): ``residual_pressure`` at
    that junction, ``lowest_pressure`` in the network and ``lowest_node``
    where, ``below`` (junctions below ``pressure_limit``, in psi or kg/cm^2;
    default the common service pressure, 20 psi or 1.4 kg/cm^2), ``cut_off``
    and ``demand_not_served`` (flow unit; junctions without an open path to
    a fixed grade node), ``error``.

    window
        (t0, t1), seconds: the junction draws ``flow`` more from t0 up to,
        not including, t1 in a run of the whole EPS (``run(eps=True)``: an
        INP file's own EPS, or a card set's; ``Network.add_demand_window``
        makes the same change), and its row is taken over the solutions
        within the window: ``residual_pressure`` is the junction's lowest
        pressure there, ``lowest_pressure`` the network's lowest, with
        ``lowest_node`` and ``lowest_time`` (seconds) where and when,
        ``below`` and ``cut_off`` count the junctions below the limit or
        cut off at any of them. ``hydran.Error`` for a card set that is no
        EPS or a window that is not 0 <= t0 < t1.

    """
    _check(net)
    nodes = _ids(net.junctions, nodes)
    if window is None:
        rows = _sweep(net, "fire_flow", nodes, (float(flow),), pressure_limit, workers, client, progress,
                      chunk_size)
        return _frame(rows, "junction", _COLUMNS)
    try:
        t0, t1 = (float(t) for t in window)
    except (TypeError, ValueError):
        raise ValueError("a window is (t0, t1), two times in seconds, not %r" % (window,)) from None
    rows = _sweep(net, "fire_flow_window", nodes, (float(flow), t0, t1), pressure_limit, workers, client, progress,
                  chunk_size)
    return _frame(rows, "junction", _WINDOW_COLUMNS)


def criticality(net, pipes=None, *, pressure_limit=None, workers=None, client=None, progress=None,
                chunk_size=None):
    """Each pipe of ``pipes`` (default: every pipe) in turn closed, in a
    steady solution at time 0.

    Per pipe (the index, in the order asked): ``lowest_pressure`` (psi or
    kg/cm^2, among the junctions still fed) and ``lowest_node`` where,
    ``below`` (junctions below ``pressure_limit``; default the common
    service pressure, 20 psi or 1.4 kg/cm^2), ``cut_off`` (junctions without
    an open path to any fixed grade node, or that the solver leaves without
    supply; they are left out and the rest of the network is solved),
    ``demand_not_served`` (their demand, in the flow unit), ``error``.

    """
    _check(net)
    pipes = _ids(net.pipes, pipes)
    rows = _sweep(net, "criticality", pipes, (), pressure_limit, workers, client, progress, chunk_size)
    return _frame(rows, "pipe", _COLUMNS[1:])


def run_many(net, scenarios, measure="summary", *, pressure_limit=None, workers=None, client=None, progress=None,
             chunk_size=None):
    """Any scenarios, each a list of changes to the network, each solved
    steady at time 0 and reduced to a row by ``measure``.

    A change is a tuple (kind, id, attribute, value), as the network's own
    elements are changed: ("junction", id, "demand" | "add_demand" |
    "elevation", value), ("pipe", id, "status", "open" | "closed"),
    ("pipe", id, "diameter" | "length" | "roughness" | "minor_loss" |
    "fixed_grade", value), ("prv", id, "setting", grade), ("tank", id,
    "level", level); values in the network's units.

    measure
        a name of ``MEASURES`` ("summary": the sweep's own row, as
        ``criticality`` gives it; "pressure": every junction's pressure),
        or a function of a scenario's ``hydran.Results`` returning a dict
        (or a pandas Series) of the row's values.

    The rows are indexed by the scenario's position (0, 1, ...); the
    summary's pressures are in psi or kg/cm^2, counted ``below``
    ``pressure_limit`` (default the common service pressure, 20 psi or
    1.4 kg/cm^2).

    """
    _check(net)
    scenarios = [[_change(c) for c in scenario] for scenario in scenarios]
    if measure == "summary":
        core_scenarios = [[_core_change(c) for c in scenario] for scenario in scenarios]
        rows = _sweep(net, "run_many", core_scenarios, (), pressure_limit, workers, client, progress, chunk_size)
        frame = _frame(rows, "scenario", _COLUMNS[1:])
        frame.index = pd.RangeIndex(len(frame), name="scenario")
        return frame
    if isinstance(measure, str):
        if measure not in MEASURES:
            raise ValueError("no measure %r: the named measures are %s" % (measure, ", ".join(MEASURES)))
        measure = _pressures
    rows = _measured(net, scenarios, measure, workers, client, progress, chunk_size)
    frame = pd.DataFrame(rows, index=pd.RangeIndex(len(rows), name="scenario"))
    if "error" not in frame.columns:
        frame["error"] = ""
    frame["error"] = frame["error"].fillna("")
    return frame


# The options every sweep takes, said once at the end of each one's help.
_OPTIONS = """
    workers
        threads on this machine (default: every core), each with its own
        copy of the network.
    client
        a ``dask.distributed.Client``: the sweep runs on its workers
        instead, the scenarios in chunks of ``chunk_size`` (default: four
        chunks for each worker thread).
    progress
        a progress bar on standard error: True, False, or None (default)
        for one when standard error is a terminal.
"""
for _sweep_call in (fire_flow, criticality, run_many):
    _sweep_call.__doc__ = _sweep_call.__doc__.rstrip() + "\n" + _OPTIONS
del _sweep_call


# ---- checking what was asked
def _check(net):
    if not isinstance(net, Network):
        raise TypeError("a hydran.Network is needed, not %s" % type(net).__name__)


def _ids(elements, asked):
    if asked is None:
        return list(elements.ids)
    if isinstance(asked, str):
        asked = [asked]
    return [str(i) for i in asked]


def _change(change):
    """(kind, id, attribute, value) with the kind singular and checked."""
    try:
        kind, element_id, attribute, value = change
    except (TypeError, ValueError):
        raise ValueError("a change is (kind, id, attribute, value), not %r" % (change,)) from None
    kind = str(kind).lower()
    kind = kind[:-1] if kind.endswith("s") else kind
    if (kind, attribute) not in _CHANGES:
        raise ValueError("no change of a %s's %s; the changes are %s" % (
            kind, attribute, ", ".join("%s %s" % k for k in _CHANGES)))
    if attribute == "status":
        word = str(value).strip().lower()
        if word not in ("open", "closed"):
            raise ValueError('a pipe\'s status is "open" or "closed", not %r' % (value,))
        value = word
    else:
        value = float(value)
    return kind, str(element_id), attribute, value


def _core_change(change):
    kind, element_id, attribute, value = change
    if attribute == "status":
        value = 1.0 if value == "closed" else 0.0
    return _CHANGES[kind, attribute], element_id, value


# ---- the sweep core, here or on a Dask cluster
def _limit(pressure_limit):
    return math.nan if pressure_limit is None else float(pressure_limit)


def _core_for(net, kind):
    """The library network a sweep runs on: over a window, the EPS."""
    return net._eps() if kind == "fire_flow_window" and net._source.kind == "inp" else net._core


def _run_core(core, kind, items, args, pressure_limit, workers, progress):
    if kind == "fire_flow_window":
        return _hydran.sweep_fire_flow_window(core, args[0], items, args[1], args[2], pressure_limit, workers,
                                              progress)
    if kind == "fire_flow":
        return _hydran.sweep_fire_flow(core, args[0], items, pressure_limit, workers, progress)
    if kind == "criticality":
        return _hydran.sweep_criticality(core, items, pressure_limit, workers, progress)
    return _hydran.sweep_run_many(core, items, pressure_limit, workers, progress)


def _run_chunk(net, kind, items, args, pressure_limit):
    """One chunk of a sweep on a Dask worker, as a frame: one thread, since
    the worker runs as many chunks at once as it has threads."""
    rows = _run_core(_core_for(net, kind), kind, items, args, pressure_limit, 1, None)
    return pd.DataFrame.from_records(rows, columns=list(_hydran.SWEEP_ROW))


def _sweep(net, kind, items, args, pressure_limit, workers, client, progress, chunk_size):
    limit = _limit(pressure_limit)
    if client is not None:
        parts = _on_cluster(client, net, _run_chunk, (kind,), items, (args, limit), progress, chunk_size)
        if not parts:
            return []
        return pd.concat(parts, ignore_index=True)
    bar = _progress_bar(progress, len(items))
    try:
        update = None if bar is None else _updater(bar)
        return _run_core(_core_for(net, kind), kind, items, args, limit, _workers(workers), update)
    finally:
        if bar is not None:
            bar.close()


def _workers(workers):
    if workers is None:
        return 0
    workers = int(workers)
    if workers < 1:
        raise ValueError("workers is a number of threads from 1")
    return workers


def _updater(bar):
    def update(done, total):
        bar.update(done - bar.n)
    return update


def _progress_bar(progress, total):
    if progress is None:
        progress = sys.stderr is not None and hasattr(sys.stderr, "isatty") and sys.stderr.isatty()
    if not progress:
        return None
    from tqdm import tqdm
    return tqdm(total=total, unit="scenario")


def _frame(rows, index_name, columns):
    """The sweep's rows: a frame of the core's rows, or the frames of a
    cluster's chunks (which travel as frames, much lighter than rows)."""
    if isinstance(rows, pd.DataFrame):
        frame = rows
    else:
        frame = pd.DataFrame.from_records(rows, columns=list(_hydran.SWEEP_ROW))
    frame = frame.set_index("id")
    frame.index.name = index_name
    return frame[list(columns)]


def _chunks(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


def _on_cluster(client, net, function, head, items, tail, progress, chunk_size):
    """Runs function(net, *head, chunk, *tail) on the client's workers for
    the chunks of items, the network sent once to every worker; the chunks'
    rows, joined in order. Dask runs a chunk again when its worker dies, and
    keeps one result per chunk, so that no scenario is lost or counted
    twice."""
    from distributed import as_completed

    if not items:
        return []
    if chunk_size is None:
        threads = max(1, sum(client.nthreads().values()))
        chunk_size = max(1, math.ceil(len(items) / (4 * threads)))
    chunks = _chunks(list(items), int(chunk_size))
    shared = client.scatter(net, broadcast=True)
    futures = [client.submit(function, shared, *head, chunk, *tail, pure=False) for chunk in chunks]
    sizes = {f.key: len(chunk) for f, chunk in zip(futures, chunks)}
    bar = _progress_bar(progress, len(items))
    try:
        for future in as_completed(futures):
            if bar is not None:
                bar.update(sizes[future.key])
        parts = client.gather(futures)
    finally:
        if bar is not None:
            bar.close()
        client.cancel(futures + [shared])
    return parts


# ---- scenarios measured by a Python function
def _pressures(results):
    return results.node["pressure"].iloc[0].to_dict()


def _apply(net, change):
    kind, element_id, attribute, value = change
    element = getattr(net, kind + "s")[element_id]
    if attribute == "add_demand":
        element.demand = element.demand + value
    else:
        setattr(element, attribute, value)


def _measure_one(net, scenario, measure):
    """The row of one scenario, on its own copy of the network."""
    copy = net.copy()
    try:
        for change in scenario:
            _apply(copy, change)
        row = measure(copy.run())
    except (Error, KeyError, ValueError) as e:
        return {"error": str(e) or type(e).__name__}
    if isinstance(row, pd.Series):
        row = row.to_dict()
    if not isinstance(row, dict):
        row = {"value": row}
    return row


def _measure_chunk(net, scenarios, measure):
    return [_measure_one(net, s, measure) for s in scenarios]


def _measured(net, scenarios, measure, workers, client, progress, chunk_size):
    if client is not None:
        parts = _on_cluster(client, net, _measure_chunk, (), scenarios, (measure,), progress, chunk_size)
        return [row for part in parts for row in part]
    threads = (os.cpu_count() or 1) if workers is None else _workers(workers)
    bar = _progress_bar(progress, len(scenarios))
    lock = threading.Lock()

    def one(scenario):
        row = _measure_one(net, scenario, measure)
        if bar is not None:
            with lock:
                bar.update(1)
        return row

    try:
        with ThreadPoolExecutor(max(1, threads)) as pool:
            return list(pool.map(one, scenarios))
    finally:
        if bar is not None:
            bar.close()
