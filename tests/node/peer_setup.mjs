// The common start of the scripts that compare a converted INP network
// with the peer: skip (status 77) when the network or epanet-js is
// missing, name the files of the comparison in its work folder, open the
// peer's project and convert its flows to the converter's flow unit.
import fs from "node:fs";
import path from "node:path";

export const SKIP = 77;

// The epanet-js module, or the end of the script as skipped.
export async function peerOrSkip(inp) {
  if (!inp || !fs.existsSync(inp)) {
    console.log(`skipped: network ${inp} not present`);
    process.exit(SKIP);
  }
  try {
    return await import("epanet-js");
  } catch {
    console.log("skipped: epanet-js not installed (cd tests/node && npm ci)");
    process.exit(SKIP);
  }
}

// The card set, map file and report of NETWORK.inp in `work` (made if new).
export function workFiles(inp, work) {
  fs.mkdirSync(work, { recursive: true });
  const name = path.basename(inp, ".inp");
  const file = (ext) => path.join(work, `${name}${ext}`);
  return { name, dat: file(".dat"), map: file(".map.csv"), report: file(".rpt") };
}

// The peer's project of NETWORK.inp, opened (its report stays in the
// peer's own memory).
export async function openPeer(epanet, inp) {
  const ws = new epanet.Workspace();
  await ws.loadModule();
  const model = new epanet.Project(ws);
  ws.writeFile("net.inp", fs.readFileSync(inp));
  model.open("net.inp", "net.rpt", "");
  return model;
}

// The factor from the peer's flow unit to the one the converter writes
// (IMGD and AFD become GPM, SI units CMD).
export function flowScale(model) {
  const scaleOf = { 0: 1, 1: 1, 2: 1, 3: 1e6 * 1.20095 / 1440, 4: 325851.4 / 1440,
    5: 86.4, 6: 1.44, 7: 1000, 8: 24, 9: 1 };
  return scaleOf[model.getFlowUnits()] ?? 1;
}
