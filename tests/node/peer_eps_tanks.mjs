// Agreement of a converted extended period simulation with the peer solver.
//
//   node peer_eps_tanks.mjs CONVERT HYDRAN NETWORK.inp WORKDIR [--tolerance FT] [CONVERTER OPTIONS...]
//
// Converts NETWORK.inp with `hydran-convert --eps` (further options, such as
// --approximate or --period, are passed on), runs hydran on the card images
// and the peer (epanet-js) over the INP duration, and compares every tank's
// water surface at every hour. Both solvers move a tank's level linearly
// over each step, so each side is interpolated to the hour from its own
// solution times. The run must reach the INP duration. The tolerance is
// given in feet (default 0.5) and applies as 0.15 m to a network in SI
// units. Prints the worst difference; exit 1 when a tank is outside the
// tolerance or the run ends early, 77 (skipped) when the network or the
// peer is missing.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";

import { openPeer, peerOrSkip, workFiles } from "./peer_setup.mjs";

const [convert, hydran, inp, work, ...rest] = process.argv.slice(2);
let toleranceFt = 0.5;
const options = [];
for (let k = 0; k < rest.length; ++k) {
  if (rest[k] === "--tolerance") toleranceFt = Number(rest[++k]);
  else options.push(rest[k]);
}

const epanet = await peerOrSkip(inp);
const { name, dat, report } = workFiles(inp, work);
execFileSync(convert, [inp, dat, "--eps", ...options], { stdio: ["ignore", "ignore", "inherit"] });
const run = spawnSync(hydran, [dat, report], { stdio: ["ignore", "ignore", "inherit"] });

// ---- hydran: the time of every solution, the tank records, and every tank
// status report with its time
function solutionTimesOf(text) {
  const times = [];
  let time = 0;
  for (const line of text.split("\n")) {
    const period = line.match(/TIME FROM INITIATION OF EPS =\s*(\S+) HOURS/);
    if (period) time = Number(period[1]);
    else if (line.includes("THE RESULTS ARE OBTAINED AFTER")) times.push(time);
  }
  return times;
}

function hydranTanks(text) {
  const tanks = [];     // {pipe, max, min, diameter}
  const reports = [];   // {time, levels: Map pipe -> [level, projected]}
  let time = null, section = null, current = null;
  for (const line of text.split("\n")) {
    if (line.includes("TANK NO.  CONNECTING PIPE")) { section = "tanks"; continue; }
    if (line.includes("TANK NO.  CONN. PIPE")) {
      section = "status";
      current = { time, levels: new Map() };
      reports.push(current);
      continue;
    }
    const period = line.match(/TIME FROM INITIATION OF EPS =\s*(\S+) HOURS/);
    if (period) { time = Number(period[1]); section = null; continue; }
    const numbers = line.trim().split(/\s+/).map(Number);
    if (section === "tanks") {
      if (numbers.length === 5 && numbers.every(Number.isFinite)) {
        tanks.push({ pipe: numbers[1], max: numbers[2], min: numbers[3], diameter: numbers[4] });
      } else if (line.trim() !== "") section = null;
    } else if (section === "status" && !line.startsWith("+")) {
      if (numbers.length === 6 && numbers.every(Number.isFinite)) {
        current.levels.set(numbers[1], [numbers[4], numbers[5]]);
      } else if (line.trim() !== "" && !line.includes("- -")) section = null;
    }
  }
  return { tanks, reports };
}

// Level at time t from a list of solution times with level at the start
// and at the end of each step (linear within a step).
function levelAt(steps, t) {
  for (const s of steps) if (t >= s.t0 - 1e-6 && t <= s.t1 + 1e-6) {
    if (s.t1 - s.t0 < 1e-9) return s.l0;
    return s.l0 + (s.l1 - s.l0) * (t - s.t0) / (s.t1 - s.t0);
  }
  return null;
}

