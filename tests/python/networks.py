"""Small INP networks written by the tests, each showing one thing."""

# A reservoir feeding a loop of three junctions with a tank at its lowest
# level (the steady import gives the tank a junction of its own and a check
# valve that only lets it fill), and a junction J4 that only the reservoir
# joins to the rest (the import ties the two parts by a closed pipe): the
# user's junctions are J1-J4, the pipes P1-P6.
TINY_INP = """[TITLE]
Tiny loop
[JUNCTIONS]
;ID  Elev  Demand
 J1  100   100
 J2  90    200
 J3  95    50
 J4  120   30
[RESERVOIRS]
 R1  250
[TANKS]
;ID  Elev  Init  Min  Max  Diam  MinVol
 T1  150   10    10   80   50    0
[PIPES]
;ID  Node1  Node2  Length  Diam  Rough  MLoss  Status
 P1  R1     J1     1000    12    100    0      Open
 P2  J1     J2     1000    8     100    0      Open
 P3  J2     J3     1000    8     100    0      Open
 P4  J3     T1     1000    8     100    0      Open
 P5  J1     J3     1000    6     100    0      Open
 P6  R1     J4     500     6     100    0      Open
[OPTIONS]
 Units      GPM
 Headloss   H-W
[TIMES]
 Duration            4:00
 Hydraulic Timestep  1:00
[END]
"""

JUNCTIONS = ["J1", "J2", "J3", "J4"]
PIPES = ["P1", "P2", "P3", "P4", "P5", "P6"]


def with_options(extra):
    """TINY_INP with more lines in its [OPTIONS]."""
    return TINY_INP.replace("[TIMES]", extra + "\n[TIMES]")


def grid_inp(side):
    """A square grid of side x side junctions, 100 ft apart, fed at one
    corner by a reservoir: a network whose runs take a while."""
    lines = ["[TITLE]", "Grid %d x %d" % (side, side), "[JUNCTIONS]"]
    name = lambda r, c: "J%d_%d" % (r, c)
    lines += ["%s 10 %d" % (name(r, c), 5 + (r * c) % 7) for r in range(side) for c in range(side)]
    lines += ["[RESERVOIRS]", "R 200", "[PIPES]", "P0 R %s 100 24 120 0 Open" % name(0, 0)]
    for r in range(side):
        for c in range(side):
            if c + 1 < side:
                lines.append("H%d_%d %s %s 100 %d 120 0 Open" % (r, c, name(r, c), name(r, c + 1), 6 + (r % 3) * 2))
            if r + 1 < side:
                lines.append("V%d_%d %s %s 100 %d 120 0 Open" % (r, c, name(r, c), name(r + 1, c), 6 + (c % 3) * 2))
    lines += ["[OPTIONS]", "Units GPM", "Headloss H-W", "[END]"]
    return "\n".join(lines) + "\n"
