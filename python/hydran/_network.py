"""Networks: read from a file, looked at and changed element by element, run."""
import os
import threading
import warnings
from collections.abc import Mapping

from . import _hydran
from ._results import Results
from ._text import text

Error = _hydran.Error
Error.__doc__ = """A network refused, or a run or change that failed: the message is the one
the report (or the program's console) would give."""


class UnknownId(Error, KeyError):
    """No element of that kind has that id (a KeyError too)."""

    def __str__(self):
        return str(self.args[0]) if self.args else ""


class ImportNote(UserWarning):
    """What the INP import approximated or left out: each of the import's
    notes arrives as one warning of this category when a network is read."""


def read(path, *, time=0.0, period=None, approximate=False):
    """Reads a network: an INP file (a name ending in .inp) or a card-image
    data file (its first data set).

    time
        INP files: the time, in seconds, of the steady state that
        ``run()`` solves (the INP patterns at that time).
    period
        INP files: the period, in seconds, of the extended period
        simulation that ``run(eps=True)`` makes of the file; None takes the
        file's hydraulic step.
    approximate
        INP files: make the approximations the import knows of (each one
        a note) instead of refusing a network that needs one.

    The import's notes arrive as warnings of category ``hydran.ImportNote``.
    Raises FileNotFoundError for a missing file and ``hydran.Error`` with
    the reader's message for a refused network.
    """
    path = os.fspath(path)
    with open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    if name.lower().endswith(".inp"):
        source = _Source("inp", data, name, time, period, approximate)
    else:
        if time or period is not None or approximate:
            raise ValueError("time, period and approximate are for INP files")
        source = _Source("cards", data, name)
    net = Network._from_source(source)
    for note in net.notes:
        warnings.warn(note, ImportNote, stacklevel=2)
    return net


class _Source:
    """What a network was read from, enough to read it again (a copy sent to
    another process, or the EPS import of an INP file)."""

    def __init__(self, kind, data, name, time=0.0, period=None, approximate=False):
        self.kind, self.data, self.name = kind, data, name
        self.time, self.period, self.approximate = float(time), period, bool(approximate)

    def load(self, eps=False):
        if self.kind == "cards":
            return _hydran.Network.from_card_text(self.data, self.name)
        period = 0.0 if self.period is None else float(self.period) / 3600.0
        return _hydran.Network.from_inp_text(self.data, self.name, eps=eps, time=self.time / 3600.0,
                                             period=period, approximate=self.approximate)


