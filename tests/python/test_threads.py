"""Runs in threads: the GIL is let go while a network runs, and threads
sharing one network take turns without changing its answers."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import hydran


def count_while(seconds, busy=None):
    """Pure-Python steps this thread makes in `seconds`, while `busy` (if
    given) runs in another thread."""
    stop = threading.Event()
    worker = None
    if busy:
        worker = threading.Thread(target=lambda: [busy() for _ in iter(stop.is_set, True)])
        worker.start()
        time.sleep(0.05)
    steps, end = 0, time.perf_counter() + seconds
    while time.perf_counter() < end:
        steps += 1
    stop.set()
    if worker:
        worker.join()
    return steps


def test_python_goes_on_while_a_network_runs(example):
    net = hydran.read(example("town_eps.dat"))
    alone = count_while(0.3)
    beside_runs = count_while(0.3, lambda: net.run(eps=True, report=True))
    # Holding the GIL through each run would leave this thread a small
    # share of the time (the runs are much longer than the GIL's switch
    # interval); let go, it keeps most of its pace.
    assert beside_runs > 0.5 * alone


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
