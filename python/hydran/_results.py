"""The results of a run as pandas DataFrames."""
from collections import namedtuple

import numpy as np
import pandas as pd

from ._text import text

Note = namedtuple("Note", "solution time text")
Note.__doc__ = """A line of the report worth knowing without reading it (a pump beyond
its curve, a PRV message, a switch that acted, a tank that filled or
emptied, a solution that did not converge): the solution's position in
the run, its time in seconds and the report's line."""

# The library's pipe states, by their code.
PIPE_STATES = ("open", "closed", "check valve shut", "PRV active", "PRV open", "PRV shut", "FCV active", "FCV open")


class Results:
    """Every solution of one run, as DataFrames indexed by time.

    Each frame has one row per solution, its index the time in seconds from
    the start of the run (a time repeats when a pressure switch acted and
    the same moment was solved again, or a tank filled or emptied within a
    period), and one column per element id, in the order of the data set.
    Numbers are in the network's own units (see ``units``).

    node
        dict of frames by junction: ``"head"`` (hydraulic grade, ft or m),
        ``"pressure"`` (psi or kg/cm^2, gauge), ``"demand"`` (flow unit).
    link
        dict of frames by pipe: ``"flow"`` (flow unit, signed, from the
        pipe's first node to its second), ``"velocity"`` (ft/s or m/s),
        ``"headloss"`` (ft or m: the friction head loss, with the sign of
        the flow, as the report's HEAD LOSS column prints it; the minor
        loss is not in it, nor a pump line's pump head, which
        ``pump["head"]`` gives),
        ``"status"`` (one of "open", "closed", "check valve shut",
        "PRV active", "PRV open", "PRV shut", "FCV active", "FCV open").
    tank
        dict of frames by tank: ``"level"`` (ft or m: the water surface
        elevation).
    pump
        dict of frames by pump: ``"head"`` (the head the pump adds, ft or m).
    solutions
        frame by solution: ``simulation`` (the regular simulation, 1..),
        ``trials`` and ``converged`` (whether it reached the accuracy
        limit).
    notes
        list of Note: the report's lines worth knowing.
    report
        the printed report (str), when ``run(report=True)`` asked for it,
        else None.
    units
        dict: the unit of each kind of number, as in ``Network.units``.
    """

    def __init__(self, raw, ids, units, with_report):
        index = pd.Index(raw["times"], name="time")

        def frame(values, kind):
            return pd.DataFrame(values, index=index, columns=pd.Index(ids[kind], name=kind), copy=False)

        self.node = {
            "head": frame(raw["junction_head"], "junction"),
            "pressure": frame(raw["junction_pressure"], "junction"),
            "demand": frame(raw["junction_demand"], "junction"),
        }
        status = frame(np.array(PIPE_STATES, dtype=object)[raw["pipe_state"]], "pipe")
        self.link = {
            "flow": frame(raw["pipe_flow"], "pipe"),
            "velocity": frame(raw["pipe_velocity"], "pipe"),
            "headloss": frame(raw["pipe_headloss"], "pipe"),
            "status": status,
        }
        self.tank = {"level": frame(raw["tank_level"], "tank")}
        self.pump = {"head": frame(raw["pump_head"], "pump")}
        self.solutions = pd.DataFrame(
            {"simulation": raw["simulations"], "trials": raw["trials"], "converged": raw["converged"]},
            index=index,
        )
        self.notes = [Note(int(s), float(t), text(line)) for s, t, line in raw["notes"]]
        self.report = text(raw["report"]) if with_report else None
        self.units = dict(units)

    @property
    def times(self):
        """The time of each solution, in seconds from the start of the run."""
        return self.solutions.index.to_numpy()

    def __repr__(self):
        n = len(self.solutions)
        return "<hydran.Results: %d solution%s, %d junctions, %d pipes>" % (
            n, "" if n == 1 else "s", self.node["head"].shape[1], self.link["flow"].shape[1])
