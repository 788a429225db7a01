// Writes an INP network with some of its pipes made valves, for both
// solvers to run the same network with them:
//
//   node pipes_as_valves.mjs NETWORK.inp OUT.inp ID:TYPE:SETTING ...
//
// Each pipe ID leaves [PIPES] and becomes a valve of TYPE (PRV, PSV ...)
// and SETTING between the same nodes, of the pipe's diameter, without a
// minor loss. Exit 77 (skipped) when the network is missing.
import fs from "node:fs";

const [source, out, ...valves] = process.argv.slice(2);
if (!source || !fs.existsSync(source)) {
  console.log(`skipped: network ${source} not present`);
  process.exit(77);
}
const wanted = new Map(valves.map((v) => v.split(":")).map(([id, type, setting]) => [id, { type, setting }]));
const lines = fs.readFileSync(source, "utf8").split(/\r?\n/);
const section = (line) => line.trim().match(/^\[([A-Za-z]+)\]/)?.[1].toUpperCase();
const words = (line) => line.replace(/;.*/, "").trim().split(/\s+/).filter((w) => w !== "");

const made = [], kept = [];
let current = null;
for (const line of lines) {
  current = section(line) ?? current;
  const w = words(line);
  if (current === "PIPES" && !section(line) && wanted.has(w[0])) {
    const { type, setting } = wanted.get(w[0]);
    made.push(` ${w[0]} ${w[1]} ${w[2]} ${w[4]} ${type} ${setting} 0`);
    continue;
  }
  kept.push(line);
  if (section(line) === "VALVES") kept.push(...made.splice(0));
}
if (made.length) kept.push("[VALVES]", ...made);
fs.writeFileSync(out, kept.join("\n"));