class Network:
    """A network read by ``hydran.read``: its elements, looked at and changed
    in the network's own units, and its runs.

    Units: those of the data set, as its report prints them (``units`` names
    them): US data sets have lengths, elevations, grades and levels in feet,
    diameters in inches, pressures in psi, flows in the data set's flow unit
    (CFS, GPM or MGD); SI data sets metres, millimetres, kg/cm^2 and CMD
    (cubic metres a day). Times are in seconds.

    Elements: ``junctions``, ``pipes``, ``reservoirs``, ``tanks``, ``pumps``
    and ``prvs``, each a mapping from id to element. An INP network's ids are its own; a
    card set's are its numbers ("12"). The elements an INP import adds to
    represent the network in card images (a tank's own junction and its
    zero-length pipe, closed ties between parts) are not among them, and
    no result lists them.

    A Network can be copied (``copy()``) and pickled; the copy is
    independent. Threads may share one network: its runs take turns.
    """

    def __init__(self):
        raise TypeError("use hydran.read() to make a Network")

    @classmethod
    def _from_source(cls, source, changes=()):
        net = object.__new__(cls)
        net._source = source
        net._core = source.load()
        net._eps_core = net._eps_indexes = None
        net._lock = threading.RLock()
        net._tank_view = None
        net._changes = []
        net._make_views()
        for change in changes:
            net._apply(*change)
        return net

    def _make_views(self, indexes=None):
        self._indexes = indexes or _indexes(self._core)
        views = {kind: Elements(self, element_class, self._indexes[kind])
                 for kind, element_class in (("junction", Junction), ("pipe", Pipe), ("tank", Tank),
                                             ("pump", Pump), ("prv", Prv), ("reservoir", Reservoir))}
        self.junctions, self.pipes = views["junction"], views["pipe"]
        self.reservoirs = views["reservoir"]
        self.pumps, self.prvs = views["pump"], views["prv"]
        if self._source.kind == "cards":
            self._tank_view = views["tank"]

    @property
    def tanks(self):
        """The tanks, by id (a mapping like ``junctions``). An INP file's tanks
        are those of its extended period simulation (its steady state holds
        each at its level as a fixed grade): the first look at them imports
        it, and a tank's level set here is the EPS's start and the steady
        state's grade."""
        if self._tank_view is None:
            self._eps()
            self._tank_view = Elements(self, Tank, self._eps_indexes["tank"])
        return self._tank_view

    def _core_of(self, kind):
        """The library network that holds elements of this kind."""
        if kind == "tank" and self._source.kind == "inp":
            return self._eps()
        return self._core

    # ---- what the network is
    @property
    def title(self):
        """The first title line of the data set."""
        return text(self._core.title()).rstrip()

    @property
    def flow_unit(self):
        """The flow unit of the data set: "CFS", "GPM", "MGD" or "CMD"."""
        return self._core.flow_unit()

    @property
    def pressure_unit(self):
        """The pressure unit: "PSI" (US data sets) or "KG/CM2" (SI)."""
        return self._core.pressure_unit()

    @property
    def is_si(self):
        """True for an SI data set (metres, millimetres, CMD, kg/cm^2)."""
        return self._core.is_si()

    @property
    def is_eps(self):
        """True when the data set is an extended period simulation (for an INP
        file: the steady network, False; run(eps=True) imports the EPS)."""
        return self._core.is_eps()

    @property
    def units(self):
        """dict: the unit of each kind of number the network reads and writes
        (flow, demand, pressure, head, elevation, length, level, diameter,
        velocity, time)."""
        flow = self.flow_unit
        if self.is_si:
            length, diameter, velocity, pressure = "m", "mm", "m/s", "kg/cm^2"
        else:
            length, diameter, velocity, pressure = "ft", "in", "ft/s", "psi"
        return {"flow": flow, "demand": flow, "pressure": pressure, "head": length, "elevation": length,
                "length": length, "level": length, "diameter": diameter, "velocity": velocity, "time": "s"}

    @property
    def notes(self):
        """The INP import's notes (list of str): what was approximated or left
        out; empty for a card set."""
        return [text(n) for n in self._core.load_notes()]

    @property
    def card_text(self):
        """The card images the network was read as (for an INP file, those of
        its import); the changes made since are not in them."""
        return text(self._core.card_text())

    # ---- running
    def run(self, eps=False, report=False):
        """Runs the network as it stands and returns its ``Results``.

        eps
            False: the steady state at time 0 (for an INP file, at the time
            ``read`` was given), as ``hydran FILE`` solves it. True: the
            whole analysis, as ``hydran --eps FILE.inp`` (the INP file's
            duration and step) or, for a card set, its EPS or its series
            of simulations with their change records.
        report
            keep the printed report in ``Results.report`` (it costs about
            as much as the solution on small networks).

        Other Python threads go on meanwhile (the GIL is released). Raises
        ``hydran.Error`` with the report's message when the run fails.
        """
        core, indexes = self._core, self._indexes
        if eps and self._source.kind == "inp":
            core = self._eps()
            indexes = self._eps_indexes
        ids = {kind: list(index) for kind, index in indexes.items()}
        return Results(core.run(eps=bool(eps), report=bool(report)), ids, self.units, bool(report))

    def _eps(self):
        # The INP file imported as an EPS once, when first asked for, with
        # the changes made so far; later changes go to both.
        with self._lock:
            if self._eps_core is None:
                core = self._source.load(eps=True)
                indexes = _indexes(core)
                for kind, element_id, name, value in self._changes:
                    _set(core, _index_of(indexes, kind, element_id), name, value)
                self._eps_core, self._eps_indexes = core, indexes
            return self._eps_core

    # ---- changes
    def _apply(self, kind, element_id, name, value):
        with self._lock:
            if kind == "tank" and self._source.kind == "inp":
                # The steady state holds an INP tank as a fixed grade.
                self._eps()
                self._core.set_grade_of(element_id, value)
            elif name == "demand_window" and self._source.kind == "inp":
                # A time of an INP file is one of its EPS alone.
                core = self._eps()
                _set(core, _index_of(self._eps_indexes, kind, element_id), name, value)
                self._changes.append((kind, element_id, name, value))
                return
            else:
                _set(self._core, _index_of(self._indexes, kind, element_id), name, value)
            if self._eps_core is not None:
                _set(self._eps_core, _index_of(self._eps_indexes, kind, element_id), name, value)
            self._changes.append((kind, element_id, name, value))

    def add_demand_window(self, junction, extra, window):
        """Junction ``junction`` (an id) draws ``extra`` more (flow unit) in
        every solution of the extended period simulation from t0 up to, not
        including, t1 (``window`` = (t0, t1), seconds), as change sets at t0
        and t1 would raise its demand and put it back: the steps of
        ``run(eps=True)`` end at both times. It adds to the demand the data
        give the junction at each time; windows add up. An INP file's window
        is one of its EPS (the steady state at ``read``'s time does not draw
        it). Raises ``hydran.Error`` for a card set that is no EPS, or a
        window that is not 0 <= t0 < t1.
        """
        t0, t1 = (float(t) for t in window)
        self._apply("junction", str(junction), "demand_window", (float(extra), t0, t1))

    def clear_demand_windows(self):
        """Removes every window that ``add_demand_window`` added."""
        with self._lock:
            for core in (self._core, self._eps_core):
                if core is not None:
                    core.clear_demand_windows()
            self._changes = [c for c in self._changes if c[2] != "demand_window"]

    def copy(self):
        """An independent copy of the network with its changes."""
        net = object.__new__(Network)
        net._source = self._source
        with self._lock:
            net._core = self._core.copy()
            net._eps_core = None if self._eps_core is None else self._eps_core.copy()
            net._eps_indexes = self._eps_indexes
            net._changes = list(self._changes)
        net._lock = threading.RLock()
        net._tank_view = None
        net._make_views(self._indexes)
        return net

    def __copy__(self):
        return self.copy()

    def __deepcopy__(self, memo):
        return self.copy()

    def __reduce__(self):
        return (Network._from_source, (self._source, list(self._changes)))

    def __repr__(self):
        return "<hydran.Network %r: %d junctions, %d pipes, %s>" % (
            self.title, len(self.junctions), len(self.pipes), self.flow_unit)


