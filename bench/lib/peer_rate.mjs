// The peer's toolkit (epanet-js) driven the efficient way, as a sweep in one
// process drives it: the network opened once, then for every solution one
// junction's demand changed, initH, runH and a pressure read.
//   node bench/lib/peer_rate.mjs NET.inp JUNCTION_ID [SECONDS]
// Prints the solutions per second (the best of five rounds).
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../tests/node/package.json"));
const epanet = await import(require.resolve("epanet-js"));

const [inp, junction, seconds = "1"] = process.argv.slice(2);
const ws = new epanet.Workspace();
await ws.loadModule();
const model = new epanet.Project(ws);
ws.writeFile("net.inp", fs.readFileSync(inp));
model.open("net.inp", "net.rpt", "");
model.setTimeParameter(epanet.TimeParameter.Duration, 0);
model.openH();
const j = model.getNodeIndex(junction);
const demand = model.getNodeValue(j, epanet.NodeProperty.BaseDemand);

function solve(n) {
  model.setNodeValue(j, epanet.NodeProperty.BaseDemand, n & 1 ? demand : demand * 1.5 + 10);
  model.initH(epanet.InitHydOption.NoSave);
  model.runH();
  return model.getNodeValue(j, epanet.NodeProperty.Pressure);
}

let best = 0, sum = 0, n = 0;
for (let round = 0; round < 5; ++round) {
  const start = process.hrtime.bigint();
  const end = start + BigInt(Math.round(Number(seconds) * 1e9 / 5));
  let count = 0, now = start;
  while (now < end) {
    for (let k = 0; k < 50; ++k) sum += solve(n++);
    count += 50;
    now = process.hrtime.bigint();
  }
  best = Math.max(best, count / (Number(now - start) / 1e9));
}
model.closeH();
console.log(`${Math.round(best)} solutions/s (${path.basename(inp)}, junction ${junction}; checksum ${sum.toFixed(1)})`);
