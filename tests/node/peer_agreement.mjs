// Agreement of a converted network with the peer solver.
//
//   node peer_agreement.mjs CONVERT HYDRAN NETWORK.inp WORKDIR [--time H] [--approximate]
//
// Converts NETWORK.inp with hydran-convert, runs hydran on the card images,
// solves the INP with the peer (epanet-js) at the same time and compares,
// element by element through the map file: every flow within 2 % plus a
// small absolute term, every junction grade within the difference that the
// two Hazen-Williams laws make (a few percent of the head range); under
// pressure-driven demands every junction's delivered demand within the
// flows' tolerance too. Exit 77 (skipped) when the network or the peer is
// missing.
import { execFileSync } from "node:child_process";
import fs from "node:fs";

import { SKIP, flowScale, openPeer, peerOrSkip, workFiles } from "./peer_setup.mjs";

const [convert, hydran, inp, work, ...rest] = process.argv.slice(2);
const time = rest.includes("--time") ? Number(rest[rest.indexOf("--time") + 1]) : 0;
const approximate = rest.includes("--approximate") ? ["--approximate"] : [];

const epanet = await peerOrSkip(inp);
const { name, dat, map, report } = workFiles(inp, work);
try {
  execFileSync(convert, [inp, dat, "--time", String(time), ...approximate], { stdio: ["ignore", "inherit", "pipe"] });
} catch (e) {
  const said = String(e.stderr ?? "");
  process.stderr.write(said);
  // A network beyond the tables of this build is not a disagreement.
  if (e.status === 1 && said.includes("exceed HYDRAN's capacity")) {
    console.log(`skipped: ${name} is beyond this build's capacities`);
    process.exit(SKIP);
  }
  throw e;
}
execFileSync(hydran, [dat, report], { stdio: ["ignore", "ignore", "inherit"] });

// ---- hydran's results: the first pipe table and junction table
function hydranResults(text) {
  const flows = new Map();
  const grades = new Map();
  const demands = new Map();
  let table = null;
  for (const line of text.split("\n")) {
    const closed = line.match(/^ LINE\s+(\d+) IS CLOSED/) ?? line.match(/CHECK VALVE IN LINE NUMBER\s*(\d+) IS CLOSED/);
    if (closed && table !== null && !flows.has(Number(closed[1]))) flows.set(Number(closed[1]), 0);
    if (line.includes("PIPE NO. NODE NOS.   FLOWRATE")) table = "pipes";
    else if (line.includes("JUNCTION NUMBER     DEMAND    GRADE LINE")) table = "junctions";
    else if (line.trim() === "") {
      if (table === "junctions" && grades.size) break;
      if (table === "pipes" && flows.size) table = "after";
    } else if (table === "pipes") {
      const m = line.match(/^\s+(\d+)\s+(\d+)\s+(\d+)\s+(\S+)/);
      if (m && !flows.has(Number(m[1]))) flows.set(Number(m[1]), line.includes("CLOSED") ? 0 : Number(m[4]));
    } else if (table === "junctions") {
      const m = line.match(/^\s+(\d+)\s+(\S+)\s+(\S+)/);
      if (m) {
        grades.set(Number(m[1]), Number(m[3]));
        demands.set(Number(m[1]), Number(m[2]));
      }
    }
  }
  return { flows, grades, demands };
}

// ---- the peer at the same time
const model = await openPeer(epanet, inp);
// The converter tightens an accuracy coarser than the format's default
// 0.001 (0.1 in the peer suite's exnet networks); the peer is solved at the
// same accuracy, so that two converged solutions are compared.
if (model.getOption(epanet.Option.Accuracy) > 0.001) model.setOption(epanet.Option.Accuracy, 0.001);
model.openH();
model.initH(epanet.InitHydOption.NoSave);
for (;;) {
  const t = model.runH();
  if (t >= time * 3600 - 1) break;
  const step = model.nextH();
  if (step <= 0) break;
}
const scale = flowScale(model);

const { flows, grades, demands } = hydranResults(fs.readFileSync(report, "utf8"));
const rows = fs.readFileSync(map, "utf8").split("\n").filter((l) => l && !l.startsWith("#")).slice(1)
  .map((l) => {
    // The sixth column says that the HYDRAN pipe runs against the INP link.
    const f = l.split(",");
    return { kind: f[0], number: Number(f[1]), id: f[2], sign: f.length >= 6 && f[f.length - 1] === "1" ? -1 : 1 };
  });

const pressureDriven = model.getDemandModel().type === epanet.DemandModel.PDA;
let peerFlows = [], peerHeads = [];
for (const r of rows) {
  if (["pipe", "pump", "valve"].includes(r.kind)) {
    peerFlows.push({ ...r, q: r.sign * model.getLinkValue(model.getLinkIndex(r.id), epanet.LinkProperty.Flow) * scale });
  } else if (r.kind === "junction" && r.number > 0) {
    const node = model.getNodeIndex(r.id);
    peerHeads.push({ ...r, h: model.getNodeValue(node, epanet.NodeProperty.Head),
                     d: model.getNodeValue(node, epanet.NodeProperty.Demand) * scale });
  }
}
const allHeads = [];
for (let i = 1; i <= model.getCount(epanet.CountType.NodeCount); ++i)
  allHeads.push(model.getNodeValue(i, epanet.NodeProperty.Head));
const headRange = Math.max(...allHeads) - Math.min(...allHeads);
const maxFlow = Math.max(...peerFlows.map((f) => Math.abs(f.q)));
model.closeH();
model.close();

const flowTol = (q) => 0.02 * Math.abs(q) + 0.005 * maxFlow + 0.5;
const headTol = 0.03 * headRange + 0.5;
let failures = 0, worstFlow = 0, worstHead = 0;
for (const f of peerFlows) {
  if (!flows.has(f.number)) { console.log(`${f.kind} ${f.id}: no line ${f.number} in the report`); ++failures; continue; }
  const d = Math.abs(flows.get(f.number) - f.q);
  worstFlow = Math.max(worstFlow, d);
  if (d > flowTol(f.q)) { console.log(`${f.kind} ${f.id} (line ${f.number}): hydran ${flows.get(f.number)}, peer ${f.q.toFixed(2)}`); ++failures; }
}
for (const h of peerHeads) {
  if (!grades.has(h.number)) { console.log(`junction ${h.id}: no junction ${h.number} in the report`); ++failures; continue; }
  const d = Math.abs(grades.get(h.number) - h.h);
  worstHead = Math.max(worstHead, d);
  if (d > headTol) { console.log(`junction ${h.id} (${h.number}): hydran grade ${grades.get(h.number)}, peer ${h.h.toFixed(2)}`); ++failures; }
  if (pressureDriven && Math.abs(demands.get(h.number) - h.d) > flowTol(h.d)) {
    console.log(`junction ${h.id} (${h.number}): hydran demand ${demands.get(h.number)}, peer ${h.d.toFixed(2)}`);
    ++failures;
  }
}
console.log(`${name} at hour ${time}: ${peerFlows.length} links, ${peerHeads.length} junctions compared; ` +
  `largest flow difference ${worstFlow.toFixed(2)}, largest grade difference ${worstHead.toFixed(2)} ` +
  `(tolerance ${headTol.toFixed(2)}); ${failures} outside the tolerances`);
process.exit(failures ? 1 : 0);