// ---- the peer over the whole duration
const model = await openPeer(epanet, inp);
const duration = model.getTimeParameter(epanet.TimeParameter.Duration) / 3600;
const si = model.getFlowUnits() >= 5;
const peerTanks = [];
for (let i = 1; i <= model.getCount(epanet.CountType.NodeCount); ++i) {
  if (model.getNodeType(i) !== epanet.NodeType.Tank) continue;
  const elevation = model.getNodeValue(i, epanet.NodeProperty.Elevation);
  peerTanks.push({
    index: i, id: model.getNodeId(i),
    max: elevation + model.getNodeValue(i, epanet.NodeProperty.MaxLevel),
    min: elevation + model.getNodeValue(i, epanet.NodeProperty.MinLevel),
    diameter: model.getNodeValue(i, epanet.NodeProperty.TankDiam),
    samples: [],
  });
}
model.openH();
model.initH(epanet.InitHydOption.NoSave);
for (;;) {
  const t = model.runH() / 3600;
  for (const tank of peerTanks) tank.samples.push([t, model.getNodeValue(tank.index, epanet.NodeProperty.Head)]);
  const step = model.nextH();
  if (step <= 0) break;
}
model.closeH();
model.close();

const reportText = fs.existsSync(report) ? fs.readFileSync(report, "utf8") : "";
const { tanks, reports } = hydranTanks(reportText);
const solutionTimes = solutionTimesOf(reportText);
const periodLine = reportText.match(/USING A PERIOD OF\s*(\S+) HOURS/);
const period = periodLine ? Number(periodLine[1]) : 1;

// Each hydran tank is the peer tank of the same limits, the diameter
// deciding between tanks of equal limits (the converter keeps the INP's
// length unit; the peer gives a tank of a volume curve a diameter of its
// own).
let failures = 0;
const pairs = [];
for (const t of tanks) {
  let best = null, bestScore = Infinity, bestLimits = Infinity;
  for (const p of peerTanks) {
    const limits = Math.abs(p.max - t.max) + Math.abs(p.min - t.min);
    const score = limits + 1e-3 * Math.abs(p.diameter - t.diameter);
    if (score < bestScore) { bestScore = score; bestLimits = limits; best = p; }
  }
  if (!best || bestLimits > 0.1) {
    console.log(`tank on pipe ${t.pipe}: no peer tank with its limits`);
    ++failures;
    continue;
  }
  pairs.push({ pipe: t.pipe, peer: best });
}

// A run that ends normally has solved its last step too. The last solution
// is read from the results in the report, which every solution prints,
// with or without tanks.
const last = solutionTimes.length ? solutionTimes[solutionTimes.length - 1] : 0;
const reached = run.status === 0 ? last + period : last;
const ended = run.status === 0 && reached >= duration - 1e-3;
const tolerance = si ? toleranceFt * 0.3 : toleranceFt;
let worst = 0, worstAt = "";
for (const { pipe, peer } of pairs) {
  const steps = [];
  for (let r = 0; r < reports.length; ++r) {
    const level = reports[r].levels.get(pipe);
    if (!level) continue;
    const t1 = r + 1 < reports.length ? reports[r + 1].time : reports[r].time + period;
    steps.push({ t0: reports[r].time, t1, l0: level[0], l1: level[1] });
  }
  const peerSteps = [];
  for (let s = 0; s + 1 < peer.samples.length; ++s)
    peerSteps.push({ t0: peer.samples[s][0], t1: peer.samples[s + 1][0], l0: peer.samples[s][1], l1: peer.samples[s + 1][1] });
  if (peer.samples.length) {
    const [t, l] = peer.samples[peer.samples.length - 1];
    peerSteps.push({ t0: t, t1: t, l0: l, l1: l });
  }
  for (let hour = 0; hour <= duration + 1e-9; ++hour) {
    const a = levelAt(steps, hour), b = levelAt(peerSteps, hour);
    if (a === null || b === null) continue;
    const d = Math.abs(a - b);
    if (d > worst) { worst = d; worstAt = `tank ${peer.id} at ${hour} h (hydran ${a.toFixed(2)}, peer ${b.toFixed(2)})`; }
    if (d > tolerance) {
      if (failures < (process.env.PEER_EPS_LINES ? 1e9 : 20)) console.log(`tank ${peer.id} (pipe ${pipe}) at ${hour} h: hydran ${a.toFixed(2)}, peer ${b.toFixed(2)}`);
      ++failures;
    }
  }
}
const lengthUnit = si ? "m" : "ft";
console.log(`${name}: reached ${Math.min(reached, duration).toFixed(2)} of ${duration} h` +
  `${run.status === 0 ? "" : ` (hydran ended with status ${run.status})`}; ${pairs.length} tanks; ` +
  `worst tank difference ${worst.toFixed(3)} ${lengthUnit}${worstAt ? ` (${worstAt})` : ""}; ` +
  `tolerance ${tolerance} ${lengthUnit}`);
process.exit(failures || !ended ? 1 : 0);
