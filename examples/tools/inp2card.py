#!/usr/bin/env python3
"""inp2card - convert an EPANET INP network file into a HYDRAN card-image data file.

Usage:
    inp2card.py NETWORK.inp OUTPUT.dat [--regular | --eps HOURS [--patterns]
                [--no-controls]] [--map FILE]

Standard library only.  The output is one data set in the long pipe record
layout with pipe numbers in columns 71-80, followed by the option record and
one simulation record that ends the run (code -2).

Numbering (deterministic, documented in examples/README.md):
  nodes  1 .. J          the junctions of [JUNCTIONS], in file order
                         (junctions that no link touches are left out);
         J+1 ..          one new junction per reservoir ([RESERVOIRS] order),
                         then one per tank ([TANKS] order);
  pipes  1 .. P          the pipes of [PIPES], in file order;
         P+1 ..          the pumps of [PUMPS], each a short wide pipe;
         then            the valves of [VALVES], each a short pipe;
         then            one connecting pipe per reservoir, then per tank,
                         from node 0 (the fixed grade node) to the new
                         junction;
         then            a closed bypass for each PRV whose downstream zone
                         is joined to the rest by nothing else.
Pipe records are written in increasing pipe number; --map writes the
table "kind INP-id number" of every node and link.

Conversions:
  * every reservoir and tank is a fixed grade node: a new junction at its
    location plus a connecting pipe (10 ft / 3 m long, diameter of the
    widest link at the node, C 140 or roughness 0.1) whose fixed grade is
    the reservoir head or the tank elevation + initial level; all INP
    links at the reservoir or tank attach to the new junction.
  * a pump becomes a short wide pipe with a pump: POWER p gives a power
    pump of p hp (kW in SI); a head curve gives a three-point curve pump.
    A one-point curve (Q, H) becomes (0, 4/3 H), (Q, H), (2Q, 0), the
    standard one-point pump curve; a curve of three or more points is
    represented by its first, middle and last points.  A pump speed
    (SPEED or a numeric [STATUS]) scales heads by s^2 and flows by s.
  * a PRV becomes a PRV record (junction = upstream node, line = the
    valve's pipe, grade = downstream elevation + setting x 2.31 ft/psi,
    or + setting in m for SI units) with the valve as a short pipe; any
    other valve is a short open pipe (a TCV setting becomes its minor
    loss coefficient); a valve with status CLOSED is a closed pipe.
  * closed pipes get type code 2, CV pipes type code 1.
  * demands: the base demand of [JUNCTIONS] times the demand multiplier;
    [DEMANDS] entries of a junction replace its [JUNCTIONS] demand (as in
    EPANET) and are summed.  Patterns are not applied.
  * units: CFS, GPM and MGD keep their HYDRAN unit codes 0, 1, 2; IMGD and
    AFD are converted to GPM; every SI flow unit is converted to CMD
    (unit code 3) with lengths in m and diameters in mm.
  * Hazen-Williams C is kept; with Darcy-Weisbach the viscosity field is
    0.0000121 ft2/s or 1.0e-6 m2/s (times the INP relative viscosity) and
    the roughness stays in millifeet or mm.  Chezy-Manning is refused.
  * --eps: tank records for every tank; each pair of level controls of a
    link at one node becomes a pressure switch (unless --no-controls);
    --patterns makes the demands follow the most used demand pattern
    through the demand factors of change sets at whole hours.
"""

import argparse
import sys

MAXNUM = 2000
CAPACITY = {"pipes": 1000, "junctions": 1000, "fixed grade nodes": 80,
            "pumps": 50, "PRVs": 80, "tanks": 50}

US_UNITS = {"CFS": (0, 1.0), "GPM": (1, 1.0), "MGD": (2, 1.0),
            # converted to GPM
            "IMGD": (1, 1e6 * 1.20095 / 1440.0), "AFD": (1, 325851.4 / 1440.0)}
SI_TO_CMD = {"LPS": 86.4, "LPM": 1.44, "MLD": 1000.0, "CMH": 24.0, "CMD": 1.0}

SHORT_LENGTH = {"US": 10.0, "SI": 3.0}
DEFAULT_DIAMETER = {"US": 12.0, "SI": 300.0}
HW_CONNECTING_C = 140.0
DW_CONNECTING_ROUGHNESS = 0.1
FT_PER_PSI = 2.31


class ConversionError(Exception):
    pass


