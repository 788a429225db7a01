// Writes an INP network with its simple controls turned into rules, one
// rule a control, so that both solvers run the same network under rules:
//
//   node controls_as_rules.mjs NETWORK.inp OUT.inp
//
// LINK id STATUS IF NODE id ABOVE|BELOW value becomes IF TANK id LEVEL (or
// JUNCTION id PRESSURE) ABOVE|BELOW value THEN LINK id STATUS IS OPEN or
// CLOSED (SETTING IS a number); LINK id STATUS AT TIME t becomes IF SYSTEM
// TIME = t. Exit 77 (skipped) when the network is missing.
import fs from "node:fs";

const [source, out] = process.argv.slice(2);
if (!source || !fs.existsSync(source)) {
  console.log(`skipped: network ${source} not present`);
  process.exit(77);
}
const lines = fs.readFileSync(source, "utf8").split(/\r?\n/);
const section = (line) => line.trim().match(/^\[([A-Za-z]+)\]/)?.[1].toUpperCase();
const words = (line) => line.replace(/;.*/, "").trim().split(/\s+/).filter((w) => w !== "");

const tanks = new Set();
let current = null;
for (const line of lines) {
  current = section(line) ?? current;
  if (current === "TANKS" && !section(line) && words(line).length) tanks.add(words(line)[0]);
}

const kept = [], rules = ["[RULES]"];
let count = 0;
current = null;
for (const line of lines) {
  const s = section(line);
  if (s) current = s;
  if (current !== "CONTROLS" || s) {
    if (s !== "RULES" && current !== "RULES") kept.push(line);
    continue;
  }
  const w = words(line);
  if (!w.length) continue;
  const [link, status] = [w[1], w[2]];
  const action = /^(OPEN|CLOSED)$/i.test(status) ? `STATUS IS ${status.toUpperCase()}` : `SETTING IS ${status}`;
  let premise;
  if (/^IF$/i.test(w[3])) {
    const node = w[5];
    premise = tanks.has(node) ? `TANK ${node} LEVEL` : `JUNCTION ${node} PRESSURE`;
    premise += ` ${w[6].toUpperCase()} ${w[7]}`;
  } else {
    premise = `SYSTEM ${w[4].toUpperCase()} = ${w.slice(5).join(" ")}`;
  }
  rules.push(`RULE C${++count}`, `IF ${premise}`, `THEN LINK ${link} ${action}`, "");
}
const end = kept.findIndex((l) => section(l) === "END");
kept.splice(end < 0 ? kept.length : end, 0, ...rules);
fs.writeFileSync(out, kept.join("\n"));
console.log(`${count} controls written as rules`);