def _indexes(core):
    """{kind: {id: index}} of a library network."""
    ids = {"junction": core.junction_ids, "pipe": core.pipe_ids, "tank": core.tank_ids,
           "pump": core.pump_ids, "prv": core.prv_ids, "reservoir": core.reservoir_ids}
    return {kind: {element_id: i for i, element_id in enumerate(get())} for kind, get in ids.items()}


def _index_of(indexes, kind, element_id):
    try:
        return indexes[kind][element_id]
    except KeyError:
        raise UnknownId("no %s %s" % (kind, element_id)) from None


def _set(core, index, name, value):
    if name == "pump":
        core.set_pump(index, *value)
    elif name == "demand_window":
        core.add_demand_window(index, *value)
    else:
        getattr(core, "set_" + name)(index, value)


class Elements(Mapping):
    """The elements of one kind, by id (a read-only mapping): ``ids`` lists
    them in the order of the data set; an unknown id raises
    ``hydran.UnknownId`` (a KeyError)."""

    def __init__(self, net, element_class, index):
        self._net, self._class = net, element_class
        self._index = index
        self.ids = list(index)

    def __getitem__(self, element_id):
        key = str(element_id)
        try:
            index = self._index[key]
        except KeyError:
            raise UnknownId("no %s %s" % (self._class.kind, key)) from None
        return self._class(self._net, key, index)

    def __iter__(self):
        return iter(self.ids)

    def __len__(self):
        return len(self.ids)

    def __contains__(self, element_id):
        return str(element_id) in self._index

    def __repr__(self):
        return "<%d %ss>" % (len(self.ids), self._class.kind)


class _Element:
    kind = ""

    def __init__(self, net, element_id, index):
        self._net, self.id, self.index = net, element_id, index

    def _get(self, name):
        return getattr(self._net._core_of(self.kind), "get_" + name)(self.index)

    def _set(self, name, value):
        self._net._apply(self.kind, self.id, name, value)

    def __repr__(self):
        return "<hydran.%s %s>" % (type(self).__name__, self.id)


def _number(kind):
    return property(lambda self: self._get(kind + "_number"),
                    doc="The number the printed report gives the %s (a card set's own number; for an INP "
                        "network, the one its import gave it)." % kind)