def time_hours(words):
    """EPANET time value: decimal hours or H:MM[:SS], with an optional unit."""
    text = words[0] if words else "0"
    unit = words[1].upper() if len(words) > 1 else "HOURS"
    if ":" in text:
        parts = text.split(":")
        return sum(to_float(p, "time") / (60.0 ** i) for i, p in enumerate(parts))
    value = to_float(text, "time")
    if unit.startswith("SEC"):
        return value / 3600.0
    if unit.startswith("MIN"):
        return value / 60.0
    if unit.startswith("DAY"):
        return value * 24.0
    return value


# ---------------------------------------------------------------------------
# Fixed-column fields


def real_field(value, width, decimals):
    """A real written with its decimal point, right-justified in `width`
    columns.  Fewer decimals are used when the value does not fit."""
    for d in range(decimals, -1, -1):
        text = f"{value:.{d}f}"
        if d == 0:
            text += "."
        if float(text) == 0.0:
            text = text.lstrip("-")
        if len(text) <= width:
            return text.rjust(width)
    raise ConversionError(f"value {value} does not fit in F{width}.{decimals}")


def int_field(value, width):
    text = str(int(value))
    if len(text) > width:
        raise ConversionError(f"value {value} does not fit in I{width}")
    return text.rjust(width)


def blank_or_real(value, width, decimals):
    return " " * width if value == 0.0 else real_field(value, width, decimals)


# ---------------------------------------------------------------------------
# INP reading


