// The peer solver (EPANET through the npm package epanet-js) driven the
// efficient way for a fire-flow sweep over a time window of the EPS: the
// project opened once, then for every junction the fire flow added as a
// demand of its own on a pattern that is 1 within the window, the whole
// extended period run (openH, initH, runH and nextH to the end, every
// junction's pressure read at each solution within the window), and the
// demand taken away again.
//   node bench/sweep/peer_window_sweep.mjs NET.inp --flow F --window T0,T1 [--repeat R]
// T0 and T1 in hours, on the network's pattern steps. Prints the scenario
// count, the sweep's seconds (best of R after one that warms up) and
// scenarios per second.
import path from "node:path";
import { epanet, openPeer } from "./peer_project.mjs";

const { NodeProperty, InitHydOption, TimeParameter } = epanet;

const [inp, ...rest] = process.argv.slice(2);
let flow = 0, from = NaN, to = NaN, repeat = 3;
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === "--flow") flow = Number(rest[++i]);
  else if (rest[i] === "--window") [from, to] = rest[++i].split(",").map((h) => Number(h) * 3600);
  else if (rest[i] === "--repeat") repeat = Number(rest[++i]);
}
if (!inp || !(to > from)) {
  console.error("usage: node peer_window_sweep.mjs NET.inp --flow F --window T0,T1 [--repeat R]");
  process.exit(2);
}

const { p, junctions } = await openPeer(inp);

const step = p.getTimeParameter(TimeParameter.PatternStep);
const duration = p.getTimeParameter(TimeParameter.Duration);
const factors = [];
for (let t = 0; t <= duration; t += step) factors.push(t >= from && t < to ? 1 : 0);
p.addPattern("fire");
p.setPattern(p.getPatternIndex("fire"), factors);

function sweep() {
  const rows = [];
  for (const j of junctions) {
    p.addDemand(j, flow, "fire", "fire");
    const category = p.getNumberOfDemands(j);
    let residual = Infinity, low = Infinity;
    p.openH();
    p.initH(InitHydOption.NoSave);
    for (;;) {
      const t = p.runH();
      if (t >= from && t < to) {
        residual = Math.min(residual, p.getNodeValue(j, NodeProperty.Pressure));
        for (const k of junctions) low = Math.min(low, p.getNodeValue(k, NodeProperty.Pressure));
      }
      if (p.nextH() <= 0) break;
    }
    p.closeH();
    rows.push([p.getNodeId(j), residual, low]);
    p.deleteDemand(j, category);
  }
  return rows;
}

sweep();
let seconds = Infinity, rows = [];
for (let r = 0; r < repeat; ++r) {
  const start = process.hrtime.bigint();
  rows = sweep();
  seconds = Math.min(seconds, Number(process.hrtime.bigint() - start) / 1e9);
}
console.log(`${path.basename(inp, ".inp")}\tfire-flow window\t${rows.length}\t${seconds.toFixed(3)}\t${(rows.length / seconds).toFixed(0)}`);