def _value(name, doc):
    def get(self):
        return self._get(name)

    def set(self, value):
        self._set(name, float(value))

    return property(get, set, doc=doc)


class Junction(_Element):
    """A junction: ``demand`` and ``elevation``, read and set."""

    kind = "junction"
    number = _number("junction")
    demand = _value("junction_demand", "The junction's demand, in the network's flow unit (negative: a supply).")
    elevation = _value("junction_elevation", "The junction's elevation, ft or m.")


class Pipe(_Element):
    """A pipe: ``status``, ``diameter``, ``length``, ``roughness``,
    ``minor_loss`` and, for a pipe from a point of known grade,
    ``fixed_grade``, read and set."""

    kind = "pipe"
    number = _number("pipe")
    diameter = _value("pipe_diameter", "The pipe's diameter, inches or mm.")
    length = _value("pipe_length", "The pipe's length, ft or m.")
    roughness = _value("pipe_roughness", "Hazen-Williams C, or the Darcy-Weisbach roughness height.")
    minor_loss = _value("pipe_minor_loss", "The minor loss coefficient K (head loss K v^2/2g).")
    valve_setting = _value("valve_setting", "The setting of the pipe's control valve: an FCV's flow, a PSV's grade"
                           " (ft or m), a PBV's head loss; an error for a pipe without one.")
    fixed_grade = _value("fixed_grade", "The grade, ft or m, of the point of known grade at one end of the pipe "
                                        "(hydran.Error for a pipe without one).")

    @property
    def reversed(self):
        """True when the report's pipe runs from the INP link's second node to
        its first: the report prints its flow, velocity and head loss with
        the other sign (the results here keep the INP link's direction)."""
        return self._get("pipe_reversed")

    @property
    def nodes(self):
        """The ids of the junctions at the pipe's two ends, its first node
        then its second (the direction of a positive flow); None for an end
        at a fixed grade node (a reservoir or a tank)."""
        ids = self._net.junctions.ids
        return tuple(None if j < 0 else ids[j] for j in self._get("pipe_junctions"))

    @property
    def status(self):
        """ "open" or "closed": the pipe's status in the data (or as set)."""
        return "closed" if self._get("pipe_closed") else "open"

    @status.setter
    def status(self, value):
        word = str(value).strip().lower()
        if word not in ("open", "closed"):
            raise ValueError('a pipe\'s status is "open" or "closed", not %r' % (value,))
        self._set("pipe_closed", word == "closed")


class Tank(_Element):
    """A tank: its ``level`` at the start, read and set."""

    kind = "tank"
    level = _value("tank_level", "The tank's water surface elevation at the start, ft or m.")


class Reservoir(_Element):
    """A reservoir, a point of known grade: its ``grade``, read and set. An
    INP file's reservoirs by their ids (its tanks are ``tanks``); a card
    set's fixed grade pipes that hold no tank, each a fixed grade node of
    its own, by the pipe's number."""

    kind = "reservoir"
    grade = _value("reservoir_grade", "The reservoir's grade (its water surface, the head), ft or m; setting it "
                                      "sets the fixed grade of every pipe that joins it.")


class Prv(_Element):
    """A pressure reducing valve: its ``setting``, read and set."""

    kind = "prv"
    setting = _value("prv_setting", "The valve's setting, as a grade (ft or m).")


class Pump(_Element):
    """A pump: given by its useful ``power``, or by three points of its
    ``curve``; setting one makes it that kind of pump."""

    kind = "pump"

    @property
    def power(self):
        """The useful power (horsepower, or kW for SI); 0 for a curve pump."""
        return self._get("pump")[0]

    @power.setter
    def power(self, value):
        value = float(value)
        if not value > 0:
            raise ValueError("a pump's power is above 0")
        self._set("pump", (value, [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]))

    @property
    def curve(self):
        """Three (flow, head) points of the curve: flow 0 with the shut-off
        head, then two flows 0 < q1 < q2 (flow unit; heads in ft or m);
        None for a power pump."""
        power, heads, flows = self._get("pump")
        if power > 0:
            return None
        return list(zip(flows, heads))

    @curve.setter
    def curve(self, points):
        points = [(float(q), float(h)) for q, h in points]
        if len(points) != 3:
            raise ValueError("a pump curve has three (flow, head) points")
        self._set("pump", (0.0, [h for _, h in points], [q for q, _ in points]))
