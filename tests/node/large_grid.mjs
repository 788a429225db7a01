// A large generated grid against the peer solver at time 0.
//
//   node large_grid.mjs HYDRAN GRID.dat GRID.inp
//
// Runs hydran on the card images and checks the report: every junction
// balances (the printed flows into it less those out of it give its
// printed demand, to the rounding of the printed figures), and every pipe
// flow and junction grade agrees with the peer's (epanet-js) solution of
// the same network in its own input form, within 2 % of the flow plus a
// small absolute term and 3 % of the head range. Pipe i of the card
// images is link Li of the INP file, junction n is Jn. Without epanet-js
// only the balance is checked, and the exit is 77 (skipped) if it holds.
import { execFileSync } from "node:child_process";
import fs from "node:fs";

const SKIP = 77;
const [hydran, dat, inp] = process.argv.slice(2);
const report = `${dat}.rpt`;
execFileSync(hydran, [dat, report], { stdio: ["ignore", "ignore", "inherit"] });

// The pipe table (number, end junctions, flow) and junction table
// (number, demand, grade) of the first solution.
const pipes = new Map(), junctions = new Map();
let table = null;
for (const line of fs.readFileSync(report, "utf8").split("\n")) {
  if (line.includes("PIPE NO. NODE NOS.   FLOWRATE")) table = "pipes";
  else if (line.includes("JUNCTION NUMBER     DEMAND    GRADE LINE")) table = "junctions";
  else if (line.trim() === "") {
    if (table === "junctions" && junctions.size) break;
    if (table === "pipes" && pipes.size) table = "after";
  } else if (table === "pipes") {
    const m = line.match(/^\s+(\d+)\s+(\d+)\s+(\d+)\s+(\S+)/);
    if (m) pipes.set(Number(m[1]), { from: Number(m[2]), to: Number(m[3]), q: Number(m[4]) });
  } else if (table === "junctions") {
    const m = line.match(/^\s+(\d+)\s+(\S+)\s+(\S+)/);
    if (m) junctions.set(Number(m[1]), { demand: Number(m[2]), grade: Number(m[3]), net: 0, links: 0 });
  }
}
let failures = 0;
const fail = (text) => { if (++failures <= 20) console.log(text); };

// Continuity from the printed figures: flows to 2 decimals, demands too.
for (const p of pipes.values())
  for (const [node, sign] of [[p.from, -1], [p.to, 1]]) {
    const j = junctions.get(node);
    if (j) { j.net += sign * p.q; j.links += 1; }
  }
let worstBalance = 0;
for (const [n, j] of junctions) {
  const off = Math.abs(j.net - j.demand);
  worstBalance = Math.max(worstBalance, off);
  if (off > 0.005 * (j.links + 1) + 1e-9) fail(`junction ${n}: flows in less out ${j.net.toFixed(3)}, demand ${j.demand}`);
}

let epanet;
try {
  epanet = await import("epanet-js");
} catch {
  console.log(`${junctions.size} junctions balance to ${worstBalance.toFixed(3)}, ${failures} failures; ` +
    "the comparison with the peer skipped: epanet-js not installed (cd tests/node && npm ci)");
  process.exit(failures || junctions.size === 0 ? 1 : SKIP);
}
const ws = new epanet.Workspace();
await ws.loadModule();
const model = new epanet.Project(ws);
ws.writeFile("net.inp", fs.readFileSync(inp));
model.open("net.inp", "net.rpt", "");
model.solveH();
const heads = [];
for (let i = 1; i <= model.getCount(epanet.CountType.NodeCount); ++i)
  heads.push(model.getNodeValue(i, epanet.NodeProperty.Head));
const headTol = 0.03 * (Math.max(...heads) - Math.min(...heads)) + 0.5;
let maxFlow = 0;
const peerFlow = new Map();
for (const i of pipes.keys()) {
  const q = model.getLinkValue(model.getLinkIndex(`L${i}`), epanet.LinkProperty.Flow);
  peerFlow.set(i, q);
  maxFlow = Math.max(maxFlow, Math.abs(q));
}
let worstFlow = 0, worstHead = 0;
for (const [i, p] of pipes) {
  const q = peerFlow.get(i), d = Math.abs(p.q - q);
  worstFlow = Math.max(worstFlow, d);
  if (d > 0.02 * Math.abs(q) + 0.005 * maxFlow + 0.5) fail(`pipe ${i}: hydran ${p.q}, peer ${q.toFixed(2)}`);
}
for (const [n, j] of junctions) {
  const h = model.getNodeValue(model.getNodeIndex(`J${n}`), epanet.NodeProperty.Head), d = Math.abs(j.grade - h);
  worstHead = Math.max(worstHead, d);
  if (d > headTol) fail(`junction ${n}: hydran grade ${j.grade}, peer ${h.toFixed(2)}`);
}
model.close();
if (pipes.size === 0 || junctions.size === 0) fail("no pipe or junction table in the report");
console.log(`${pipes.size} pipes, ${junctions.size} junctions: largest imbalance ${worstBalance.toFixed(3)}, ` +
  `largest flow difference ${worstFlow.toFixed(2)}, largest grade difference ${worstHead.toFixed(2)} ` +
  `(tolerance ${headTol.toFixed(2)}); ${failures} failures`);
process.exit(failures ? 1 : 0);
