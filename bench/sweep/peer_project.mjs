// The peer solver (EPANET through the npm package epanet-js, from the
// package of bench/peer: npm ci there) with an INP file opened once, as
// every sweep script drives it, and the indices of its junctions.
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../peer/package.json"));
export const epanet = await import(require.resolve("epanet-js").replace(/index\.cjs$/, "index.mjs"));

export async function openPeer(inp) {
  // The peer warns of negative pressures on every scenario that has them.
  console.warn = () => {};
  const ws = new epanet.Workspace();
  await ws.loadModule();
  ws.writeFile("net.inp", fs.readFileSync(inp, "utf8"));
  const p = new epanet.Project(ws);
  p.open("net.inp", "net.rpt", "");
  const junctions = [];
  for (let i = 1; i <= p.getCount(epanet.CountType.NodeCount); ++i)
    if (p.getNodeType(i) === epanet.NodeType.Junction) junctions.push(i);
  return { p, junctions };
}
