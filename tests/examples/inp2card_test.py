"""Tests of examples/tools/inp2card.py on small INP fixtures.

The expected card images are written out by hand from the conversion rules
(numbering, connecting pipes, pump points, PRV grades, demands), column by
column, so they do not repeat the converter's arithmetic."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.environ.get("INP2CARD_DIR", os.path.join(
    os.path.dirname(__file__), "..", "..", "examples", "tools")), "inp2card.py")

# A small US network: reservoir R feeds junction A through a one-point curve
# pump; a tank T hangs on junction C; a PRV from B to D; a CV pipe, a closed
# pipe, a TCV, a [DEMANDS] entry that replaces the [JUNCTIONS] demand, and a
# junction E that no link touches.
TOWN = """[TITLE]
Fixture town
[JUNCTIONS]
;ID Elev Demand Pattern
 A  100  0
 B  110  50
 C  105  20
 D  60   10
 E  70   99
 F  0    5
[RESERVOIRS]
 R  200
[TANKS]
 T  150  10  2  20  30  0
[PIPES]
 P1  A  B  1000  12  100  0  Open
 P2  B  C  800   8   100  0  CV
 P3  C  A  900   6   110  0.5 Closed
 P4  C  T  50    10  120
 P5  D  F  400   4   100
[PUMPS]
 PU  R  A  HEAD K1
[VALVES]
 V1  B  D  6  PRV  30  0
 V2  C  F  4  TCV  7.5 0
[CURVES]
 K1  600  120
[DEMANDS]
 C  12
 C  3
[OPTIONS]
 Units GPM
 Headloss H-W
[END]
"""

# Control record: regular, GPM, 10 pipes, 8 junctions (A B C D F, R, T and
# the unconnected E left out: A=1 B=2 C=3 D=4 F=5 R=6 T=7), 1 PRV, 40 trials,
# accuracy 0.001, pipe numbers read.  Pipes P1..P5 = 1..5, PU = 6, V1 = 7,
# V2 = 8, reservoir pipe 9, tank pipe 10.  The pump pipe takes the widest
# pipe at its ends (12 at A); the PRV grade is D's elevation 60 + 30 psi x
# 2.31 = 129.3; the one-point curve 120 ft at 600 GPM gives (0, 160),
# (600, 120), (1200, 0); C's demand is 12 + 3 from [DEMANDS]; F's elevation
# 0 is written 0.001.
TOWN_CARDS = """\
0   1   10    7    1    0    0    0   40  0.001000                        0    1
Fixture town

Converted from town.inp by inp2card: REGULAR RUN, HAZEN-WILLIAMS
    2    7   129.300
0   1    2   1000.00     12.00  100.0000                                       1
1   2    3    800.00      8.00  100.0000                                       2
2   3    1    900.00      6.00  110.0000     0.500                             3
0   3    7     50.00     10.00  120.0000                                       4
0   4    5    400.00      4.00  100.0000                                       5
0   6    1     10.00     12.00  140.0000              -1.000                   6
    160.00      0.00    120.00    600.00      0.00   1200.00
0   2    4     10.00      6.00  140.0000                                       7
0   3    5     10.00      4.00  140.0000     7.500                             8
0   0    6     10.00     12.00  140.0000                       200.000         9
0   0    7     10.00     10.00  140.0000                       160.000        10
             100.000    1
    50.000   110.000    2
    15.000   105.000    3
    10.000    60.000    4
     5.000     0.001    5
                        6
             150.000    7


   -2.0000
