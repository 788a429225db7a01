"""Runs in threads: the GIL is let go while a network runs, and threads
sharing one network take turns without changing its answers."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import hydran
from networks import grid_inp


def longest_pause_while(work):
    """The longest pause of this thread's Python steps while `work` runs in
    another thread, and how long the work took (seconds)."""
    started, ended = threading.Event(), []

    def timed():
        started.set()
        begin = time.perf_counter()
        work()
        ended.append((begin, time.perf_counter()))

    worker = threading.Thread(target=timed)
    worker.start()
    started.wait()
    steps = []
    while not ended:
        steps.append(time.perf_counter())
    worker.join()
    begin, end = ended[0]
    inside = [begin] + [t for t in steps if begin <= t <= end] + [end]
    return max(b - a for a, b in zip(inside, inside[1:])), end - begin


def test_python_goes_on_while_a_network_runs(write):
    net = hydran.read(write("grid.inp", grid_inp(70)))
    pause, took = longest_pause_while(net.run)
    # Holding the GIL, the run would stop this thread for most of its time.
    assert took > 0.02, "the run is too short to tell"
    assert pause < 0.5 * took, (pause, took)


def test_threads_sharing_one_network_get_the_answers_of_one(example):
    net = hydran.read(example("town_eps.dat"))
    expected = net.run(eps=True).node["pressure"]
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: net.run(eps=True).node["pressure"], range(12)))
    assert all(r.equals(expected) for r in results)


def test_changes_from_another_thread_wait_for_the_run(example):
    net = hydran.read(example("town_eps.dat"))
    closed = net.copy()
    closed.pipes["112"].status = "closed"
    answers = {"open": net.run(eps=True).node["pressure"], "closed": closed.run(eps=True).node["pressure"]}

    def run_many():
        return [net.run(eps=True).node["pressure"] for _ in range(20)]

    with ThreadPoolExecutor(1) as pool:
        runs = pool.submit(run_many)
        for k in range(200):
            net.pipes["112"].status = "closed" if k % 2 else "open"
        frames = runs.result()
    # Each run saw one state of the pipe from its start to its end.
    assert all(f.equals(answers["open"]) or f.equals(answers["closed"]) for f in frames)
