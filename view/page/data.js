// A data set of the page data prepared for drawing: flows, pressures, the
// symbols of the fixed grade nodes, the steps of an EPS, the colour scales.

import { unitsOf } from './units.js';

// Percentile of the magnitudes or values of rows of numbers.
export function percentiles(rows, f, qs) {
  // A typed array sorts by number natively, several times faster than a
  // comparator over hundreds of thousands of values of a large network.
  let n = 0;
  for (const r of rows) for (const x of r) if (x !== null) ++n;
  if (!n) return qs.map(() => null);
  const all = new Float64Array(n);
  n = 0;
  for (const r of rows) for (const x of r) if (x !== null) all[n++] = f(x);
  all.sort();
  return qs.map((q) => all[Math.min(n - 1, Math.max(0, Math.floor(n * q)))]);
}

// ---------------------------------------------------------------------
// A data set prepared for drawing

// Symbols: one per fixed grade node or tank, however many pipes join it.
function fixedSymbols(set, fixedKind, range) {
  const nj = set.jn.length, nf = set.fp.length, sols = set.sol;
  const symbols = [];
  const symbolAt = new Map();
  const symbolOfFixed = new Array(nf).fill(-1);
  for (let k = 0; k < nf; ++k) {
    const owner = set.fs[k];
    if (!symbolAt.has(owner)) {
      const j = owner < nj ? owner : -1;
      const own = owner >= nj ? owner - nj : k;
      symbolAt.set(owner, symbols.length);
      symbols.push({ node: owner, junction: j, kind: j >= 0 ? 2 : fixedKind[own], fixed: [], id: j >= 0 ? set.jid[j] : set.fid[own], pipe: j >= 0 ? -1 : set.fp[own] });
    }
    symbolOfFixed[k] = symbolAt.get(owner);
    symbols[symbolOfFixed[k]].fixed.push(k);
  }
  set.jt.forEach((t, j) => {
    if (t && !symbolAt.has(j)) { symbolAt.set(j, symbols.length); symbols.push({ node: j, junction: j, kind: 2, fixed: [], id: set.jid[j], pipe: -1 }); }
  });
  for (const sy of symbols) {
    // The level shown: the fixed grade of the symbol's first end.
    sy.level = sy.fixed.length ? sy.fixed[0] : -1;
    if (sy.kind === 2 && sy.level >= 0) sy.range = range(sols.map((s) => [s.f[sy.level]]));
    // A tank of its own junction stands on that junction's elevation.
    sy.bottom = sy.junction >= 0 && set.je[sy.junction] !== 0 ? set.je[sy.junction] : null;
  }
  const symbolOfJunction = new Array(nj).fill(-1);
  symbols.forEach((sy, s) => { if (sy.junction >= 0) symbolOfJunction[sy.junction] = s; });
  return { symbols, symbolOfFixed, symbolOfJunction };
}

// The steps of an EPS: the usual time between solutions is the period;
// a time off the period grid is a sub-step, the same time twice a
// repeated solution after a switch change.
export function stepNotes(set) {
  const sols = set.sol;
  let period = 0;
  if (set.eps && sols.length > 1) {
    const counts = new Map();
    for (let i = 1; i < sols.length; ++i) {
      const dt = Math.round((sols[i].t - sols[i - 1].t) * 1000) / 1000;
      if (dt > 0) counts.set(dt, (counts.get(dt) || 0) + 1);
    }
    let best = 0;
    counts.forEach((c, dt) => { if (c > best || (c === best && dt > period)) { best = c; period = dt; } });
  }
  return sols.map((s, i) => {
    if (!set.eps) return '';
    if (i > 0 && s.t === sols[i - 1].t) return 'same time again';
    if (period > 0) { const k = s.t / period; if (Math.abs(k - Math.round(k)) > 0.0005 / period) return 'sub-step'; }
    return '';
  });
}

// Parallel pipes between the same two nodes are drawn as arcs side by side.
export function parallelOffsets(set) {
  const np = set.pn.length;
  const bundle = new Map();
  const offset = new Array(np).fill(0);
  for (let i = 0; i < np; ++i) {
    const a = set.pa[i], b = set.pb[i];
    const key = Math.min(a, b) + ':' + Math.max(a, b);
    if (!bundle.has(key)) bundle.set(key, []);
    bundle.get(key).push(i);
  }
  bundle.forEach((list) => list.forEach((i, k) => {
    const o = k - (list.length - 1) / 2;
    offset[i] = set.pa[i] <= set.pb[i] ? o : -o;
  }));
  return offset;
}