"""


def convert(inp_text, *options, expect_status=0):
    with tempfile.TemporaryDirectory() as tmp:
        inp = os.path.join(tmp, "town.inp")
        out = os.path.join(tmp, "town.dat")
        with open(inp, "w") as f:
            f.write(inp_text)
        done = subprocess.run([sys.executable, TOOL, inp, out, *options],
                              capture_output=True, text=True)
        if done.returncode != expect_status:
            raise AssertionError(f"status {done.returncode}: {done.stderr}")
        if expect_status != 0:
            return None, done.stderr
        with open(out) as f:
            return f.read(), done.stderr


class Conversion(unittest.TestCase):
    def test_regular_run_card_images(self):
        cards, warnings = convert(TOWN)
        self.assertEqual(cards.splitlines(), TOWN_CARDS.splitlines())
        self.assertIn("E has no link", warnings)
        self.assertNotIn("V2", warnings)   # a TCV converts without loss
        self.assertTrue(all(len(line) <= 80 for line in cards.splitlines()))

    def test_map_lists_every_node_and_link(self):
        with tempfile.TemporaryDirectory() as tmp:
            inp, out, table = (os.path.join(tmp, n) for n in ("t.inp", "t.dat", "t.map"))
            with open(inp, "w") as f:
                f.write(TOWN)
            subprocess.run([sys.executable, TOOL, inp, out, "--map", table], check=True,
                           capture_output=True)
            with open(table) as f:
                rows = [line.split() for line in f]
        pairs = {(r[0], r[1]): int(r[-1]) for r in rows}
        self.assertEqual(pairs[("junction", "F")], 5)
        self.assertEqual(pairs[("tank", "T")], 7)
        self.assertEqual(pairs[("pump", "PU")], 6)
        self.assertEqual(pairs[("valve", "V2")], 8)
        self.assertNotIn(("junction", "E"), pairs)

    def test_eps_writes_tanks_switches_and_pattern_factors(self):
        inp = TOWN.replace("[END]", """[CONTROLS]
 LINK PU CLOSED IF NODE T ABOVE 18
 LINK PU OPEN IF NODE T BELOW 5
 LINK P1 CLOSED AT TIME 3
[PATTERNS]
 1  1.0  1.0  0.5  0.0
[TIMES]
 Pattern Timestep 2:00
[END]""").replace(" C  12\n C  3\n", "")
        cards, warnings = convert(inp, "--eps", "6", "--patterns")
        lines = cards.splitlines()
        self.assertEqual(lines[0][0], "1")
        tail = lines[[l.startswith("    6.0000    1.0000") for l in lines].index(True):]
        self.assertEqual(tail, [
            "    6.0000    1.0000    1    0    1",
            # tank pipe 10: max 150 + 20, min 150 + 2, diameter 30
            "   10    170.00    152.00     30.00",
            # pump pipe 6 closed at or above T's grade 168, again below 155
            "    6    7    1   168.000   155.000",
            # multipliers 1, 1 | 0.5, 0.5 | 0, 0 | 1 ... at 2-hour steps
            "    4.0000                       0.50000",
            "    6.0000                       0.00010",
            "   -2.0000"])
        self.assertIn("control left out: LINK P1 CLOSED AT TIME 3", warnings)

    def test_si_darcy_weisbach_converts_flows_to_cmd(self):
        inp = """[JUNCTIONS]
 J1  10  2.5
[RESERVOIRS]
 R  50
[PIPES]
 P  R  J1  100  150  0.25
[OPTIONS]
 Units LPS
 Headloss D-W
[END]
"""
        cards, _ = convert(inp)
        lines = cards.splitlines()
        # unit code 3; viscosity 1.0e-6 m2/s in columns 61-70
        self.assertEqual(lines[0][1:5], "   3")
        self.assertEqual(lines[0][60:70], " 0.0000010")
        # 3 m connecting pipe with roughness 0.1 mm; 2.5 LPS = 216 CMD
        self.assertEqual(lines[5], "0   0    2      3.00    150.00    0.1000"
                         "                        50.000         2")
        self.assertEqual(lines[6], "   216.000    10.000    1")

    def test_multi_point_curve_keeps_first_middle_and_last_points(self):
        inp = TOWN.replace(" K1  600  120", " K1 0 100\n K1 200 95\n K1 400 85\n"
                           " K1 600 70\n K1 800 40")
        cards, _ = convert(inp)
        self.assertIn("    100.00      0.00     85.00    400.00     40.00    800.00",
                      cards.splitlines())

    def test_unusable_input_is_refused(self):
        cases = {
            "rising pump curve": TOWN.replace(" K1  600  120",
                                              " K1 0 100\n K1 100 110\n K1 200 50"),
            "Chezy-Manning": TOWN.replace("Headloss H-W", "Headloss C-M"),
            "unknown link end": TOWN.replace(" P5  D  F", " P5  D  Q"),
        }
        for what, inp in cases.items():
            with self.subTest(what):
                _, errors = convert(inp, expect_status=1)
                self.assertIn("inp2card:", errors)


if __name__ == "__main__":
    unittest.main()
