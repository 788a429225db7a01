// Times the peer solver (EPANET through the npm package epanet-js, a
// WebAssembly build) on INP files: a whole project run (open, hydraulics,
// full node and link report, close) inside one Node process, so that the
// process start of Node and the module load are not counted.
//   node bench/peer/peer_times.mjs [--runs N] FILE.inp...
// Prints one line per file: name, median and minimum ms per run, report
// size, median CPU ms per run (user + system of the Node process).
// epanet-js comes from this folder's own package (npm ci here).
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(import.meta.url);
const { Project, Workspace } = await import(require.resolve("epanet-js").replace(/index\.cjs$/, "index.mjs"));

let runs = 30;
const files = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  if (args[i] === "--runs") runs = Number(args[++i]);
  else files.push(args[i]);
}
if (files.length === 0) {
  console.error("usage: node peer_times.mjs [--runs N] FILE.inp...");
  process.exit(2);
}

const ws = new Workspace();
await ws.loadModule();

for (const file of files) {
  ws.writeFile("net.inp", fs.readFileSync(file, "utf8"));
  const times = [], cpus = [];
  let reportSize = 0;
  for (let r = 0; r < (runs === 1 ? 1 : runs + 2); ++r) {
    const project = new Project(ws);
    const start = process.hrtime.bigint();
    const cpuStart = process.cpuUsage();
    project.runProject("net.inp", "net.rpt", "net.out");
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const cpu = process.cpuUsage(cpuStart);
    if (r >= 2 || runs === 1) {  // the first runs warm the engine up
      times.push(ms);
      cpus.push((cpu.user + cpu.system) / 1000);
    }
    reportSize = ws.readFile("net.rpt").length;
  }
  times.sort((a, b) => a - b);
  cpus.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const cpu = cpus[Math.floor(cpus.length / 2)];
  console.log(`${path.basename(file, ".inp")}\t${median.toFixed(2)}\t${times[0].toFixed(2)}\t${reportSize}\t${cpu.toFixed(2)}`);
}
