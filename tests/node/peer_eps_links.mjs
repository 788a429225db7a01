// Where a converted extended period simulation parts from the peer solver:
// the links and junctions that differ most at given hours.
//
//   node peer_eps_links.mjs CONVERT HYDRAN NETWORK.inp WORKDIR --hours 0,1,12 [--top N] [CONVERTER OPTIONS...]
//
// Converts NETWORK.inp with `hydran-convert --eps` (further options are
// passed on), runs hydran, and at each hour takes hydran's last solution at
// or before it and the peer's (epanet-js) hydraulic step there. Prints, per
// hour, the tanks' levels and net inflows on both sides, then the N links
// whose flows differ most (with the peer's status) and the N junctions
// whose grades differ most, through the map file. A diagnostic tool, not a
// test: it always exits 0 once both sides have run.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";

import { openPeer, peerOrSkip, workFiles } from "./peer_setup.mjs";

const [convert, hydran, inp, work, ...rest] = process.argv.slice(2);
let hours = [0], top = 15;
const options = [];
for (let k = 0; k < rest.length; ++k) {
  if (rest[k] === "--hours") hours = rest[++k].split(",").map(Number).sort((a, b) => a - b);
  else if (rest[k] === "--top") top = Number(rest[++k]);
  else options.push(rest[k]);
}
const epanet = await peerOrSkip(inp);
const { name, dat, map: mapFile, report } = workFiles(inp, work);
execFileSync(convert, [inp, dat, "--eps", ...options], { stdio: ["ignore", "ignore", "inherit"] });
spawnSync(hydran, [dat, report], { stdio: ["ignore", "ignore", "ignore"] });

// ---- hydran: every solution's flows, grades and tank lines, by time
const solutions = [];
let current = null, table = null;
for (const line of fs.readFileSync(report, "utf8").split("\n")) {
  const period = line.match(/TIME FROM INITIATION OF EPS =\s*(\S+) HOURS/);
  if (period) {
    current = { time: Number(period[1]), flows: new Map(), grades: new Map(), tanks: new Map() };
    solutions.push(current);
    table = null;
    continue;
  }
  if (!current) continue;
  if (line.includes("PIPE NO. NODE NOS.   FLOWRATE")) { table = "pipes"; continue; }
  if (line.includes("JUNCTION NUMBER     DEMAND    GRADE LINE")) { table = "junctions"; continue; }
  if (line.includes("CONN. PIPE  NET FLOW")) { table = "tanks"; continue; }
  const closed = line.match(/^ LINE\s+(\d+) IS CLOSED/) ?? line.match(/CHECK VALVE IN LINE NUMBER\s*(\d+) IS CLOSED/);
  if (closed) { current.flows.set(Number(closed[1]), 0); continue; }
  const numbers = line.trim().split(/\s+/).map(Number);
  if (table === "pipes" && numbers.length >= 4 && numbers.every(Number.isFinite)) current.flows.set(numbers[0], numbers[3]);
  else if (table === "junctions" && numbers.length >= 3 && numbers.every(Number.isFinite)) current.grades.set(numbers[0], numbers[2]);
  else if (table === "tanks" && numbers.length === 6 && numbers.every(Number.isFinite)) current.tanks.set(numbers[1], numbers);
}

const map = fs.readFileSync(mapFile, "utf8").split("\n")
  .filter((l) => l && !l.startsWith("#")).slice(1)
  .map((l) => {
    const f = l.split(",");
    return { kind: f[0], number: Number(f[1]), id: f[2], sign: f[f.length - 1] === "1" ? -1 : 1 };
  });

// ---- the peer, stepped to each hour
const model = await openPeer(epanet, inp);
// The flow unit the converter writes: IMGD and AFD become GPM, SI units CMD.
const scale = { 3: 1e6 * 1.20095 / 1440, 4: 325851.4 / 1440, 5: 86.4, 6: 1.44, 7: 1000, 8: 24 }[model.getFlowUnits()] ?? 1;
model.openH();
model.initH(epanet.InitHydOption.NoSave);
let next = 0;
for (;;) {
  const t = model.runH() / 3600;
  for (; next < hours.length && t >= hours[next] - 1e-6; ++next) {
    const hour = hours[next];
    const s = solutions.filter((x) => x.time <= hour + 1e-4).pop();
    if (!s) continue;
    console.log(`=== hour ${hour}: peer step at ${t.toFixed(4)} h, hydran solution at ${s.time} h`);
    const links = [], nodes = [];
    for (const r of map) {
      if (["pipe", "pump", "valve"].includes(r.kind) && s.flows.has(r.number)) {
        const i = model.getLinkIndex(r.id);
        const q = r.sign * model.getLinkValue(i, epanet.LinkProperty.Flow) * scale;
        const status = model.getLinkValue(i, epanet.LinkProperty.Status) ? "open" : "closed";
        links.push([Math.abs(s.flows.get(r.number) - q), `${r.kind} ${r.id} (line ${r.number}): hydran ${s.flows.get(r.number)}, peer ${q.toFixed(2)} ${status}`]);
      } else if (r.kind === "junction" && s.grades.has(r.number)) {
        const h = model.getNodeValue(model.getNodeIndex(r.id), epanet.NodeProperty.Head);
        nodes.push([Math.abs(s.grades.get(r.number) - h), `junction ${r.id} (${r.number}): hydran ${s.grades.get(r.number)}, peer ${h.toFixed(3)}`]);
      } else if (r.kind === "tank") {
        const i = model.getNodeIndex(r.id);
        console.log(`  tank ${r.id}: peer level ${model.getNodeValue(i, epanet.NodeProperty.Head).toFixed(3)}, ` +
          `inflow ${(model.getNodeValue(i, epanet.NodeProperty.Demand) * scale).toFixed(2)}`);
      }
    }
    for (const [pipe, n] of s.tanks) console.log(`  hydran tank on pipe ${pipe}: level ${n[4]}, net inflow ${n[2]}`);
    for (const list of [links, nodes]) {
      list.sort((a, b) => b[0] - a[0]);
      for (const [, text] of list.slice(0, top)) console.log(`  ${text}`);
    }
  }
  if (next >= hours.length || model.nextH() <= 0) break;
}
model.closeH();
model.close();