def read_sections(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            stripped = line.strip()
            if stripped.startswith("[") and "]" in stripped:
                current = stripped[1:stripped.index("]")].upper()
                sections.setdefault(current, [])
                continue
            if current is None:
                continue
            if current == "TITLE":
                sections[current].append(line.replace("\t", " ").strip())
                continue
            data = line.split(";", 1)[0].split()
            if data:
                sections[current].append(data)
    return sections


def to_float(text, what):
    try:
        return float(text)
    except ValueError:
        raise ConversionError(f"{what}: '{text}' is not a number") from None


class Network:
    def __init__(self, sections, source_name):
        self.source_name = source_name
        self.sections = sections
        self.options = self.read_options()
        self.junctions = []      # [id, elevation, demand]
        self.reservoirs = []     # [id, head]
        self.tanks = []          # [id, elevation, init, min, max, diameter, has_curve]
        self.pipes = []          # [id, n1, n2, length, diameter, roughness, minor, status]
        self.pumps = []          # [id, n1, n2, kind, value, speed]
        self.valves = []         # [id, n1, n2, diameter, type, setting, minor]
        self.curves = {}
        self.status = {}
        self.warnings = []
        self.read_elements()

    def read_options(self):
        opts = {"UNITS": "GPM", "HEADLOSS": "H-W", "SPECIFIC GRAVITY": 1.0,
                "VISCOSITY": 1.0, "TRIALS": 40, "ACCURACY": 0.001,
                "DEMAND MULTIPLIER": 1.0}
        for row in self.sections.get("OPTIONS", []):
            key = row[0].upper()
            if key in ("UNITS", "HEADLOSS") and len(row) > 1:
                opts[key] = row[1].upper()
            elif key == "SPECIFIC" and len(row) > 2:
                opts["SPECIFIC GRAVITY"] = to_float(row[2], "specific gravity")
            elif key == "VISCOSITY" and len(row) > 1:
                opts["VISCOSITY"] = to_float(row[1], "viscosity")
            elif key == "TRIALS" and len(row) > 1:
                opts["TRIALS"] = int(to_float(row[1], "trials"))
            elif key == "ACCURACY" and len(row) > 1:
                opts["ACCURACY"] = to_float(row[1], "accuracy")
            elif key == "DEMAND" and len(row) > 2 and row[1].upper() == "MULTIPLIER":
                opts["DEMAND MULTIPLIER"] = to_float(row[2], "demand multiplier")
        return opts

    def read_elements(self):
        s = self.sections
        for row in s.get("JUNCTIONS", []):
            demand = to_float(row[2], "junction demand") if len(row) > 2 else 0.0
            self.junctions.append([row[0], to_float(row[1], "elevation"), demand])
        for row in s.get("RESERVOIRS", []):
            self.reservoirs.append([row[0], to_float(row[1], "reservoir head")])
        for row in s.get("TANKS", []):
            vals = [to_float(x, "tank") for x in row[1:6]]
            has_curve = len(row) > 7 and row[7] not in ("*",)
            self.tanks.append([row[0]] + vals + [has_curve])
        for row in s.get("PIPES", []):
            minor = to_float(row[6], "minor loss") if len(row) > 6 else 0.0
            status = row[7].upper() if len(row) > 7 else "OPEN"
            if len(row) == 7 and row[6].upper() in ("OPEN", "CLOSED", "CV"):
                minor, status = 0.0, row[6].upper()
            self.pipes.append([row[0], row[1], row[2], to_float(row[3], "length"),
                               to_float(row[4], "diameter"), to_float(row[5], "roughness"),
                               minor, status])
        for row in s.get("PUMPS", []):
            kind, value, speed = None, None, 1.0
            words = row[3:]
            for k in range(0, len(words) - 1, 2):
                key = words[k].upper()
                if key == "HEAD":
                    kind, value = "HEAD", words[k + 1]
                elif key == "POWER":
                    kind, value = "POWER", to_float(words[k + 1], "pump power")
                elif key == "SPEED":
                    speed = to_float(words[k + 1], "pump speed")
            if kind is None:
                raise ConversionError(f"pump {row[0]} has neither HEAD nor POWER")
            self.pumps.append([row[0], row[1], row[2], kind, value, speed])
        for row in s.get("VALVES", []):
            minor = to_float(row[6], "valve minor loss") if len(row) > 6 else 0.0
            self.valves.append([row[0], row[1], row[2], to_float(row[3], "valve diameter"),
                                row[4].upper(), row[5], minor])
        for row in s.get("CURVES", []):
            self.curves.setdefault(row[0], []).append(
                (to_float(row[1], "curve x"), to_float(row[2], "curve y")))
        for row in s.get("STATUS", []):
            self.status[row[0]] = row[1].upper()
        self.apply_demand_section()

    def apply_demand_section(self):
        """[DEMANDS] entries replace the [JUNCTIONS] demand of their junction
        and are summed (EPANET's rule for demand categories)."""
        totals = {}
        for row in self.sections.get("DEMANDS", []):
            totals[row[0]] = totals.get(row[0], 0.0) + to_float(row[1], "demand")
        for junction in self.junctions:
            if junction[0] in totals:
                junction[2] = totals.pop(junction[0])
        if totals:
            raise ConversionError("[DEMANDS] names unknown junctions: "
                                  + ", ".join(sorted(totals)))


# ---------------------------------------------------------------------------
# Conversion into HYDRAN records


class Converter:
    def __init__(self, net, eps_hours=None, patterns=False, controls=True):
        self.net = net
        self.eps_hours = eps_hours
        self.use_patterns = patterns
        self.use_controls = controls
        self.switch_entries = []  # (pipe, junction, type, value1, value2)
        self.fixed_demands = []   # junction numbers kept off the demand factor
        self.factor_changes = []  # (time, demand factor) of the change sets
        self.initial_multiplier = 1.0
        self.set_units()
        self.node_number = {}    # INP node id -> HYDRAN node number
        self.pipe_number = {}    # INP link id -> HYDRAN pipe number
        self.map_rows = []
        self.records = []        # pipe records in pipe-number order
        self.prv_entries = []    # (junction, line, grade)
        self.tank_entries = []   # (pipe, max, min, diameter)
        self.junction_rows = []  # (number, demand, elevation)
        self.pump_count = 0

    # -- units --------------------------------------------------------------
    def set_units(self):
        units = self.net.options["UNITS"]
        if units in US_UNITS:
            self.system = "US"
            self.unit_code, self.flow_scale = US_UNITS[units]
        elif units in SI_TO_CMD:
            self.system = "SI"
            self.unit_code, self.flow_scale = 3, SI_TO_CMD[units]
        else:
            raise ConversionError(f"unknown flow units {units}")
        law = self.net.options["HEADLOSS"]
        if law == "H-W":
            self.viscosity = 0.0
        elif law == "D-W":
            base = 0.0000121 if self.system == "US" else 0.000001
            self.viscosity = base * self.net.options["VISCOSITY"]
        else:
            raise ConversionError(f"head loss law {law} has no HYDRAN equivalent")

    def flow(self, value):
        return value * self.flow_scale

    # -- numbering ----------------------------------------------------------
    def links(self):
        n = self.net
        for p in n.pipes:
            yield p[0], p[1], p[2]
        for p in n.pumps:
            yield p[0], p[1], p[2]
        for v in n.valves:
            yield v[0], v[1], v[2]

    def number_nodes(self):
        used = set()
        for _, a, b in self.links():
            used.update((a, b))
        number = 0
        for j in self.net.junctions:
            if j[0] not in used:
                self.net.warnings.append(f"junction {j[0]} has no link and is left out")
                continue
            number += 1
            self.node_number[j[0]] = number
            self.map_rows.append(("junction", j[0], number))
        for kind, items in (("reservoir", self.net.reservoirs), ("tank", self.net.tanks)):
            for item in items:
                number += 1
                self.node_number[item[0]] = number
                self.map_rows.append((kind, item[0], number))
        for _, a, b in self.links():
            for node in (a, b):
                if node not in self.node_number:
                    raise ConversionError(f"link end {node} is not a node of the network")
        if number >= MAXNUM:
            raise ConversionError(f"{number} nodes: node numbers must stay below {MAXNUM}")

    def widest_at(self, node, diameters):
        widths = [d for (a, b, d) in diameters if node in (a, b)]
        return max(widths) if widths else DEFAULT_DIAMETER[self.system]

    # -- records ------------------------------------------------------------
    def pipe_record(self, type_code, n1, n2, length, diameter, roughness,
                    minor, pump_field, grade, number):
        # "(I1,I4,I5,2F10.2,F10.4,3F10.3,I10)"
        return (int_field(type_code, 1) + int_field(n1, 4) + int_field(n2, 5)
                + real_field(length, 10, 2) + real_field(diameter, 10, 2)
                + real_field(roughness, 10, 4) + blank_or_real(minor, 10, 3)
                + blank_or_real(pump_field, 10, 3) + blank_or_real(grade, 10, 3)
                + int_field(number, 10))

    def pump_record(self, points):
        # "(8F10.2)": H1 Q1 H2 Q2 H3 Q3.  The decimal point decides the
        # value, so a nearly flat curve gets the decimals that keep its
        # heads falling (two equal heads could not be fitted).
        for d in range(2, 7):
            fields = [real_field(v, 10, d) for q, h in points for v in (h, q)]
            h1, h2, h3 = (float(fields[k]) for k in (0, 2, 4))
            if h1 > h2 >= h3:
                break
        return "".join(fields)

    def short_roughness(self):
        return DW_CONNECTING_ROUGHNESS if self.viscosity > 0 else HW_CONNECTING_C

    def pump_points(self, pump_id, curve_id, speed):
        pts = self.net.curves.get(curve_id)
        if not pts:
            raise ConversionError(f"pump {pump_id}: curve {curve_id} not found")
        if len(pts) == 1:
            q, h = pts[0]
            pts = [(0.0, h * 4.0 / 3.0), (q, h), (2.0 * q, 0.0)]
        elif len(pts) == 2:
            (q1, h1), (q3, h3) = pts
            pts = [(q1, h1), ((q1 + q3) / 2.0, (h1 + h3) / 2.0), (q3, h3)]
        else:
            pts = [pts[0], pts[len(pts) // 2], pts[-1]]
        pts = [(self.flow(q) * speed, h * speed * speed) for q, h in pts]
        (q1, h1), (q2, h2), (q3, h3) = pts
        if not (h1 > h2 >= h3 and 0.0 < q2 < q3 and h1 > h3):
            raise ConversionError(f"pump {pump_id}: curve points {pts} cannot be fitted "
                                  "(heads must fall, flows must rise)")
        return pts

    def convert(self):
        net = self.net
        self.number_nodes()
        self.patterned = set()
        if self.eps_hours and self.use_patterns:
            self.plan_demand_pattern()
        length = SHORT_LENGTH[self.system]
        rough = self.short_roughness()
        number = 0
        diameters = []   # (node a, node b, diameter) of every link, for widths
        for p in net.pipes:
            diameters.append((p[1], p[2], p[4]))
        for v in net.valves:
            diameters.append((v[1], v[2], v[3]))
        # pumps take the widest pipe at either end
        pump_diameters = []
        for p in net.pumps:
            d = max(self.widest_at(p[1], diameters), self.widest_at(p[2], diameters))
            pump_diameters.append(d)
        for p, d in zip(net.pumps, pump_diameters):
            diameters.append((p[1], p[2], d))

        for p in net.pipes:
            number += 1
            status = net.status.get(p[0], p[7]).upper()
            type_code = {"CLOSED": 2, "CV": 1}.get(status, 0)
            if status == "CV" and net.status.get(p[0], "").upper() == "CLOSED":
                type_code = 2
            self.add_link(p[0], number, self.pipe_record(
                type_code, self.node_number[p[1]], self.node_number[p[2]],
                p[3], p[4], p[5], p[6], 0.0, 0.0, number), "pipe")
        for p, d in zip(net.pumps, pump_diameters):
            number += 1
            self.add_pump(p, d, number, length, rough)
        for v in net.valves:
            number += 1
            self.add_valve(v, number, length, rough)
        for r in net.reservoirs:
            number += 1
            d = self.widest_at(r[0], diameters)
            self.add_link(r[0] + " (connecting pipe)", number, self.pipe_record(
                0, 0, self.node_number[r[0]], length, d, rough, 0.0, 0.0, r[1], number),
                "reservoir-pipe")
            self.junction_rows.append((self.node_number[r[0]], 0.0, 0.0))
        for t in net.tanks:
            number += 1
            tid, elev, init, tmin, tmax, diam, has_curve = t
            d = self.widest_at(tid, diameters)
            self.add_link(tid + " (connecting pipe)", number, self.pipe_record(
                0, 0, self.node_number[tid], length, d, rough, 0.0, 0.0, elev + init, number),
                "tank-pipe")
            self.junction_rows.append((self.node_number[tid], 0.0, elev))
            if has_curve:
                net.warnings.append(f"tank {tid}: volume curve ignored, diameter used")
            self.tank_entries.append((number, elev + tmax, elev + tmin, diam))
        number = self.add_prv_bypasses(number, length, rough)
        if number >= MAXNUM:
            raise ConversionError(f"{number} pipes: pipe numbers must stay below {MAXNUM}")
        self.check_links_per_junction()
        self.check_open_paths()
        zero_elevation = []
        for j in net.junctions:
            if j[0] in self.node_number:
                # an elevation of exactly 0 would hide the junction's pressure
                elevation = j[1] if j[1] != 0.0 else 0.001
                if j[1] == 0.0:
                    zero_elevation.append(j[0])
                demand = self.flow(j[2] * net.options["DEMAND MULTIPLIER"])
                if j[0] in self.patterned:
                    demand *= self.initial_multiplier
                self.junction_rows.append((self.node_number[j[0]], demand, elevation))
        if zero_elevation:
            net.warnings.append(f"{len(zero_elevation)} junctions of elevation 0 written "
                                "with 0.001 so that their pressures are reported: "
                                + " ".join(zero_elevation[:10])
                                + (" ..." if len(zero_elevation) > 10 else ""))
        self.junction_rows.sort()
        if self.eps_hours and self.use_controls:
            self.convert_controls()
        self.check_capacities()

    def add_prv_bypasses(self, number, length, rough):
        """A PRV does not join its two junctions for the structure of the
        equations: it feeds its downstream junction as a fixed grade node.
        A zone reached only through a PRV gets a closed line parallel to
        the valve, so that the network stays connected."""
        parent = {}

        def find(x):
            while parent.setdefault(x, x) != x:
                parent[x] = parent[parent[x]]
                x = parent[x]
            return x
        prv_lines = {line for _, line, _ in self.prv_entries}
        for rec in self.records:
            fields = rec[0]
            n1, n2, pipe = int(fields[1:5]), int(fields[5:10]), int(fields[70:80])
            if n1 and n2 and pipe not in prv_lines:
                parent[find(n1)] = find(n2)
        for up, line, _ in self.prv_entries:
            down = int(self.records[line - 1][0][5:10])
            if find(up) == find(down):
                continue
            number += 1
            diameter = float(self.records[line - 1][0][20:30])
            self.add_link(f"bypass of PRV line {line}", number, self.pipe_record(
                2, up, down, length, diameter, rough, 0.0, 0.0, 0.0, number), "prv-bypass")
            parent[find(up)] = find(down)
        return number

    def check_open_paths(self):
        """HYDRAN needs every junction fed from a fixed grade node through
        open pipes at the start of a run; name those that are not."""
        prv_lines = {line for _, line, _ in self.prv_entries}
        links, frontier = {}, []
        for rec in self.records:
            f = rec[0]
            kind, n1, n2, pipe = int(f[0]), int(f[1:5]), int(f[5:10]), int(f[70:80])
            if kind >= 2:
                continue
            if pipe in prv_lines:
                n1 = 0
            if n1 == 0 or n2 == 0:
                frontier.append(n1 or n2)
            else:
                links.setdefault(n1, []).append(n2)
                links.setdefault(n2, []).append(n1)
        reached = set(frontier)
        while frontier:
            node = frontier.pop()
            for other in links.get(node, []):
                if other not in reached:
                    reached.add(other)
                    frontier.append(other)
        ends = {int(r[0][1:5]) for r in self.records} | {int(r[0][5:10]) for r in self.records}
        cut_off = sorted(ends - reached - {0})
        if cut_off:
            self.net.warnings.append(
                f"{len(cut_off)} junctions have no open path to a reservoir or tank at the "
                "start (the run will stop): " + " ".join(map(str, cut_off[:20]))
                + (" ..." if len(cut_off) > 20 else ""))

    def check_links_per_junction(self):
        count = {}
        for rec in self.records:
            for node in (int(rec[0][1:5]), int(rec[0][5:10])):
                if node:
                    count[node] = count.get(node, 0) + 1
        crowded = sorted(n for n, c in count.items() if c > 13)
        if crowded:
            self.net.warnings.append("more than 13 pipes meet at junctions "
                                     + " ".join(map(str, crowded)))

    def add_link(self, inp_id, number, record, kind):
        self.pipe_number[inp_id] = number
        self.map_rows.append((kind, inp_id, number))
        self.records.append([record])

    def add_pump(self, p, diameter, number, length, rough):
        pid, a, b, kind, value, speed = p
        status = self.net.status.get(pid, "OPEN")
        if status not in ("OPEN", "CLOSED"):
            speed = to_float(status, f"pump {pid} speed setting")
            status = "CLOSED" if speed == 0.0 else "OPEN"
        type_code = 2 if status == "CLOSED" else 0
        self.pump_count += 1
        if kind == "POWER":
            field, extra = value * speed ** 3, None
        else:
            field, extra = -1.0, self.pump_record(self.pump_points(pid, value, speed if speed > 0 else 1.0))
        record = self.pipe_record(type_code, self.node_number[a], self.node_number[b],
                                  length, diameter, rough, 0.0, field, 0.0, number)
        self.add_link(pid, number, record, "pump")
        if extra:
            self.records[-1].append(extra)

    def add_valve(self, v, number, length, rough):
        vid, a, b, diameter, vtype, setting, minor = v
        status = self.net.status.get(vid, "")
        type_code = 2 if status == "CLOSED" else 0
        if vtype == "TCV" and status != "OPEN":
            minor += to_float(setting, f"valve {vid} setting")
        elif vtype == "PRV" and status not in ("OPEN", "CLOSED"):
            downstream_elev = self.elevation_of(b)
            s = to_float(setting, f"valve {vid} setting")
            head = s * FT_PER_PSI / self.net.options["SPECIFIC GRAVITY"] if self.system == "US" else s
            self.prv_entries.append((self.node_number[a], number, downstream_elev + head))
        elif vtype != "PRV" and type_code == 0:
            self.net.warnings.append(f"valve {vid} ({vtype}) written as an open pipe")
        record = self.pipe_record(type_code, self.node_number[a], self.node_number[b],
                                  length, diameter, rough, minor, 0.0, 0.0, number)
        self.add_link(vid, number, record, "valve")

    def elevation_of(self, node):
        for j in self.net.junctions:
            if j[0] == node:
                return j[1]
        for t in self.net.tanks:
            if t[0] == node:
                return t[1]
        for r in self.net.reservoirs:
            if r[0] == node:
                return r[1]
        raise ConversionError(f"node {node} not found")

    # -- EPS extras: demand pattern and level controls --------------------
    def pattern_of(self, junction_id, row_pattern):
        if row_pattern:
            return row_pattern
        for row in self.net.sections.get("OPTIONS", []):
            if row[0].upper() == "PATTERN" and len(row) > 1:
                return row[1]
        return "1"

    def plan_demand_pattern(self):
        """The demands of the junctions that share one pattern follow it
        through the demand factor of a change set at every hour where the
        multiplier changes; junctions with another pattern keep their base
        demand (the fixed-demand list)."""
        net = self.net
        multipliers = {}
        for row in net.sections.get("PATTERNS", []):
            multipliers.setdefault(row[0], []).extend(
                to_float(x, "pattern multiplier") for x in row[1:])
        if net.sections.get("DEMANDS"):
            raise ConversionError("--patterns does not handle [DEMANDS] categories")
        rows = {r[0]: (r[3] if len(r) > 3 else "") for r in net.sections.get("JUNCTIONS", [])}
        users = {}
        for j in net.junctions:
            if j[2] != 0.0 and j[0] in self.node_number:
                users.setdefault(self.pattern_of(j[0], rows.get(j[0], "")), []).append(j[0])
        shared = [p for p in users if p in multipliers]
        if not shared:
            raise ConversionError("--patterns: no junction demand has a pattern")
        pattern = max(shared, key=lambda p: len(users[p]))
        self.patterned = set(users[pattern])
        for p, ids in users.items():
            if p != pattern:
                self.fixed_demands.extend(self.node_number[i] for i in ids)
        self.fixed_demands.sort()
        if len(self.fixed_demands) > 50:
            raise ConversionError("--patterns: more than 50 junctions use another pattern")
        step, start = 1.0, 0.0
        for row in net.sections.get("TIMES", []):
            key = " ".join(row[:2]).upper()
            if key == "PATTERN TIMESTEP":
                step = time_hours(row[2:])
            elif key == "PATTERN START":
                start = time_hours(row[2:])
        mult = multipliers[pattern]

        def at(t):
            return mult[int((t + start) / step + 1e-9) % len(mult)]
        self.initial_multiplier = at(0.0)
        if self.initial_multiplier <= 0.0:
            raise ConversionError("--patterns: the pattern starts at 0")
        previous = self.initial_multiplier
        for hour in range(1, int(self.eps_hours) + 1):
            m = at(float(hour))
            if m != previous:
                # a factor of 0 would read as 1: a tiny factor stands for it
                factor = max(m / self.initial_multiplier, 0.0001)
                self.factor_changes.append((float(hour), factor))
                previous = m
        if len(self.factor_changes) > 99:
            raise ConversionError("--patterns: more than 99 change sets")

    def control_grade(self, node, level):
        for t in self.net.tanks:
            if t[0] == node:
                return t[1] + level
        for j in self.net.junctions:
            if j[0] == node:
                if self.system == "US":
                    return j[1] + level * FT_PER_PSI / self.net.options["SPECIFIC GRAVITY"]
                return j[1] + level
        raise ConversionError(f"control names node {node}, neither a junction nor a tank")

    def convert_controls(self):
        """A link opened below one level and closed above another (or the
        reverse) at the same node becomes a pressure switch on the link's
        pipe, tested at the node's junction."""
        rules = {}
        for row in self.net.sections.get("CONTROLS", []):
            words = [w.upper() for w in row]
            if (len(row) == 8 and words[0] == "LINK" and words[3] == "IF"
                    and words[4] == "NODE" and words[2] in ("OPEN", "CLOSED")
                    and words[6] in ("ABOVE", "BELOW")):
                link, node = row[1], row[5]
                grade = self.control_grade(node, to_float(row[7], "control level"))
                rules.setdefault((link, node), {})[(words[2], words[6])] = grade
            else:
                self.net.warnings.append("control left out: " + " ".join(row))
        for (link, node), r in rules.items():
            pipe = self.pipe_number.get(link)
            if pipe is None:
                raise ConversionError(f"control names link {link}, not a link")
            if ("CLOSED", "ABOVE") in r and ("OPEN", "BELOW") in r:
                kind, close, reopen = 1, r[("CLOSED", "ABOVE")], r[("OPEN", "BELOW")]
            elif ("CLOSED", "BELOW") in r and ("OPEN", "ABOVE") in r:
                kind, close, reopen = 2, r[("CLOSED", "BELOW")], r[("OPEN", "ABOVE")]
            else:
                self.net.warnings.append(f"control of link {link} at node {node} "
                                         "is not an open/close pair and is left out")
                continue
            # the first switching grade must fit the pipe's starting state
            starts_closed = self.records[pipe - 1][0][0] == "2"
            first, second = (reopen, close) if starts_closed else (close, reopen)
            self.switch_entries.append((pipe, self.node_number[node], kind, first, second))

    def check_capacities(self):
        counts = {"pipes": len(self.records), "junctions": len(self.junction_rows),
                  "fixed grade nodes": len(self.net.reservoirs) + len(self.net.tanks)
                  + len(self.prv_entries),
                  "pumps": self.pump_count, "PRVs": len(self.prv_entries),
                  "tanks": len(self.tank_entries) if self.eps_hours else 0}
        for what, count in counts.items():
            if count > CAPACITY[what]:
                self.net.warnings.append(
                    f"{count} {what} exceed HYDRAN's capacity of {CAPACITY[what]}")

    # -- output -------------------------------------------------------------
    def title_lines(self):
        lines = [t for t in self.net.sections.get("TITLE", []) if t][:2]
        while len(lines) < 2:
            lines.append("")
        mode = f"{self.eps_hours:g}-HOUR EPS" if self.eps_hours else "REGULAR RUN"
        law = "DARCY-WEISBACH" if self.viscosity > 0 else "HAZEN-WILLIAMS"
        lines.append(f"Converted from {self.net.source_name} by inp2card: {mode}, {law}")
        return [self.card_text(t)[:80] for t in lines]

    @staticmethod
    def card_text(text):
        return "".join(c if 32 <= ord(c) < 127 else "?" for c in text).rstrip()

    def lines(self):
        opts = self.net.options
        out = []
        sg = opts["SPECIFIC GRAVITY"]
        # "(I1,I4,7I5,2F10.6,F10.7,2I5)"
        out.append(int_field(1 if self.eps_hours else 0, 1) + int_field(self.unit_code, 4)
                   + int_field(len(self.records), 5) + int_field(len(self.junction_rows), 5)
                   + int_field(len(self.prv_entries), 5) + int_field(0, 5) + int_field(0, 5)
                   + int_field(0, 5) + int_field(min(opts["TRIALS"], 99999), 5)
                   + real_field(opts["ACCURACY"], 10, 6)
                   + (real_field(sg, 10, 6) if sg != 1.0 else " " * 10)
                   + blank_or_real(self.viscosity, 10, 7)
                   + int_field(0, 5) + int_field(1, 5))
        out.extend(self.title_lines())
        # "(2I5,F10.3,2I5,F10.3,2I5,F10.3,2I5,F10.3)": four PRVs a record
        for k in range(0, len(self.prv_entries), 4):
            out.append("".join(int_field(j, 5) + int_field(p, 5) + real_field(g, 10, 3)
                               for j, p, g in self.prv_entries[k:k + 4]))
        for rec in self.records:
            out.extend(rec)
        # "(2F10.3,12I5)"
        for number, demand, elevation in self.junction_rows:
            out.append(blank_or_real(demand, 10, 3) + blank_or_real(elevation, 10, 3)
                       + int_field(number, 5))
        out.append("")           # ends the junction records
        out.append("")           # option record: all results, no tables
        if self.eps_hours:
            # "(2F10.4,3I5)"
            out.append(real_field(self.eps_hours, 10, 4) + real_field(1.0, 10, 4)
                       + int_field(len(self.tank_entries), 5)
                       + int_field(len(self.fixed_demands), 5)
                       + int_field(len(self.switch_entries), 5))
            # "(I5,4F10.2)"
            for pipe, tmax, tmin, diam in self.tank_entries:
                out.append(int_field(pipe, 5) + real_field(tmax, 10, 2)
                           + real_field(tmin, 10, 2) + real_field(diam, 10, 2))
            # "(16I5)"
            for k in range(0, len(self.fixed_demands), 16):
                out.append("".join(int_field(n, 5) for n in self.fixed_demands[k:k + 16]))
            # "(3I5,2F10.3)"
            for pipe, junction, kind, v1, v2 in self.switch_entries:
                out.append(int_field(pipe, 5) + int_field(junction, 5) + int_field(kind, 5)
                           + real_field(v1, 10, 3) + real_field(v2, 10, 3))
        # "(F10.4,4I5,2F10.3,I5)": a change set of the demand factor at each
        # pattern change, then -2, which ends the run
        for time, factor in self.factor_changes:
            out.append(real_field(time, 10, 4) + " " * 20 + real_field(factor, 10, 5))
        out.append(real_field(-2.0, 10, 4))
        return out


def main(argv=None):
    parser = argparse.ArgumentParser(description="Convert an EPANET INP file into a "
                                     "HYDRAN card-image data file.")
    parser.add_argument("inp")
    parser.add_argument("output")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--regular", action="store_true",
                      help="one regular simulation (the default)")
    mode.add_argument("--eps", type=float, metavar="HOURS",
                      help="an extended period simulation of HOURS hours, 1-hour periods, "
                      "every tank a variable-level tank")
    parser.add_argument("--patterns", action="store_true",
                        help="with --eps: follow the demand pattern shared by the junctions "
                        "through demand factors of hourly change sets")
    parser.add_argument("--no-controls", action="store_true",
                        help="with --eps: do not turn level controls into pressure switches")
    parser.add_argument("--map", metavar="FILE",
                        help="write the numbering table 'kind INP-id number'")
    args = parser.parse_args(argv)
    if args.eps is not None and args.eps <= 0:
        parser.error("--eps needs a positive number of hours")
    name = args.inp.replace("\\", "/").rsplit("/", 1)[-1]
    try:
        net = Network(read_sections(args.inp), name)
        if (args.patterns or args.no_controls) and args.eps is None:
            parser.error("--patterns and --no-controls need --eps")
        conv = Converter(net, args.eps, patterns=args.patterns,
                         controls=not args.no_controls)
        conv.convert()
        lines = conv.lines()
    except (ConversionError, OSError) as err:
        print(f"inp2card: {err}", file=sys.stderr)
        return 1
    for line in lines:
        if len(line) > 80:
            print(f"inp2card: internal error, record longer than 80 columns: {line}",
                  file=sys.stderr)
            return 1
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")
    if args.map:
        with open(args.map, "w", encoding="utf-8", newline="\n") as f:
            for kind, inp_id, number in conv.map_rows:
                f.write(f"{kind:15s} {inp_id:20s} {number:5d}\n")
    for w in net.warnings:
        print(f"inp2card: warning: {w}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
