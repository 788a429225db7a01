// The common start of the scripts that compare a converted INP network
// with the peer: skip (status 77) when the network or epanet-js is
// missing, and name the files of the comparison in its work folder.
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
