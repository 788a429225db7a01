// The peer solver (EPANET through the npm package epanet-js) driven the
// efficient way for a scenario sweep: the project opened once, then for
// every scenario one change, initH and runH at time 0, the pressures read,
// and the change undone.
//   node bench/sweep/peer_sweep.mjs fire-flow NET.inp --flow F [--nodes N] [--rows OUT.csv]
//   node bench/sweep/peer_sweep.mjs criticality NET.inp [--links N] [--rows OUT.csv]
// Prints the sweep's scenario count, its seconds and scenarios per second;
// with --rows writes each scenario's lowest junction pressure and where
// (and, for fire flow, the residual pressure at the junction).
import fs from "node:fs";
import path from "node:path";
import { epanet, openPeer } from "./peer_project.mjs";

const { NodeProperty, LinkProperty, CountType, LinkType, InitHydOption } = epanet;

const [kind, inp, ...rest] = process.argv.slice(2);
let flow = 0, limit = Infinity, rowsFile = "", repeat = 3;
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === "--flow") flow = Number(rest[++i]);
  else if (rest[i] === "--nodes" || rest[i] === "--links") limit = Number(rest[++i]);
  else if (rest[i] === "--rows") rowsFile = rest[++i];
  else if (rest[i] === "--repeat") repeat = Number(rest[++i]);
}
if (!["fire-flow", "criticality"].includes(kind) || !inp) {
  console.error("usage: node peer_sweep.mjs fire-flow|criticality NET.inp [--flow F] [--nodes|--links N] [--repeat R] [--rows OUT.csv]");
  process.exit(2);
}

const { p, junctions } = await openPeer(inp);
const nodeCount = p.getCount(CountType.NodeCount);
const linkCount = p.getCount(CountType.LinkCount);
const pipes = [];
for (let i = 1; i <= linkCount; ++i) {
  const t = p.getLinkType(i);
  if (t === LinkType.Pipe || t === LinkType.CVPipe) pipes.push(i);
}

// A demand without a pattern would follow the default pattern: the fire
// flow gets a pattern of its own, 1 at all times.
if (kind === "fire-flow") {
  p.addPattern("fire");
  p.setPattern(p.getPatternIndex("fire"), [1]);
}
p.openH();
function solve() {
  p.initH(InitHydOption.NoSave);
  p.runH();
  let low = Infinity, where = 0;
  for (const j of junctions) {
    const pr = p.getNodeValue(j, NodeProperty.Pressure);
    if (pr < low) { low = pr; where = j; }
  }
  return { low, where };
}

let rows = [];
function sweep() {
rows = [];
if (kind === "fire-flow") {
  const chosen = junctions.slice(0, Math.min(limit, junctions.length));
  for (const j of chosen) {
    // An extra demand category without a pattern: the fire flow itself.
    p.addDemand(j, flow, "fire", "fire");
    const category = p.getNumberOfDemands(j);
    const { low, where } = solve();
    rows.push([p.getNodeId(j), p.getNodeValue(j, NodeProperty.Pressure), low, p.getNodeId(where)]);
    p.deleteDemand(j, category);
  }
} else {
  const chosen = pipes.slice(0, Math.min(limit, pipes.length));
  for (const l of chosen) {
    const status = p.getLinkValue(l, LinkProperty.InitStatus);
    p.setLinkValue(l, LinkProperty.InitStatus, 0);
    let row;
    try {
      const { low, where } = solve();
      row = [p.getLinkId(l), "", low, p.getNodeId(where)];
    } catch (e) {
      row = [p.getLinkId(l), "", NaN, ""];
    }
    rows.push(row);
    p.setLinkValue(l, LinkProperty.InitStatus, status);
  }
}
}
// The first sweep warms the engine up; the fastest of the others counts.
sweep();
let seconds = Infinity;
for (let r = 0; r < repeat; ++r) {
  const start = process.hrtime.bigint();
  sweep();
  seconds = Math.min(seconds, Number(process.hrtime.bigint() - start) / 1e9);
}
p.closeH();
console.log(`${path.basename(inp, ".inp")}\t${kind}\t${rows.length}\t${seconds.toFixed(3)}\t${(rows.length / seconds).toFixed(0)}`);
if (rowsFile) {
  const header = kind === "fire-flow" ? "id,residual_pressure,lowest_pressure,lowest_node" : "id,,lowest_pressure,lowest_node";
  fs.writeFileSync(rowsFile, [header, ...rows.map((r) => r.join(","))].join("\n") + "\n");
}