// The page data, written by view/html_page.cpp: { title, files, sets },
// files naming the results file, the GEOMETRY file and the map file the
// page was drawn from, and sets one object per data set. A set's arrays
// are long (one entry per pipe or junction, per solution), so their keys
// are short:
//
//   unit, sg, eps      header of the results file: unit index, specific
//                      gravity, EPS or not
//   complete, early    GEOMETRY complete; time of a solution started but
//                      never written (null when none)
//   laidOut, placed    no place from a map file (all laid out); places a
//                      map file left out
//   pn, pa, pb         per pipe: number, first and second end as node
//                      indices (junctions from 0, then the fixed grade ends)
//   pd, pump, valve    per pipe: diameter, pump (0/1), valve (0/1)
//   pid, pm, rev       per pipe, with a map file: INP id, added by the
//                      converter (0/1), runs opposite to its INP link (0/1)
//   jn, je             per junction, ascending number: number, elevation
//   jid, jm, jt        per junction, with a map file: INP id, added by the
//                      converter (0/1), a tank's own junction (0/1)
//   xy                 x, y of every node, scaled to 0..1000
//   fp, fk             per fixed grade end: its pipe's index, its kind
//                      (0 unknown, 1 reservoir, 2 tank, 3 PRV)
//   fid, fs            per fixed grade end: the id of its reservoir or tank
//                      (from a map file), the node whose symbol shows it
//   mp                 indices of the pipes with a pump
//   sol                per solution: t (hours, null in a regular run), and
//                      the values v, h (per pipe), g (per junction),
//                      f (per fixed grade end), m (per pump)
//
// Without a map file the keys pid, pm, rev, jid, jm and jt are left out;
// prepare() fills them in as empty.
export function prepare(set) {
  const u = unitsOf(set.unit);
  const np = set.pn.length, nj = set.jn.length, nf = set.fp.length;
  const sols = set.sol;
  const opt = (key, n, v) => set[key] || new Array(n).fill(v);
  set.pid = opt('pid', np, ''); set.pm = opt('pm', np, 0); set.rev = opt('rev', np, 0);
  set.jid = opt('jid', nj, ''); set.jm = opt('jm', nj, 0); set.jt = opt('jt', nj, 0);
  set.fid = opt('fid', nf, '');
  set.fs = set.fs || set.fp.map((_, k) => nj + k);
  const fixedOf = new Array(np).fill(-1);
  set.fp.forEach((i, k) => { fixedOf[i] = k; });
  const area = set.pd.map((dia) => { const m = dia / u.diaFactor; return 3.14159 * m * m / 4; });
  const flows = sols.map((s) => s.v.map((v, i) => (v === null ? null : v * area[i] * u.flowFactor)));
  // Pressure head (length units); the unit chosen on the page scales it.
  const head = sols.map((s) => s.g.map((g, j) => (set.je[j] === 0 || g === null ? null : (g - set.je[j]) * set.sg)));
  const range = (rows) => {
    let lo = Infinity, hi = -Infinity;
    for (const r of rows) for (const x of r) { if (x === null) continue; if (x < lo) lo = x; if (x > hi) hi = x; }
    return lo === Infinity ? [0, 1] : [lo, hi];
  };
  const fixedKind = set.fk.map((k, i) => {
    if (k !== 0) return k;
    // Without the map file: a fixed grade that moves is a tank's level.
    let lo = Infinity, hi = -Infinity;
    for (const s of sols) { const v = s.f[i]; if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); } }
    return set.eps && hi - lo > 0.0005 ? 2 : 0;
  });
  const { symbols, symbolOfFixed, symbolOfJunction } = fixedSymbols(set, fixedKind, range);
  // The lowest pressure is sought among the network's own junctions: one
  // the converter added (a tank's own junction among them) shows the water
  // depth of a tank, or ties two elements, and is not a place a customer
  // draws water from.
  const own = set.jn.map((_, j) => !set.jm[j] && !set.jt[j]);
  const minPressure = head.map((row) => {
    let best = null, at = -1;
    row.forEach((p, j) => { if (p !== null && own[j] && (best === null || p < best)) { best = p; at = j; } });
    return { value: best, junction: at };
  });
  const stepNote = stepNotes(set);
  const offset = parallelOffsets(set);
  let lowest = -1, lowestValue = Infinity;
  head.forEach((row) => row.forEach((p, j) => { if (p !== null && own[j] && p < lowestValue) { lowestValue = p; lowest = j; } }));
  // Colour scales: from the 2nd to the 98th percentile, so that a few
  // extreme values (a fast pipe by a source, a junction at a pump's
  // outlet) do not leave the rest in one colour; those beyond are clipped.
  const [v98] = percentiles(sols.map((s) => s.v), Math.abs, [0.98]);
  const [h98] = percentiles(sols.map((s) => s.h), Math.abs, [0.98]);
  const [p02, p98] = percentiles(head, (x) => x, [0.02, 0.98]);
  const [g02, g98] = percentiles(sols.map((s) => s.g), (x) => x, [0.02, 0.98]);
  const flow = range(flows.map((r) => r.map((x) => (x === null ? null : Math.abs(x)))));
  return {
    set, u, np, nj, nf, sols, flows, head, fixedKind, fixedOf, symbols, symbolOfFixed, symbolOfJunction,
    minPressure, stepNote, offset, lowest,
    vel: [0, v98 || 1], hl: [0, h98 || 1],
    qmax: Math.max(Math.abs(flow[0]), Math.abs(flow[1])) || 1,
    pr: p02 === null ? [0, 1] : [p02, p98 > p02 ? p98 : p02 + 1],
    gr: g02 === null ? [0, 1] : [g02, g98 > g02 ? g98 : g02 + 1],
  };
}
