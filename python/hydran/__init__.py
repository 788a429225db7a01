"""HYDRAN's hydraulic analysis of pipe networks, in Python.

    import hydran
    net = hydran.read("Net3.inp")          # or a card-image data file
    net.junctions["10"].demand             # in the network's own units
    net.pipes["20"].status = "closed"
    net.reservoirs["River"].grade = 225.0  # its head, ft or m
    r = net.run()                          # the steady state at time 0
    r = net.run(eps=True)                  # the whole extended period
    r.node["pressure"]                     # DataFrame: time (s) x junction id

Numbers are in the network's own units (``Network.units``), times in
seconds. ``read`` gives the INP import's notes as warnings of category
``ImportNote``; a refused network, change or run raises ``Error`` with the
report's message, an unknown id ``UnknownId`` (a KeyError).
"""
from ._network import (Elements, Error, ImportNote, Junction, Network, Pipe, Prv, Pump, Reservoir, Tank,
                       UnknownId, read)
from ._results import Note, Results
from . import sweep  # noqa: E402  (hydran.sweep after a plain `import hydran`)

__all__ = ["read", "Network", "Results", "Note", "Error", "UnknownId", "ImportNote", "Elements", "Junction",
           "Pipe", "Reservoir", "Tank", "Pump", "Prv"]
