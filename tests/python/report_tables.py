"""The result tables of a printed report, read back for the tests: one entry
per solution, in the report's order, each table by the number in its first
column, its fields as printed."""
import re

PIPE_HEADER = "PIPE NO. NODE NOS.   FLOWRATE  HEAD LOSS PUMP HEAD MINOR LOSS VELOCITY HL/1000"
JUNCTION_HEADER = "JUNCTION NUMBER     DEMAND    GRADE LINE   ELEVATION   PRESSURE"
NUMBER = re.compile(r"^-?\d*\.?\d+$")
PIPE_FIELDS = ("node1", "node2", "flow", "headloss", "pump_head", "minor_loss", "velocity", "hl1000")
JUNCTION_FIELDS = ("demand", "grade", "elevation", "pressure")


def _rows(lines, start, names, shortest):
    """The rows of numbers after a header line: {number: {field: text}}; a
    field the report left blank at the end of a row is missing. The rows
    end at the first line that is not one."""
    rows = {}
    for line in lines[start:]:
        fields = line.split()
        if not fields or not all(NUMBER.match(f) for f in fields):
            break
        if not shortest <= len(fields) <= len(names) + 1:
            raise ValueError("a row of %d fields: %r" % (len(fields), line))
        rows[int(fields[0])] = dict(zip(names, fields[1:]))
    return rows


def solutions(report):
    """[{"pipes": {number: {field: text}}, "junctions": {...}}], one per
    solution, with the fields PIPE_FIELDS and JUNCTION_FIELDS."""
    lines = report.splitlines()
    out = []
    for i, line in enumerate(lines):
        if PIPE_HEADER in line:
            out.append({"pipes": _rows(lines, i + 1, PIPE_FIELDS, 9), "junctions": {}})
        elif JUNCTION_HEADER in line and out:
            out[-1]["junctions"] = _rows(lines, i + 1, JUNCTION_FIELDS, 4)
    return out


def agrees(value, printed):
    """Whether value rounds to the printed number at its printed digits."""
    digits = len(printed.split(".")[1]) if "." in printed else 0
    return abs(value - float(printed)) <= 0.5 * 10.0 ** -digits * (1 + 1e-6) + 1e-9 * abs(value)
